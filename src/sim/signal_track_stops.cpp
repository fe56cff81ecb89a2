#include "sim/signal_aspects_internal.h"

namespace signal_pass {

// ---- the stops behind the track, kept ----
// The stops behind closed, disrupted, unrouted and claimed-against rails depend only on the
// track, the points, the routes and the claims, which stay the same over most seconds. The
// aspects and sources the stops of a pass left (and the walk log with them) are kept, and a pass
// that finds the same inputs again starts from there. They are kept after every pass that worked
// them out, not only once the inputs held for two passes: a point thrown by a route request
// changes them for the pass right after the throw, and the next second's pass mostly finds
// those again.

StopsMemo g_stops;

namespace {

// The stop is carried back over the rails without a signal, up to and including the first
// signal rail; returns that rail, 0 when the chain ends first.
int StopBackToSignal(int from, int* source) {
    const RailIndex& x = g_index;
    int y = from;
    for (int steps = 0; x.Valid(y) && steps <= x.rails; ++steps) {
        g_footprints.Touch(y);
        if (x.interlocking && x.Lever(y)) *source = y;
        Stop(y, *source);
        if (x.Signal(y)) return y;
        y = x.At(y).prev;
    }
    return 0;
}

void StopRailsBehind(int k) {
    const RailIndex& x = g_index;
    g_footprints.Touch(k);
    int s = k;
    const bool closed = !x.Is(k, kOpen);
    const int claim = g_index.St(k).claim;
    const bool disrupted = x.Is(k, kDisrupted);
    bool stopped = closed || x.At(k).next == 0 || disrupted || (!x.interlocking && claim < 0);
    if (x.interlocking) {
        const int lever = x.leverBehind[static_cast<std::size_t>(k)];
        if (lever && LeverRouteUnset(x.At(lever).lever)) {
            stopped = true;
            s = lever;
        }
    }
    if (!stopped) return;
    Stop(k, s);

    int start = k;
    if (closed || claim < 0 || disrupted) {
        const int p = x.At(k).prev;
        if (claim < 0 || disrupted || (closed && !x.Signal(k) && x.version >= 1110)) {
            start = StopBackToSignal(p, &s);
        } else {
            start = 0;
            if (x.Valid(p)) {
                g_footprints.Touch(p);
                if (x.interlocking && x.Lever(p)) s = p;
                Stop(p, s);
                start = p;
            }
        }
    }
    if (start) WalkBack(start, 0, s, 0);
}

// Inside a quiet stretch the route levers are looked at again only where a route was noted set
// or taken back since the last pass. Made on first use, after the notes it reads.
ChangeNoteReader& LeverNotes() {
    static ChangeNoteReader reader(g_leverNotes);
    return reader;
}

// RailIndex::PutBackKeptBut for the rails the trains' stops keep (PutBackKept when none).
void PutBackKeptButTrains(const KeptRails& k) {
    const std::uint8_t* const held = k.held;
    if (held)
        g_index.PutBackKeptBut([held](int r) { return held[r] != 0; });
    else
        g_index.PutBackKept();
}

}  // namespace

void StopsMemo::Run() {
    const bool same = Gather();
    RailIndex& x = g_index;
    trackKept = false;
    relinked = false;
    NoteLeverRails();
    if (keptForPrevious_ && same && g_walks.Rollback()) {
        if (x.lazy) {
            // The rails the trains' stops keep are left to them (TrainStops).
            PutBackKeptButTrains(TrainStopsKept());
            trackKept = true;
        } else {
            PutKept([](int) { return true; });
        }
        g_index.ClearMoved();
        return;
    }
    g_walks.BeginPass(g_index.rails);
    trainsKept_ = false;
    if (RunAgainWhereChanged()) {
        if (check) CheckAgainstAll();
        if (trainsKept_) {
            KeepAgainAroundTrains();
            relinked = true;
        } else if (check || !x.keptValid) {
            x.KeepAll();
        } else {
            x.KeepAgain(g_footprints.AgainSorted());
        }
    } else {
        // Worked out again from the rails' start.
        if (x.keptValid) x.KeptToStart();
        RunAll();
        x.KeepAll();
    }
    g_index.ClearMoved();
    g_walks.Checkpoint();
    keptForPrevious_ = true;
    Remember();
}

void StopsMemo::RunAll() {
    const int n = g_index.rails;
    g_footprints.Reset(n);
    g_footprints.mode = StopFootprints::kRecord;
    for (int k = 1; k <= n; ++k) {
        g_footprints.step = k;
        StopRailsBehind(k);
    }
    g_footprints.mode = StopFootprints::kOff;
    recorded_ = true;
    recordedRules_ = g_index.aspectRules;
    recordedRails_ = n;
}

bool StopsMemo::ChangedRails() {
    const RailIndex& x = g_index;
    changed_ = x.moved.rails;
    if (x.noClaims && previous_.noClaims) {
    } else if (previous_.claims.size() != static_cast<std::size_t>(x.rails) + 1) {
        return false;
    } else {
        for (int r = 1; r <= x.rails; ++r)
            if (x.state[static_cast<std::size_t>(r)].claim != previous_.claims[static_cast<std::size_t>(r)])
                changed_.push_back(r);
    }
    if (!leversComparable_) return false;
    if (!changedLevers_.empty()) {
        // The rails behind a lever whose route was set or taken back: the lever's rail and
        // the rails after it up to the next lever or signal (those whose leverBehind it is).
        if (leverRailsStale_ || leverFirst_.size() != unset_.size() + 1) IndexLeverRails();
        leverRailsNow_.clear();
        for (int l : changedLevers_)
            for (int k = leverFirst_[static_cast<std::size_t>(l)]; k < leverFirst_[static_cast<std::size_t>(l) + 1]; ++k)
                leverRailsNow_.push_back(leverRails_[static_cast<std::size_t>(k)]);
        std::sort(leverRailsNow_.begin(), leverRailsNow_.end());
        leverRails += static_cast<long>(leverRailsNow_.size());
        if (check) {
            // Every rail with a lever, looked at as the changed levers were not known.
            leverMark_.assign(unset_.size(), 0);
            for (int l : changedLevers_) leverMark_[static_cast<std::size_t>(l)] = 1;
            std::size_t at = 0;
            bool same = true;
            for (int r = 1; r <= x.rails && same; ++r) {
                const int l = x.At(r).lever;
                if (l <= 0 || static_cast<std::size_t>(l) >= unset_.size() || !leverMark_[static_cast<std::size_t>(l)])
                    continue;
                same = at < leverRailsNow_.size() && leverRailsNow_[at++] == r;
            }
            if (!same || at != leverRailsNow_.size()) ++mismatches;
        }
        for (int lever : leverRailsNow_) {
            behind_.assign(1, lever);
            while (!behind_.empty()) {
                const int y = behind_.back();
                behind_.pop_back();
                changed_.push_back(y);
                for (int z : x.RailsAfter(y))
                    if (!x.Lever(z) && !x.Signal(z)) behind_.push_back(z);
            }
        }
    }
    return true;
}

bool StopsMemo::RunAgainWhereChanged() {
    RailIndex& x = g_index;
    const int n = x.rails;
    if (!recorded_ || recordedRules_ != x.aspectRules || recordedRails_ != n || x.movedAll || !ChangedRails())
        return false;
    g_footprints.ClearAgain();
    g_footprints.AddAgain(changed_);
    if (TooMany(g_footprints.AgainCount(), n)) return false;
    // The rails hold their kept state, or the rails run again their start just below. A lazy
    // pass leaves the rails the trains' stops keep as they are: the steps run again read no
    // rail outside their groups, and the trains' stops run again where those changed.
    if (x.keptValid && x.lazy) {
        const KeptRails k = TrainStopsKept();
        trainsKept_ = k.held != nullptr;
        PutBackKeptButTrains(k);
    } else if (x.keptValid) {
        x.PutBackKept();
    } else {
        PutKept([](int r) { return !g_footprints.Again(r); });
    }
    for (int tries = 0;; ++tries) {
        if (tries > 0) {
            const std::vector<int> more = g_footprints.TakeEscaped();
            g_footprints.SplitAgain();
            g_footprints.AddAgain(more);
            // Walks that keep reaching further: every rail is quicker.
            if (tries > kTries || TooMany(g_footprints.AgainCount(), n)) {
                BackToStart();
                trainsKept_ = false;
                return false;
            }
            g_walks.BeginPass(n);
        }
        const std::vector<int>& again = g_footprints.AgainSorted();
        for (int r : again) {
            RailState& st = x.W(r);
            st.aspect = x.StartAspect(r);
            st.source = 0;
        }
        g_footprints.mode = StopFootprints::kRerun;
        for (int k : again) {
            g_footprints.step = k;
            StopRailsBehind(k);
        }
        g_footprints.mode = StopFootprints::kOff;
        if (!g_footprints.Escaped()) break;
        ++restarts;
    }
    railsRerun += static_cast<long>(g_footprints.AgainCount());
    ++reruns;
    return true;
}

void StopsMemo::BackToStart() {
    RailIndex& x = g_index;
    for (int r = 1; r <= x.rails; ++r) {
        RailState& st = x.W(r);
        st.aspect = x.StartAspect(r);
        st.source = 0;
    }
    g_walks.BeginPass(x.rails);
}

void StopsMemo::CheckAgainstAll() {
    RailIndex& x = g_index;
    const int n = x.rails;
    again_.resize(static_cast<std::size_t>(n) + 1);
    for (int r = 1; r <= n; ++r) again_[static_cast<std::size_t>(r)] = x.St(r);
    BackToStart();
    for (int k = 1; k <= n; ++k) StopRailsBehind(k);
    for (int r = 1; r <= n; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        const RailState& b = x.St(r);
        const RailIndex::Shown a = trainsKept_ && !g_footprints.Again(r)
                                       ? x.kept[i]
                                       : RailIndex::Shown{again_[i].aspect, again_[i].source};
        if (a.aspect != b.aspect || a.source != b.source) ++mismatches;
    }
    if (!trainsKept_) return;
    for (int r = 1; r <= n; ++r) {
        const RailState& a = again_[static_cast<std::size_t>(r)];
        if (a.aspect == x.St(r).aspect && a.source == x.St(r).source) continue;
        RailState& v = x.W(r);
        v.aspect = a.aspect;
        v.source = a.source;
    }
}

void StopsMemo::KeepAgainAroundTrains() {
    RailIndex& x = g_index;
    againRails_ = g_footprints.AgainSorted();
    for (int r : againRails_) {
        const std::size_t i = static_cast<std::size_t>(r);
        const RailState& st = x.St(r);
        x.kept[i] = RailIndex::Shown{st.aspect, st.source};
        if (st.aspect != x.StartAspect(r) || st.source != 0) x.keptRails.Add(r);
    }
    x.keptValid = true;
}

void StopsMemo::IndexLeverRails() {
    const RailIndex& x = g_index;
    const std::size_t levers = unset_.size();
    leverOf_.assign(static_cast<std::size_t>(x.rails) + 1, 0);
    leverFirst_.assign(levers + 1, 0);
    auto listed = [&](int r) {
        const int l = x.At(r).lever;
        return l > 0 && static_cast<std::size_t>(l) < levers ? l : 0;
    };
    for (int r = 1; r <= x.rails; ++r) {
        leverOf_[static_cast<std::size_t>(r)] = x.At(r).lever;
        if (const int l = listed(r)) ++leverFirst_[static_cast<std::size_t>(l) + 1];
    }
    for (std::size_t l = 1; l <= levers; ++l) leverFirst_[l] += leverFirst_[l - 1];
    leverRails_.assign(static_cast<std::size_t>(leverFirst_[levers]), 0);
    std::vector<int> at(leverFirst_.begin(), leverFirst_.end() - 1);
    for (int r = 1; r <= x.rails; ++r)
        if (const int l = listed(r)) leverRails_[static_cast<std::size_t>(at[static_cast<std::size_t>(l)]++)] = r;
    leverRailsCount_ = x.rails;
    leverRailsStale_ = false;
}

void StopsMemo::NoteLeverRails() {
    const RailIndex& x = g_index;
    if (leverRailsStale_) return;
    if (x.movedAll || leverRailsCount_ != x.rails) {
        leverRailsStale_ = true;
        return;
    }
    for (int r : x.moved)
        if (x.At(r).lever != leverOf_[static_cast<std::size_t>(r)]) leverRailsStale_ = true;
}

void StopsMemo::GatherLevers() {
    const int levers = g_routeLevers && g_routeLeverCount > 0 ? g_routeLeverCount : 0;
    const RouteLever* const table = g_routeLevers;
    const std::size_t size = static_cast<std::size_t>(levers) + 1;
    const int* first = nullptr;
    const int* last = nullptr;
    const bool noted = LeverNotes().Changed(&first, &last);
    leversComparable_ = unset_.size() == size;
    const bool trusted = noted && leversComparable_ && leverTable_ == table && last - first <= levers / 8 + 1;
    leverTable_ = table;
    changedLevers_.clear();
    if (!leversComparable_) unset_.assign(size, 0);
    std::uint8_t* const unset = unset_.data();
    auto look = [&](int l) {
        const std::uint8_t u = table[l].setButton == 0 ? 1 : 0;
        if (u == unset[l]) return;
        unset[l] = u;
        if (leversComparable_) changedLevers_.push_back(l);
    };
    if (trusted) {
        for (const int* n = first; n != last; ++n)
            if (*n >= 1 && *n <= levers) {
                ++g_notesCheck.counts.leversLooked;
                look(*n);
            }
        std::sort(changedLevers_.begin(), changedLevers_.end());
        if (!g_notesCheck.on) return;
        const std::size_t found = changedLevers_.size();
        for (int l = 1; l <= levers; ++l) look(l);
        g_notesCheck.counts.leverMisses += static_cast<long>(changedLevers_.size() - found);
        std::sort(changedLevers_.begin(), changedLevers_.end());
        return;
    }
    g_notesCheck.counts.leversLooked += levers;
    for (int l = 1; l <= levers; ++l) look(l);
}

bool StopsMemo::Gather() {
    RailIndex& x = g_index;
    GatherLevers();
    const std::size_t rails = static_cast<std::size_t>(x.rails) + 1;
    if (x.inputs != previous_.rails || previous_.claims.size() != rails || !leversComparable_ || !changedLevers_.empty())
        return false;
    // Interlocking claims nothing: then the claims are 0 pass after pass.
    if (x.noClaims && previous_.noClaims) return true;
    const RailState* const st = x.state.data();
    const int* const was = previous_.claims.data();
    for (std::size_t r = 1; r < rails; ++r)
        if (st[r].claim != was[r]) return false;
    return true;
}

void StopsMemo::Remember() {
    RailIndex& x = g_index;
    const std::size_t rails = static_cast<std::size_t>(x.rails) + 1;
    previous_.rails = x.inputs;
    previous_.noClaims = x.noClaims;
    previous_.claims.resize(rails);
    if (x.noClaims) {
        // Interlocking claims nothing: the copy holds 0s already unless claims were copied.
        if (!previous_.zeros) std::fill(previous_.claims.begin(), previous_.claims.end(), 0);
    } else {
        for (std::size_t r = 1; r < rails; ++r) previous_.claims[r] = x.state[r].claim;
    }
    previous_.zeros = x.noClaims;
}

template <class Where>
void StopsMemo::PutKept(Where where) {
    RailIndex& x = g_index;
    for (int r : x.keptRails) {
        if (!where(r) || x.KeptHere(r)) continue;
        const RailIndex::Shown& k = x.kept[static_cast<std::size_t>(r)];
        RailState& st = x.W(r);
        st.aspect = k.aspect;
        st.source = k.source;
    }
}

}  // namespace signal_pass
