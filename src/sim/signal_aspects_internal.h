// What the files of the signal pass share: the rail index, the walk memos, the occupancy, the
// stops kept behind the track and the trains, and the state they hand to one another. Private
// to those files (signal_*.cpp).
//
// Members declared inline here but defined in a .cpp are used only by the file that defines
// them: the mark keeps them as open to inlining there as bodies written in the class are.
#pragma once

#include "sim/signal_aspects.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <iterator>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/accident.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "model/signal_set.h"
#include "model/station.h"
#include "model/train.h"
#include "sim/braking.h"
#include "sim/rail_access.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "sim/sim_error.h"

namespace signal_pass {

using namespace simrail;

enum SafetyDevice { kAtc = 0, kAts = 1, kDigitalAtc = 2 };

// The signal-set entries read since the aspects the pass keeps from second to second were
// worked out, with the two words they held then: when none of them differs now, those aspects
// still stand, whatever else of the table changed.
class TableReads {
public:
    // SignalEntry(set, speed), noted.
    const SignalSetEntry& Entry(int set, int speed) {
        if (set < 0 || set >= kSignalSetMax) set = 0;
        speed = speed < 0 ? 0 : (speed > kSignalTopSpeed ? kSignalTopSpeed : speed);
        const SignalSetEntry& e = g_signalSetTable[set][speed];
        std::uint8_t& seen = seen_[static_cast<std::size_t>(set * kSignalSpeeds + speed)];
        if (!seen) {
            seen = 1;
            notes_.push_back(Note{&e, e.aspect, e.aspectBehind});
        }
        return e;
    }
    // Whether a noted entry holds something else now; the notes then start afresh.
    bool Changed() {
        for (const Note& n : notes_) {
            if (n.entry->aspect == n.aspect && n.entry->aspectBehind == n.behind) continue;
            for (const Note& m : notes_) seen_[static_cast<std::size_t>(m.entry - &g_signalSetTable[0][0])] = 0;
            notes_.clear();
            return true;
        }
        return false;
    }

private:
    struct Note {
        const SignalSetEntry* entry;  // in g_signalSetTable
        int aspect;
        int behind;
    };
    std::vector<std::uint8_t> seen_ = std::vector<std::uint8_t>(static_cast<std::size_t>(kSignalSetMax) * kSignalSpeeds, 0);
    std::vector<Note> notes_;
};

extern TableReads g_tableReads;

// Aspects read from the signal-set table stay within the table's speeds, whatever a file put
// into an entry, so an aspect can always index the table again.
inline int Bounded(int v) { return v < 0 ? 0 : (v > kSignalTopSpeed ? kSignalTopSpeed : v); }
inline int EntryAspect(int set, int speed) { return Bounded(g_tableReads.Entry(set, speed).aspect); }
inline int EntryBehind(int set, int speed) { return Bounded(g_tableReads.Entry(set, speed).aspectBehind); }
inline int ClearAspectOf(int set) { return EntryAspect(set, kSignalTopSpeed); }

inline bool StopsForDisruption(const Rail& r) {
    return IsAccidentRailIndex(r.accident) && g_accidentRails[r.accident].stopFlag != 0;
}

// ---- the rails as one pass sees them (signal_rail_index.cpp) ----

// The fields the indexes are made from; compared with the last pass's, field by field.
struct LinkFields {
    int next;  // signed, as stored
    int prev;
    int set;
    int lever;
    int point;
    int length;
    bool operator==(const LinkFields& o) const {
        return next == o.next && prev == o.prev && set == o.set && lever == o.lever && point == o.point &&
               length == o.length;
    }
};

enum RailFlag : std::uint8_t {
    kOpen = 1,          // the connection leads over the rail as the points stand
    kDisrupted = 2,     // a rail disruption with its stop flag lies on it
    kHasTarget = 4,
    kHasYard = 8,
    kSection = 16,      // a single-track section or one held behind the train (kind non-zero)
    kSectionHeld = 32,  // kind 2: held behind the train
    kAheadPoint = 64,   // a rail with a point lies from here up to the first signal ahead
    kRingBehind = 128,  // the previous-rail links from here run into a ring
};
constexpr std::uint8_t kDerivedFlags = kAheadPoint | kRingBehind;

// Rails listed once each, in the order they were first added, with a mark per rail that says
// whether it is listed.
struct RailList {
    std::vector<int> rails;
    std::vector<std::uint8_t> marked;
    // An empty list for rails below `size`.
    void Reset(std::size_t size) {
        rails.clear();
        marked.assign(size, 0);
    }
    bool Has(int r) const { return marked[static_cast<std::size_t>(r)] != 0; }
    // In the loops of every pass, most rails added are listed already: the test is inlined.
    __attribute__((always_inline)) void Add(int r) {
        std::uint8_t& m = marked[static_cast<std::size_t>(r)];
        if (m) return;
        m = 1;
        rails.push_back(r);
    }
    void Clear() {
        for (int r : rails) marked[static_cast<std::size_t>(r)] = 0;
        rails.clear();
    }
    // f(r) for every rail listed, which leaves the list empty; f adds none to it.
    template <class F>
    void Drain(F f) {
        for (int r : rails) {
            marked[static_cast<std::size_t>(r)] = 0;
            f(r);
        }
        rails.clear();
    }
    // The list, which is left empty.
    std::vector<int> Take() {
        for (int r : rails) marked[static_cast<std::size_t>(r)] = 0;
        std::vector<int> out;
        out.swap(rails);
        return out;
    }
    std::vector<int>::const_iterator begin() const { return rails.begin(); }
    std::vector<int>::const_iterator end() const { return rails.end(); }
    std::size_t size() const { return rails.size(); }
    bool empty() const { return rails.empty(); }
};

// What the pass writes of a rail.
struct RailState {
    int aspect;
    int source;
    int claim;
    int previousClaim;
    int occupant;
    // Without branches: most rails are as they were.
    bool operator==(const RailState& o) const {
        return (static_cast<unsigned>(aspect ^ o.aspect) | static_cast<unsigned>(source ^ o.source) |
                static_cast<unsigned>(claim ^ o.claim) | static_cast<unsigned>(previousClaim ^ o.previousClaim) |
                static_cast<unsigned>(occupant ^ o.occupant)) == 0;
    }
};

struct RailIndex {
    int rails = 0;
    std::vector<LinkFields> links;  // [0] stays zero: "no rail"
    std::vector<int> speed;         // RailSpeed
    std::vector<int> twin;          // TwinOf
    std::vector<std::uint8_t> flags;
    // What the pass works on. It stays from pass to pass: after a pass it holds what the pass
    // wrote back, so the next pass sets back to their start only the rails that left it.
    std::vector<RailState> state;

    std::vector<int> ahead;           // first signal rail from r on over |next| links, r included; 0 none
    std::vector<std::int64_t> block;  // r's length plus the signal-less rails after it (signed next links)
    std::vector<int> leverBehind;     // the lever rail whose route r's signal waits for; 0 none
    // What the aspect of the signal governing entry into r is made from: the set of rail
    // aspectFrom[r] (> 0), the aspect rail -aspectFrom[r] shows (< 0, a point lies before that
    // signal), or nothing (0: the aspect is 0).
    std::vector<int> aspectFrom;
    bool derived = false;

    // Map settings, read once per pass.
    int version = 0, device = 0, spare = 0;
    bool interlocking = false, useArea = false;
    double brakeRate = 0;
    int clear[kSignalSetMax] = {};  // ClearAspectOf of every set

