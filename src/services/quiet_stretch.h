// Stretches of simulated seconds run back to back with nothing else between them, and the notes
// the simulation's own writers leave of the records they change in such a stretch.
//
// The simulation keeps copies of what it read of the big tables (rail records, connections,
// diagrams) and compares them with the tables to notice writers it does not know of: the
// windows, the dialogs, the loaders. Inside a quiet stretch none of those run, so a reader may
// trust the notes instead of comparing every record. A stretch is quiet from its start until a
// box, a dialog or a popup menu runs a nested message loop; after that it counts as a new
// stretch, whose readers compare everything once more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Opened around seconds that run with nothing but the simulation between them. Stretches nest;
// the outermost one counts.
class QuietStretch {
public:
    enum GoOn { kGoOnIfHeld };
    QuietStretch();
    // The stretch last held goes on when nothing ran since it was held but the timer firing that
    // opens this one (see HoldQuietStretch); otherwise a new stretch starts.
    explicit QuietStretch(GoOn);
    ~QuietStretch();
    QuietStretch(const QuietStretch&) = delete;
    QuietStretch& operator=(const QuietStretch&) = delete;
};

// The current quiet stretch, 0 outside any. A reader that compared everything in stretch s may
// trust the notes for as long as this stays s.
unsigned QuietStretchId();
// Whatever ran may have written any table: the stretch goes on as a new one.
void BreakQuietStretch();
// For a timer firing that returns to the message loop in the middle of its run (a fast
// simulation does once a simulated minute, so that a key can end it): the outermost stretch, open
// now, may go on in the next firing. It does not when anything else is delivered or handled in
// between, a nested loop runs, the stretch is broken, or anything asks for the stretch outside
// one (a writer's note that would be lost).
void HoldQuietStretch();

class ChangeNoteReader;

// What the writers of one table changed in the current stretch: the indexes of the records
// written since the reader that is furthest behind last looked. Nothing is noted outside a
// stretch: readers compare everything there.
class ChangeNotes {
public:
    void Note(int i) {
        const unsigned s = QuietStretchId();
        if (s == 0) return;
        if (s != id_) Restart(s);
        if (items_.size() >= kMostItems) Overflow();
        items_.push_back(i);
    }
    // Writers of many records at once, or of the table's shape.
    void NoteAll() {
        if (QuietStretchId() != 0) ++all_;
    }

private:
    friend class ChangeNoteReader;
    // A table written all the time whose readers do not look (passengers off, say) would pile up
    // notes for as long as the stretch goes on: past this many they count as a write of all.
    static constexpr std::size_t kMostItems = std::size_t{1} << 20;
    void Restart(unsigned s);
    void Overflow();
    std::vector<int> items_;
    unsigned id_ = 0;
    std::uint64_t base_ = 0;  // position of items_[0] in the stretch's whole list
    unsigned all_ = 0;
    std::vector<ChangeNoteReader*> readers_;
};

// One reader's place in a table's notes.
class ChangeNoteReader {
public:
    explicit ChangeNoteReader(ChangeNotes& notes);
    ~ChangeNoteReader();
    ChangeNoteReader(const ChangeNoteReader&) = delete;
    ChangeNoteReader& operator=(const ChangeNoteReader&) = delete;
    // True when the records in [*first, *last) (each may be listed more than once) are all that
    // may have changed since the last call; false when the reader must compare every record
    // (after that it is up to date). The range holds until the next note.
    bool Changed(const int** first, const int** last);
    // From now on the reader is up to date, without looking at what changed.
    void Skip();
    // Whether a call of Changed in stretch s could give anything: false when the reader has
    // taken everything noted in s since it last looked.
    bool Behind(unsigned s) const {
        return s == 0 || id_ != s || notes_.id_ != s || all_ != notes_.all_ || at_ != notes_.base_ + notes_.items_.size();
    }

private:
    friend class ChangeNotes;
    ChangeNotes& notes_;
    unsigned id_ = 0;
    unsigned all_ = 0;
    std::uint64_t at_ = 0;
};

// The tables the simulation reads every second. Rails: the words from target to occupant of a
// record (its first line). Connections: a connection record. Diagrams: a diagram's record and its
// event array.
extern ChangeNotes g_railNotes;
extern ChangeNotes g_connectionNotes;
extern ChangeNotes g_diagramNotes;
// Route levers whose set route (setButton) was written.
extern ChangeNotes g_leverNotes;
// Rails whose aspect or claim the signal pass wrote. The pass keeps those words for itself and
// does not note them among the rails: this is for the readers after it.
extern ChangeNotes g_aspectNotes;
// Trains and units: the words a passenger ride is taken from (a train's diagram, place in it,
// first unit, order and failure; a unit's train and diagram).
extern ChangeNotes g_trainNotes;
extern ChangeNotes g_unitNotes;
