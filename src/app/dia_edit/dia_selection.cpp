/*
 * Answers each question afresh from the dia table and caches nothing. Candidates makes one pass
 * over the table, lets the mode decide which dias stay, and collects dia numbers and sort keys in
 * two parallel vectors. Shown starts from that list and regroups it by the search text, so the key
 * order survives inside each group. Dia numbers are 1-based. The dias come from the table given,
 * while rails, trains and the clock are read from the globals, and mode 7 also looks into the live
 * dias.
 */
#include "app/dia_edit/dia_selection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"

namespace {

// Whether text holds needle at a character boundary: a byte search would find the letter A in
// the second byte of ア.
bool ContainsText(std::string_view text, std::string_view needle) {
    // Adding on the left avoids an unsigned underflow when the needle is longer than the text;
    // that case ends at once with false. An empty needle matches at position 0.
    for (std::size_t i = 0; i + needle.size() <= text.size();) {
        if (text.compare(i, needle.size(), needle) == 0) return true;
        // ア is the bytes 0x83 0x41, so i steps from 0 to 2 and 0x41 is not tried as a start. A
        // lead byte that ends the text counts as one byte.
        i += plat::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    return false;
}

constexpr int kMaxStopRows = 1023;

// The count is inclusive and 0 means no dia. Index the table only after this test.
bool Valid(const DiaSelection& s, int i) { return s.table && i >= 1 && i <= s.count; }
bool InUseIn(const DiaSelection& s, int i) { return Valid(s, i) && s.table[i].direction != 0 && s.table[i].events; }

// The header entry is stepped over so that callers read the time and rail of the first real entry.
const DEvent* FirstOf(const Diagram& d) {
    const DEvent* e = d.events;
    return e && e->kind == DEV_HEADER ? e + 1 : e;
}

int TargetOf(int rail) { return IsRailIndex(rail) ? g_rails[rail].target : 0; }
bool IsStop(int kind) { return kind == DEV_DEPARTURE || kind == DEV_OPERATIONAL_STOP; }

// Repeatedly the first smallest key of the rest to the current place.
void SortByKey(std::vector<int>& dias, std::vector<long long>& keys) {
    // Not a stable sort: the swap throws the displaced dia to where the smallest stood. Dias 1, 2,
    // 3 with keys 5, 5, 3 end as 3, 2, 1.
    for (size_t i = 0; i < dias.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < dias.size(); ++j)
            if (keys[j] < keys[best]) best = j;
        std::swap(dias[i], dias[best]);
        std::swap(keys[i], keys[best]);
    }
}

// For every dia: whether some dia of its operation chain (the dias joined by next-dia links)
// runs a trainset.
std::vector<char> ChainsWithUnits(const DiaSelection& s) {
    std::vector<int> root(static_cast<size_t>(s.count) + 1);
    // Union-find: each dia starts as its own root, and the extra slot 0 lets dia numbers index
    // directly.
    for (int i = 0; i <= s.count; ++i) root[i] = i;
    auto find = [&](int x) {
        while (root[x] != x) x = root[x] = root[root[x]];
        return x;
    };
    // With links 1→2 and 3→2 all three get root 2, so a trainset on dia 3 also marks 1 and 2. A
    // ring of links is harmless, as joining a set to itself changes nothing.
    for (int i = 1; i <= s.count; ++i)
        if (InUseIn(s, i) && Valid(s, s.table[i].nextDiagram)) root[find(i)] = find(s.table[i].nextDiagram);
    std::vector<char> unit(root.size(), 0), out(root.size(), 0);
    // Marks go to roots, so this pass has to wait until all joins are done; a later join would
    // move the root away from its mark.
    for (int i = 1; i <= s.count; ++i)
        if (InUseIn(s, i) && s.table[i].unit != 0) unit[find(i)] = 1;
    for (int i = 1; i <= s.count; ++i) out[i] = unit[find(i)];
    return out;
}

}  // namespace