    // Bumped whenever anything the pass reads of the rails may have changed since the last
    // pass: their links, speeds or flags, the settings above, or a signal-set entry it read.
    std::uint32_t inputs = 1;
    // Bumped when the settings above or a signal-set entry read changed: the rules every
    // signal's aspect is computed by.
    std::uint32_t aspectRules = 1;

    // Bumped whenever a rail's twin may have changed.
    std::uint32_t twinsRead = 1;

    bool Valid(int r) const { return r >= 1 && r <= rails; }
    bool Signal(int r) const { return links[static_cast<std::size_t>(r)].set != 0; }
    bool Lever(int r) const { return links[static_cast<std::size_t>(r)].lever != 0; }
    bool Is(int r, RailFlag f) const { return (flags[static_cast<std::size_t>(r)] & f) != 0; }
    const LinkFields& At(int r) const { return links[static_cast<std::size_t>(r)]; }
    const RailState& St(int r) const { return state[static_cast<std::size_t>(r)]; }
    // Rail r's state, to be written: the pass's end compares it with the record.
    RailState& W(int r) {
        Written(r);
        return state[static_cast<std::size_t>(r)];
    }
    void Written(int r) { written_.Add(r); }
    // The rails written since the last Store.
    const std::vector<int>& WrittenSinceStore() const { return written_.rails; }
    // The rails whose previous-rail link is r.
    const std::vector<int>& RailsAfter(int r) const { return revPrev_[static_cast<std::size_t>(r)]; }
    // A set outside the table reads its empty row 0, as SignalEntry does.
    int ClearOf(int set) const { return clear[set >= 0 && set < kSignalSetMax ? set : 0]; }
    // PrevOf of rail_access.h for any index: 0 outside the table.
    int Prev(int r) const { return Valid(r) ? At(r).prev : 0; }
    // The aspect a new pass starts rail r with, before any stop (the starting aspects stay while
    // RailIndex::inputs does).
    int StartAspect(int r) const { return start_[static_cast<std::size_t>(r)]; }

    // How a pass starts from the rails: from their state as it stands (a step called on its
    // own), or afresh with no claims and occupants and the aspects a pass starts from.
    enum Start { kAsTheyStand, kBlockSignals, kDigitalAtc };
    // Reads the rails and their state.
    void Build(Start start);
    // Writes back the state of every rail that changed; with keepClaims this pass's claims
    // become the previous claims (the pass ran to its end). Only the rails written in the pass
    // (or set back to their start, or found changed in their record) can differ from their
    // records: those are looked at.
    void Store();
    bool keepClaims = false;
    // No claim has been written since a new pass began with every claim 0: the claims are all 0.
    bool noClaims = false;
    // Every claim of a pass is written here, so that noClaims knows of it.
    void Claim(int r, int c) {
        W(r).claim = c;
        noClaims = false;
    }
    // Train i occupies rail r. A new pass leaves the occupants of the last pass in place and
    // only notes the rails it covers: at its end the rails it did not cover lose their occupant,
    // and only the rails whose occupant then differs from the record are written back. A step
    // called on its own writes the occupant over what the rail holds, as it stands.
    void Occupy(int r, int i) {
        const std::size_t k = static_cast<std::size_t>(r);
        if (!occupancyFresh_) {
            W(r).occupant = i;
            return;
        }
        if (occupiedIn_[k] != pass_) {
            occupiedIn_[k] = pass_;
            occupied_.Add(r);
        }
        state[k].occupant = i;
    }

    // Whether this pass began with the occupants of the last one left in place (Occupy).
    bool OccupancyFresh() const { return occupancyFresh_; }
    // The rails whose link fields differ from the last pass's.
    const std::vector<int>& LinksChanged() const { return changed_; }
    // The rails of a new pass whose record was read again: they lost their occupant.
    const std::vector<int>& OccupantsCleared() const { return cleared_; }
    // A new pass that knows the occupant of every rail from the bodies it kept puts it on the
    // rails where it may have changed; the rails it did not cover then keep their occupant.
    void PutOccupant(int r, int occupant) {
        const std::size_t k = static_cast<std::size_t>(r);
        state[k].occupant = occupant;
        if (occupant != 0) occupied_.Add(r);
        constexpr int kOccupantWord = kStateWord + static_cast<int>(offsetof(RailState, occupant) / sizeof(int));
        if (occupant != line_[k].word[kOccupantWord]) Written(r);
    }
    void OccupantsPut() { occupancyFresh_ = false; }

    // The rails whose fields or derived data may differ from what they held when the stops
    // behind the track last took them (StopsMemo), or all of them; the stops clear it.
    RailList moved;
    bool movedAll = true;
    void Moved(int r) { moved.Add(r); }
    void ClearMoved() {
        moved.Clear();
        movedAll = false;
    }

    // The aspects and sources the stops behind the track left in the last pass that worked them
    // out (kept), and the rails whose state may hold other ones now (offKept: written after the
    // stops, found changed in their record, or with a new starting aspect). While kept holds,
    // a pass of block signalling leaves the aspects and sources of its rails as the last pass
    // wrote them (lazy) instead of setting them back to their start: the stops then put back
    // the kept ones on the offKept rails when they come out the same, or set the kept and
    // offKept rails back to their start when they are worked out again.
    struct Shown {
        int aspect;
        int source;
    };
    std::vector<Shown> kept;
    // The rails whose kept aspect or source is not their start, and maybe some more.
    RailList keptRails;
    bool keptValid = false;
    // Kept takes the state of every rail, after the stops worked them out.
    void KeepAll();
    // The same when the stops were worked out again only on the rails of `again`, the other
    // rails holding their kept state: those take theirs.
    void KeepAgain(const std::vector<int>& again);
    bool lazy = false;  // this pass left the aspects and sources as they were
    RailList offKept;
    // Rail r may hold another state than its kept one, written by something other than the
    // stops (a record read again, a new starting aspect): the next PutBackKeptBut looks at it
    // again, and only at it of the rails it left unseen.
    void OffKept(int r) {
        if (!offKept.Has(r)) {
            offKept.Add(r);
            return;
        }
        // Listed among the rails left unseen: it moves to the end of those, to be seen again.
        const std::size_t at = heldAt_[static_cast<std::size_t>(r)];
        if (at >= heldUpTo_ || offKept.rails[at] != r) return;
        const std::size_t last = --heldUpTo_;
        const int other = offKept.rails[last];
        offKept.rails[at] = other;
        heldAt_[static_cast<std::size_t>(other)] = at;
        offKept.rails[last] = r;
    }
    void ClearOffKept() {
        offKept.Clear();
        heldUpTo_ = 0;
    }
    // The first rails of offKept, which the last PutBackKeptBut found taken by its `keep` (the
    // trains' stops). Until the next, only the trains' stops write them: a rail they let go of
    // they set back to its kept state (a pass whose stops behind the track are the last pass's)
    // or the next pass works out the stops behind the track again and sets every listed rail
    // back. So while passes of block signalling run to their end, those rails are either still
    // taken or at their kept state, and the next PutBackKeptBut leaves them as they are without
    // looking. A rail OffKept finds among them leaves them; any other pass or step, and every
    // other writer of offKept, makes it look at all of them again.
    std::size_t heldUpTo_ = 0;
    std::vector<std::size_t> heldAt_;  // per rail among the first heldUpTo_ of offKept: its place
    bool blockPass_ = false;  // this pass is one of block signalling
    bool KeptHere(int r) const {
        const Shown& k = kept[static_cast<std::size_t>(r)];
        const RailState& v = St(r);
        return v.aspect == k.aspect && v.source == k.source;
    }
    // The kept aspects and sources back on the offKept rails. (The lists are gone through by
    // hand, as in StoreWritten.)
    void PutBackKept();
    // The same but for the rails `keep` takes: those are left as they are, and stay listed.
    template <class Keep>
    void PutBackKeptBut(Keep keep) {
        RailState* const T = state.data();
        const Shown* const K = kept.data();
        std::uint8_t* const offMark = offKept.marked.data();
        int* const listed = offKept.rails.data();
        const std::size_t count = offKept.rails.size();
        const std::size_t held = std::min(heldUpTo_, count);
        // Checked, the rails left as they are are looked at: each is taken or at its kept state.
        if (check)
            for (std::size_t k = 0; k < held; ++k)
                if (!keep(listed[k]) && !KeptHere(listed[k])) ++mismatches;
        std::size_t left = held;
        railsSeen += static_cast<long>(count - held);
        for (std::size_t k = held; k < count; ++k) {
            const int r = listed[k];
            if (keep(r)) {
                heldAt_[static_cast<std::size_t>(r)] = left;
                listed[left++] = r;
                continue;
            }
            const std::size_t i = static_cast<std::size_t>(r);
            offMark[i] = 0;
            PutBack(T[i], K[i], r);
        }
        offKept.rails.resize(left);
        heldUpTo_ = left;
    }
    // Rail r (state v) shows its kept aspect and source k.
    void PutBack(RailState& v, const Shown& k, int r) {
        if (v.aspect == k.aspect && v.source == k.source) return;
        v.aspect = k.aspect;
        v.source = k.source;
        Written(r);
    }
    // Every rail at its starting aspect without a source, as an eager pass starts; kept no
    // longer describes the state.
    void KeptToStart();

