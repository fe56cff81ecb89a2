#include "sim/signal_aspects_internal.h"

namespace signal_pass {

// ---- the rails as one pass sees them ----
// The rail records are large and the pass visits the same rails many times, so it reads each
// record once into compact arrays and works on those: the links and flags it looks up, and the
// aspects, sources, claims and occupants it writes (written back at its end where they changed).
// Most seconds nothing but those changes: the words of each record the links and flags come
// from are kept as the last pass read them, with each connection's and the disruptions' stop
// flags, and a rail's links and flags are worked out again only where one of them differs.
//
// Links, signals, levers, points and lengths stay as they are while a pass runs, so what a walk
// along the links would find is looked up once: the first signal ahead of a rail, the length of
// its block, the lever its signal answers to. Those indexes are redone only when the fields
// they come from differ from the last pass's (points thrown, the map edited), and then only for
// the rails whose walks pass a changed rail, found over reverse links kept with the indexes.

TableReads g_tableReads;
RailIndex g_index;
NotesCheck g_notesCheck;

namespace {

// Inside a quiet stretch the pass reads again only the rail records and connections noted since
// the last pass; its own write-back keeps the kept lines in step. Made on first use, after the
// notes they read.
ChangeNoteReader& RailNotes() {
    static ChangeNoteReader reader(g_railNotes);
    return reader;
}
ChangeNoteReader& ConnectionNotes() {
    static ChangeNoteReader reader(g_connectionNotes);
    return reader;
}

// Visits every rail once, each after the rail link(r) names (0: r depends on no other rail).
// Rails whose links run round in a ring are handed to ring(first, count) whole, in link order,
// before the rails that lead into the ring are visited.
// Only the rails of `starts` whose state is 0 are visited; the others count as resolved (2).
template <class Link, class Visit, class Ring>
void ResolveChains(const std::vector<int>& starts, std::vector<std::uint8_t>& state, std::vector<int>& path, Link link,
                   Visit visit, Ring ring) {
    // state: 0 new, 1 on the path, 2 resolved
    for (int start : starts) {
        if (state[static_cast<std::size_t>(start)]) continue;
        path.clear();
        for (int y = start;;) {
            std::uint8_t& st = state[static_cast<std::size_t>(y)];
            if (st == 2) break;
            if (st == 1) {
                std::size_t at = path.size();
                while (path[at - 1] != y) --at;
                --at;
                ring(&path[at], static_cast<int>(path.size() - at));
                for (std::size_t i = at; i < path.size(); ++i) state[static_cast<std::size_t>(path[i])] = 2;
                path.resize(at);
                break;
            }
            st = 1;
            path.push_back(y);
            const int z = link(y);
            if (z == 0) break;
            y = z;
        }
        for (std::size_t i = path.size(); i-- > 0;) {
            visit(path[i]);
            state[static_cast<std::size_t>(path[i])] = 2;
        }
    }
}

}  // namespace

// One rail's fields from its record, connection and disruption: its link fields, speed, twin and
// the flags that come from the record. Notes the rail when its link fields change.
void RailIndex::ReadRail(int r, const Rail& x, const Reading& g) {
    const std::size_t i = static_cast<std::size_t>(r);
    const PRail* c = static_cast<unsigned>(x.pRail) - 1u < g.connectionCount ? &g.connections[x.pRail] : nullptr;
    const LinkFields f{x.nextRail, x.prevRail, x.signalSet, x.routeLever, c ? c->point : 0, x.length};
    LinkFields& l = links[i];
    if (!(l == f)) {
        // A signal set or a lever moved changes what other rails' stops read of this one.
        if (l.set != f.set || l.lever != f.lever) movedAll = true;
        Moved(r);
        linksDiffer_ = true;
        changed_.push_back(r);
        previous_.push_back(l);
        l = f;
    }
    const int v = x.speedLimit == 0 ? g.maxSpeed : x.speedLimit;
    const int w = static_cast<unsigned>(x.twinRail) - 1u < g.railCount ? x.twinRail : 0;
    const int kind = c ? c->sectionKind : 0;
    auto bit = [](bool on, RailFlag flag) { return on ? static_cast<unsigned>(flag) : 0u; };
    const unsigned fl = (flags[i] & kDerivedFlags) | bit(c == nullptr || c->open != 0, kOpen) |
                        bit(StopsForDisruption(x), kDisrupted) | bit(x.target != 0, kHasTarget) |
                        bit(x.yardTarget != 0, kHasYard) | bit(kind != 0, kSection) | bit(kind == 2, kSectionHeld);
    if (twin[i] != w) ++twinsRead;
    if (speed[i] != v || twin[i] != w || flags[i] != fl) {
        othersDiffer_ = true;
        Moved(r);
        // The rail's speed is read by the stops of the rail after it too.
        if (speed[i] != v) {
            movedAll = true;
            speedChanged_.push_back(r);
        }
    }
    speed[i] = v;
    twin[i] = w;
    flags[i] = static_cast<std::uint8_t>(fl);
    if (line_[i].word[kPRailWord] != x.pRail) railsByConnectionValid_ = false;
    std::memcpy(line_[i].word, WordsOf(x), kLinkBytes);
}

bool RailIndex::TakeNoted(const int* first, const int* last, int count, std::vector<int>& out) {
    out.clear();
    if (static_cast<long>(last - first) > count / 8) return false;
    for (const int* i = first; i != last; ++i)
        if (*i >= 1 && *i <= count) out.push_back(*i);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

// Whether the connection records and the disruption table hold what the last pass read of them;
// the connections that differ are marked in connectionChanged_.
bool RailIndex::SameConnectionsAndDisruptions(const Reading& g, bool* someConnectionChanged) {
    const int* notedFirst = nullptr;
    const int* notedLast = nullptr;
    const bool trusted = ConnectionNotes().Changed(&notedFirst, &notedLast);
    bool same = g.connectionCount == seenConnections_.size() - 1 && g.maxSpeed == seenMaxSpeed_;
    seenMaxSpeed_ = g.maxSpeed;
    if (!same) {
        seenConnections_.assign(static_cast<std::size_t>(g.connectionCount) + 1, ConnectionWords{});
        connectionChanged_.assign(static_cast<std::size_t>(g.connectionCount) + 1, 0);
        changedConnections_.clear();
        // Zeros, as the words kept of each connection: a block that equals them holds them.
        connectionCopy_.assign(static_cast<std::size_t>(g.connectionCount) + 1, PRail{});
    }
    for (int p : changedConnections_) connectionChanged_[static_cast<std::size_t>(p)] = 0;
    changedConnections_.clear();
    auto look = [&](unsigned p) {
        const ConnectionWords now = ConnectionWords::Of(g.connections[p]);
        ConnectionWords& was = seenConnections_[p];
        if (now == was) return;
        connectionChanged_[p] = 1;
        changedConnections_.push_back(static_cast<int>(p));
        was = now;
    };
    // Most seconds no connection record changed at all: the table is compared with a copy block
    // by block, and only the connections of a block that differs are looked at one by one.
    auto compareAll = [&] {
        constexpr unsigned kBlock = 64;
        for (unsigned from = 1; from <= g.connectionCount; from += kBlock) {
            const unsigned count = std::min(kBlock, g.connectionCount + 1 - from);
            PRail* const copy = &connectionCopy_[from];
            if (std::memcmp(copy, &g.connections[from], count * sizeof(PRail)) == 0) continue;
            std::memcpy(copy, &g.connections[from], count * sizeof(PRail));
            for (unsigned p = from; p < from + count; ++p) look(p);
        }
    };
    // In a quiet stretch only the noted connections can differ from their copies, in the order
    // the blocks would find them.
    if (same && trusted &&
        TakeNoted(notedFirst, notedLast, static_cast<int>(g.connectionCount), notedConnections_)) {
        for (int i : notedConnections_) {
            const unsigned p = static_cast<unsigned>(i);
            PRail& copy = connectionCopy_[p];
            if (std::memcmp(&copy, &g.connections[p], sizeof(PRail)) == 0) continue;
            copy = g.connections[p];
            if (g_notesCheck.on) ++g_notesCheck.counts.connectionsFound;
            look(p);
        }
        if (g_notesCheck.on) {
            for (unsigned p = 1; p <= g.connectionCount; ++p)
                if (std::memcmp(&connectionCopy_[p], &g.connections[p], sizeof(PRail)) != 0)
                    ++g_notesCheck.counts.connectionMisses;
            compareAll();
        }
    } else {
        compareAll();
    }
    *someConnectionChanged = !changedConnections_.empty();
    const int count = g_accidentRails && g_accidentRailCount > 0 ? g_accidentRailCount : 0;
    if (static_cast<std::size_t>(count) + 1 != seenStops_.size()) {
        same = false;
        seenStops_.assign(static_cast<std::size_t>(count) + 1, 0);
    }
    for (int a = 1; a <= count; ++a) {
        const std::uint8_t stop = g_accidentRails[a].stopFlag != 0;
        if (seenStops_[static_cast<std::size_t>(a)] != stop) same = false;
        seenStops_[static_cast<std::size_t>(a)] = stop;
    }
    return same;
}

// Most seconds no rail's record differs from what the last pass read or wrote of it: a rail is
// read again only when the first line of its record, or its disruption, differs (its connection
// is looked at apart). With `only`, just those rails are looked at: the rails noted since the
// last pass, when nothing else can have written a record. Made once for each way a pass reads, so
// that the loop tests nothing else per rail.
template <bool kReadAll, bool kFresh>
void RailIndex::ReadRecords(const Reading& g, const std::vector<int>* only) {
    RailState* const T = state.data();
    const int* const A = start_.data();
    RecordLine* const line = line_.data();
    const Rail* const records = g_rails;
    const int n = rails;
    auto read = [&](int r) {
        const Rail& x = records[r];
        const std::size_t i = static_cast<std::size_t>(r);
        RecordLine& l = line[i];
        if (!kReadAll && SameLine(x, l)) return;
        if (kReadAll || !SameWords(x, l)) ReadRail(r, x, g);
        // Something else wrote the record's state: the pass starts from what it holds.
        std::memcpy(&l.word[kStateWord], WordsOf(x) + kLinkBytes, sizeof(RailState));
        const RailState held = StateOf(l);
        // A new pass starts with every rail at its speed (ATS: the clear aspect of its own set,
        // or of the first set ahead), no source, no claim and no occupant.
        T[i] = kFresh ? RailState{A[i], 0, 0, held.previousClaim, 0} : held;
        if (kFresh) cleared_.push_back(r);
        Written(r);
        if (keptValid) OffKept(r);
    };
    if (!kReadAll && only) {
        for (int r : *only) read(r);
        return;
    }
    int r = 1;
    if (!kReadAll) {
        // Four records at a time: one test for all four when none of them changed.
        constexpr int kGroup = 4;
        for (; r + kGroup - 1 <= n; r += kGroup) {
            if (SameFourLines(&records[r], &line[r])) continue;
            for (int k = r; k < r + kGroup; ++k) read(k);
        }
    }
    for (; r <= n; ++r) read(r);
}

void RailIndex::Build(Start start) {
    const int* notedFirst = nullptr;
    const int* notedLast = nullptr;
    const bool railsTrusted = RailNotes().Changed(&notedFirst, &notedLast);
    const int n = g_rails && g_railCount > 0 ? g_railCount : 0;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    bool same = derived && n == rails;  // the links the indexes come from
    rails = n;
    bool readAll = false;  // every rail's fields are read afresh
    if (links.size() != size) {
        links.assign(size, LinkFields{});
        speed.assign(size, 0);
        twin.assign(size, 0);
        ++twinsRead;
        flags.assign(size, 0);
        state.assign(size, RailState{});
        start_.assign(size, 0);
        line_.assign(size, RecordLine{});
        railsByConnectionValid_ = false;
        written_.Reset(size);
        unstarted_.Reset(size);
        occupied_.Reset(size);
        occupiedIn_.assign(size, 0);
        kept.assign(size, Shown{});
        keptRails.Reset(size);
        keptAfterAll_ = 0;
        keptValid = false;
        offKept.Reset(size);
        heldUpTo_ = 0;
        heldAt_.assign(size, 0);
        moved.Reset(size);
        movedAll = true;
        startValid_ = false;
        same = false;
        readAll = true;
    }
    // The clear aspects first: the starting aspects under ATS come from them.
    bool clearChanged = false;
    for (int set = 0; set < kSignalSetMax; ++set) {
        const int v = ClearAspectOf(set);
        clearChanged = clearChanged || clear[set] != v;
        clear[set] = v;
    }
    const bool fresh = start != kAsTheyStand;
    blockPass_ = start == kBlockSignals;
    const bool atsStart = start == kBlockSignals && g_mapSetting.SafetyDevice == kAts;
    Reading g;
    g.maxSpeed = g_mapSetting.MaxSpeed;
    g.connections = g_pRails;
    g.connectionCount = g_pRails && g_pRailCount > 0 ? static_cast<unsigned>(g_pRailCount) : 0u;
    g.railCount = static_cast<unsigned>(n);
    bool someConnectionChanged = false;
    if (!SameConnectionsAndDisruptions(g, &someConnectionChanged)) readAll = true;
    const bool patchable = same;  // the indexes stand for these rails: only changed links need redoing
    changed_.clear();
    previous_.clear();
    speedChanged_.clear();
    cleared_.clear();
    redone_ = kNotRedone;
    linksDiffer_ = othersDiffer_ = false;
    if (readAll) {
        // Every rail starts from its record.
        keptValid = false;
        ClearOffKept();
    }
    lazy = fresh && start == kBlockSignals && keptValid;
    if (fresh) {
        if (!lazy && keptValid) KeptToStart();
        // The rails the last passes moved from their start go back to it; the others hold it.
        // A lazy pass leaves their aspects and sources to the stops. The occupants are left to
        // the pass's end.
        RailState* const T = state.data();
        unstarted_.Drain([&](int r) {
            const std::size_t i = static_cast<std::size_t>(r);
            RailState& v = T[i];
            if (!lazy) {
                v.aspect = start_[i];
                v.source = 0;
            }
            v.claim = 0;
            Written(r);
        });
        if (++pass_ == 0) {
            // Round the count: no rail holds a stamp of the passes to come.
            std::fill(occupiedIn_.begin(), occupiedIn_.end(), 0u);
            pass_ = 1;
        }
    }
    occupancyFresh_ = fresh;
    // In a quiet stretch only the noted records can differ from their lines.
    const std::vector<int>* only = nullptr;
    if (!readAll && railsTrusted && TakeNoted(notedFirst, notedLast, n, notedRails_)) {
        only = &notedRails_;
        ++g_notesCheck.counts.trusted;
        if (g_notesCheck.on)
            for (int r : notedRails_)
                if (!SameLine(g_rails[r], line_[static_cast<std::size_t>(r)])) ++g_notesCheck.counts.railsFound;
    }
    if (readAll) {
        if (fresh)
            ReadRecords<true, true>(g, nullptr);
        else
            ReadRecords<true, false>(g, nullptr);
    } else if (fresh) {
        ReadRecords<false, true>(g, only);
    } else {
        ReadRecords<false, false>(g, only);
    }
    if (only && g_notesCheck.on) {
        for (int r = 1; r <= n; ++r)
            if (!SameLine(g_rails[r], line_[static_cast<std::size_t>(r)])) ++g_notesCheck.counts.railMisses;
        if (fresh)
            ReadRecords<false, true>(g, nullptr);
        else
            ReadRecords<false, false>(g, nullptr);
    }
    if (someConnectionChanged && !readAll) {
        // A thrown point opens and closes connections: their rails are read again, in rail order.
        if (!railsByConnectionValid_ || connectionFirst_.size() != static_cast<std::size_t>(g.connectionCount) + 2)
            IndexRailsByConnection(g.connectionCount);
        reread_.clear();
        for (int p : changedConnections_)
            for (int k = connectionFirst_[static_cast<std::size_t>(p)]; k < connectionFirst_[static_cast<std::size_t>(p) + 1]; ++k)
                reread_.push_back(railsByConnection_[static_cast<std::size_t>(k)]);
        std::sort(reread_.begin(), reread_.end());
        for (int r : reread_) ReadRail(r, g_rails[r], g);
    }
    if (linksDiffer_) same = false;
    const bool changed = othersDiffer_;  // anything else the pass reads of the rails
    const bool settingsChanged = version != g_mapSetting.SignalVersion || device != g_mapSetting.SafetyDevice ||
                                 spare != g_mapSetting.BreakSpareDist || brakeRate != BrakeRate() ||
                                 interlocking != (g_mapSetting.UseInterlocking != 0) ||
                                 useArea != (g_mapSetting.UseArea != 0);
    version = g_mapSetting.SignalVersion;
    device = g_mapSetting.SafetyDevice;
    spare = g_mapSetting.BreakSpareDist;
    interlocking = g_mapSetting.UseInterlocking != 0;
    useArea = g_mapSetting.UseArea != 0;
    brakeRate = BrakeRate();
    if (!same) {
        // A point throw changes the links of a handful of rails. Checked, every change is
        // updated so that it is compared.
        if (patchable && (check || changed_.size() * 16 < static_cast<std::size_t>(n)))
            Patch();
        else
            Derive();
    }
    // Only loaders and editors write the signal-set table, never the simulation: once a pass of a
    // quiet stretch compared the entries read, they stand for the rest of the stretch.
    const unsigned stretch = QuietStretchId();
    const bool tableTrusted = stretch != 0 && stretch == tableStretch_;
    bool tableChanged = false;
    if (!tableTrusted || g_notesCheck.on) {
        tableChanged = g_tableReads.Changed();
        if (tableTrusted && tableChanged) ++g_notesCheck.counts.tableMisses;
    }
    tableStretch_ = stretch;
    // The clear aspects are read above before the table's notes are checked, so after the notes
    // started afresh in the last pass a new clear aspect shows only in clearChanged: it moves the
    // starting aspects and the ends of the walks, and so the stops kept from the last pass.
    if (!same || changed || settingsChanged || tableChanged || clearChanged) ++inputs;
    if (clearChanged) movedAll = true;
    if (settingsChanged || tableChanged) ++aspectRules;
    // The starting aspects come from the speeds, or under ATS from the first signals ahead and
    // the clear aspects; they are worked out again when any of those moved: for the rails whose
    // speed changed and those whose first signal ahead was looked for again, when only those
    // moved (the first signal ahead is looked for again for every rail whose walk to it passes a
    // rail whose set changed).
    if (!startValid_ || startAts_ != atsStart || !same || changed || clearChanged) {
        auto startOf = [&](int r) {
            const std::size_t i = static_cast<std::size_t>(r);
            int aspect = speed[i];
            if (atsStart) {
                const int found = ahead[i];
                aspect = ClearOf(found ? At(found).set : 0);
            }
            if (start_[i] != aspect) {
                Moved(r);
                // The rail's state no longer is a pass's start: the next pass sets it back (or
                // the stops do, which work the kept ones out again for inputs that moved).
                if (keptValid)
                    OffKept(r);
                else if (!fresh)
                    Unstarted(r);
            }
            start_[i] = aspect;
            if (fresh && !lazy && state[i].aspect != aspect) {
                state[i].aspect = aspect;
                Written(r);
            }
        };
        if (startValid_ && startAts_ == atsStart && !clearChanged && redone_ != kDerived) {
            for (int r : speedChanged_) startOf(r);
            if (redone_ == kPatched)
                for (int r : byNext_) startOf(r);
        } else {
            for (int r = 1; r <= n; ++r) startOf(r);
        }
        startValid_ = true;
        startAts_ = atsStart;
    }
    keepClaims = false;
    noClaims = fresh;
}

void RailIndex::IndexRailsByConnection(unsigned connections) {
    connectionFirst_.assign(static_cast<std::size_t>(connections) + 2, 0);
    auto connectionOf = [&](int r) {
        const unsigned p = static_cast<unsigned>(line_[static_cast<std::size_t>(r)].word[kPRailWord]);
        return p - 1u < connections ? p : 0u;
    };
    for (int r = 1; r <= rails; ++r)
        if (const unsigned p = connectionOf(r)) ++connectionFirst_[p + 1];
    for (std::size_t p = 1; p < connectionFirst_.size(); ++p) connectionFirst_[p] += connectionFirst_[p - 1];
    railsByConnection_.assign(static_cast<std::size_t>(connectionFirst_.back()), 0);
    std::vector<int> at(connectionFirst_.begin(), connectionFirst_.end() - 1);
    for (int r = 1; r <= rails; ++r)
        if (const unsigned p = connectionOf(r)) railsByConnection_[static_cast<std::size_t>(at[p]++)] = r;
    railsByConnectionValid_ = true;
}

// The rails a new pass did not cover have no occupant; those whose occupant now differs from
// the record's are written back.
void RailIndex::SettleOccupants() {
    RailState* const T = state.data();
    const RecordLine* const line = line_.data();
    constexpr int kOccupantWord = kStateWord + static_cast<int>(offsetof(RailState, occupant) / sizeof(int));
    std::size_t left = 0;
    for (int r : occupied_.rails) {
        const std::size_t i = static_cast<std::size_t>(r);
        int& now = T[i].occupant;
        if (occupiedIn_[i] == pass_) {
            occupied_.rails[left++] = r;
        } else {
            occupied_.marked[i] = 0;
            now = 0;
        }
        if (now != line[i].word[kOccupantWord]) Written(r);
    }
    occupied_.rails.resize(left);
    occupancyFresh_ = false;
}

void RailIndex::Store() {
    // The rails PutBackKeptBut leaves as they are stay so only through passes of block
    // signalling that ran to their end.
    if (!blockPass_ || !keepClaims) heldUpTo_ = 0;
    // After a new pass every rail with an occupant is listed already.
    listOccupants_ = !occupancyFresh_;
    if (occupancyFresh_) SettleOccupants();
    if (keepClaims) {
        if (keptValid)
            StoreWritten<true, true>();
        else
            StoreWritten<true, false>();
    } else if (keptValid) {
        StoreWritten<false, true>();
    } else {
        StoreWritten<false, false>();
    }
}

// With this pass's claims as the previous claims when it ran to its end; the state then holds
// what the records hold, for the next pass to start from.
template <bool kKeepClaims, bool kKept>
void RailIndex::StoreWritten() {
    RailState* const T = state.data();
    RecordLine* const line = line_.data();
    const int* const A = start_.data();
    const Shown* const K = kept.data();
    Rail* const records = g_rails;
    // Inlined, as it was within the one file: the loop runs over every rail written in a pass.
    written_.Drain([&](int r) __attribute__((always_inline)) {
        const std::size_t i = static_cast<std::size_t>(r);
        RailState& v = T[i];
        if (kKeepClaims) v.previousClaim = v.claim;
        int* const held = &line[i].word[kStateWord];
        if (std::memcmp(&v, held, sizeof v) != 0) {
            Rail& x = records[r];
            if (x.aspect != v.aspect || x.claim != v.claim) g_aspectNotes.Note(r);
            x.aspect = v.aspect;
            x.aspectSource = v.source;
            x.claim = v.claim;
            x.previousClaim = v.previousClaim;
            x.occupant = v.occupant;
            std::memcpy(held, &v, sizeof v);
        }
        if (listOccupants_ && v.occupant != 0) occupied_.Add(r);
        const bool claimed = (v.claim | v.previousClaim) != 0;
        if (kKept) {
            if (claimed) Unstarted(r);
            if (v.aspect != K[i].aspect || v.source != K[i].source) offKept.Add(r);
        } else if (claimed || v.aspect != A[i] || v.source != 0) {
            Unstarted(r);
        }
    });
}

void RailIndex::Derive() {
    const int n = rails;
    movedAll = true;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    all_.resize(static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r) all_[static_cast<std::size_t>(r) - 1] = r;
    ahead.assign(size, 0);
    block.assign(size, 0);
    leverBehind.assign(size, 0);
    aspectFrom.assign(size, 0);
    sum_.assign(size, 0);
    ringOf_.assign(size, -1);
    ringPos_.assign(size, 0);
    ringDepth_.assign(size, 0);
    ringWeights_.clear();
    ringStart_.assign(1, 0);
    for (std::uint8_t& f : flags) f = static_cast<std::uint8_t>(f & ~kDerivedFlags);
    redone_ = kDerived;
    Resolve(all_, all_, all_, true);
    ringBehindRails_ = 0;
    for (int r = 1; r <= n; ++r)
        if (Is(r, kRingBehind)) ++ringBehindRails_;
    for (int r = 1; r <= n; ++r) DeriveRail(r);
    revNext_.assign(size, {});
    revPrev_.assign(size, {});
    for (int r = 1; r <= n; ++r) LinkBack(r, At(r), true);
    derived = true;
}

void RailIndex::Resolve(const std::vector<int>& byNext, const std::vector<int>& byLever, const std::vector<int>& byPrev,
                        bool whole) {
    const int n = rails;
    auto prepare = [&](const std::vector<int>& set) {
        if (whole)
            chainState_.assign(static_cast<std::size_t>(n) + 1, 0);
        else
            Restrict(set);
    };
    auto setFlag = [&](int r, RailFlag f) { flags[static_cast<std::size_t>(r)] |= f; };

    // The first signal from a rail on over |next| links, and whether a point lies on the way
    // (both rails included). A ring without a signal finds none.
    prepare(byNext);
    ResolveChains(
        byNext, chainState_, path_,
        [&](int y) {
            if (Signal(y)) return 0;
            const int z = AbsLink(At(y).next);
            return Valid(z) ? z : 0;
        },
        [&](int y) {
            const bool point = At(y).point != 0;
            if (Signal(y)) {
                ahead[static_cast<std::size_t>(y)] = y;
                if (point) setFlag(y, kAheadPoint);
                return;
            }
            const int z = AbsLink(At(y).next);
            if (!Valid(z)) return;
            ahead[static_cast<std::size_t>(y)] = ahead[static_cast<std::size_t>(z)];
            if (point || Is(z, kAheadPoint)) setFlag(y, kAheadPoint);
        },
        [](const int*, int) {});

    // The lever behind a rail, before any signal (a rail with both counts as a lever).
    prepare(byLever);
    ResolveChains(
        byLever, chainState_, path_,
        [&](int y) {
            if (Lever(y) || Signal(y)) return 0;
            const int z = At(y).prev;
            return Valid(z) ? z : 0;
        },
        [&](int y) {
            if (Lever(y)) {
                leverBehind[static_cast<std::size_t>(y)] = y;
            } else if (!Signal(y) && Valid(At(y).prev)) {
                leverBehind[static_cast<std::size_t>(y)] = leverBehind[static_cast<std::size_t>(At(y).prev)];
            }
        },
        [](const int*, int) {});

    // Whether the previous-rail links from a rail run into a ring.
    prepare(byPrev);
    ResolveChains(
        byPrev, chainState_, path_, [&](int y) { return Valid(At(y).prev) ? At(y).prev : 0; },
        [&](int y) {
            const int z = At(y).prev;
            if (Valid(z) && Is(z, kRingBehind)) setFlag(y, kRingBehind);
        },
        [&](const int* ring, int count) {
            for (int i = 0; i < count; ++i) setFlag(ring[i], kRingBehind);
        });

    // Lengths of the signal-less rails from a rail on over signed next links, as a walk that
    // stops at the first signal or after as many rails as there are would add them: a ring of
    // such rails adds `n` of them, going round as often as that takes.
    auto plainNext = [&](int y) {
        if (Signal(y)) return 0;
        const int z = At(y).next;
        return Valid(z) && !Signal(z) ? z : 0;
    };
    prepare(byNext);
    ResolveChains(
        byNext, chainState_, path_, plainNext,
        [&](int y) {
            const std::size_t i = static_cast<std::size_t>(y);
            if (Signal(y)) return;
            const std::int64_t w = At(y).length;
            const int z = plainNext(y);
            if (z == 0) {
                sum_[i] = w;
                return;
            }
            const std::size_t j = static_cast<std::size_t>(z);
            const int ring = ringOf_[j];
            sum_[i] = w + sum_[j];
            if (ring < 0) return;
            // Leads into a ring: one rail more at the front, one less at the far end.
            ringOf_[i] = ring;
            ringPos_[i] = ringPos_[j];
            ringDepth_[i] = ringDepth_[j] + 1;
            const int from = ringStart_[static_cast<std::size_t>(ring)];
            const int count = ringStart_[static_cast<std::size_t>(ring) + 1] - from;
            const int far = static_cast<int>((ringPos_[i] + static_cast<std::int64_t>(n) - ringDepth_[i]) % count);
            sum_[i] -= ringWeights_[static_cast<std::size_t>(from + far)];
        },
        [&](const int* ring, int count) {
            const int id = static_cast<int>(ringStart_.size()) - 1;
            const std::size_t from = ringWeights_.size();
            for (int k = 0; k < count; ++k) ringWeights_.push_back(At(ring[k]).length);
            ringStart_.push_back(static_cast<int>(ringWeights_.size()));
            // Sums of `n` rails going round from each rail of the ring.
            std::int64_t total = 0;
            for (int k = 0; k < count; ++k) total += ringWeights_[from + static_cast<std::size_t>(k)];
            std::int64_t part = 0;  // the rest rails from position k
            const int rest = n % count;
            for (int k = 0; k < rest; ++k) part += ringWeights_[from + static_cast<std::size_t>(k)];
            for (int k = 0; k < count; ++k) {
                const std::size_t i = static_cast<std::size_t>(ring[k]);
                ringOf_[i] = id;
                ringPos_[i] = k;
                sum_[i] = static_cast<std::int64_t>(n / count) * total + part;
                part += ringWeights_[from + static_cast<std::size_t>((k + rest) % count)] -
                        ringWeights_[from + static_cast<std::size_t>(k)];
            }
        });
}

void RailIndex::DeriveRail(int r) {
    const std::size_t i = static_cast<std::size_t>(r);
    const int p = At(r).prev;
    int from = 0;
    if (Valid(p)) {
        if (Signal(p)) {
            from = p;
        } else {
            const int c = AbsLink(At(p).next);
            const int found = Valid(c) ? ahead[static_cast<std::size_t>(c)] : 0;
            if (found) from = Is(c, kAheadPoint) ? -found : found;
        }
    }
    aspectFrom[i] = from;
    std::int64_t len = At(r).length;
    if (!Signal(r)) {
        const int z = At(r).next;
        if (Valid(z) && !Signal(z)) len += sum_[static_cast<std::size_t>(z)];
    }
    block[i] = len;
}

void RailIndex::LinkBack(int r, const LinkFields& f, bool add) {
    auto edit = [&](std::vector<std::vector<int>>& rev, int to) {
        if (!Valid(to)) return;
        std::vector<int>& from = rev[static_cast<std::size_t>(to)];
        if (add) {
            from.push_back(r);
            return;
        }
        for (int& y : from)
            if (y == r) {
                y = from.back();
                from.pop_back();
                return;
            }
    };
    edit(revNext_, AbsLink(f.next));
    edit(revPrev_, f.prev);
}

template <class Through>
void RailIndex::Reach(const std::vector<std::vector<int>>& rev, Through through, std::vector<int>& out) {
    reached_.resize(static_cast<std::size_t>(rails) + 1, 0);
    out = changed_;
    for (int r : out) reached_[static_cast<std::size_t>(r)] = 1;
    for (std::size_t k = 0; k < out.size(); ++k)
        for (int y : rev[static_cast<std::size_t>(out[k])]) {
            std::uint8_t& seen = reached_[static_cast<std::size_t>(y)];
            if (seen || !through(y)) continue;
            seen = 1;
            out.push_back(y);
        }
    for (int r : out) reached_[static_cast<std::size_t>(r)] = 0;
}

void RailIndex::Restrict(const std::vector<int>& set) {
    // A resolve leaves every rail it started from resolved, so after the first one all rails are:
    // only the rails of the set are made new again.
    const std::size_t size = static_cast<std::size_t>(rails) + 1;
    if (chainState_.size() != size) chainState_.assign(size, 2);
    for (int r : set) chainState_[static_cast<std::size_t>(r)] = 0;
}

bool RailIndex::PreviousWalksEnd() const {
    for (std::size_t k = 0; k < changed_.size(); ++k) {
        if (previous_[k].prev == At(changed_[k]).prev) continue;
        int y = changed_[k];
        int steps = 0;
        for (; steps <= rails; ++steps) {
            y = At(y).prev;
            if (!Valid(y)) break;
        }
        if (steps > rails) return false;
    }
    return true;
}

void RailIndex::Patch() {
    derivedMark_.resize(static_cast<std::size_t>(rails) + 1, 0);
    for (std::size_t k = 0; k < changed_.size(); ++k) {
        LinkBack(changed_[k], previous_[k], false);
        LinkBack(changed_[k], At(changed_[k]), true);
    }
    // The walks over next links end at a signal, those to a lever at a lever or a signal; the
    // ring test follows previous links to their end.
    Reach(revNext_, [&](int y) { return !Signal(y); }, byNext_);
    Reach(revPrev_, [&](int y) { return !Lever(y) && !Signal(y); }, byLever_);
    Reach(revPrev_, [](int) { return true; }, byPrev_);
    auto ringsNear = [&] {
        for (int r : byNext_)
            if (ringOf_[static_cast<std::size_t>(r)] >= 0) return true;
        return false;
    };
    // Ring numbering follows the order rings are found in: left to the full way.
    if (ringsNear()) {
        Derive();
        return;
    }
    // With no ring of previous links anywhere, a changed previous link closes one only where the
    // walk back from it does not end: while every such walk ends, no rail comes to have a ring
    // behind it, and the rails after the changed ones keep their flags as they are.
    const bool ringsBehindStay = ringBehindRails_ == 0 && PreviousWalksEnd();
    // What the stops read of the rails rederived is noted as it stood: only the rails where it
    // comes out otherwise are moved for them. Keeping their flags, of the rails after the changed
    // ones only those after a rail whose first signal ahead is looked for again are rederived
    // (below): the others are not noted.
    for (const std::vector<int>* set : {&byNext_, &byLever_})
        for (int r : *set) NoteDerived(r);
    if (ringsBehindStay) {
        for (int r : byNext_) reached_[static_cast<std::size_t>(r)] = 1;
        for (int r : byPrev_) {
            const int p = At(r).prev;
            if (Valid(p) && reached_[static_cast<std::size_t>(p)]) NoteDerived(r);
        }
        for (int r : byNext_) reached_[static_cast<std::size_t>(r)] = 0;
    } else {
        for (int r : byPrev_) NoteDerived(r);
    }
    for (int r : byNext_) {
        const std::size_t i = static_cast<std::size_t>(r);
        ahead[i] = 0;
        sum_[i] = 0;
        ringPos_[i] = ringDepth_[i] = 0;
        flags[i] = static_cast<std::uint8_t>(flags[i] & ~kAheadPoint);
    }
    for (int r : byLever_) leverBehind[static_cast<std::size_t>(r)] = 0;
    if (!ringsBehindStay)
        for (int r : byPrev_) {
            std::uint8_t& f = flags[static_cast<std::size_t>(r)];
            if (f & kRingBehind) --ringBehindRails_;
            f = static_cast<std::uint8_t>(f & ~kRingBehind);
        }
    static const std::vector<int> kNone;
    Resolve(byNext_, byLever_, ringsBehindStay ? kNone : byPrev_, false);
    if (!ringsBehindStay)
        for (int r : byPrev_)
            if (Is(r, kRingBehind)) ++ringBehindRails_;
    if (ringsNear()) {
        DropDerivedNotes();
        Derive();
        return;
    }
    // aspectFrom and block read the first signal ahead of the next rail of the previous one.
    for (int r : byNext_) {
        DeriveRail(r);
        for (int y : revPrev_[static_cast<std::size_t>(r)]) {
            NoteDerived(y);
            DeriveRail(y);
        }
    }
    MoveRederived();
    ++patched;
    redone_ = kPatched;
    if (!check) return;
    RailIndex full = *this;
    full.Derive();
    const long differ = Compare(full);
    const bool all = movedAll;  // the full derivation is only a check: the moved rails stand
    *this = full;
    movedAll = all;
    mismatches += differ;
}

long RailIndex::Compare(const RailIndex& o) const {
    long differ = 0;
    for (int r = 1; r <= rails; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        const bool same = ahead[i] == o.ahead[i] && block[i] == o.block[i] && leverBehind[i] == o.leverBehind[i] &&
                          aspectFrom[i] == o.aspectFrom[i] &&
                          (flags[i] & kDerivedFlags) == (o.flags[i] & kDerivedFlags) && sum_[i] == o.sum_[i] &&
                          ringOf_[i] == o.ringOf_[i] && ringPos_[i] == o.ringPos_[i] && ringDepth_[i] == o.ringDepth_[i];
        if (!same) ++differ;
    }
    if (ringWeights_ != o.ringWeights_ || ringStart_ != o.ringStart_) ++differ;
    return differ;
}

void RailIndex::KeepAll() {
    keptRails.Clear();
    for (int r = 1; r <= rails; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        const RailState& st = state[i];
        kept[i] = Shown{st.aspect, st.source};
        if (st.aspect != start_[i] || st.source != 0) keptRails.Add(r);
    }
    keptAfterAll_ = keptRails.size();
    ClearOffKept();
    keptValid = true;
}

void RailIndex::KeepAgain(const std::vector<int>& again) {
    for (int r : again) {
        const std::size_t i = static_cast<std::size_t>(r);
        const RailState& st = state[i];
        kept[i] = Shown{st.aspect, st.source};
        if (st.aspect != start_[i] || st.source != 0) keptRails.Add(r);
    }
    ClearOffKept();
    keptValid = true;
    // The rails back at their start stay listed: once they are many, the list is made anew.
    if (keptRails.size() > keptAfterAll_ + keptAfterAll_ / 4 + 64) KeepAll();
}

void RailIndex::PutBackKept() {
    RailState* const T = state.data();
    const Shown* const K = kept.data();
    std::uint8_t* const offMark = offKept.marked.data();
    railsSeen += static_cast<long>(offKept.rails.size());
    for (int r : offKept.rails) {
        const std::size_t i = static_cast<std::size_t>(r);
        offMark[i] = 0;
        PutBack(T[i], K[i], r);
    }
    offKept.rails.clear();
    heldUpTo_ = 0;
}

void RailIndex::KeptToStart() {
    auto toStart = [&](int r) {
        const std::size_t i = static_cast<std::size_t>(r);
        const RailState& v = state[i];
        if (v.aspect == start_[i] && v.source == 0) return;
        RailState& w = W(r);
        w.aspect = start_[i];
        w.source = 0;
    };
    for (int r : keptRails) toStart(r);
    for (int r : offKept) toStart(r);
    ClearOffKept();
    keptValid = false;
}

}  // namespace signal_pass