std::vector<int> DiaSelection::Candidates() const {
    std::vector<int> dias;
    std::vector<long long> keys;
    const bool trainOk = IsTrainIndex(train);
    const int trainRail = trainOk ? g_trains[train].headRail : 0;
    // A twin rail under the head lets the train leave either way, which waives the comparison with
    // the train's own direction in modes 3 and 5.
    const bool trainCanTurn = trainOk && IsRailIndex(trainRail) && IsRailIndex(g_rails[trainRail].twinRail);
    // Null without reference events, and then modes 6 and 7 offer nothing.
    const DEvent* refLast = referenceEvents ? LastDEvent(const_cast<DEvent*>(referenceEvents)) : nullptr;
    // Left empty once the simulation has started, which switches off the trainset test of mode 6.
    const std::vector<char> withUnits = mode == 6 && !g_simStarted ? ChainsWithUnits(*this) : std::vector<char>();
    // Inside the switch, continue rejects the dia and moves on to the next one. Each accepting
    // case must push one number and one key, or the two vectors lose step.
    for (int i = 1; i <= count; ++i) {
        if (!InUseIn(*this, i)) continue;
        const Diagram& d = table[i];
        const DEvent* first = FirstOf(d);
        switch (mode) {
        case 1:
        case 4:
            if (d.editLink != 0 || d.patternTemplate) continue;
            if (unitFilter && d.unit != unitFilter) continue;
            if (directionFilter && d.direction != directionFilter) continue;
            dias.push_back(i);
            keys.push_back(first->time);
            break;
        case 2:
            // Unlike modes 1 and 4, a positive editLink is accepted here; a dia that already has a
            // trainset is not.
            if (d.editLink < 0 || d.patternTemplate || d.unit) continue;
            dias.push_back(i);
            keys.push_back(first->time);
            break;
        case 3:
            if (d.patternTemplate || d.unit || !trainOk) continue;
            if (TargetOf(first->rail) != TargetOf(trainRail)) continue;
            if (!trainCanTurn && IsRailIndex(first->rail) && g_rails[first->rail].direction != g_trains[train].direction) continue;
            dias.push_back(i);
            // Nearest in time first, before or after now. Widening before the subtraction keeps
            // the difference from overflowing an int.
            keys.push_back(std::llabs(static_cast<long long>(first->time) - g_simTime));
            break;
        case 5: {
            if (d.patternTemplate || d.frontCoupled || !trainOk) continue;
            const DEvent* e = d.events;
            while (e->kind != DEV_END && !(IsStop(e->kind) && TargetOf(e->rail) == TargetOf(trainRail))) ++e;
            if (e->kind == DEV_END) continue;
            const int dir = IsRailIndex(e->rail) ? g_rails[e->rail].direction : 0;
            // A direction filter replaces the comparison with the train's direction, even for a
            // train that can turn.
            if (directionFilter ? dir != directionFilter : (!trainCanTurn && dir != g_trains[train].direction)) continue;
            dias.push_back(i);
            // The dia the train already runs gets -1, below every real distance, so it sorts to
            // the top. The train's dia number can be negative, hence the abs.
            keys.push_back(std::abs(g_trains[train].diagram) == i ? -1
                                                                  : std::llabs(static_cast<long long>(e->time) - g_simTime));
            break;
        }
        case 6: {
            if (d.direction != direction || d.editLink != 0 || d.patternTemplate || d.frontCoupled || !refLast) continue;
            if (!withUnits.empty() && withUnits[i]) continue;
            // One entry per dia, at its earliest fitting stop there.
            long long best = -1;
            for (const DEvent* e = first; e->kind != DEV_END; ++e) {
                if (firstTrainsOnly && e != first) break;
                if (!IsStop(e->kind) || TargetOf(e->rail) != TargetOf(refLast->rail)) continue;
                // The key is the smallest distance on either side: with the reference ending at
                // 36000, stops at 35900 and 36500 give 100 and 500, and 100 stays.
                const long long key = std::llabs(static_cast<long long>(e->time) - refLast->time);
                if (best < 0 || key < best) best = key;
            }
            if (best < 0) continue;
            dias.push_back(i);
            keys.push_back(best);
            break;
        }
        case 7: {
            if (d.editLink != 0 || d.patternTemplate || !d.unit || d.frontCoupled || d.rearCoupled || !refLast) continue;
            // The dia already linked behind the reference dia is left out. The link is read from
            // the live dias, whichever table is being listed.
            if (IsDiagramIndex(referenceDia) && g_diagrams[referenceDia].nextDiagram == i) continue;
            if (FindPreviousOperation(i, nullptr) == 0) continue;
            const int a = IsRailIndex(first->rail) ? g_rails[first->rail].pRail : 0;
            const int b = IsRailIndex(refLast->rail) ? g_rails[refLast->rail].pRail : 0;
            // Both ends must lie on the same non-zero pRail, a different test from the equal
            // target used by the other modes.
            if (a == 0 || a != b) continue;
            dias.push_back(i);
            keys.push_back(std::llabs(static_cast<long long>(first->time) - refLast->time));
            break;
        }
        default: break;
        }
    }
    if (sorted) SortByKey(dias, keys);
    return dias;
}

