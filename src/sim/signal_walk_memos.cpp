#include "sim/signal_aspects_internal.h"

namespace signal_pass {

// ---- walks that repeat an earlier one ----
// Every stop of a pass lowers the signals behind it with PropagateAspectsBack, and stops close
// together send walks down the same rails in the same state, each rewriting what the one before
// wrote. A walk is fully decided by the rail it stands on, the aspect and source it carries, its
// mode and what the tables hold along its way. So each tracked walk marks the rails it stands on
// with that state and owns every rail it writes or stops at from then on, and notes the signals
// ahead whose aspect it takes past a point; a later walk that reaches a marked rail in the same
// state, while nothing the earlier walk met from there has changed since, would only write the
// same values again, and ends there.
//
// A change to a rail's aspect or source makes the marks of the walk that owns it, and of every
// walk that noted it, unusable up to the step it was met at; so does a walk that takes a rail
// over (the earlier owner would not learn of later changes). A walk that ended on another's marks
// is never repeated itself. Walks whose previous-rail links run into a ring are not tracked: they
// may come round to their own rails.

WalkLog g_walks;
StopFootprints g_footprints;
AspectMemo g_aspectMemo;

void WalkLog::BeginPass(int rails) {
    DropCheckpoint();
    if (next_ > 0xF0000000u) {
        marks_.assign(marks_.size(), Mark{});
        next_ = 1;
    }
    const std::size_t size = static_cast<std::size_t>(rails) + 1;
    if (marks_.size() < size) marks_.resize(size, Mark{});
    for (int r : readRails_) firstRead_[static_cast<std::size_t>(r)] = -1;
    readRails_.clear();
    reads_.clear();
    if (firstRead_.size() < size) firstRead_.resize(size, -1);
    base_ = next_;
    dirty_.clear();
    current_ = 0;
}

void WalkLog::Checkpoint() {
    saved_.dirty = dirty_;
    saved_.reads = reads_.size();
    saved_.readRails = readRails_.size();
    saved_.base = base_;
    saved_.next = next_;
    ClearJournal();
    journaled_.resize(marks_.size(), 0);
    checkpoint_ = true;
}

bool WalkLog::Rollback() {
    if (!checkpoint_) return false;
    for (const Undo& u : journal_) {
        const std::size_t i = static_cast<std::size_t>(u.rail);
        marks_[i] = u.mark;
        firstRead_[i] = u.firstRead;
    }
    ClearJournal();
    reads_.resize(saved_.reads);
    readRails_.resize(saved_.readRails);
    dirty_ = saved_.dirty;
    base_ = saved_.base;
    next_ = saved_.next;
    current_ = 0;
    return true;
}

void WalkLog::DropCheckpoint() {
    checkpoint_ = false;
    ClearJournal();
}

void WalkLog::Read(int r, int step) {
    Note(r);
    int& first = firstRead_[static_cast<std::size_t>(r)];
    if (first >= 0 && reads_[static_cast<std::size_t>(first)].walk == current_) {
        reads_[static_cast<std::size_t>(first)].step = step;
        return;
    }
    if (first < 0) readRails_.push_back(r);
    reads_.push_back(ReadNote{current_, step, first});
    first = static_cast<int>(reads_.size()) - 1;
}

void WalkLog::ClearJournal() {
    for (const Undo& u : journal_) journaled_[static_cast<std::size_t>(u.rail)] = 0;
    journal_.clear();
}

void StopFootprints::Reset(int rails) {
    stepSeen_ = -1;
    const std::size_t size = static_cast<std::size_t>(rails) + 1;
    parent_.resize(size);
    ring_.resize(size);
    for (std::size_t r = 0; r < size; ++r) parent_[r] = ring_[r] = static_cast<int>(r);
    again_.assign(size, 0);
    againList_.clear();
    escaped_.Reset(size);
}

void StopFootprints::ClearAgain() {
    for (int r : againList_) again_[static_cast<std::size_t>(r)] = 0;
    againList_.clear();
}

int StopFootprints::AddAgain(const std::vector<int>& rails) {
    stepSeen_ = -1;
    const std::size_t from = againList_.size();
    for (int c : rails) {
        const int root = Find(c);
        if (again_[static_cast<std::size_t>(root)]) continue;
        int y = root;
        do {
            again_[static_cast<std::size_t>(y)] = 1;
            againList_.push_back(y);
            y = ring_[static_cast<std::size_t>(y)];
        } while (y != root);
    }
    for (std::size_t k = from; k < againList_.size(); ++k) {
        const int y = againList_[k];
        parent_[static_cast<std::size_t>(y)] = ring_[static_cast<std::size_t>(y)] = y;
    }
    return static_cast<int>(againList_.size() - from);
}

void StopFootprints::SplitAgain() {
    stepSeen_ = -1;
    for (int y : againList_) parent_[static_cast<std::size_t>(y)] = ring_[static_cast<std::size_t>(y)] = y;
}

const std::vector<int>& StopFootprints::AgainSorted() {
    std::sort(againList_.begin(), againList_.end());
    return againList_;
}

namespace {

// The aspect of a signal of `set` (the rail behind it allowing `speed`) for the block length and
// the aspect ahead.
int BlockAspect(int set, int speed, std::int64_t block, int aspectAhead) {
    const RailIndex& x = g_index;
    std::int64_t len = block;
    if (aspectAhead == 0 && x.version >= 1000) len -= x.spare;
    const std::int64_t lc = std::max<std::int64_t>(len, 0);

    const double a2 = static_cast<double>(aspectAhead) * aspectAhead;
    const double rate = x.brakeRate;
    auto indexFor = [&](std::int64_t dist) {
        double r = a2 + rate * static_cast<double>(dist) * 0.00703125;
        return TruncToInt(std::sqrt(r > 0 ? r : 0.0));
    };
    const int w = std::min(indexFor(lc), kSignalTopSpeed);
    const int first = EntryAspect(set, w);
    if (x.version < 1042) return first;

    const std::int64_t lc2 = std::max<std::int64_t>(lc - static_cast<std::int64_t>(first) * 2000 / 3600, 0);
    const int u = indexFor(lc2);
    const int second = EntryAspect(set, std::min(u, kSignalTopSpeed));
    int result = second;
    if (u > speed && second < speed) {
        if (x.device == kAtc)
            result = speed;
        else if (x.device == kAts)
            result = EntryAspect(set, speed) >= speed ? speed : EntryBehind(set, speed);
        else if (x.device == kDigitalAtc)
            result = u;
    }
    if (x.version >= 1100) result = std::min(result, EntryBehind(set, aspectAhead));
    return result;
}

// Whether r begins a run whose aspects are restricted to a stop (points, or a yard entry).
bool StartsRestrictedRun(int r) {
    const RailIndex& x = g_index;
    if (AspectAt(r) != 0) return false;
    if (!x.useArea) return x.At(r).point != 0;
    if (x.device == kAtc) {
        const int p = x.At(r).prev;
        return x.Is(r, kHasYard) && x.Valid(p) && !x.Is(p, kHasTarget);
    }
    if (x.device == kAts) return x.Is(r, kHasYard) && !x.Is(r, kHasTarget);
    return false;
}

}  // namespace

void AspectMemo::Grow() {
    slots_.resize(static_cast<std::size_t>(g_index.rails) + 1);
    count_ = static_cast<int>(slots_.size());
}

void AspectMemo::Recheck(Slots& m, int rail, int from) {
    const RailIndex& x = g_index;
    const int set = x.At(from).set;
    const int speed = x.speed[static_cast<std::size_t>(x.At(rail).prev)];
    const std::int64_t block = x.block[static_cast<std::size_t>(rail)];
    if (m.rules != x.aspectRules || m.set != set || m.speed != speed || m.block != block) {
        m.rules = x.aspectRules;
        m.set = set;
        m.speed = speed;
        m.block = block;
        m.used = 0;
    }
    m.inputs = x.inputs;
}

int AspectMemo::Fill(Slots& m, int ahead) {
    const int v = BlockAspect(m.set, m.speed, m.block, ahead);
    const int k = m.used < kSlots ? m.used++ : m.next;
    m.next = static_cast<std::uint8_t>((k + 1) % kSlots);
    m.ahead[k] = ahead;
    m.value[k] = v;
    return v;
}

// ComputeSignalAspect on the index. A walk reading the aspect of the signal ahead past a point
// notes the read at its step.
int SignalAspectFor(int aspectAhead, int rail, int readStep) {
    const RailIndex& x = g_index;
    if (!x.Valid(rail)) return 0;
    const int from = x.aspectFrom[static_cast<std::size_t>(rail)];
    if (from == 0) return 0;
    if (from < 0) {
        // Past a point the signal ahead keeps the aspect it has.
        if (readStep >= 0) g_walks.Read(-from, readStep);
        g_footprints.Touch(-from);
        return AspectAt(-from);
    }
    return g_aspectMemo.Get(rail, from, aspectAhead);
}

// PropagateAspectsBack within the pass. A walk that does not `mark` its rails leaves no marks
// for later walks to end on (nor read notes), but still ends on the marks of earlier walks.
void WalkBack(int rail, int aspect, int source, int mode, bool mark) {
    const RailIndex& x = g_index;
    const bool repeats = x.Valid(rail) && !x.Is(rail, kRingBehind);
    const bool tracked = repeats && mark;
    g_walks.BeginWalk(tracked);
    int r = rail;
    int a = aspect;
    int s = source;
    int step = 0;
    for (int steps = 0; x.Valid(r) && steps <= x.rails; ++steps) {
        g_footprints.Touch(r);
        if (repeats) {
            if (g_walks.Repeats(r, a, s, mode)) {
                g_walks.Abandon();
                break;
            }
            if (tracked) g_walks.Own(r, step, a, s, mode);
        }
        if (mode == 1 && StartsRestrictedRun(r)) {
            a = 0;
            s = SourceAt(r);
        } else {
            a = SignalAspectFor(a, r, tracked ? step : -1);
        }
        if (mode == 1 && x.version == 1121 && a == 0 && !x.Signal(r)) {
            // The stop covers every rail back to the signal behind, which keeps its aspect; the
            // walk goes on from that signal.
            int y = r;
            for (int inner = 0; x.Valid(y) && !x.Signal(y) && inner <= x.rails; ++inner) {
                if (tracked && y != r) g_walks.Own(y, step);
                Stop(y, s);
                y = x.At(y).prev;
            }
            if (x.Valid(y)) g_footprints.Touch(y);
            if (!x.Valid(y) || !x.Signal(y)) break;
            r = y;
            ++step;
            continue;
        }
        r = x.At(r).prev;
        ++step;
        if (!x.Valid(r)) break;
        g_footprints.Touch(r);
        if (x.interlocking && a == 0 && x.Lever(r)) s = r;
        if (!x.Signal(r)) {
            SetSource(r, s);
            continue;
        }
        if (AspectAt(r) < a) break;  // aspects only fall within a pass: a repeat stops here too
        SetAspect(r, a, s);
        if (x.version < 1114 ? x.speed[static_cast<std::size_t>(r)] <= a : a == x.ClearOf(x.At(r).set)) {
            if (tracked) g_walks.Own(r, step);
            break;
        }
    }
    g_walks.EndWalk();
}

}  // namespace signal_pass