    // The link indexes compared field by field with a full rederivation after every update for
    // the changed rails only (a debug switch, for tests).
    bool check = false;
    long patched = 0, mismatches = 0, railsSeen = 0;

private:
    // The first line of a rail record as the pass last read or wrote it: the words
    // target..accident the links and flags come from, then the state the pass writes.
    struct alignas(16) RecordLine {
        int word[16];
    };
    static constexpr int kPRailWord = 9;
    static constexpr int kStateWord = 11;
    static constexpr std::size_t kLinkBytes = kStateWord * sizeof(int);
    static_assert(offsetof(Rail, pRail) - offsetof(Rail, target) == kPRailWord * sizeof(int) &&
                      offsetof(Rail, accident) - offsetof(Rail, target) == 10 * sizeof(int),
                  "the record fields the pass reads lie together from target to accident");
    static_assert(offsetof(Rail, aspect) == kStateWord * sizeof(int) &&
                      offsetof(Rail, aspectSource) == offsetof(Rail, aspect) + offsetof(RailState, source) &&
                      offsetof(Rail, claim) == offsetof(Rail, aspect) + offsetof(RailState, claim) &&
                      offsetof(Rail, previousClaim) == offsetof(Rail, aspect) + offsetof(RailState, previousClaim) &&
                      offsetof(Rail, occupant) == offsetof(Rail, aspect) + offsetof(RailState, occupant) &&
                      sizeof(RailState) == 5 * sizeof(int) && sizeof(RecordLine) == 64,
                  "the state the pass writes follows the link words, laid out as RailState");
    static_assert(offsetof(Rail, target) == 0 && alignof(Rail) == 64,
                  "what the pass reads of a record lies in its first line");
    static const unsigned char* WordsOf(const Rail& x) {
        return reinterpret_cast<const unsigned char*>(&x) + offsetof(Rail, target);
    }
    // Whether the words target..accident hold what the line holds.
    static bool SameWords(const Rail& x, const RecordLine& seen) {
        const unsigned char* a = WordsOf(x);
        const unsigned char* b = reinterpret_cast<const unsigned char*>(seen.word);
#if defined(__SSE2__)
        auto block = [&](int at) {
            return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
        };
        return _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(block(0), block(16)), block(28))) == 0xFFFF;
#else
        return std::memcmp(a, b, kLinkBytes) == 0;
#endif
    }
    // Whether the record's whole first line holds what the line holds.
    static bool SameLine(const Rail& x, const RecordLine& seen) {
#if defined(__SSE2__)
        const __m128i* a = reinterpret_cast<const __m128i*>(WordsOf(x));
        const __m128i* b = reinterpret_cast<const __m128i*>(seen.word);
        const __m128i e01 = _mm_and_si128(_mm_cmpeq_epi32(_mm_load_si128(a), _mm_load_si128(b)),
                                          _mm_cmpeq_epi32(_mm_load_si128(a + 1), _mm_load_si128(b + 1)));
        const __m128i e23 = _mm_and_si128(_mm_cmpeq_epi32(_mm_load_si128(a + 2), _mm_load_si128(b + 2)),
                                          _mm_cmpeq_epi32(_mm_load_si128(a + 3), _mm_load_si128(b + 3)));
        return _mm_movemask_epi8(_mm_and_si128(e01, e23)) == 0xFFFF;
#else
        return std::memcmp(WordsOf(x), seen.word, sizeof(RecordLine)) == 0;
#endif
    }
    // Whether the first lines of four records from x on hold what the lines from l on hold.
    static bool SameFourLines(const Rail* x, const RecordLine* l) {
#if defined(__SSE2__)
        auto equal = [](const Rail& record, const RecordLine& seen) {
            const __m128i* a = reinterpret_cast<const __m128i*>(WordsOf(record));
            const __m128i* b = reinterpret_cast<const __m128i*>(seen.word);
            const __m128i e01 = _mm_and_si128(_mm_cmpeq_epi32(_mm_load_si128(a), _mm_load_si128(b)),
                                              _mm_cmpeq_epi32(_mm_load_si128(a + 1), _mm_load_si128(b + 1)));
            const __m128i e23 = _mm_and_si128(_mm_cmpeq_epi32(_mm_load_si128(a + 2), _mm_load_si128(b + 2)),
                                              _mm_cmpeq_epi32(_mm_load_si128(a + 3), _mm_load_si128(b + 3)));
            return _mm_and_si128(e01, e23);
        };
        const __m128i all = _mm_and_si128(_mm_and_si128(equal(x[0], l[0]), equal(x[1], l[1])),
                                          _mm_and_si128(equal(x[2], l[2]), equal(x[3], l[3])));
        return _mm_movemask_epi8(all) == 0xFFFF;
#else
        return SameLine(x[0], l[0]) && SameLine(x[1], l[1]) && SameLine(x[2], l[2]) && SameLine(x[3], l[3]);
#endif
    }
    static RailState StateOf(const RecordLine& l) {
        RailState v;
        std::memcpy(&v, &l.word[kStateWord], sizeof v);
        return v;
    }
    // What a connection gives its rails: its section kind, and its words open and point (which
    // lie together in the record, read as one).
    struct ConnectionWords {
        int sectionKind = 0;
        std::uint64_t openAndPoint = 0;
        static ConnectionWords Of(const PRail& c) {
            static_assert(offsetof(PRail, point) == offsetof(PRail, open) + sizeof(int), "open, then point");
            ConnectionWords w;
            w.sectionKind = c.sectionKind;
            std::memcpy(&w.openAndPoint, reinterpret_cast<const unsigned char*>(&c) + offsetof(PRail, open),
                        sizeof w.openAndPoint);
            return w;
        }
        bool operator==(const ConnectionWords& o) const {
            return ((static_cast<std::uint64_t>(static_cast<unsigned>(sectionKind ^ o.sectionKind))) |
                    (openAndPoint ^ o.openAndPoint)) == 0;
        }
    };
    // The tables and settings one pass reads its rails with.
    struct Reading {
        int maxSpeed = 0;
        const PRail* connections = nullptr;
        unsigned connectionCount = 0;
        unsigned railCount = 0;
    };
    void ReadRail(int r, const Rail& x, const Reading& g);
    template <bool kReadAll, bool kFresh>
    void ReadRecords(const Reading& g, const std::vector<int>* only);
    // With the change notes trusted, the rails (or connections) noted since the last pass, in
    // order and each once, within 1..count; false when they are so many that comparing every
    // record costs less.
    static bool TakeNoted(const int* first, const int* last, int count, std::vector<int>& out);
    std::vector<int> notedRails_, notedConnections_;
    unsigned tableStretch_ = 0;  // the quiet stretch the signal-set entries read were compared in
    template <bool kKeepClaims, bool kKept>
    void StoreWritten();
    bool SameConnectionsAndDisruptions(const Reading& g, bool* someConnectionChanged);
    std::vector<RecordLine> line_;
    std::vector<ConnectionWords> seenConnections_ = std::vector<ConnectionWords>(1);
    std::vector<PRail> connectionCopy_;  // the connection records as the last pass read them
    // The rails of each connection as their records' words read: those of connection p are
    // railsByConnection_[connectionFirst_[p] .. connectionFirst_[p + 1]).
    std::vector<int> connectionFirst_, railsByConnection_;
    bool railsByConnectionValid_ = false;
    void IndexRailsByConnection(unsigned connections);
    std::vector<int> reread_;
    std::vector<std::uint8_t> connectionChanged_;  // per connection: differs from the last pass's
    std::vector<int> changedConnections_;
    std::vector<std::uint8_t> seenStops_;  // per disruption: its stop flag
    int seenMaxSpeed_ = 0;
    bool linksDiffer_ = false, othersDiffer_ = false;
    std::vector<int> start_;  // every rail's starting aspect
    std::vector<int> cleared_;  // OccupantsCleared
    // The rails whose state was written since the last Store: only they can differ from their
    // records' (and lines') state.
    RailList written_;
    // The rails whose state may differ from a pass's start (their starting aspect, no source,
    // claim or previous claim); every other rail holds that start already. Occupants are kept
    // apart (occupied_).
    RailList unstarted_;
    std::size_t keptAfterAll_ = 0;        // keptRails as KeepAll made it
    // The rails whose occupant may not be 0 (as the last pass left them, or as a record held
    // them), with those a new pass covered: it clears the others' occupants (SettleOccupants).
    RailList occupied_;
    std::vector<std::uint32_t> occupiedIn_;  // per rail: the last new pass that covered it
    std::uint32_t pass_ = 0;                 // new passes, counted
    bool occupancyFresh_ = false;            // this pass began with no occupants
    bool listOccupants_ = false;             // Store lists the rails written with an occupant
    void SettleOccupants();
    void Unstarted(int r) { unstarted_.Add(r); }
    bool startValid_ = false, startAts_ = false;

    // How the indexes were brought up to date in this pass.
    enum Redone { kNotRedone, kPatched, kDerived };
    Redone redone_ = kNotRedone;
    std::vector<int> speedChanged_;  // rails whose speed differs from the last pass's
    void Derive();
    void Resolve(const std::vector<int>& byNext, const std::vector<int>& byLever, const std::vector<int>& byPrev,
                 bool whole);
    // Rederives only what the rails whose links changed can alter: the rails whose walks pass
    // them. Takes the full way when rings of signal-less rails are involved.
    void Patch();
    void DeriveRail(int r);
    // The derived data of a rail, as a patch found it before rederiving the rail.
    struct Derived {
        int ahead;
        int leverBehind;
        int aspectFrom;
        std::uint8_t flags;  // kDerivedFlags
        std::int64_t block;
        bool operator==(const Derived& o) const {
            return ahead == o.ahead && leverBehind == o.leverBehind && aspectFrom == o.aspectFrom &&
                   flags == o.flags && block == o.block;
        }
    };
    Derived DerivedOf(int r) const {
        const std::size_t i = static_cast<std::size_t>(r);
        return Derived{ahead[i], leverBehind[i], aspectFrom[i], static_cast<std::uint8_t>(flags[i] & kDerivedFlags),
                       block[i]};
    }
    // Notes rail r's derived data before the patch first changes it.
    void NoteDerived(int r) {
        std::uint8_t& m = derivedMark_[static_cast<std::size_t>(r)];
        if (m) return;
        m = 1;
        derivedBefore_.push_back(std::make_pair(r, DerivedOf(r)));
    }
    void DropDerivedNotes() {
        for (const auto& d : derivedBefore_) derivedMark_[static_cast<std::size_t>(d.first)] = 0;
        derivedBefore_.clear();
    }
    // The noted rails whose derived data came out otherwise are moved; the notes are dropped.
    void MoveRederived() {
        for (const auto& d : derivedBefore_)
            if (!(DerivedOf(d.first) == d.second)) Moved(d.first);
        DropDerivedNotes();
    }
    std::vector<std::pair<int, Derived>> derivedBefore_;
    std::vector<std::uint8_t> derivedMark_;
    void LinkBack(int r, const LinkFields& f, bool add);
    // The rails whose walks over reverse links `rev` reach a changed rail, a walk going on past
    // a rail only where through(rail) holds; into out.
    template <class Through>
    void Reach(const std::vector<std::vector<int>>& rev, Through through, std::vector<int>& out);
    // The rails of `set` and ResolveChains' state for resolving only those.
    void Restrict(const std::vector<int>& set);
    long Compare(const RailIndex& full) const;
    std::vector<int> changed_;          // rails whose link fields differ from the last pass's
    std::vector<LinkFields> previous_;  // and what they held then
    std::vector<std::vector<int>> revNext_, revPrev_;  // rails whose |next| / prev link is r
    std::vector<std::uint8_t> reached_;
    std::vector<int> byNext_, byLever_, byPrev_, all_;
    int ringBehindRails_ = 0;  // rails with kRingBehind
    // Whether the walk back over previous links from every rail whose previous link changed
    // ends: then none of them lies on a ring.
    bool PreviousWalksEnd() const;
    std::vector<std::uint8_t> chainState_;
    std::vector<int> path_;
    std::vector<std::int64_t> sum_;
    std::vector<int> ringOf_, ringPos_, ringDepth_;  // per rail leading into or lying on a ring
    std::vector<std::int64_t> ringWeights_;           // the rings' rail lengths, ring after ring
    std::vector<int> ringStart_;                      // where each ring begins in ringWeights_
};

