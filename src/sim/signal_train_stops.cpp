#include "sim/signal_aspects_internal.h"

namespace signal_pass {

namespace {

// The rails from a twin rail back to the lever behind it, kept per twin rail while the links
// (RailIndex::inputs) stay: most trains head on the same rail for many seconds. When the links
// change at a few rails only (Relink), a chain through none of them stays: the chains through
// them are found from the changed rails and dropped, or, when the rails after those run on too
// far, each chain is looked over once, when it is next asked for.
class OpposingChains {
public:
    // near: a twin rail whose chain may be made (the train's last), to take this one from.
    const std::vector<int>& From(int twin, int near = 0) {
        const RailIndex& x = g_index;
        if (inputs_ != x.inputs || chains_.size() != static_cast<std::size_t>(x.rails) + 1) {
            Reset();
            inputs_ = x.inputs;
        }
        if (!x.Valid(twin)) return none_;
        Chain& c = chains_[static_cast<std::size_t>(twin)];
        if (Stands(c)) return c.rails;
        c.rails.clear();
        if (x.Valid(near) && near != twin && Stands(chains_[static_cast<std::size_t>(near)])) {
            // A chain that ended at a lever or the line's end (no longer than the rails: the walk
            // did not run round a ring) is that of its first rail's previous rail with the first
            // rail before it.
            const std::vector<int>& n = chains_[static_cast<std::size_t>(near)].rails;
            if (n.size() <= static_cast<std::size_t>(x.rails)) {
                if (n.size() >= 2 && n[1] == twin) {
                    c.rails.assign(n.begin() + 1, n.end());
                    return Made(c, twin);
                }
                if (!x.Lever(twin) && x.At(twin).prev == near) {
                    c.rails.push_back(twin);
                    c.rails.insert(c.rails.end(), n.begin(), n.end());
                    return Made(c, twin);
                }
            }
        }
        Walk(twin, c.rails);
        return Made(c, twin);
    }
    // The chain from a twin rail walked afresh, into out.
    static void Walk(int twin, std::vector<int>& out) {
        const RailIndex& x = g_index;
        out.clear();
        int y = twin;
        for (int steps = 0; x.Valid(y) && !x.Lever(y) && steps <= x.rails; ++steps) {
            out.push_back(y);
            y = x.At(y).prev;
        }
    }

