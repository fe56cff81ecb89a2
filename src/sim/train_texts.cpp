/*
 * Builds the Japanese captions and status texts for a train and fills in its dispatch menu. The
 * text functions work alike: they empty the caller's buffer, check the train index, then format
 * from the train's record, and the two status texts also return a colour for the caller to draw
 * with. Mode text falls through to the dispatch order text when neither manual running nor a
 * departure order applies. The menu builder also writes g_suspendAtTargets, which pairs each menu
 * slot with its target, so the table describes the train the menu was last built for.
 */
#include "sim/train_texts.h"

#include <cstdlib>

#include "model/diagram.h"
#include "model/track_conflict.h"
#include "platform/text/cp932.h"
#include "services/texts.h"
#include "sim/sim_records.h"
#include "sim/train_state.h"

int g_suspendAtTargets[kSuspendAtSlots] = {};

namespace {

// Slots 3 and 4 swap against the id order.
constexpr int kSuspendAtCommands[kSuspendAtSlots] = {40425, 40426, 40427, 40429, 40428};

void Clear(char* out, std::size_t size) {
    if (out && size) out[0] = '\0';
}

// The second name of a target (its short name), "" for none.
const char* TargetSecondName(int target) { return IsTargetIndex(target) ? g_targets[target].shortName : ""; }

// Only the type name is stored here; number and destination refer to the diagram's own texts, so
// use the struct at once and don't keep it.
struct DiagramTexts {
    char type[32];
    const char* number;
    const char* destination;
};

DiagramTexts TextsOf(const Diagram& d, int index) {
    DiagramTexts t{};
    FormatTrainTypeName(t.type, sizeof t.type, index, 2, 0);
    t.number = d.trainNumber;
    t.destination = d.destText;
    return t;
}

// The texts of the train's diagram in *x; false when there are none: the text is then empty for a
// train that is not there, or "<name>編成" for one that runs no diagram.
bool TrainTextsOrName(char* out, std::size_t size, int train, DiagramTexts* x) {
    Clear(out, size);
    if (!IsTrainIndex(train)) return false;
    const Train& t = g_trains[train];
    const Diagram* d = sim::TrainDiagram(t);
    if (!d) {
        plat::FormatText(out, size, "%s編成", t.displayName);
        return false;
    }
    *x = TextsOf(*d, t.diagram);
    return true;
}

}  // namespace

void TrainCaption(char* out, std::size_t size, int train) {
    DiagramTexts x;
    if (!TrainTextsOrName(out, size, train, &x)) return;
    plat::FormatText(out, size, "%s %s %s", x.number, x.type, x.destination);
}

void TrainWhereText(char* out, std::size_t size, int train) {
    DiagramTexts x;
    if (!TrainTextsOrName(out, size, train, &x)) return;
    const Train& t = g_trains[train];
    // A head rail outside the table gives an empty place name, and the rest of the text still
    // appears.
    const char* rail = IsRailIndex(t.headRail) ? g_rails[t.headRail].name : "";
    plat::FormatText(out, size, IsMovingState(t.state) ? "%s走行中の%s（%s %s）" : "%s停車中の%s（%s %s）", rail, x.number,
                     x.type, x.destination);
}

std::uint32_t DispatchOrderText(char* out, std::size_t size, int train) {
    Clear(out, size);
    if (!IsTrainIndex(train)) return kTextBlack;
    const Train& t = g_trains[train];
    switch (t.order) {
        case kOrderNormal: plat::CopyText(out, size, TextNormal()); return kTextBlack;
        case kOrderSuspend:
            // Target 0 means a suspension without a named place, so the general text stands alone.
            if (t.suspendTarget == 0) plat::CopyText(out, size, TextInSusp());
            else plat::FormatText(out, size, "%s%s", TargetSecondName(t.suspendTarget), TextSusp());
            return kTextRed;
        case kOrderNotice: plat::CopyText(out, size, TextNotice()); return kTextBlue;
        default: return kTextBlack;
    }
}

std::uint32_t TrainModeText(char* out, std::size_t size, int train) {
    Clear(out, size);
    if (!IsTrainIndex(train)) return kTextBlack;
    const Train& t = g_trains[train];
    if (t.diagram <= 0) {
        plat::CopyText(out, size, TextManual());
        return kTextBlack;
    }
    // Departure orders are tested before the dispatch order, so a pending one hides a suspension
    // or notice in this text.
    if (t.departureOrder == kDepartNow) {
        plat::CopyText(out, size, TextDepart());
        return kTextGreen;
    }
    if (t.departureOrder == kDepartWithOffset) {
        // Widened before taking the absolute value, as the lowest int has no positive counterpart.
        // Part minutes are dropped: -90 gives "01" with the early text, 59 gives "00" with the
        // late text, and 0 counts as early.
        const long long minutes = std::llabs(static_cast<long long>(t.departureOffset)) / 60;
        plat::FormatText(out, size, "%02lld%s", minutes, t.departureOffset < 1 ? TextDepartEarly() : TextDepartLate());
        return kTextGreen;
    }
    return DispatchOrderText(out, size, train);
}

int MapSuspendAtCommand(int slot) { return slot >= 0 && slot < kSuspendAtSlots ? kSuspendAtCommands[slot] : 0; }

// Expects a menu that still holds all its items, since entries are relabelled or removed but none
// are added.
void BuildSuspendAtMenu(MenuHolder& menu, int train, int remove) {
    int slot = 0;
    if (IsTrainIndex(train)) {
        const Train& t = g_trains[train];
        switch (t.order) {
            case kOrderNormal:
                menu.CheckItem(kCmdTrainSuspend, false);
                menu.CheckItem(kCmdTrainNotice, false);
                // A train under normal order has nothing to resume; remove decides whether the
                // item vanishes or is just greyed.
                if (remove) menu.RemoveItem(kCmdTrainResume);
                else menu.GreyItem(kCmdTrainResume);
                break;
            case kOrderSuspend:
                if (t.suspendTarget != 0) {
                    char text[128];
                    plat::FormatText(text, sizeof text, "%s（%s） (&S)", TargetSecondName(t.suspendTarget), TextSusp());
                    menu.SetItemText(kCmdTrainSuspend, text);
                }
                menu.CheckItem(kCmdTrainSuspend, true);
                menu.CheckItem(kCmdTrainNotice, false);
                break;
            case kOrderNotice:
                menu.CheckItem(kCmdTrainSuspend, false);
                menu.CheckItem(kCmdTrainNotice, true);
                break;
            default: break;
        }
        if (sim::TrainDiagram(t) && t.event) {
            // Starts at the current event, so places already served aren't offered, and stops at
            // DEV_END or when the slots are full.
            for (const DEvent* e = t.event; e->kind != DEV_END && slot < kSuspendAtSlots; ++e) {
                if (!IsDepartureEvent(e, true) && !IsAtLastPlace(e)) continue;
                const int target = sim::RailTarget(e->rail);
                g_suspendAtTargets[slot] = target;
                char text[64];
                // The slot number doubles as the access key, 0 to 4.
                plat::FormatText(text, sizeof text, "%s (&%d)", TargetSecondName(target), slot);
                menu.SetItemText(MapSuspendAtCommand(slot), text);
                ++slot;
            }
        }
    }
    // Continues from the first unfilled slot: with two stops found, slots 2 to 4 lose their items
    // and targets. An invalid train clears all five.
    for (; slot < kSuspendAtSlots; ++slot) {
        menu.RemoveItem(MapSuspendAtCommand(slot));
        g_suspendAtTargets[slot] = 0;
    }
}