extern RailIndex g_index;

// The debug check of those notes: a pass that trusts them also compares every record.
struct NotesCheck {
    bool on = false;
    SignalNotesCheck counts{};
};
extern NotesCheck g_notesCheck;

// ---- walks that repeat an earlier one (signal_walk_memos.cpp) ----

// The log of the walks behind stops, which lets a walk end where it repeats an earlier one.
class WalkLog {
public:
    void BeginPass(int rails);

    // Starts a walk; untracked walks neither mark nor repeat.
    void BeginWalk(bool tracked) {
        if (!tracked) {
            current_ = 0;
            return;
        }
        current_ = next_++;
        dirty_.push_back(-1);
    }
    void EndWalk() { current_ = 0; }

    // The log as it stands, to return to with Rollback: what a rail held is noted before its
    // first change after it.
    void Checkpoint();
    // Back to the checkpoint, for a pass that starts from the same state; false without one.
    bool Rollback();
    inline void DropCheckpoint();

    // Whether a walk reached rail r in this state before and its course from there still stands.
    bool Repeats(int r, int aspect, int source, int mode) const {
        const Mark& m = marks_[static_cast<std::size_t>(r)];
        return Live(m.walk) && m.walk != current_ && m.mode == mode && m.aspect == aspect && m.source == source &&
               m.step > dirty_[m.walk - base_];
    }
    // The running walk ends on another's marks: its own can no longer be trusted.
    void Abandon() { Dirty(current_, INT_MAX); }