std::vector<int> DiaSelection::Shown() const {
    std::vector<int> dias = Candidates();
    // The fallback looks at the candidates before the search, so a search text that matches
    // nothing does not trigger it. The change is made on a copy because this method is const.
    if (dias.empty() && mode == 6 && firstTrainsOnly) {
        DiaSelection all = *this;
        all.firstTrainsOnly = false;
        dias = all.Candidates();
    }
    if (search.empty()) return dias;
    std::vector<int> exact, partial;
    for (int d : dias) {
        const char* number = table[d].trainNumber;
        // Each dia lands in one group at most, and both groups keep the candidates' order.
        if (search == number) exact.push_back(d);
        else if (ContainsText(number, search)) partial.push_back(d);
    }
    exact.insert(exact.end(), partial.begin(), partial.end());
    return exact;
}

namespace {

// Train number, train type and destination, as the header of a dia.
std::string DiaHeaderText(const Diagram& d) {
    const char* type = d.dType >= 0 && d.dType < kDTypeSlots ? g_dTypes[d.dType].shortName : "";
    return plat::Format("%s %s %s", d.trainNumber, type, d.destText);
}

}  // namespace

std::string DiaChoiceText(const Diagram& d) {
    std::string text = DiaHeaderText(d);
    if (d.unit != 0 && IsUnitIndex(d.unit)) text += plat::Format(" (%s編成)", g_units[d.unit].name);
    return text;
}

std::vector<DiaStopRow> DiaStopRows(const Diagram* table, int count, int d) {
    std::vector<DiaStopRow> rows;
    // One flag per dia ends the walk when the next-dia links form a ring: 3→5→3 lists 3 and 5
    // once. A negative count is taken as 0 for the size.
    std::vector<char> seen(static_cast<size_t>(std::max(count, 0)) + 1, 0);
    auto add = [&](std::string text, int dia) {
        // Rows beyond the limit are dropped silently while the walk runs on.
        if (static_cast<int>(rows.size()) < kMaxStopRows) rows.push_back({std::move(text), dia});
    };
    for (int x = d; x >= 1 && x <= count && !seen[x] && table[x].events; x = table[x].nextDiagram) {
        seen[x] = 1;
        const Diagram& dg = table[x];
        add(DiaHeaderText(dg), x);
        for (const DEvent* e = dg.events; e->kind != DEV_END; ++e) {
            const char* rail = IsRailIndex(e->rail) ? g_rails[e->rail].name : "";
            // Times are seconds of the day: 36930 gives 10:15:30. Hours do not wrap, so 90000
            // shows as 25:00:00.
            const int h = e->time / 3600, m = e->time / 60 % 60, s = e->time % 60;
            switch (e->kind) {
            case DEV_DEPARTURE: add(plat::Format("%s %2d:%02d:%02d発", rail, h, m, s), x); break;
            case DEV_ARRIVAL: add(plat::Format("%s %2d:%02d:%02d着", rail, h, m, s), x); break;
            case DEV_OPERATIONAL_STOP: add(plat::Format("%s %2d:%02d:%02d運", rail, h, m, s), x); break;
            case DEV_PASS: add(plat::Format("%s 　 ↓ 　", rail), x); break;
            default: break;
            }
        }
        // The blank row that separates two dias still carries the number of the dia above it.
        add("", x);
    }
    return rows;
}