    // The chain of a twin rail as made while the links were those of `inputs`; null when it was
    // not made then.
    const std::vector<int>* Made(int twin, std::uint32_t inputs) {
        if (inputs_ != inputs || chains_.size() != static_cast<std::size_t>(g_index.rails) + 1) return nullptr;
        if (!g_index.Valid(twin)) return &none_;
        Chain& c = chains_[static_cast<std::size_t>(twin)];
        return Stands(c) ? &c.rails : nullptr;
    }
    // The links changed from those the chains were made with at the rails of `changed` only:
    // the chains through none of them stay, the others are made again when asked for.
    void Relink(const std::vector<int>& changed) {
        const RailIndex& x = g_index;
        if (chains_.size() != static_cast<std::size_t>(x.rails) + 1 || relinks_ == UINT32_MAX) {
            Reset();
        } else if (!DropThrough(changed)) {
            ++relinks_;
            for (int r : changed) changedIn_[static_cast<std::size_t>(r)] = relinks_;
        }
        inputs_ = x.inputs;
    }

private:
    struct Chain {
        bool made = false;
        bool listed = false;     // in made_
        std::uint32_t seen = 0;  // the relink the chain was last found standing in
        std::vector<int> rails;
    };
    // The chains through a changed rail are those of the rails after it over previous links up
    // to a lever: those are dropped, when they are few. False (nothing dropped) when the rails
    // after the changed ones run on too far.
    bool DropThrough(const std::vector<int>& changed) {
        const RailIndex& x = g_index;
        if (!x.derived) return false;
        if (visited_.size() != chains_.size()) visited_.assign(chains_.size(), 0);
        if (++visit_ == 0) {
            std::fill(visited_.begin(), visited_.end(), 0u);
            visit_ = 1;
        }
        std::size_t budget = 64 * changed.size() + 256;
        drop_.clear();
        for (int r : changed) {
            if (x.Lever(r) || visited_[static_cast<std::size_t>(r)] == visit_) continue;
            visited_[static_cast<std::size_t>(r)] = visit_;
            drop_.push_back(r);
        }
        for (std::size_t k = 0; k < drop_.size(); ++k) {
            if (drop_.size() > budget) return false;
            for (int z : x.RailsAfter(drop_[k])) {
                std::uint32_t& v = visited_[static_cast<std::size_t>(z)];
                if (v == visit_ || x.Lever(z)) continue;
                v = visit_;
                drop_.push_back(z);
            }
        }
        for (int y : drop_) chains_[static_cast<std::size_t>(y)].made = false;
        return true;
    }
    std::vector<std::uint32_t> visited_;
    std::uint32_t visit_ = 0;
    std::vector<int> drop_;
    // Whether the chain is made and passes no rail changed since it was last found standing.
    bool Stands(Chain& c) {
        if (!c.made) return false;
        if (c.seen == relinks_) return true;
        const std::uint32_t* const changed = changedIn_.data();
        for (int r : c.rails)
            if (changed[r] > c.seen) {
                c.made = false;
                return false;
            }
        c.seen = relinks_;
        return true;
    }
    const std::vector<int>& Made(Chain& c, int twin) {
        c.made = true;
        c.seen = relinks_;
        if (!c.listed) {
            c.listed = true;
            made_.push_back(twin);
        }
        return c.rails;
    }
    // No chain made.
    void Reset() {
        for (int r : made_) {
            Chain& c = chains_[static_cast<std::size_t>(r)];
            c.made = c.listed = false;
        }
        made_.clear();
        const std::size_t size = static_cast<std::size_t>(g_index.rails) + 1;
        chains_.resize(size);
        // The chains made from here on are looked over for the rails changed after them only.
        if (changedIn_.size() != size || relinks_ == UINT32_MAX) {
            changedIn_.assign(size, 0);
            relinks_ = 0;
        }
    }
    std::vector<Chain> chains_;
    std::vector<int> made_;  // the twins whose chains were made since the last reset
    std::vector<std::uint32_t> changedIn_;  // per rail: the relink that last changed its links
    std::uint32_t relinks_ = 0;
    std::uint32_t inputs_ = 0;
    const std::vector<int> none_;
};

OpposingChains g_opposing;

}  // namespace

// Every train: the signal behind its tail shows stop, and the signals behind that follow.
bool StopBehindTrains() {
    const RailIndex& x = g_index;
    for (int i = 1; IsTrainIndex(i); ++i) {
        const Train& t = g_trains[i];
        if (!x.Valid(t.headRail)) continue;
        int r = t.headRail;
        std::int64_t rem = static_cast<std::int64_t>(TrainBodyLength(i)) - t.headPosition;
        for (int steps = 0; rem > 0; ++steps) {
            r = x.Prev(r);
            if (!x.Valid(r) || steps >= x.rails) return false;
            rem -= x.At(r).length;
        }
        int y = x.At(r).prev;
        int signal = 0;
        for (int steps = 0; x.Valid(y) && steps <= x.rails; ++steps) {
            Stop(y, t.headRail);
            if (x.Signal(y)) {
                signal = y;
                break;
            }
            y = x.At(y).prev;
        }
        // The walks behind the trains seldom meet one another: they are not marked.
        if (signal) WalkBack(signal, 0, t.headRail, 0, false);
    }
    return true;
}

// ---- the stops behind the trains, kept ----
// Under interlocking a pass ends with the stops behind every train and then those on the track
// opposing each train's head, and nothing after them reads the aspects. Most trains keep their
// head and tail rails from one second to the next, and the stops behind a train read and write
// only rails near it. So the rails each train's stops behind it reached are kept with the train,
// and trains whose stops behind them reach a rail in common form one group. When a pass finds the
// stops behind the track as the last pass left them, a group whose trains keep their rails, and
// none of whose rails anything else wrote or the opposing stops left, holds what the last pass
// left it; the rails of the other groups go back to the track's stops and those groups' stops
// run again, in train order, as in a full run. Groups share no rail, so the order between them
// does not matter. A stop run again that reaches a rail of a group left as it was takes that
// group in and the groups run again from the track's stops.
// The opposing stops come last and only write: each of their rails ends with the stop of the
// last train whose opposing track covers it, whatever the stops behind the trains left there.
// They are made again for every train whenever anything ran again; a rail they cover shows their
// stop, not what the stops behind the trains left it, so a rail a train's stops behind it reach
// anew first goes back to the track's stops, and a group with a rail they no longer cover runs
// again.
// A pass whose stops behind the track ran again only for the groups of the rails that changed
// (a point thrown, a route set or taken back, claims moved) left the rails kept here outside those
// groups as they were, too. The trains' stops read only the rails they reach (all of them kept
// here) and the tail's previous link, so the groups run again are those of the trains that moved,
// whose tail changed, or that reach a rail the track's stops ran again for (which holds every
// changed rail); the others keep what they left. A train whose opposing track passes a changed
// rail covers its track anew, from the last one (kept apart before the chains are made again).
// These walks are taken step by step, without the walk log: they end where the plain walk ends,
// so they write what the log's shortcuts write, and the log stays at the checkpoint the stops
// behind the track took.

TrainStops g_trainStops;

KeptRails TrainStopsKept() { return g_trainStops.Kept(); }

bool TrainStops::Run(bool trackKept) {
    RailIndex& x = g_index;
    const int trains = g_trains && g_trainCount > 0 ? g_trainCount : 0;
    const std::size_t railSize = static_cast<std::size_t>(x.rails) + 1;
    relinking_ = false;
    if (owner_.size() != railSize) {
        owner_.assign(railSize, 0);
        held_.assign(railSize, 0);
        changed_.assign(railSize, 0);
        cover_.Assign(railSize);
        need_.Reset(railSize);
        shown_.assign(railSize, RailIndex::Shown{});
        for (std::vector<int>& list : rails_) list.clear();
        valid_ = false;
    }
    const std::size_t trainSize = static_cast<std::size_t>(trains) + 1;
    if (rails_.size() < trainSize) rails_.resize(trainSize);
    if (parent_.size() < trainSize) {
        // New trains are in group 0 until they are released.
        parent_.resize(trainSize);
        const std::size_t from = ringNext_.size();
        ringNext_.resize(trainSize);
        ringPrev_.resize(trainSize);
        for (std::size_t i = from; i < trainSize; ++i) ringNext_[i] = ringPrev_[i] = static_cast<int>(i);
        ringsValid_ = false;
    }
    inRun_.assign(std::max(inRun_.size(), trainSize), 0);
    const int failed = TakeInputs(trains);  // the first train whose body runs off its line
    g_bodyTails.upTo = 0;

    // After the stops behind the track ran again for the groups of the rails that changed
    // (a point thrown, a route set), the rails kept here outside those were left as they were.
    const bool relinked = !trackKept && g_stops.relinked;
    const bool same = valid_ && !failed && in_.size() == trainSize && otherPasses_ == g_otherPasses;
    const bool whole = !same || !(trackKept || (relinked && StaleChains(trains)));
    otherPasses_ = g_otherPasses;
    trackKept_ = trackKept || relinked;
    run_.clear();
    // The rails covered, listed anew once the list has grown long.
    if (covered_.size() > 2 * railSize) {
        covered_.clear();
        for (int r = 1; r <= x.rails; ++r)
            if (!cover_.Empty(r)) covered_.push_back(r);
    }
    marked_.clear();
    // The rails the opposing tracks cover stay listed while the links do.
    const bool keepCover = whole && valid_ && !failed && in_.size() == trainSize && coverInputs_ == x.inputs;
    if (whole) {
        // Every rail back at the track's stops.
        if (keepCover) {
            if (trackKept_)
                for (int r : covered_) ToTrack(r);
            MoveCover(trains);
        } else {
            ClearCover();
        }
        for (int i = 1; i <= trains; ++i) run_.push_back(i);
    } else {
        // The groups of the trains whose rails moved, of the rails something else wrote, and
        // of the rails the opposing stops no longer cover.
        for (int i : moved_) {
            const Inputs& a = now_[static_cast<std::size_t>(i)];
            const Inputs& b = in_[static_cast<std::size_t>(i)];
            if (a.head != b.head || a.tail != b.tail) marked_.push_back(i);
        }
        if (relinked) Relinked(trains);
        MoveCover(trains);
        for (int r : x.WrittenSinceStore()) {
            const std::size_t k = static_cast<std::size_t>(r);
            if (!owner_[k] && cover_.Empty(r)) continue;
            const RailState& v = x.St(r);
            if (v.aspect == shown_[k].aspect && v.source == shown_[k].source) continue;
            Need(r);
            if (owner_[k]) marked_.push_back(owner_[k]);
        }
        if (marked_.empty() && need_.empty() && !check) {
            in_.swap(now_);
            inputsKnown_ = true;
            return true;
        }
        AddGroups(marked_, trains);
        if (!run_.empty()) ++reruns;
        if (relinked) ++relinks;
    }
    // Train indexes the rails' owners name lie below trainSize; lists past it are emptied.
    for (std::size_t i = trainSize; i < rails_.size(); ++i) Release(static_cast<int>(i));
    for (int tries = 0;; ++tries) {
        for (int i : run_) Release(i);
        // Every train in a group of its own (those past the trains were released above).
        if (run_.size() == static_cast<std::size_t>(trains)) ringsValid_ = true;
        for (int i : run_) inRun_[static_cast<std::size_t>(i)] = 1;
        escaped_.clear();
        const bool ran = RunBehind(failed);
        for (int i : run_) inRun_[static_cast<std::size_t>(i)] = 0;
        if (!ran) {
            // A full run that stopped where the plain steps stop: its stops stay.
            Forget();
            return false;
        }
        if (escaped_.empty()) break;
        ++restarts;
        if (tries >= kTries) {
            run_.clear();
            for (int i = 1; i <= trains; ++i) run_.push_back(i);
            continue;
        }
        AddGroups(escaped_, trains);
    }
    trainsRerun += static_cast<long>(run_.size());
    for (int i : run_)
        for (int r : rails_[static_cast<std::size_t>(i)]) Shown(r);
    if (keepCover)
        PutCovered();
    else if (whole)
        CoverAll(trains);
    else
        RunOpposing();
    coverInputs_ = x.inputs;
    if (check && !whole) CheckAgainstAll(trains);
    in_.swap(now_);
    inputsKnown_ = failed == 0;
    valid_ = true;
    return true;
}

int TrainStops::TakeEveryInput(int trains, std::vector<Inputs>& now, std::vector<int>& moved) {
    const std::size_t trainSize = static_cast<std::size_t>(trains) + 1;
    now.assign(trainSize, Inputs{});
    moved.clear();
    const bool comparable = in_.size() == trainSize;
    for (int i = 1; i <= trains; ++i) {
        Inputs& a = now[static_cast<std::size_t>(i)];
        if (!InputsOf(i, &a)) return i;
        if (comparable && a != in_[static_cast<std::size_t>(i)]) moved.push_back(i);
    }
    return 0;
}

int TrainStops::TakeInputs(int trains) {
    const BodyTails& b = g_bodyTails;
    const std::size_t trainSize = static_cast<std::size_t>(trains) + 1;
    const bool follow = inputsKnown_ && in_.size() == trainSize && b.listed && b.serial == inputsSerial_ + 1 &&
                        b.heads && b.upTo == trains + 1 && twinsSeen_ == g_index.twinsRead;
    inputsKnown_ = false;
    inputsSerial_ = b.serial;
    twinsSeen_ = g_index.twinsRead;
    if (!follow) {
        inputsLooked += trains;
        return TakeEveryInput(trains, now_, moved_);
    }
    inputsLooked += static_cast<long>(b.changed.size());
    now_ = in_;
    moved_.clear();
    for (int i : b.changed) {
        if (i > trains) break;
        Inputs& a = now_[static_cast<std::size_t>(i)];
        if (!InputsOf(i, &a)) return TakeEveryInput(trains, now_, moved_);
        if (a != in_[static_cast<std::size_t>(i)]) moved_.push_back(i);
    }
    if (!check) return 0;
    const int failed = TakeEveryInput(trains, plainNow_, plainMoved_);
    bool same = failed == 0 && plainMoved_ == moved_;
    for (std::size_t i = 1; same && i < trainSize; ++i) same = !(plainNow_[i] != now_[i]);
    if (same) return 0;
    ++mismatches;
    now_.swap(plainNow_);
    moved_.swap(plainMoved_);
    return failed;
}

KeptRails TrainStops::Kept() const {
    if (!valid_ || !g_index.interlocking || owner_.size() != static_cast<std::size_t>(g_index.rails) + 1) return {};
    return KeptRails{held_.data()};
}

void TrainStops::Forget() {
    trackKept_ = false;
    for (std::size_t i = 1; i < rails_.size(); ++i) Release(static_cast<int>(i));
    ClearCover();
    need_.Clear();
    valid_ = false;
}

bool TrainStops::StaleChains(int trains) {
    const std::vector<int>& changed = g_stops.Changed();
    for (int r : changed) changed_[static_cast<std::size_t>(r)] = 1;
    // Only the last pass's stale trains hold anything: the others' entries are 0 already.
    staleSetBack += static_cast<long>(staleTrains_.size());
    for (int i : staleTrains_) {
        const std::size_t k = static_cast<std::size_t>(i);
        staleBegin_[k] = staleEnd_[k] = 0;
        staleTrain_[k] = 0;
    }
    const std::size_t size = static_cast<std::size_t>(trains) + 1;
    if (staleBegin_.size() < size) {
        staleBegin_.resize(size, 0);
        staleEnd_.resize(size, 0);
        staleTrain_.resize(size, 0);
    }
    staleRails_.clear();
    staleTrains_.clear();
    // The links the opposing tracks were made with (only claims or routes changed).
    if (coverInputs_ == g_index.inputs) return true;
    // The trains covering a changed rail, in train order.
    for (int r : changed)
        for (auto on = cover_.Of(r); on.first != on.second; ++on.first) {
            const int i = *on.first;
            ++relinkTrains;
            if (i > trains || staleTrain_[static_cast<std::size_t>(i)]) continue;
            staleTrain_[static_cast<std::size_t>(i)] = 1;
            staleTrains_.push_back(i);
        }
    std::sort(staleTrains_.begin(), staleTrains_.end());
    bool known = true;
    for (int i : staleTrains_) {
        const std::vector<int>* chain = g_opposing.Made(in_[static_cast<std::size_t>(i)].twin, coverInputs_);
        if (!chain) {
            known = false;
            break;
        }
        staleBegin_[static_cast<std::size_t>(i)] = static_cast<int>(staleRails_.size());
        staleRails_.insert(staleRails_.end(), chain->begin(), chain->end());
        staleEnd_[static_cast<std::size_t>(i)] = static_cast<int>(staleRails_.size());
    }
    if (!known)
        for (int r : changed) changed_[static_cast<std::size_t>(r)] = 0;
    return known;
}

void TrainStops::Relinked(int trains) {
    // The trains whose tail lies on a changed rail: among those whose bodies cover one.
    const std::size_t before = marked_.size();
    for (int r : g_stops.Changed()) {
        TrainsOnRail(r, onRail_);
        relinkTrains += static_cast<long>(onRail_.size());
        for (int i : onRail_) {
            if (i > trains) continue;
            const Inputs& a = now_[static_cast<std::size_t>(i)];
            if (a.head && a.tail == r) marked_.push_back(i);
        }
    }
    if (check) {
        // Every train looked at.
        std::vector<int> found(marked_.begin() + static_cast<std::ptrdiff_t>(before), marked_.end());
        std::vector<int> plain;
        for (int i = 1; i <= trains; ++i) {
            const Inputs& a = now_[static_cast<std::size_t>(i)];
            if (a.head && changed_[static_cast<std::size_t>(a.tail)]) plain.push_back(i);
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        if (found != plain) ++mismatches;
    }
    // The rails run again hold the changed ones.
    for (int r : g_stops.Again()) {
        const std::size_t k = static_cast<std::size_t>(r);
        if (owner_[k]) marked_.push_back(owner_[k]);
        if (!cover_.Empty(r)) Need(r);
    }
    for (int r : g_stops.Changed()) changed_[static_cast<std::size_t>(r)] = 0;
    if (coverInputs_ == g_index.inputs) return;
    g_opposing.Relink(g_stops.Changed());
    coverInputs_ = g_index.inputs;
    relinking_ = true;
}

bool TrainStops::InputsOf(int i, Inputs* in) {
    const RailIndex& x = g_index;
    *in = Inputs{};
    const bool noted = i < g_bodyTails.upTo;
    // The occupancy of the pass noted the head with the tail: the train's record is not read.
    const int head = noted && g_bodyTails.heads ? g_bodyTails.head[static_cast<std::size_t>(i)] : g_trains[i].headRail;
    if (!x.Valid(head)) return true;
    int r = 0;
    if (noted) {
        r = g_bodyTails.tail[static_cast<std::size_t>(i)];
        if (check && (r != WalkedTail(i) || head != g_trains[i].headRail)) ++mismatches;
    } else {
        r = WalkedTail(i);
    }
    if (r <= 0) return false;
    *in = Inputs{head, r, x.twin[static_cast<std::size_t>(head)]};
    return true;
}

int TrainStops::WalkedTail(int i) {
    const RailIndex& x = g_index;
    const Train& t = g_trains[i];
    int r = t.headRail;
    std::int64_t rem = static_cast<std::int64_t>(TrainBodyLength(i)) - t.headPosition;
    for (int steps = 0; rem > 0; ++steps) {
        r = x.Prev(r);
        if (!x.Valid(r) || steps >= x.rails) return -1;
        rem -= x.At(r).length;
    }
    return r;
}

void TrainStops::GroupsOfEveryTrain(int trains, std::vector<int>& out) {
    out.clear();
    groupTrainsLooked += trains;
    for (int i = 1; i <= trains; ++i)
        if (roots_[static_cast<std::size_t>(Find(i))]) out.push_back(i);
}

void TrainStops::AddGroups(const std::vector<int>& some, int trains) {
    roots_.resize(std::max(roots_.size(), static_cast<std::size_t>(trains) + 1));
    rootList_.clear();
    auto mark = [&](int i) {
        const int root = Find(i);
        std::uint8_t& m = roots_[static_cast<std::size_t>(root)];
        if (m) return;
        m = 1;
        rootList_.push_back(root);
    };
    for (int i : run_) mark(i);
    for (int i : some) mark(i);
    if (!ringsValid_) {
        GroupsOfEveryTrain(trains, run_);
    } else {
        // The rings of the marked groups.
        run_.clear();
        for (int root : rootList_) {
            int i = root;
            do {
                ++groupTrainsLooked;
                if (i >= 1 && i <= trains) run_.push_back(i);
                i = ringNext_[static_cast<std::size_t>(i)];
            } while (i != root);
        }
        std::sort(run_.begin(), run_.end());
        if (check) {
            const long looked = groupTrainsLooked;
            GroupsOfEveryTrain(trains, plainRun_);
            groupTrainsLooked = looked;
            if (plainRun_ != run_) {
                ++mismatches;
                run_.swap(plainRun_);
            }
        }
    }
    for (int root : rootList_) roots_[static_cast<std::size_t>(root)] = 0;
}

void TrainStops::Release(int i) {
    std::vector<int>& list = rails_[static_cast<std::size_t>(i)];
    for (int r : list) {
        owner_[static_cast<std::size_t>(r)] = 0;
        Held(r);
        ToTrack(r);
    }
    list.clear();
    if (static_cast<std::size_t>(i) >= parent_.size()) return;
    parent_[static_cast<std::size_t>(i)] = i;
    Unring(i);
}

bool TrainStops::RunBehind(int failed) {
    const RailIndex& x = g_index;
    for (int i : run_) {
        if (failed && i >= failed) return false;
        const Inputs& in = now_[static_cast<std::size_t>(i)];
        if (!in.head) continue;
        int y = x.At(in.tail).prev;
        int signal = 0;
        for (int steps = 0; x.Valid(y) && steps <= x.rails; ++steps) {
            Reach(i, y);
            Put(y, 0, in.head);
            if (x.Signal(y)) {
                signal = y;
                break;
            }
            y = x.At(y).prev;
        }
        if (signal) WalkBackFrom(i, signal, in.head);
        if (!escaped_.empty()) return true;
    }
    return !failed;
}

void TrainStops::MoveCover(int trains) {
    // Only the trains whose twin rail moved, and those whose opposing track passes a changed
    // rail, move their cover: those, in train order.
    const std::vector<int>* order = &moved_;
    if (relinking_ && !staleTrains_.empty()) {
        moving_.clear();
        std::set_union(moved_.begin(), moved_.end(), staleTrains_.begin(), staleTrains_.end(),
                       std::back_inserter(moving_));
        order = &moving_;
    }
    coversLooked += static_cast<long>(order->size());
    for (int i : *order) {
        if (i > trains) break;
        const int now = now_[static_cast<std::size_t>(i)].twin;
        const int was = in_[static_cast<std::size_t>(i)].twin;
        const bool stale = Stale(i);
        if (now == was && !stale) continue;
        const std::vector<int>& to = g_opposing.From(now, was);
        const int* from = staleRails_.data() + (stale ? staleBegin_[static_cast<std::size_t>(i)] : 0);
        const int* fromEnd = staleRails_.data() + (stale ? staleEnd_[static_cast<std::size_t>(i)] : 0);
        if (!stale) {
            const std::vector<int>& chain = g_opposing.From(was);
            from = chain.data();
            fromEnd = chain.data() + chain.size();
        }
        const int* toEnd = to.data() + to.size();
        while (from != fromEnd && toEnd != to.data() && fromEnd[-1] == toEnd[-1]) {
            --fromEnd;
            --toEnd;
            if (cover_.Back(*toEnd) == i) Need(*toEnd);
        }
        for (const int* z = to.data(); z != toEnd; ++z) {
            const int y = *z;
            if (cover_.Empty(y)) covered_.push_back(y);
            cover_.Insert(y, i);
            held_[static_cast<std::size_t>(y)] = 1;
            Need(y);
        }
        for (const int* z = from; z != fromEnd; ++z) {
            const int y = *z;
            cover_.Erase(y, i);
            Need(y);
            if (!cover_.Empty(y)) continue;
            Held(y);
            if (const int o = owner_[static_cast<std::size_t>(y)])
                marked_.push_back(o);
            else
                ToTrack(y);
        }
    }
}

void TrainStops::PutCovered() {
    for (int r : covered_) {
        if (cover_.Empty(r)) continue;
        Put(r, 0, now_[static_cast<std::size_t>(cover_.Back(r))].twin);
        Shown(r);
    }
    need_.Clear();
}

void TrainStops::RunOpposing() {
    need_.Drain([&](int r) {
        if (cover_.Empty(r)) return;
        Put(r, 0, now_[static_cast<std::size_t>(cover_.Back(r))].twin);
        Shown(r);
    });
}

void TrainStops::ClearCover() {
    for (int r : covered_) {
        if (cover_.Empty(r)) continue;
        cover_.Clear(r);
        Held(r);
        ToTrack(r);
    }
    covered_.clear();
    need_.Clear();
}

void TrainStops::CoverAll(int trains) {
    for (int i = 1; i <= trains; ++i) {
        const int twin = now_[static_cast<std::size_t>(i)].twin;
        for (int y : g_opposing.From(twin)) {
            if (cover_.Empty(y)) covered_.push_back(y);
            cover_.Insert(y, i);
            held_[static_cast<std::size_t>(y)] = 1;
            Put(y, 0, twin);
        }
    }
    for (int r : covered_) Shown(r);
    need_.Clear();
}

void TrainStops::WalkBackFrom(int i, int rail, int source) {
    const RailIndex& x = g_index;
    int r = rail;
    int a = 0;
    int s = source;
    // Each rail is reached as the walk steps onto it (the first one here): reaching it again
    // would find it owned alike.
    if (x.Valid(r)) Reach(i, r);
    for (int steps = 0; x.Valid(r) && steps <= x.rails; ++steps) {
        const int from = x.aspectFrom[static_cast<std::size_t>(r)];
        if (from == 0) {
            a = 0;
        } else if (from < 0) {
            Reach(i, -from);
            a = AspectAt(-from);
        } else {
            a = g_aspectMemo.Get(r, from, a);
        }
        r = x.At(r).prev;
        if (!x.Valid(r)) break;
        Reach(i, r);
        if (a == 0 && x.Lever(r)) s = r;
        if (!x.Signal(r)) {
            if (x.St(r).source != s) g_index.W(r).source = s;
            continue;
        }
        if (AspectAt(r) < a) break;
        Put(r, a, s);
        if (x.version < 1114 ? x.speed[static_cast<std::size_t>(r)] <= a : a == x.ClearOf(x.At(r).set)) break;
    }
}

void TrainStops::CheckAgainstAll(int trains) {
    RailIndex& x = g_index;
    const int n = x.rails;
    again_.resize(static_cast<std::size_t>(n) + 1);
    for (int r = 1; r <= n; ++r) {
        const RailState& v = x.St(r);
        again_[static_cast<std::size_t>(r)] = RailIndex::Shown{v.aspect, v.source};
    }
    ClearCover();
    run_.clear();
    for (int i = 1; i <= trains; ++i) run_.push_back(i);
    for (int i : run_) Release(i);
    for (int i : run_) inRun_[static_cast<std::size_t>(i)] = 1;
    escaped_.clear();
    RunBehind(0);
    for (int i : run_) inRun_[static_cast<std::size_t>(i)] = 0;
    for (int i : run_)
        for (int r : rails_[static_cast<std::size_t>(i)]) Shown(r);
    // The opposing tracks kept, each walked afresh.
    for (int i = 1; i <= trains; ++i) {
        const int twin = now_[static_cast<std::size_t>(i)].twin;
        OpposingChains::Walk(twin, walked_);
        if (g_index.Valid(twin) && g_opposing.From(twin) != walked_) ++mismatches;
    }
    CoverAll(trains);
    for (int r = 1; r <= n; ++r) {
        const RailState& v = x.St(r);
        const RailIndex::Shown& w = again_[static_cast<std::size_t>(r)];
        if (v.aspect != w.aspect || v.source != w.source) ++mismatches;
    }
}

}  // namespace signal_pass
