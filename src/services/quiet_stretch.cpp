#include "services/quiet_stretch.h"

#include <algorithm>

#include "platform/sys/message_box.h"

ChangeNotes g_railNotes;
ChangeNotes g_connectionNotes;
ChangeNotes g_diagramNotes;
ChangeNotes g_leverNotes;
ChangeNotes g_aspectNotes;
ChangeNotes g_trainNotes;
ChangeNotes g_unitNotes;

namespace {

int g_depth = 0;
unsigned g_id = 0;
unsigned g_lastId = 0;
unsigned g_loopsAtStart = 0;

// The stretch held at the end of a firing; id 0 when none is.
struct Held {
    unsigned id = 0;
    unsigned loops = 0;
    unsigned deliveries = 0;
};
Held g_held;

void Begin() {
    g_id = ++g_lastId;
    g_loopsAtStart = plat::NestedLoopSerial();
}

}  // namespace

QuietStretch::QuietStretch() {
    if (g_depth++ > 0) return;
    g_held = Held{};
    Begin();
}

QuietStretch::QuietStretch(GoOn) {
    if (g_depth++ > 0) return;
    const Held h = g_held;
    g_held = Held{};
    // No stretch began since, no box or dialog ran, and nothing was delivered but this firing.
    if (h.id != 0 && h.id == g_lastId && h.loops == plat::NestedLoopSerial() &&
        plat::OnlyThisTimerFiringSince(h.deliveries)) {
        g_id = h.id;
        g_loopsAtStart = h.loops;
        return;
    }
    Begin();
}

QuietStretch::~QuietStretch() {
    if (--g_depth == 0) g_id = 0;
}

unsigned QuietStretchId() {
    if (g_id == 0) {
        g_held = Held{};
        return 0;
    }
    if (plat::NestedLoopSerial() != g_loopsAtStart) BreakQuietStretch();
    return g_id;
}

void BreakQuietStretch() {
    g_held = Held{};
    if (g_id == 0) return;
    Begin();
}

void HoldQuietStretch() {
    g_held = Held{};
    if (g_depth != 1 || QuietStretchId() == 0) return;
    g_held = Held{g_id, g_loopsAtStart, plat::DeliverySerial()};
}

void ChangeNotes::Restart(unsigned s) {
    items_.clear();
    base_ = 0;
    id_ = s;
}

void ChangeNotes::Overflow() {
    ++all_;
    base_ += items_.size();
    items_.clear();
}

ChangeNoteReader::ChangeNoteReader(ChangeNotes& notes) : notes_(notes) { notes_.readers_.push_back(this); }

ChangeNoteReader::~ChangeNoteReader() {
    auto& r = notes_.readers_;
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

bool ChangeNoteReader::Changed(const int** first, const int** last) {
    ChangeNotes& n = notes_;
    const unsigned s = QuietStretchId();
    if (s != 0 && n.id_ != s) n.Restart(s);
    const bool trusted = s != 0 && id_ == s && all_ == n.all_;
    // What every reader of this stretch has seen goes (one that missed a write of all compares
    // everything next time, wherever it was), once that is much of the list.
    std::uint64_t least = n.base_ + n.items_.size();
    for (const ChangeNoteReader* r : n.readers_)
        if (r->id_ == n.id_ && r->all_ == n.all_) least = std::min(least, r->at_);
    const std::size_t drop = static_cast<std::size_t>(least - n.base_);
    if (drop > 4096 && drop * 2 > n.items_.size()) {
        n.items_.erase(n.items_.begin(), n.items_.begin() + static_cast<std::ptrdiff_t>(drop));
        n.base_ += drop;
    }
    const int* data = n.items_.data();
    *last = data + n.items_.size();
    *first = trusted ? data + static_cast<std::size_t>(at_ - n.base_) : *last;
    id_ = s;
    all_ = n.all_;
    at_ = n.base_ + n.items_.size();
    return trusted;
}

void ChangeNoteReader::Skip() {
    const int* first;
    const int* last;
    Changed(&first, &last);
}