    // The running walk reads or writes rail r from this step on (mode -1: no state to repeat).
    void Own(int r, int step, int aspect = 0, int source = 0, int mode = -1) {
        Note(r);
        Mark& m = marks_[static_cast<std::size_t>(r)];
        if (m.walk != current_) Dirty(m.walk, m.step);
        m = Mark{current_, step, aspect, source, mode};
    }
    // The running walk read r's aspect at this step without standing on r.
    __attribute__((noinline)) void Read(int r, int step);
    // Rail r's aspect or source has just changed.
    void Changed(int r) {
        if (static_cast<std::size_t>(r) >= marks_.size()) return;
        const Mark& m = marks_[static_cast<std::size_t>(r)];
        Dirty(m.walk, m.step);
        int& first = firstRead_[static_cast<std::size_t>(r)];
        if (first >= 0) Note(r);
        for (int i = first; i >= 0; i = reads_[static_cast<std::size_t>(i)].next)
            Dirty(reads_[static_cast<std::size_t>(i)].walk, reads_[static_cast<std::size_t>(i)].step);
        first = -1;
    }

private:
    struct Mark {
        std::uint32_t walk = 0;
        int step = 0;
        int aspect = 0;
        int source = 0;
        int mode = -1;
    };
    struct ReadNote {
        std::uint32_t walk;
        int step;
        int next;  // the rail's earlier note, -1 none
    };

    bool Live(std::uint32_t w) const { return w >= base_ && w < next_ && w != 0; }
    void Note(int r) {
        if (!checkpoint_) return;
        std::uint8_t& noted = journaled_[static_cast<std::size_t>(r)];
        if (noted) return;
        noted = 1;
        journal_.push_back(Undo{r, marks_[static_cast<std::size_t>(r)], firstRead_[static_cast<std::size_t>(r)]});
    }
    inline void ClearJournal();
    void Dirty(std::uint32_t w, int step) {
        if (!Live(w)) return;
        int& d = dirty_[w - base_];
        if (step > d) d = step;
    }

    std::vector<Mark> marks_;
    std::vector<int> firstRead_;  // per rail: its latest read note of the pass, -1 none
    std::vector<ReadNote> reads_;
    std::vector<int> readRails_;  // rails with notes, cleared at the next pass
    std::vector<int> dirty_;  // per walk of the pass: the marks up to this step are stale
    std::uint32_t base_ = 1, next_ = 1, current_ = 0;

    struct Saved {
        std::vector<int> dirty;
        std::size_t reads = 0, readRails = 0;
        std::uint32_t base = 1, next = 1;
    };
    Saved saved_;
    bool checkpoint_ = false;
    // A rail's mark and latest read note as they stood at the checkpoint.
    struct Undo {
        int rail;
        Mark mark;
        int firstRead;
    };
    std::vector<Undo> journal_;            // the rails changed since the checkpoint, as they were
    std::vector<std::uint8_t> journaled_;  // per rail: in the journal
};

extern WalkLog g_walks;

// The rails the stops behind the track touch, grouped: each rail whose stops are looked at is one
// step of that phase, and a step that reads or writes a rail joins its group. Steps of different
// groups neither read nor write what the other writes, so when the inputs of a few rails change,
// only the steps of the groups holding those rails can come out otherwise (see StopsMemo).
class StopFootprints {
public:
    enum Mode { kOff, kRecord, kRerun };
    Mode mode = kOff;
    int step = 0;  // the rail whose stops are being looked at

    void Touch(int r) {
        if (mode == kOff) return;
        if (mode == kRerun && !again_[static_cast<std::size_t>(r)]) {
            // Reached into a group that is not run again: it is, from the start.
            escaped_.Add(r);
            return;
        }
        Join(r);
    }
    // Every rail a group of its own, none run again.
    void Reset(int rails);
    // No group is run again.
    void ClearAgain();
    // The groups holding the rails of `rails` are run again: their rails become groups of their
    // own, to be joined again by the steps run. Returns the rails added.
    int AddAgain(const std::vector<int>& rails);
    bool Again(int r) const { return again_[static_cast<std::size_t>(r)] != 0; }
    std::size_t AgainCount() const { return againList_.size(); }
    // The rails run again become groups of their own again, for another try.
    void SplitAgain();
    // The rails run again, in rail order.
    const std::vector<int>& AgainSorted();
    // The rails outside the groups run again that steps run again reached, taken.
    std::vector<int> TakeEscaped() { return escaped_.Take(); }
    bool Escaped() const { return !escaped_.empty(); }

private:
    int Find(int r) {
        int* const p = parent_.data();
        while (p[r] != r) {
            p[r] = p[p[r]];
            r = p[r];
        }
        return r;
    }
    // Rail b joins the group of the step. A step touches many rails: its group's root is kept
    // from one touch to the next, and follows the joins (the lower root becomes the root).
    void Join(int b) {
        if (step != stepSeen_) {
            stepSeen_ = step;
            stepRoot_ = Find(step);
        }
        const int a = stepRoot_;
        b = Find(b);
        if (a == b) return;
        parent_[static_cast<std::size_t>(a < b ? b : a)] = a < b ? a : b;
        std::swap(ring_[static_cast<std::size_t>(a)], ring_[static_cast<std::size_t>(b)]);  // one ring of both
        stepRoot_ = a < b ? a : b;
    }
    // The step whose group's root stepRoot_ holds; -1 none (the groups were made anew).
    int stepSeen_ = -1, stepRoot_ = 0;
    std::vector<int> parent_;
    std::vector<int> ring_;  // the members of a group, round from any of them
    std::vector<std::uint8_t> again_;  // per rail: its group is run again
    std::vector<int> againList_;
    RailList escaped_;
};

extern StopFootprints g_footprints;

// Counts the outer passes and single steps that are not block signalling: they may write the
// aspects between two passes of it.
extern std::uint32_t g_otherPasses;

inline int AspectAt(int r) { return g_index.St(r).aspect; }
inline int SourceAt(int r) { return g_index.St(r).source; }

