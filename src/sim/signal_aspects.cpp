#include "sim/signal_aspects.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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

using namespace simrail;

namespace {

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

TableReads g_tableReads;

// Aspects read from the signal-set table stay within the table's speeds, whatever a file put
// into an entry, so an aspect can always index the table again.
int Bounded(int v) { return v < 0 ? 0 : (v > kSignalTopSpeed ? kSignalTopSpeed : v); }
int EntryAspect(int set, int speed) { return Bounded(g_tableReads.Entry(set, speed).aspect); }
int EntryBehind(int set, int speed) { return Bounded(g_tableReads.Entry(set, speed).aspectBehind); }
int ClearAspectOf(int set) { return EntryAspect(set, kSignalTopSpeed); }

bool StopsForDisruption(const Rail& r) {
    return IsAccidentRailIndex(r.accident) && g_accidentRails[r.accident].stopFlag != 0;
}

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
    void KeepAll() {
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
    // The same when the stops were worked out again only on the rails of `again`, the other
    // rails holding their kept state: those take theirs.
    void KeepAgain(const std::vector<int>& again) {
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
    bool lazy = false;  // this pass left the aspects and sources as they were
    RailList offKept;
    // Rail r may hold another state than its kept one, written by something other than the
    // stops (a record read again, a new starting aspect): every listed rail is looked at again.
    void OffKept(int r) {
        offKept.Add(r);
        heldUpTo_ = 0;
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
    // looking. Any other pass or step, and every other writer of offKept, makes it look again.
    std::size_t heldUpTo_ = 0;
    bool blockPass_ = false;  // this pass is one of block signalling
    bool KeptHere(int r) const {
        const Shown& k = kept[static_cast<std::size_t>(r)];
        const RailState& v = St(r);
        return v.aspect == k.aspect && v.source == k.source;
    }
    // The kept aspects and sources back on the offKept rails. (The lists are gone through by
    // hand, as in StoreWritten.)
    void PutBackKept() {
        RailState* const T = state.data();
        const Shown* const K = kept.data();
        std::uint8_t* const offMark = offKept.marked.data();
        for (int r : offKept.rails) {
            const std::size_t i = static_cast<std::size_t>(r);
            offMark[i] = 0;
            PutBack(T[i], K[i], r);
        }
        offKept.rails.clear();
        heldUpTo_ = 0;
    }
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
        for (std::size_t k = held; k < count; ++k) {
            const int r = listed[k];
            if (keep(r)) {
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
    void KeptToStart() {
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

    // The link indexes compared field by field with a full rederivation after every update for
    // the changed rails only (a debug switch, for tests).
    bool check = false;
    long patched = 0, mismatches = 0;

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

RailIndex g_index;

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

// The debug check of those notes: a pass that trusts them also compares every record.
struct NotesCheck {
    bool on = false;
    SignalNotesCheck counts{};
};
NotesCheck g_notesCheck;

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
    written_.Drain([&](int r) {
        const std::size_t i = static_cast<std::size_t>(r);
        RailState& v = T[i];
        if (kKeepClaims) v.previousClaim = v.claim;
        int* const held = &line[i].word[kStateWord];
        if (std::memcmp(&v, held, sizeof v) != 0) {
            Rail& x = records[r];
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
class WalkLog {
public:
    void BeginPass(int rails) {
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
    void Checkpoint() {
        saved_.dirty = dirty_;
        saved_.reads = reads_.size();
        saved_.readRails = readRails_.size();
        saved_.base = base_;
        saved_.next = next_;
        ClearJournal();
        journaled_.resize(marks_.size(), 0);
        checkpoint_ = true;
    }
    // Back to the checkpoint, for a pass that starts from the same state; false without one.
    bool Rollback() {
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
    void DropCheckpoint() {
        checkpoint_ = false;
        ClearJournal();
    }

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
    __attribute__((noinline)) void Read(int r, int step) {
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
    void ClearJournal() {
        for (const Undo& u : journal_) journaled_[static_cast<std::size_t>(u.rail)] = 0;
        journal_.clear();
    }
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

WalkLog g_walks;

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
    void Reset(int rails) {
        stepSeen_ = -1;
        const std::size_t size = static_cast<std::size_t>(rails) + 1;
        parent_.resize(size);
        ring_.resize(size);
        for (std::size_t r = 0; r < size; ++r) parent_[r] = ring_[r] = static_cast<int>(r);
        again_.assign(size, 0);
        againList_.clear();
        escaped_.Reset(size);
    }
    // No group is run again.
    void ClearAgain() {
        for (int r : againList_) again_[static_cast<std::size_t>(r)] = 0;
        againList_.clear();
    }
    // The groups holding the rails of `rails` are run again: their rails become groups of their
    // own, to be joined again by the steps run. Returns the rails added.
    int AddAgain(const std::vector<int>& rails) {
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
    bool Again(int r) const { return again_[static_cast<std::size_t>(r)] != 0; }
    std::size_t AgainCount() const { return againList_.size(); }
    // The rails run again become groups of their own again, for another try.
    void SplitAgain() {
        stepSeen_ = -1;
        for (int y : againList_) parent_[static_cast<std::size_t>(y)] = ring_[static_cast<std::size_t>(y)] = y;
    }
    // The rails run again, in rail order.
    const std::vector<int>& AgainSorted() {
        std::sort(againList_.begin(), againList_.end());
        return againList_;
    }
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

StopFootprints g_footprints;

// The index, its state and the walk log serve one pass. A public function called on its own
// (outside a pass) reads the rails as they stand, works on them the same way and writes back.
int g_passDepth = 0;
// Counts the outer passes and single steps that are not block signalling: they may write the
// aspects between two passes of it.
std::uint32_t g_otherPasses = 0;

class PassScope {
public:
    explicit PassScope(RailIndex::Start start = RailIndex::kAsTheyStand) : outer_(g_passDepth++ == 0) {
        if (!outer_) return;
        if (start != RailIndex::kBlockSignals) ++g_otherPasses;
        g_index.Build(start);
        // Block signalling starts its walk log itself: it may go back to one a former pass kept.
        if (start != RailIndex::kBlockSignals) g_walks.BeginPass(g_index.rails);
    }
    ~PassScope() {
        --g_passDepth;
        if (outer_) g_index.Store();
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    bool outer_;
};

int AspectAt(int r) { return g_index.St(r).aspect; }
int SourceAt(int r) { return g_index.St(r).source; }

// Every write of an aspect or a source in the pass goes through these, so the walk log learns
// of the changes.
void SetAspect(int r, int aspect, int source) {
    g_footprints.Touch(r);
    const RailState& was = g_index.St(r);
    if (was.aspect == aspect && was.source == source) return;
    RailState& x = g_index.W(r);
    x.aspect = aspect;
    x.source = source;
    g_walks.Changed(r);
}
void SetSource(int r, int source) {
    g_footprints.Touch(r);
    if (g_index.St(r).source == source) return;
    g_index.W(r).source = source;
    g_walks.Changed(r);
}
void Stop(int r, int source) { SetAspect(r, 0, source); }

// 1 when the rail's lever exists and has no route set.
bool LeverRouteUnset(int lever) {
    if (!IsRouteLeverIndex(lever)) return false;
    return g_routeLevers[lever].setButton == 0;
}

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
    __attribute__((noinline)) void Grow() {
        slots_.resize(static_cast<std::size_t>(g_index.rails) + 1);
        count_ = static_cast<int>(slots_.size());
    }
    // The slots stand while the rules, the set, the speed and the block do.
    __attribute__((noinline)) static void Recheck(Slots& m, int rail, int from) {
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
    // Out of the lookup's way: most lookups find their aspect.
    __attribute__((noinline)) static int Fill(Slots& m, int ahead) {
        const int v = BlockAspect(m.set, m.speed, m.block, ahead);
        const int k = m.used < kSlots ? m.used++ : m.next;
        m.next = static_cast<std::uint8_t>((k + 1) % kSlots);
        m.ahead[k] = ahead;
        m.value[k] = v;
        return v;
    }
    std::vector<Slots> slots_;
    int count_ = 0;
};

AspectMemo g_aspectMemo;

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

// PropagateAspectsBack within the pass. A walk that does not `mark` its rails leaves no marks
// for later walks to end on (nor read notes), but still ends on the marks of earlier walks.
void WalkBack(int rail, int aspect, int source, int mode, bool mark = true) {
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


// ---- occupancy and claims ----

// A claim that is free or train i's own (either sign).
bool FreeOrOwn(int claim, int i) { return claim == 0 || claim == i || claim == -i; }
bool FreeOrOwnBoth(int r, int i) {
    const RailState& x = g_index.St(r);
    return FreeOrOwn(x.previousClaim, i) && FreeOrOwn(x.claim, i);
}

void ClaimTwin(int r, int n) {
    const int w = g_index.twin[static_cast<std::size_t>(r)];
    if (w) g_index.Claim(w, n);
}

// Trains listed by the connection of their head rail, for the same-track test of the claims.
struct TrainsByConnection {
    std::vector<int> first;
    std::vector<int> next;
};
TrainsByConnection g_byConnection;

void IndexTrainsByConnection() {
    const int connections = g_pRailCount > 0 ? g_pRailCount : 0;
    g_byConnection.first.assign(static_cast<std::size_t>(connections) + 1, 0);
    g_byConnection.next.assign(static_cast<std::size_t>(g_trainCount > 0 ? g_trainCount : 0) + 1, 0);
    for (int j = g_trainCount; j >= 1; --j) {
        if (!IsTrainIndex(j) || !ConnectionOf(g_trains[j].headRail)) continue;
        int p = g_rails[g_trains[j].headRail].pRail;
        g_byConnection.next[static_cast<std::size_t>(j)] = g_byConnection.first[static_cast<std::size_t>(p)];
        g_byConnection.first[static_cast<std::size_t>(p)] = j;
    }
}

// Another train heads on the same track (either direction) and is due there earlier.
bool EarlierTrainOnTrack(int i) {
    const Train& t = g_trains[i];
    if (!t.event || !ConnectionOf(t.headRail)) return false;
    const int p = g_rails[t.headRail].pRail;
    for (int j = g_byConnection.first[static_cast<std::size_t>(p)]; j != 0; j = g_byConnection.next[static_cast<std::size_t>(j)]) {
        if (j == i || !g_trains[j].event) continue;
        if (g_trains[j].event->time < t.event->time) return true;
    }
    return false;
}

// SignalVersion 1126: a standing train claims the opposite track beyond its braking distance
// only when it is about to leave.
bool StandingTrainLeavesSoon(const Train& t) {
    if (t.diagram <= 0 || !t.event || IsAtLastPlace(t.event)) return false;
    const DEvent* dep = nullptr;
    for (const DEvent* p = t.event; p->kind != DEV_END; ++p)
        if (IsDepartureEvent(p, true)) {
            dep = p;
            break;
        }
    if (!dep) return true;
    // 64 bits: the station's times are any int a file or the station dialog gave.
    std::int64_t margin = 20;
    const int st = IsRailIndex(t.headRail) ? g_rails[t.headRail].station : 0;
    if (st != 0 && IsRailIndex(t.event->rail) && g_rails[t.event->rail].station == st && IsStationIndex(st))
        margin += std::int64_t{g_stations[st].melodyTime} + g_stations[st].doorCloseMid;
    return dep->time <= g_simTime + margin;
}

// The body from the head backwards: occupant i on every rail, and with claims (i on the rail,
// -i on its twin) when asked. Returns the tail rail, 0 after raising the simulation error.
int CoverBody(int i, bool claims, bool* onHeadOnly) {
    RailIndex& x = g_index;
    const Train& t = g_trains[i];
    int r = t.headRail;
    x.Occupy(r, i);
    std::int64_t rem = static_cast<std::int64_t>(TrainBodyLength(i)) - t.headPosition;
    *onHeadOnly = rem <= 0;
    for (int steps = 0; rem > 0; ++steps) {
        const int p = x.At(r).prev;
        if (!x.Valid(p) || steps >= x.rails) {
            RaiseSimError(i);
            return 0;
        }
        r = p;
        x.Occupy(r, i);
        if (claims) {
            x.Claim(r, i);
            ClaimTwin(r, -i);
        }
        rem -= x.At(r).length;
    }
    return r;
}

bool OccupyWithoutInterlocking(int i) {
    RailIndex& x = g_index;
    const Train& t = g_trains[i];
    const int n = -i;
    const int h = t.headRail;
    const bool conflict = x.Is(h, kHasTarget) && EarlierTrainOnTrack(i);

    std::int64_t d = static_cast<std::int64_t>(BrakingDistance(i)) + t.headPosition - x.At(h).length;
    if (x.St(h).claim >= 0) x.Claim(h, i);
    if (!conflict) ClaimTwin(h, n);

    int r = x.At(h).next;
    for (int steps = 0; x.Valid(r) && d > 0 && steps < x.rails; ++steps) {
        d -= x.At(r).length;
        if (x.St(r).claim >= 0) x.Claim(r, i);
        ClaimTwin(r, n);
        r = x.At(r).next;
    }

    if (x.Valid(r) && x.twin[static_cast<std::size_t>(r)] && x.Is(r, kOpen) && x.At(r).point == 0) {
        const bool standing = t.state <= 12;
        if (!standing || x.version < 1126 || StandingTrainLeavesSoon(t)) ClaimTwin(r, n);
    }

    // A single-track section is claimed against the other direction as a whole.
    int y = x.Is(h, kSection) ? h : r;
    for (int steps = 0; x.Valid(y) && steps < x.rails; ++steps) {
        if (!x.Is(y, kSection) || !FreeOrOwnBoth(y, i)) break;
        ClaimTwin(y, n);
        const int z = x.At(y).next;
        if (!x.Valid(z) || !FreeOrOwnBoth(z, i)) break;
        if (x.At(z).point != 0) ClaimTwin(z, n);
        y = z;
    }

    bool onHeadOnly = false;
    const int tail = CoverBody(i, true, &onHeadOnly);
    if (!tail) return false;

    // Sections of kind 2 stay held behind the train.
    y = onHeadOnly ? x.At(h).prev : tail;
    for (int steps = 0; x.Valid(y) && steps < x.rails; ++steps) {
        if (!x.Is(y, kSectionHeld) || !FreeOrOwnBoth(y, i)) break;
        x.Claim(y, n);
        const int z = x.At(y).prev;
        if (!x.Valid(z) || !FreeOrOwnBoth(z, i)) break;
        if (x.At(z).point != 0) x.Claim(z, n);
        y = z;
    }
    return true;
}

// The tail rails the occupancy under interlocking found the trains' bodies reach, for the stops
// behind the trains of the same pass to start from (TrainStops::InputsOf) without walking every
// body again: tail[i] for the trains i below upTo, 0 for a train on no rail, -1 for the train
// whose body ran off its line (the occupancy ended there). upTo 0: nothing noted since the
// trains' stops last took them. Nothing between the occupancy and the trains' stops moves a
// train or changes a link, so the walk would reach the same rails.
struct BodyTails {
    std::vector<int> tail;
    int upTo = 0;
};
BodyTails g_bodyTails;

// PropagateOccupancy within the pass.
int Occupy() {
    const RailIndex& x = g_index;
    BodyTails& b = g_bodyTails;
    b.upTo = 0;
    if (!x.interlocking) {
        IndexTrainsByConnection();
        for (int i = 1; IsTrainIndex(i); ++i)
            if (x.Valid(g_trains[i].headRail) && !OccupyWithoutInterlocking(i)) return 0;
        return 1;
    }
    int i = 1;
    for (; IsTrainIndex(i); ++i) {
        if (static_cast<std::size_t>(i) >= b.tail.size()) b.tail.resize(static_cast<std::size_t>(i) * 2);
        int& tail = b.tail[static_cast<std::size_t>(i)];
        if (!x.Valid(g_trains[i].headRail)) {
            tail = 0;
            continue;
        }
        bool onHeadOnly = false;
        tail = CoverBody(i, false, &onHeadOnly);
        if (!tail) {
            tail = -1;
            b.upTo = i + 1;
            return 0;
        }
    }
    b.upTo = i;
    return 1;
}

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

// The stops behind closed, disrupted, unrouted and claimed-against rails depend only on the
// track, the points, the routes and the claims, which stay the same over most seconds. The
// aspects and sources the stops of a pass left (and the walk log with them) are kept, and a pass
// that finds the same inputs again starts from there. They are kept after every pass that worked
// them out, not only once the inputs held for two passes: a point thrown by a route request
// changes them for the pass right after the throw, and the next second's pass mostly finds
// those again.
// The rails whose aspect and source the trains' stops keep (TrainStops::Kept).
struct KeptRails {
    const std::uint8_t* held = nullptr;  // per rail: kept there; null: none
};
// RailIndex::PutBackKeptBut for the rails the trains' stops keep (PutBackKept when none).
void PutBackKeptButTrains(const KeptRails& k) {
    const std::uint8_t* const held = k.held;
    if (held)
        g_index.PutBackKeptBut([held](int r) { return held[r] != 0; });
    else
        g_index.PutBackKept();
}
KeptRails TrainStopsKept();

class StopsMemo {
public:
    void Run() {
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
    long reruns = 0, restarts = 0, railsRerun = 0, mismatches = 0;

private:
    // Runs again for half the rails or after so many tries take longer than one of every rail.
    static constexpr int kTries = 8;
    static bool TooMany(std::size_t again, int rails) { return again * 2 > static_cast<std::size_t>(rails); }

    // The stops of every rail, each step's footprint noted.
    void RunAll() {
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

    // The rails whose inputs to the stops differ from the kept stops': their fields or derived
    // data (the index's moved rails), their claims, the route of the lever behind them. False
    // when every rail may differ.
    bool ChangedRails() {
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
        if (unsetNow_.size() != previous_.unset.size()) return false;
        if (unsetNow_ != previous_.unset) {
            // The rails behind a lever whose route was set or taken back: the lever's rail and
            // the rails after it up to the next lever or signal (those whose leverBehind it is).
            if (leverRailsStale_) {
                leverRails_.clear();
                isLever_.assign(static_cast<std::size_t>(x.rails) + 1, 0);
                for (int r = 1; r <= x.rails; ++r) {
                    if (!x.Lever(r)) continue;
                    leverRails_.push_back(r);
                    isLever_[static_cast<std::size_t>(r)] = 1;
                }
                leverRailsCount_ = x.rails;
                leverRailsStale_ = false;
            }
            for (int lever : leverRails_) {
                const int l = x.At(lever).lever;
                if (l < 0 || static_cast<std::size_t>(l) >= unsetNow_.size() ||
                    unsetNow_[static_cast<std::size_t>(l)] == previous_.unset[static_cast<std::size_t>(l)])
                    continue;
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

    // The steps of the groups holding a rail whose inputs changed since the stops were last
    // worked out run again, in rail order, on those rails set back to their start; every other
    // rail keeps what the stops left it. A step that reaches into another group adds that group
    // and the steps run again from the start. False (the rails at their start) when the rules or
    // the rails differ, or every rail may have changed.
    bool RunAgainWhereChanged() {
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
                if (g_footprints.Escaped()) break;
            }
            g_footprints.mode = StopFootprints::kOff;
            if (!g_footprints.Escaped()) break;
            ++restarts;
        }
        railsRerun += static_cast<long>(g_footprints.AgainCount());
        ++reruns;
        return true;
    }

    // The rails back at their starting aspects without a source, as a pass begins.
    void BackToStart() {
        RailIndex& x = g_index;
        for (int r = 1; r <= x.rails; ++r) {
            RailState& st = x.W(r);
            st.aspect = x.StartAspect(r);
            st.source = 0;
        }
        g_walks.BeginPass(x.rails);
    }

    // The stops of every rail from the start, compared rail by rail with those run again (and
    // the kept ones on the rails left to the trains' stops); the pass goes on from the full
    // run, or, with the trains' rails left as they were, from the stops run again.
    void CheckAgainstAll() {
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

    // RailIndex::KeepAgain for the rails run again, while the rails left to the trains' stops
    // hold those: they stay listed off the kept stops (PutBackKeptBut left only them there), and
    // the list of rails kept off their start is not made anew from every rail's state (it holds
    // each rail once, so it stays within the rails).
    void KeepAgainAroundTrains() {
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

    std::vector<int> changed_;
    std::vector<RailState> again_;
    bool trainsKept_ = false;      // this pass left the rails the trains' stops keep as they were
    std::vector<int> againRails_;  // the rails this pass ran again, in order
    // The rails with a lever, listed again once one of them may have gained or lost it: every
    // rail whose lever field changed is moved (or all are).
    std::vector<int> leverRails_;
    std::vector<std::uint8_t> isLever_;  // per rail: listed in leverRails_
    int leverRailsCount_ = -1;
    bool leverRailsStale_ = true;
    void NoteLeverRails() {
        const RailIndex& x = g_index;
        if (leverRailsStale_) return;
        if (x.movedAll || leverRailsCount_ != x.rails) {
            leverRailsStale_ = true;
            return;
        }
        for (int r : x.moved)
            if ((x.Lever(r) ? 1 : 0) != isLever_[static_cast<std::size_t>(r)]) leverRailsStale_ = true;
    }
    std::vector<int> behind_;
    bool recorded_ = false;  // the footprints belong to the kept stops
    std::uint32_t recordedRules_ = 0;
    int recordedRails_ = -1;

    struct Inputs {
        std::uint32_t rails = 0;          // RailIndex::inputs
        std::vector<int> claims;          // every rail's claim after the occupancy
        bool noClaims = false;            // all 0
        bool zeros = true;                // claims holds 0s only
        std::vector<std::uint8_t> unset;  // every route lever: no route set
    };

    // Whether the inputs of this pass are those of the previous pass; this pass's levers into
    // unsetNow_.
    bool Gather() {
        RailIndex& x = g_index;
        const int levers = g_routeLevers && g_routeLeverCount > 0 ? g_routeLeverCount : 0;
        unsetNow_.resize(static_cast<std::size_t>(levers) + 1);
        for (int l = 0; l <= levers; ++l) unsetNow_[static_cast<std::size_t>(l)] = LeverRouteUnset(l) ? 1 : 0;
        const std::size_t rails = static_cast<std::size_t>(x.rails) + 1;
        if (x.inputs != previous_.rails || previous_.claims.size() != rails || unsetNow_ != previous_.unset)
            return false;
        // Interlocking claims nothing: then the claims are 0 pass after pass.
        if (x.noClaims && previous_.noClaims) return true;
        const RailState* const st = x.state.data();
        const int* const was = previous_.claims.data();
        for (std::size_t r = 1; r < rails; ++r)
            if (st[r].claim != was[r]) return false;
        return true;
    }

    // This pass's inputs become the previous pass's.
    void Remember() {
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
        std::swap(previous_.unset, unsetNow_);
    }

    // The kept state on the rails of the list that `where` takes, every rail at its start.
    template <class Where>
    void PutKept(Where where) {
        RailIndex& x = g_index;
        for (int r : x.keptRails) {
            if (!where(r) || x.KeptHere(r)) continue;
            const RailIndex::Shown& k = x.kept[static_cast<std::size_t>(r)];
            RailState& st = x.W(r);
            st.aspect = k.aspect;
            st.source = k.source;
        }
    }

    Inputs previous_;
    std::vector<std::uint8_t> unsetNow_;  // this pass's levers, as Inputs::unset
    bool keptForPrevious_ = false;  // the kept state and the walk log's checkpoint belong to previous_
};

StopsMemo g_stops;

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

// The rails from a twin rail back to the lever behind it, kept per twin rail while the links
// (RailIndex::inputs) stay: most trains head on the same rail for many seconds.
class OpposingChains {
public:
    // near: a twin rail whose chain may be made (the train's last), to take this one from.
    const std::vector<int>& From(int twin, int near = 0) {
        const RailIndex& x = g_index;
        if (inputs_ != x.inputs || chains_.size() != static_cast<std::size_t>(x.rails) + 1) {
            for (int r : made_) chains_[static_cast<std::size_t>(r)].made = false;
            made_.clear();
            chains_.resize(static_cast<std::size_t>(x.rails) + 1);
            inputs_ = x.inputs;
        }
        if (!x.Valid(twin)) return none_;
        Chain& c = chains_[static_cast<std::size_t>(twin)];
        if (c.made) return c.rails;
        c.rails.clear();
        if (x.Valid(near) && near != twin && chains_[static_cast<std::size_t>(near)].made) {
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
    const std::vector<int>* Made(int twin, std::uint32_t inputs) const {
        if (inputs_ != inputs || chains_.size() != static_cast<std::size_t>(g_index.rails) + 1) return nullptr;
        if (!g_index.Valid(twin)) return &none_;
        const Chain& c = chains_[static_cast<std::size_t>(twin)];
        return c.made ? &c.rails : nullptr;
    }
    // The links changed from those the chains were made with: the chains of `standing` (made,
    // and through no changed rail) stay, the others are made again when asked for.
    void Relink(const std::vector<int>& standing) {
        for (int twin : standing) chains_[static_cast<std::size_t>(twin)].standing = true;
        std::size_t left = 0;
        for (int twin : made_) {
            Chain& c = chains_[static_cast<std::size_t>(twin)];
            if (c.standing)
                made_[left++] = twin;
            else
                c.made = false;
        }
        made_.resize(left);
        for (int twin : standing) chains_[static_cast<std::size_t>(twin)].standing = false;
        inputs_ = g_index.inputs;
    }

private:
    struct Chain {
        bool made = false;
        bool standing = false;  // within Relink
        std::vector<int> rails;
    };
    const std::vector<int>& Made(Chain& c, int twin) {
        c.made = true;
        made_.push_back(twin);
        return c.rails;
    }
    std::vector<Chain> chains_;
    std::vector<int> made_;
    std::uint32_t inputs_ = 0;
    const std::vector<int> none_;
};

OpposingChains g_opposing;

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
class TrainStops {
public:
    // StopBehindTrains then StopOpposingUpToLever, under interlocking. False when a train's body
    // runs off its line: the trains before it have their stops then, no opposing stops are made
    // and nothing is kept. trackKept: the stops behind the track are the last pass's and the rails
    // kept here were left as they were (StopsMemo::trackKept).
    bool Run(bool trackKept) {
        RailIndex& x = g_index;
        int trains = 0;
        while (IsTrainIndex(trains + 1)) ++trains;
        const std::size_t railSize = static_cast<std::size_t>(x.rails) + 1;
        relinking_ = false;
        if (owner_.size() != railSize) {
            owner_.assign(railSize, 0);
            held_.assign(railSize, 0);
            changed_.assign(railSize, 0);
            cover_.assign(railSize, {});
            need_.Reset(railSize);
            shown_.assign(railSize, RailIndex::Shown{});
            for (std::vector<int>& list : rails_) list.clear();
            valid_ = false;
        }
        const std::size_t trainSize = static_cast<std::size_t>(trains) + 1;
        if (rails_.size() < trainSize) rails_.resize(trainSize);
        parent_.resize(std::max(parent_.size(), trainSize));
        inRun_.assign(std::max(inRun_.size(), trainSize), 0);
        now_.assign(trainSize, Inputs{});
        int failed = 0;  // the first train whose body runs off its line
        for (int i = 1; i <= trains && !failed; ++i)
            if (!InputsOf(i, &now_[static_cast<std::size_t>(i)])) failed = i;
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
                if (!cover_[static_cast<std::size_t>(r)].empty()) covered_.push_back(r);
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
            for (int i = 1; i <= trains; ++i) {
                const Inputs& a = now_[static_cast<std::size_t>(i)];
                const Inputs& b = in_[static_cast<std::size_t>(i)];
                if (a.head != b.head || a.tail != b.tail) marked_.push_back(i);
            }
            if (relinked) Relinked(trains);
            MoveCover(trains);
            for (int r : x.WrittenSinceStore()) {
                const std::size_t k = static_cast<std::size_t>(r);
                if (!owner_[k] && cover_[k].empty()) continue;
                const RailState& v = x.St(r);
                if (v.aspect == shown_[k].aspect && v.source == shown_[k].source) continue;
                Need(r);
                if (owner_[k]) marked_.push_back(owner_[k]);
            }
            if (marked_.empty() && need_.empty() && !check) {
                in_.swap(now_);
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
        valid_ = true;
        return true;
    }

    // The rails whose aspect and source this memo keeps.
    KeptRails Kept() const {
        if (!valid_ || !g_index.interlocking || owner_.size() != static_cast<std::size_t>(g_index.rails) + 1) return {};
        return KeptRails{held_.data()};
    }
    // Nothing is kept, the rails as they stand (a pass without interlocking runs the plain steps).
    void Forget() {
        trackKept_ = false;
        for (std::size_t i = 1; i < rails_.size(); ++i) Release(static_cast<int>(i));
        ClearCover();
        need_.Clear();
        valid_ = false;
    }

    // With it on, every pass that ran the stops of some groups only also runs those of every
    // train and counts the rails whose aspect or source differ (a debug switch, for tests).
    bool check = false;
    long reruns = 0, restarts = 0, trainsRerun = 0, mismatches = 0, relinks = 0;

private:
    static constexpr int kTries = 8;

    // Whether the opposing tracks of the last pass's trains that pass a changed rail (those of
    // the trains covering one) are known as they were made; they are kept apart, for their
    // trains to cover them anew (Stale). The changed rails are marked in changed_ meanwhile.
    bool StaleChains(int trains) {
        const std::vector<int>& changed = g_stops.Changed();
        for (int r : changed) changed_[static_cast<std::size_t>(r)] = 1;
        staleFirst_.assign(static_cast<std::size_t>(trains) + 2, 0);
        staleRails_.clear();
        standing_.clear();
        // The links the opposing tracks were made with (only claims or routes changed).
        if (coverInputs_ == g_index.inputs) return true;
        // The trains covering a changed rail.
        staleTrain_.assign(static_cast<std::size_t>(trains) + 1, 0);
        for (int r : changed)
            for (int i : cover_[static_cast<std::size_t>(r)]) staleTrain_[static_cast<std::size_t>(i)] = 1;
        bool known = true;
        for (int i = 1; i <= trains && known; ++i) {
            staleFirst_[static_cast<std::size_t>(i)] = static_cast<int>(staleRails_.size());
            const int was = in_[static_cast<std::size_t>(i)].twin;
            if (staleTrain_[static_cast<std::size_t>(i)]) {
                const std::vector<int>* chain = g_opposing.Made(was, coverInputs_);
                if (!chain) {
                    known = false;
                    break;
                }
                staleRails_.insert(staleRails_.end(), chain->begin(), chain->end());
            } else if (was) {
                standing_.push_back(was);
            }
            staleFirst_[static_cast<std::size_t>(i) + 1] = static_cast<int>(staleRails_.size());
        }
        if (!known)
            for (int r : changed) changed_[static_cast<std::size_t>(r)] = 0;
        return known;
    }
    // Whether train i's opposing track passes a changed rail (StaleChains).
    bool Stale(int i) const {
        return relinking_ && staleFirst_[static_cast<std::size_t>(i)] != staleFirst_[static_cast<std::size_t>(i) + 1];
    }

    // The groups of the trains whose stops behind them read a changed rail or one the stops
    // behind the track ran again for, and the rails those cover, are marked; the opposing tracks
    // through no changed rail stay made.
    void Relinked(int trains) {
        for (int i = 1; i <= trains; ++i) {
            const Inputs& a = now_[static_cast<std::size_t>(i)];
            if (a.head && changed_[static_cast<std::size_t>(a.tail)]) marked_.push_back(i);
        }
        // The rails run again hold the changed ones.
        for (int r : g_stops.Again()) {
            const std::size_t k = static_cast<std::size_t>(r);
            if (owner_[k]) marked_.push_back(owner_[k]);
            if (!cover_[k].empty()) Need(r);
        }
        for (int r : g_stops.Changed()) changed_[static_cast<std::size_t>(r)] = 0;
        if (coverInputs_ == g_index.inputs) return;
        g_opposing.Relink(standing_);
        coverInputs_ = g_index.inputs;
        relinking_ = true;
    }

    struct Inputs {
        int head = 0;  // 0: no stops behind the train (its head is on no rail)
        int tail = 0;
        int twin = 0;
    };

    // The rails train i's stops start from; false when its body runs off its line. The tail is
    // the one the occupancy of this pass reached (g_bodyTails); with the check on, the body is
    // walked as well and a train whose walk ends elsewhere counts as a mismatch.
    bool InputsOf(int i, Inputs* in) {
        const RailIndex& x = g_index;
        const Train& t = g_trains[i];
        *in = Inputs{};
        if (!x.Valid(t.headRail)) return true;
        int r = 0;
        if (i < g_bodyTails.upTo) {
            r = g_bodyTails.tail[static_cast<std::size_t>(i)];
            if (check && r != WalkedTail(i)) ++mismatches;
        } else {
            r = WalkedTail(i);
        }
        if (r <= 0) return false;
        *in = Inputs{t.headRail, r, x.twin[static_cast<std::size_t>(t.headRail)]};
        return true;
    }
    // The rail train i's body ends on, walked back from its head (valid); -1 when it runs off
    // its line.
    static int WalkedTail(int i) {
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

    int Find(int i) {
        while (parent_[static_cast<std::size_t>(i)] != i) {
            parent_[static_cast<std::size_t>(i)] = parent_[static_cast<std::size_t>(parent_[static_cast<std::size_t>(i)])];
            i = parent_[static_cast<std::size_t>(i)];
        }
        return i;
    }

    // The trains of the groups holding the trains of `some` join run_, in train order.
    void AddGroups(const std::vector<int>& some, int trains) {
        roots_.assign(static_cast<std::size_t>(trains) + 1, 0);
        for (int i : run_) roots_[static_cast<std::size_t>(Find(i))] = 1;
        for (int i : some) roots_[static_cast<std::size_t>(Find(i))] = 1;
        run_.clear();
        for (int i = 1; i <= trains; ++i)
            if (roots_[static_cast<std::size_t>(Find(i))]) run_.push_back(i);
    }

    // Whether rail r is kept here: its owner or a train covering it.
    void Held(int r) {
        const std::size_t k = static_cast<std::size_t>(r);
        held_[k] = owner_[k] != 0 || !cover_[k].empty();
    }
    // Rail r back at the track's stops, when it may hold the trains' (trackKept).
    void ToTrack(int r) {
        RailIndex& x = g_index;
        if (!cover_[static_cast<std::size_t>(r)].empty()) Need(r);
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
    void Release(int i) {
        std::vector<int>& list = rails_[static_cast<std::size_t>(i)];
        for (int r : list) {
            owner_[static_cast<std::size_t>(r)] = 0;
            Held(r);
            ToTrack(r);
        }
        list.clear();
        if (static_cast<std::size_t>(i) < parent_.size()) parent_[static_cast<std::size_t>(i)] = i;
    }

    // Train i's stops behind it reach rail r; a rail no one's holds the track's stops then.
    void Reach(int i, int r) {
        int& o = owner_[static_cast<std::size_t>(r)];
        if (o == 0) {
            o = i;
            held_[static_cast<std::size_t>(r)] = 1;
            rails_[static_cast<std::size_t>(i)].push_back(r);
            ToTrack(r);
        } else if (inRun_[static_cast<std::size_t>(o)]) {
            const int a = Find(i), b = Find(o);
            if (a != b) parent_[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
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
    bool RunBehind(int failed) {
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

    // The trains whose twin rail moved cover the rails of their new opposing track; a rail no
    // longer covered goes back to the stops behind the trains: its group runs again (marked_),
    // or it shows the track's stops.
    // A train whose opposing track passes a changed rail covers it anew.
    // The tracks from two twin rails run on alike once they meet (both follow the same links
    // from there): the rails of that common end stay covered by the train as they were, and
    // show its new stop where it is the last train covering them.
    void MoveCover(int trains) {
        for (int i = 1; i <= trains; ++i) {
            const int now = now_[static_cast<std::size_t>(i)].twin;
            const int was = in_[static_cast<std::size_t>(i)].twin;
            const bool stale = Stale(i);
            if (now == was && !stale) continue;
            const std::vector<int>& to = g_opposing.From(now, was);
            const int* from = staleRails_.data() + (stale ? staleFirst_[static_cast<std::size_t>(i)] : 0);
            const int* fromEnd = staleRails_.data() + (stale ? staleFirst_[static_cast<std::size_t>(i) + 1] : 0);
            if (!stale) {
                const std::vector<int>& chain = g_opposing.From(was);
                from = chain.data();
                fromEnd = chain.data() + chain.size();
            }
            const int* toEnd = to.data() + to.size();
            while (from != fromEnd && toEnd != to.data() && fromEnd[-1] == toEnd[-1]) {
                --fromEnd;
                --toEnd;
                if (cover_[static_cast<std::size_t>(*toEnd)].back() == i) Need(*toEnd);
            }
            for (const int* z = to.data(); z != toEnd; ++z) {
                const int y = *z;
                std::vector<int>& c = cover_[static_cast<std::size_t>(y)];
                if (c.empty()) covered_.push_back(y);
                c.insert(std::upper_bound(c.begin(), c.end(), i), i);
                held_[static_cast<std::size_t>(y)] = 1;
                Need(y);
            }
            for (const int* z = from; z != fromEnd; ++z) {
                const int y = *z;
                std::vector<int>& c = cover_[static_cast<std::size_t>(y)];
                const auto at = std::lower_bound(c.begin(), c.end(), i);
                if (at != c.end() && *at == i) c.erase(at);
                Need(y);
                if (!c.empty()) continue;
                Held(y);
                if (const int o = owner_[static_cast<std::size_t>(y)])
                    marked_.push_back(o);
                else
                    ToTrack(y);
            }
        }
    }
    // Every covered rail shows the stop of the last train covering it.
    void PutCovered() {
        for (int r : covered_) {
            const std::vector<int>& c = cover_[static_cast<std::size_t>(r)];
            if (c.empty()) continue;
            Put(r, 0, now_[static_cast<std::size_t>(c.back())].twin);
            Shown(r);
        }
        need_.Clear();
    }
    // Rail r needs its opposing stop made again.
    void Need(int r) { need_.Add(r); }
    // Each rail of need_ an opposing track covers shows the stop of the last train covering it.
    void RunOpposing() {
        need_.Drain([&](int r) {
            const std::vector<int>& c = cover_[static_cast<std::size_t>(r)];
            if (c.empty()) return;
            Put(r, 0, now_[static_cast<std::size_t>(c.back())].twin);
            Shown(r);
        });
    }
    // No rail covered, those that were back at the track's stops.
    void ClearCover() {
        for (int r : covered_) {
            std::vector<int>& c = cover_[static_cast<std::size_t>(r)];
            if (c.empty()) continue;
            c.clear();
            Held(r);
            ToTrack(r);
        }
        covered_.clear();
        need_.Clear();
    }
    // The opposing stops of every train, in train order, and the rails they cover counted afresh
    // (none covered before).
    void CoverAll(int trains) {
        for (int i = 1; i <= trains; ++i) {
            const int twin = now_[static_cast<std::size_t>(i)].twin;
            for (int y : g_opposing.From(twin)) {
                std::vector<int>& c = cover_[static_cast<std::size_t>(y)];
                if (c.empty()) covered_.push_back(y);
                c.push_back(i);
                held_[static_cast<std::size_t>(y)] = 1;
                Put(y, 0, twin);
            }
        }
        for (int r : covered_) Shown(r);
        need_.Clear();
    }

    // PropagateAspectsBack(signal, 0, source, 0) step by step, for train i.
    void WalkBackFrom(int i, int rail, int source) {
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

    // Every train's stops from the track's, compared rail by rail with the groups run again;
    // the pass goes on from the full run.
    void CheckAgainstAll(int trains) {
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

    std::vector<int> owner_;                 // per rail: the train whose stops behind it reached it first, 0 none
    std::vector<std::uint8_t> held_;         // per rail: owned or covered (Kept)
    std::vector<std::vector<int>> cover_;    // per rail: the trains whose opposing stops cover it, in order
    std::vector<int> covered_;               // rails covered since the last count afresh, and maybe more
    RailList need_;                          // rails whose opposing stop is to be made again
    std::vector<RailIndex::Shown> shown_;    // per rail kept: its aspect and source after the pass
    std::vector<std::vector<int>> rails_;    // per train: the rails it owns
    std::vector<int> parent_;                // per train: its group, as a union-find forest
    std::vector<std::uint8_t> inRun_;        // per train: in run_
    std::vector<Inputs> in_, now_;           // per train: the last pass's inputs, this pass's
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
    // staleRails_[staleFirst_[i] .. staleFirst_[i + 1]).
    std::vector<int> staleFirst_, staleRails_;
    std::vector<int> standing_;  // the twin rails whose opposing tracks pass no changed rail
    std::vector<std::uint8_t> staleTrain_;  // per train: its opposing track passes a changed rail
    bool relinking_ = false;     // this pass: the stale chains stand for the last opposing tracks
};

TrainStops g_trainStops;

KeptRails TrainStopsKept() { return g_trainStops.Kept(); }

void ApplyPointAndYardStops() {
    const RailIndex& x = g_index;
    const int device = x.device;
    for (int k = 1; k <= x.rails; ++k) {
        if (!x.Is(k, kOpen)) continue;
        int s = k;
        bool stopped = false;
        const int point = x.At(k).point;
        if (point != 0) {
            const int n = x.At(k).next;
            if (AspectAt(k) == 0) {
                stopped = true;
                s = SourceAt(k);
            } else if (x.Valid(n) && device == kAtc && AspectAt(n) == 0) {
                s = SourceAt(n);
                Stop(k, s);
                stopped = true;
            } else if (IsPointIndex(point)) {
                const int mode = g_points[point].controlMode;
                if (mode == kPointNotice)
                    stopped = NoticeControlStop(k, point) != 0;
                else if (mode == kPointOrder || mode == kPointCombined)
                    stopped = OrderControlStop(k, point) != 0;
            }
        }
        if (AspectAt(k) == 0) {
            const int p = x.At(k).prev;
            bool restricted = false;
            if (!x.useArea)
                restricted = device == kAtc && x.Valid(p) && x.At(p).point != 0;
            else if (device == kAtc)
                restricted = x.Is(k, kHasYard) && x.Valid(p) && !x.Is(p, kHasTarget);
            else if (device == kAts)
                restricted = x.Is(k, kHasYard) && !x.Is(k, kHasTarget);
            if (restricted) {
                stopped = true;
                s = SourceAt(k);
            }
        }
        if (!stopped) continue;
        const int p = x.At(k).prev;
        if (!x.Valid(p)) continue;
        Stop(p, s);
        if (x.version == 1121) {
            int y = x.At(p).prev;
            for (int steps = 0; x.Valid(y) && !x.Signal(y) && steps <= x.rails; ++steps) {
                Stop(y, s);
                y = x.At(y).prev;
            }
        }
        WalkBack(p, 0, s, 1);
    }
}

// The rail T's timetable takes through the point: the first of its events from `from` on whose
// rail belongs to that point; 0 when none does.
int TimetabledRailAt(const DEvent* from, int point) {
    for (const DEvent* e = from; e && e->kind != DEV_END; ++e)
        if (IsRailIndex(e->rail) && PointOf(e->rail) == point) return e->rail;
    return 0;
}

// Notice control: the rail of T's first timetable event beyond the point that is neither a
// point passage nor followed by an event within a single-track or held section (the train goes
// on through that section: its way ends beyond it).
int NoticeTargetRail(const Train& t, int point) {
    if (!t.event) return 0;
    const DEvent* e = t.event;
    if (t.state <= 12 && e->kind != DEV_END) ++e;
    bool beyond = false;
    for (; e->kind != DEV_END; ++e) {
        if (IsRailIndex(e->rail) && PointOf(e->rail) == point) {
            beyond = true;
            continue;
        }
        if (!beyond || e->kind == DEV_POINT_BRANCH || e->kind == DEV_POINT_PASSAGE) continue;
        const DEvent* f = e + 1;
        if (f->kind != DEV_END && SectionKindOf(f->rail) != 0) continue;
        return e->rail;
    }
    return 0;
}

}  // namespace

int TrainBodyLength(int train) {
    if (!IsTrainIndex(train)) return 0;
    // Every unit of the chain: a coupled train's rear units hold rails and points as its first
    // does. Series lengths come from files as any int; the sum stops at the ends of the range.
    int u = g_trains[train].firstUnit;
    if (!IsUnitIndex(u)) return 0;
    if (!IsUnitIndex(g_units[u].nextUnit)) {  // one unit, as most trains run: no sum to take
        const int s = g_units[u].series;
        return s >= 0 && s < kSeriesMax ? g_series[s].length : 0;
    }
    std::int64_t length = 0;
    for (int steps = 0; IsUnitIndex(u) && steps < g_unitCount; ++steps, u = g_units[u].nextUnit) {
        const int s = g_units[u].series;
        if (s >= 0 && s < kSeriesMax) length = std::clamp<std::int64_t>(length + g_series[s].length, INT_MIN, INT_MAX);
    }
    return static_cast<int>(length);
}

void SetSignalIndexCheck(bool on) {
    g_index.check = on;
    g_index.patched = g_index.mismatches = 0;
}

SignalIndexCheck SignalIndexCheckCounts() { return SignalIndexCheck{g_index.patched, g_index.mismatches}; }

void SetSignalNotesCheck(bool on) {
    g_notesCheck.on = on;
    g_notesCheck.counts = SignalNotesCheck{};
}

SignalNotesCheck SignalNotesCheckCounts() { return g_notesCheck.counts; }

void SetSignalStopsCheck(bool on) {
    g_stops.check = on;
    g_stops.reruns = g_stops.restarts = g_stops.railsRerun = g_stops.mismatches = 0;
}

SignalStopsCheck SignalStopsCheckCounts() {
    return SignalStopsCheck{g_stops.reruns, g_stops.restarts, g_stops.railsRerun, g_stops.mismatches};
}

void SetSignalTrainStopsCheck(bool on) {
    g_trainStops.check = on;
    g_trainStops.reruns = g_trainStops.restarts = g_trainStops.trainsRerun = g_trainStops.mismatches = 0;
    g_trainStops.relinks = 0;
}

SignalTrainStopsCheck SignalTrainStopsCheckCounts() {
    return SignalTrainStopsCheck{g_trainStops.reruns, g_trainStops.restarts, g_trainStops.trainsRerun,
                                 g_trainStops.mismatches, g_trainStops.relinks};
}

int RailStopDisruption(int rail) { return IsRailIndex(rail) && StopsForDisruption(g_rails[rail]) ? 1 : 0; }

int PropagateOccupancy() {
    PassScope scope;
    return Occupy();
}

int ComputeSignalAspect(int aspectAhead, int rail) {
    PassScope scope;
    return SignalAspectFor(aspectAhead, rail, -1);
}

void PropagateAspectsBack(int rail, int aspect, int source, int mode) {
    PassScope scope;
    WalkBack(rail, aspect, source, mode);
}

void LeverStopCheck(int rail, int* stop, int* source) {
    PassScope scope;
    const RailIndex& x = g_index;
    if (!x.Valid(rail)) return;
    const int lever = x.leverBehind[static_cast<std::size_t>(rail)];
    if (lever && LeverRouteUnset(x.At(lever).lever)) {
        if (stop) *stop = 1;
        if (source) *source = lever;
    }
}

int OrderControlStop(int rail, int point) {
    if (!IsRailIndex(rail) || !IsPointIndex(point)) return 0;
    PassScope scope;
    const Point& p = g_points[point];
    for (int i = 0; i < kPointRequestSlots; ++i)
        if ((p.requestState[i] == kRequestSet || p.requestState[i] == kRequestPassing) && p.requestRail[i] == rail)
            return 0;
    Stop(rail, rail);
    return 1;
}

int NoticeControlStop(int rail, int point) {
    if (!IsRailIndex(rail) || !IsPointIndex(point)) return 0;
    PassScope scope;
    Point& p = g_points[point];
    const int turn = p.turnTrain;
    if (!IsTrainIndex(turn)) {
        p.heldByNotice = 0;
        return 0;
    }
    const Train& t = g_trains[turn];
    const int target = NoticeTargetRail(t, point);
    if (!IsRailIndex(target) || !IsRailIndex(t.headRail)) return 0;

    bool obstructed = false;
    bool onWay = false;
    const int device = g_mapSetting.SafetyDevice;
    int x = t.headRail;
    for (int steps = 0; steps <= WalkLimit(); ++steps) {
        if (SignalSetOf(x) != 0 && AspectAt(x) == 0 && (device == kAtc || (device == kAts && x != target)))
            obstructed = true;
        if (x == target) break;
        int n = NextAbs(x);
        if (!IsRailIndex(n)) break;
        const int pt = PointOf(n);
        if (pt != 0) {
            const int timetabled = TimetabledRailAt(t.event, pt);
            if (IsRailIndex(timetabled) && timetabled != n) {
                obstructed = true;
                n = timetabled;
            }
        }
        if (n == rail && PrevAbs(rail) == x) onWay = true;
        x = n;
    }
    if (!obstructed || !onWay) return 0;
    const bool waiting = t.state == 6 || t.state == 7 || t.state == 8;
    if (!waiting || t.departureOrder == 0) {
        p.heldByNotice = 1;
        Stop(rail, rail);
        return 1;
    }
    p.savedMode = p.controlMode;
    p.controlMode = kPointRequest;
    return 0;
}

void DigitalAtcPass() {
    PassScope scope(RailIndex::kDigitalAtc);
    RailIndex& x = g_index;
    Occupy();
    for (int k = 1; k <= x.rails; ++k) {
        bool stopped = !x.Is(k, kOpen) || x.Is(k, kDisrupted);
        if (!x.interlocking) {
            const int n = x.At(k).next;
            stopped = stopped || x.St(k).claim < 0 || (x.At(k).point != 0 && x.Valid(n) && x.St(n).claim < 0);
        }
        if (stopped) Stop(k, k);
    }
    x.keepClaims = true;
}

void BlockSignalPass() {
    PassScope scope(RailIndex::kBlockSignals);
    RailIndex& x = g_index;
    Occupy();
    g_stops.Run();
    if (x.interlocking) {
        if (!g_trainStops.Run(g_stops.trackKept)) return;
    } else {
        g_trainStops.Forget();
        if (!StopBehindTrains()) return;
        if (x.version > 39) ApplyPointAndYardStops();
    }
    x.keepClaims = true;
}

void UpdateSignals() {
    if (g_mapSetting.SafetyDevice == kDigitalAtc)
        DigitalAtcPass();
    else
        BlockSignalPass();
}