// Every write of an aspect or a source in the pass goes through these, so the walk log learns
// of the changes.
inline void SetAspect(int r, int aspect, int source) {
    g_footprints.Touch(r);
    const RailState& was = g_index.St(r);
    if (was.aspect == aspect && was.source == source) return;
    RailState& x = g_index.W(r);
    x.aspect = aspect;
    x.source = source;
    g_walks.Changed(r);
}
inline void SetSource(int r, int source) {
    g_footprints.Touch(r);
    if (g_index.St(r).source == source) return;
    g_index.W(r).source = source;
    g_walks.Changed(r);
}
inline void Stop(int r, int source) { SetAspect(r, 0, source); }

// 1 when the rail's lever exists and has no route set.
inline bool LeverRouteUnset(int lever) {
    if (!IsRouteLeverIndex(lever)) return false;
    return g_routeLevers[lever].setButton == 0;
}

// Computed aspects by rail and aspect ahead, kept across passes while what the rail's signal
// is computed from stays (its set, the speed behind it, its block length) and the settings and
// the table entries do: the same signals are computed from the same aspects pass after pass.
// Those come from the index, which changes only with RailIndex::inputs: while that stays, a
// rail's slots are taken without looking at them again.
class AspectMemo {
public:
    // The aspect of rail r's signal, whose set is that of rail `from`, for the aspect ahead.
    int Get(int rail, int from, int ahead) {
        if (rail >= count_) Grow();
        Slots& m = slots_[static_cast<std::size_t>(rail)];
        if (m.inputs != g_index.inputs) Recheck(m, rail, from);
        for (int k = 0; k < m.used; ++k)
            if (m.ahead[k] == ahead) return m.value[k];
        return Fill(m, ahead);
    }

private:
    static constexpr int kSlots = 4;
    struct Slots {
        std::uint32_t inputs = 0;  // RailIndex::inputs when set, speed and block were last checked
        std::uint32_t rules = 0;
        int set = 0;
        int speed = 0;
        std::int64_t block = 0;
        std::uint8_t used = 0;
        std::uint8_t next = 0;
        int ahead[kSlots];
        int value[kSlots];
    };
    __attribute__((noinline)) void Grow();
    // The slots stand while the rules, the set, the speed and the block do.
    __attribute__((noinline)) static void Recheck(Slots& m, int rail, int from);
    // Out of the lookup's way: most lookups find their aspect.
    __attribute__((noinline)) static int Fill(Slots& m, int ahead);
    std::vector<Slots> slots_;
    int count_ = 0;
};

extern AspectMemo g_aspectMemo;

// ComputeSignalAspect on the index. A walk reading the aspect of the signal ahead past a point
// notes the read at its step.
int SignalAspectFor(int aspectAhead, int rail, int readStep);

// PropagateAspectsBack within the pass. A walk that does not `mark` its rails leaves no marks
// for later walks to end on (nor read notes), but still ends on the marks of earlier walks.
void WalkBack(int rail, int aspect, int source, int mode, bool mark = true);

// ---- occupancy and claims (signal_occupancy.cpp) ----

// The tail rails the occupancy under interlocking found the trains' bodies reach, for the stops
// behind the trains of the same pass to start from (TrainStops::InputsOf) without walking every
// body again: tail[i] for the trains i below upTo, 0 for a train on no rail, -1 for the train
// whose body ran off its line (the occupancy ended there). upTo 0: nothing noted since the
// trains' stops last took them. Nothing between the occupancy and the trains' stops moves a
// train or changes a link, so the walk would reach the same rails.
// With heads, head[i] holds train i's head rail as the occupancy took it (0: on no rail).
// Every occupancy bumps serial. With listed, the trains of `changed` (in train order) are the
// only ones whose head and tail may differ from those the occupancy before it noted.
struct BodyTails {
    std::vector<int> tail, head;
    int upTo = 0;
    bool heads = false;
    std::uint32_t serial = 0;
    bool listed = false;
    std::vector<int> changed;
};
extern BodyTails g_bodyTails;

// PropagateOccupancy within the pass.
int Occupy();
// The trains whose bodies the occupancy of this pass under interlocking found covering rail r,
// in train order, into out (after an Occupy that reached every train).
void TrainsOnRail(int r, std::vector<int>& out);

// ---- the stops behind the track, kept (signal_track_stops.cpp) ----

// The rails whose aspect and source the trains' stops keep (TrainStops::Kept).
struct KeptRails {
    const std::uint8_t* held = nullptr;  // per rail: kept there; null: none
};
KeptRails TrainStopsKept();

// The stops behind the track, kept from pass to pass while their inputs stay.
class StopsMemo {
public:
    void Run();

    // This pass found the stops of the last pass again and left the rails the trains' stops
    // keep as they were; every other rail holds the kept stops.
    bool trackKept = false;
    // This pass ran the stops again for the groups of the changed rails only (again), the rails
    // the trains' stops keep outside those left as they were; every other rail holds the kept
    // stops. changed: the rails whose inputs changed (their links or derived data among them).
    bool relinked = false;
    const std::vector<int>& Again() const { return againRails_; }
    const std::vector<int>& Changed() const { return changed_; }

    // Every pass that ran the stops again for the changed groups only also runs them for every
    // rail (a debug switch, for tests) and counts the rails whose aspect or source differ.
    bool check = false;
    long reruns = 0, restarts = 0, railsRerun = 0, mismatches = 0, leverRails = 0;

private:
    // Runs again for half the rails or after so many tries take longer than one of every rail.
    static constexpr int kTries = 8;
    static bool TooMany(std::size_t again, int rails) { return again * 2 > static_cast<std::size_t>(rails); }

    // The stops of every rail, each step's footprint noted.
    inline void RunAll();

    // The rails whose inputs to the stops differ from the kept stops': their fields or derived
    // data (the index's moved rails), their claims, the route of the lever behind them. False
    // when every rail may differ.
    inline bool ChangedRails();

    // The steps of the groups holding a rail whose inputs changed since the stops were last
    // worked out run again, in rail order, on those rails set back to their start; every other
    // rail keeps what the stops left it. Steps that reach into other groups add those groups and
    // the steps run again from the start; every step of a try runs first, so that changes at
    // many places at once (as many parts of a line do in one second) take one try more, not
    // one each. False (the rails at their start) when the rules or
    // the rails differ, or every rail may have changed.
    inline bool RunAgainWhereChanged();

    // The rails back at their starting aspects without a source, as a pass begins.
    inline void BackToStart();

    // The stops of every rail from the start, compared rail by rail with those run again (and
    // the kept ones on the rails left to the trains' stops); the pass goes on from the full
    // run, or, with the trains' rails left as they were, from the stops run again.
    inline void CheckAgainstAll();

    // RailIndex::KeepAgain for the rails run again, while the rails left to the trains' stops
    // hold those: they stay listed off the kept stops (PutBackKeptBut left only them there), and
    // the list of rails kept off their start is not made anew from every rail's state (it holds
    // each rail once, so it stays within the rails).
    inline void KeepAgainAroundTrains();

    std::vector<int> changed_;
    std::vector<RailState> again_;
    bool trainsKept_ = false;      // this pass left the rails the trains' stops keep as they were
    std::vector<int> againRails_;  // the rails this pass ran again, in order
    // The rails with a lever, by lever (those of lever l: leverRails_[leverFirst_[l] ..
    // leverFirst_[l + 1])), listed again once one of them may have gained, lost or changed it:
    // every rail whose lever field changed is moved (or all are). With the check on, the rails
    // of the changed levers are also found from every rail and compared.
    std::vector<int> leverRails_, leverFirst_;
    std::vector<int> leverOf_;  // per rail: its lever field when listed
    int leverRailsCount_ = -1;
    bool leverRailsStale_ = true;
    inline void NoteLeverRails();
    void IndexLeverRails();
    std::vector<int> changedLevers_;   // the levers whose route was set or taken back since the last pass
    std::vector<int> leverRailsNow_;  // the rails of those, in rail order
    std::vector<int> behind_;
    bool recorded_ = false;  // the footprints belong to the kept stops
    std::uint32_t recordedRules_ = 0;
    int recordedRails_ = -1;

    struct Inputs {
        std::uint32_t rails = 0;  // RailIndex::inputs
        std::vector<int> claims;  // every rail's claim after the occupancy
        bool noClaims = false;    // all 0
        bool zeros = true;        // claims holds 0s only
    };

    // Whether the inputs of this pass are those of the previous pass; the levers that changed
    // into changedLevers_.
    inline bool Gather();
    // The route levers as this pass found them, and those whose route was set or taken back since
    // the last pass (changedLevers_, in order; none when the table is not the last pass's).
    // Inside a quiet stretch only the levers noted since are looked at.
    inline void GatherLevers();

    // This pass's inputs become the previous pass's.
    inline void Remember();

    // The kept state on the rails of the list that `where` takes, every rail at its start.
    template <class Where>
    void PutKept(Where where);

    Inputs previous_;
    // Every route lever: no route set, as the last pass found it (index 0: none). Every pass that
    // left the inputs as they were found the levers as the pass before it did.
    std::vector<std::uint8_t> unset_;
    const RouteLever* leverTable_ = nullptr;
    bool leversComparable_ = false;        // this pass's levers were compared with the last pass's
    std::vector<std::uint8_t> leverMark_;  // per lever: among changedLevers_, while the check looks
    bool keptForPrevious_ = false;  // the kept state and the walk log's checkpoint belong to previous_
};

extern StopsMemo g_stops;

// Trains listed by rail, each list in train order (a train may stand in it more than once): a
// few in the rail's own slots, which lie together for rails spread over the table, more apart.
class TrainsOnRails {
public:
    void Assign(std::size_t rails) {
        on_.assign(rails, Slots{});
        more_.clear();
    }
    std::size_t size() const { return on_.size(); }
    bool Empty(int r) const { return on_[static_cast<std::size_t>(r)].count == 0; }
    // The list of rail r, as [first, second).
    std::pair<const int*, const int*> Of(int r) const {
        const Slots& o = on_[static_cast<std::size_t>(r)];
        if (o.count <= kSlots) return {o.train, o.train + o.count};
        const std::vector<int>& c = more_.at(r);
        return {c.data(), c.data() + c.size()};
    }
    // The last train of rail r's list (not empty).
    int Back(int r) const { return Of(r).second[-1]; }
    // Train i joins rail r's list, after any train i in it.
    void Insert(int r, int i) {
        Slots& o = on_[static_cast<std::size_t>(r)];
        if (o.count < kSlots) {
            int k = o.count++;
            for (; k > 0 && o.train[k - 1] > i; --k) o.train[k] = o.train[k - 1];
            o.train[k] = i;
            return;
        }
        std::vector<int>& c = more_[r];
        if (o.count == kSlots) c.assign(o.train, o.train + kSlots);
        c.insert(std::upper_bound(c.begin(), c.end(), i), i);
        ++o.count;
    }
    // Train i leaves rail r's list once, when in it.
    void Erase(int r, int i) {
        Slots& o = on_[static_cast<std::size_t>(r)];
        if (o.count <= kSlots) {
            int k = 0;
            while (k < o.count && o.train[k] != i) ++k;
            if (k == o.count) return;
            for (; k + 1 < o.count; ++k) o.train[k] = o.train[k + 1];
            --o.count;
            return;
        }
        std::vector<int>& c = more_.at(r);
        const auto at = std::lower_bound(c.begin(), c.end(), i);
        if (at == c.end() || *at != i) return;
        c.erase(at);
        if (--o.count == kSlots) {
            std::copy(c.begin(), c.end(), o.train);
            more_.erase(r);
        }
    }
    void Clear(int r) {
        Slots& o = on_[static_cast<std::size_t>(r)];
        if (o.count > kSlots) more_.erase(r);
        o = Slots{};
    }

private:
    static constexpr int kSlots = 3;
    struct Slots {
        int count = 0;
        int train[kSlots] = {};
    };
    std::vector<Slots> on_;
    std::unordered_map<int, std::vector<int>> more_;
};

// ---- the stops behind the trains (signal_train_stops.cpp) ----

// Every train: the signal behind its tail shows stop, and the signals behind that follow.
bool StopBehindTrains();

// The stops behind the trains and on their opposing tracks under interlocking, kept by groups of
// trains.
class TrainStops {
public:
    // StopBehindTrains then StopOpposingUpToLever, under interlocking. False when a train's body
    // runs off its line: the trains before it have their stops then, no opposing stops are made
    // and nothing is kept. trackKept: the stops behind the track are the last pass's and the rails
    // kept here were left as they were (StopsMemo::trackKept).
    bool Run(bool trackKept);

    // The rails whose aspect and source this memo keeps.
    inline KeptRails Kept() const;
    // Nothing is kept, the rails as they stand (a pass without interlocking runs the plain steps).
    void Forget();

    // With it on, every pass that ran the stops of some groups only also runs those of every
    // train and counts the rails whose aspect or source differ (a debug switch, for tests).
    bool check = false;
    long reruns = 0, restarts = 0, trainsRerun = 0, mismatches = 0, relinks = 0, coversLooked = 0, relinkTrains = 0;
    long inputsLooked = 0, groupTrainsLooked = 0, staleSetBack = 0;

private:
    static constexpr int kTries = 8;

    // Whether the opposing tracks of the last pass's trains that pass a changed rail (those of
    // the trains covering one) are known as they were made; they are kept apart, for their
    // trains to cover them anew (Stale). The changed rails are marked in changed_ meanwhile.
    inline bool StaleChains(int trains);
    // Whether train i's opposing track passes a changed rail (StaleChains).
    bool Stale(int i) const {
        return relinking_ && staleBegin_[static_cast<std::size_t>(i)] != staleEnd_[static_cast<std::size_t>(i)];
    }

    // The groups of the trains whose stops behind them read a changed rail or one the stops
    // behind the track ran again for, and the rails those cover, are marked; the opposing tracks
    // through no changed rail stay made.
    inline void Relinked(int trains);

    struct Inputs {
        int head = 0;  // 0: no stops behind the train (its head is on no rail)
        int tail = 0;
        int twin = 0;
        bool operator!=(const Inputs& o) const { return head != o.head || tail != o.tail || twin != o.twin; }
    };

    // This pass's inputs of every train into now_ and the trains whose inputs differ from the
    // last pass's into moved_; the first train whose body runs off its line, 0 when none does.
    // When the last pass took the inputs of the occupancy just before this one, only the trains
    // that occupancy lists as changed are looked at (all of them with the check on, compared).
    inline int TakeInputs(int trains);
    // TakeInputs looking at every train.
    inline int TakeEveryInput(int trains, std::vector<Inputs>& now, std::vector<int>& moved);

    // The rails train i's stops start from; false when its body runs off its line. The tail is
    // the one the occupancy of this pass reached (g_bodyTails); with the check on, the body is
    // walked as well and a train whose walk ends elsewhere counts as a mismatch.
    inline bool InputsOf(int i, Inputs* in);
    // The rail train i's body ends on, walked back from its head (valid); -1 when it runs off
    // its line.
    static inline int WalkedTail(int i);

    int Find(int i) {
        while (parent_[static_cast<std::size_t>(i)] != i) {
            parent_[static_cast<std::size_t>(i)] = parent_[static_cast<std::size_t>(parent_[static_cast<std::size_t>(i)])];
            i = parent_[static_cast<std::size_t>(i)];
        }
        return i;
    }

    // The trains of the groups holding the trains of `some` join run_, in train order.
    inline void AddGroups(const std::vector<int>& some, int trains);
    // The trains whose group root is marked in roots_, found over every train.
    inline void GroupsOfEveryTrain(int trains, std::vector<int>& out);

    // Groups a and b (roots, apart) become one, its root the lower; their rings become one.
    void Join(int a, int b) {
        parent_[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        int* const next = ringNext_.data();
        int* const prev = ringPrev_.data();
        const int na = next[a], nb = next[b];
        next[a] = nb;
        prev[nb] = a;
        next[b] = na;
        prev[na] = b;
    }
    // Train i leaves its ring.
    void Unring(int i) {
        int* const next = ringNext_.data();
        int* const prev = ringPrev_.data();
        next[prev[i]] = next[i];
        prev[next[i]] = prev[i];
        next[i] = prev[i] = i;
    }

    // Whether rail r is kept here: its owner or a train covering it.
    void Held(int r) {
        const std::size_t k = static_cast<std::size_t>(r);
        held_[k] = owner_[k] != 0 || !cover_.Empty(r);
    }
    // Rail r back at the track's stops, when it may hold the trains' (trackKept).
    void ToTrack(int r) {
        RailIndex& x = g_index;
        if (!cover_.Empty(r)) Need(r);
        if (!trackKept_ || x.KeptHere(r)) return;
        const RailIndex::Shown& k = x.kept[static_cast<std::size_t>(r)];
        RailState& v = x.W(r);
        v.aspect = k.aspect;
        v.source = k.source;
    }
    void Shown(int r) {
        const RailState& v = g_index.St(r);
        shown_[static_cast<std::size_t>(r)] = RailIndex::Shown{v.aspect, v.source};
    }

    // Train i's rails become no one's and go back to the track's stops.
    inline void Release(int i);

    // Train i's stops behind it reach rail r; a rail no one's holds the track's stops then. Inlined:
    // every step of the walks behind the trains reaches one.
    __attribute__((always_inline)) void Reach(int i, int r) {
        int& o = owner_[static_cast<std::size_t>(r)];
        if (o == 0) {
            o = i;
            held_[static_cast<std::size_t>(r)] = 1;
            rails_[static_cast<std::size_t>(i)].push_back(r);
            ToTrack(r);
        } else if (inRun_[static_cast<std::size_t>(o)]) {
            const int a = Find(i), b = Find(o);
            if (a != b) Join(a, b);
        } else {
            escaped_.push_back(o);
        }
    }

    static void Put(int r, int aspect, int source) {
        const RailState& was = g_index.St(r);
        if (was.aspect == aspect && was.source == source) return;
        RailState& v = g_index.W(r);
        v.aspect = aspect;
        v.source = source;
    }

    // The stops behind the trains of run_; the trains from `failed` on have none (0: all have).
    inline bool RunBehind(int failed);

    // The trains whose twin rail moved cover the rails of their new opposing track; a rail no
    // longer covered goes back to the stops behind the trains: its group runs again (marked_),
    // or it shows the track's stops.
    // A train whose opposing track passes a changed rail covers it anew.
    // The tracks from two twin rails run on alike once they meet (both follow the same links
    // from there): the rails of that common end stay covered by the train as they were, and
    // show its new stop where it is the last train covering them.
    inline void MoveCover(int trains);
    // Every covered rail shows the stop of the last train covering it.
    inline void PutCovered();
    // Rail r needs its opposing stop made again.
    void Need(int r) { need_.Add(r); }
    // Each rail of need_ an opposing track covers shows the stop of the last train covering it.
    inline void RunOpposing();
    // No rail covered, those that were back at the track's stops.
    inline void ClearCover();
    // The opposing stops of every train, in train order, and the rails they cover counted afresh
    // (none covered before).
    inline void CoverAll(int trains);

    // PropagateAspectsBack(signal, 0, source, 0) step by step, for train i.
    inline void WalkBackFrom(int i, int rail, int source);

    // Every train's stops from the track's, compared rail by rail with the groups run again;
    // the pass goes on from the full run.
    inline void CheckAgainstAll(int trains);

    std::vector<int> owner_;                 // per rail: the train whose stops behind it reached it first, 0 none
    std::vector<std::uint8_t> held_;         // per rail: owned or covered (Kept)
    TrainsOnRails cover_;                    // per rail: the trains whose opposing stops cover it, in order
    std::vector<int> covered_;               // rails covered since the last count afresh, and maybe more
    RailList need_;                          // rails whose opposing stop is to be made again
    std::vector<RailIndex::Shown> shown_;    // per rail kept: its aspect and source after the pass
    std::vector<std::vector<int>> rails_;    // per train: the rails it owns
    std::vector<int> parent_;                // per train: its group, as a union-find forest
    // Per train: the next and previous train of its group, round in a ring. With ringsValid_ the
    // ring of a train holds every train of its group (no train has joined a group since the rings
    // were last all on their own).
    std::vector<int> ringNext_, ringPrev_;
    bool ringsValid_ = false;
    std::vector<int> rootList_, plainRun_;
    std::vector<std::uint8_t> inRun_;        // per train: in run_
    std::vector<Inputs> in_, now_;           // per train: the last pass's inputs, this pass's
    bool inputsKnown_ = false;               // in_ holds the inputs of the occupancy numbered inputsSerial_
    std::uint32_t inputsSerial_ = 0;
    std::uint32_t twinsSeen_ = 0;            // RailIndex::twinsRead in_ was taken with
    std::vector<Inputs> plainNow_;           // with the check on: every train's inputs, looked at
    std::vector<int> plainMoved_;
    std::vector<int> run_, marked_, escaped_;
    std::vector<std::uint8_t> roots_;
    std::vector<RailIndex::Shown> again_;
    std::vector<int> walked_;
    std::uint32_t otherPasses_ = 0;
    std::uint32_t coverInputs_ = 0;  // RailIndex::inputs the opposing tracks of cover_ come from
    bool trackKept_ = false;  // this pass's: the rails kept here may hold other than the track's stops
    bool valid_ = false;
    std::vector<std::uint8_t> changed_;  // per rail: among StopsMemo's changed rails, while StaleChains marks them
    // Per train i, the rails of its last opposing track when that passes a changed rail:
    // staleRails_[staleBegin_[i] .. staleEnd_[i]).
    std::vector<int> staleBegin_, staleEnd_, staleRails_;
    std::vector<int> onRail_;
    std::vector<std::uint8_t> staleTrain_;  // per train: its opposing track passes a changed rail
    std::vector<int> staleTrains_;          // those, in train order
    std::vector<int> moved_;   // this pass: the trains whose inputs differ from the last pass's, in order
    std::vector<int> moving_;  // moved_ with staleTrains_
    bool relinking_ = false;     // this pass: the stale chains stand for the last opposing tracks
};

extern TrainStops g_trainStops;

}  // namespace signal_pass
