// The short texts that name a train and say what it is doing (shared by the message list, the
// warnings, the disruption reports and the train windows) and the train popup's Suspend At
// (駅指定抑止) items. Texts are CP932, cut at a character boundary to the buffer's size; a
// train index that is not a train gives "".
#pragma once

#include <cstddef>
#include <cstdint>

// "%s %s %s": train number, train type short name and destination of the current diagram;
// "%s編成" with the train's display name when it runs none.
void TrainCaption(char* out, std::size_t size, int train);
// "%s停車中の%s（%s %s）" standing, "%s走行中の%s（%s %s）" moving: head rail's name, train number,
// train type short name, destination; "%s編成" with the display name off its diagram.
void TrainWhereText(char* out, std::size_t size, int train);

// Text colours, red in the low byte.
constexpr std::uint32_t kTextBlack = 0x000000;
constexpr std::uint32_t kTextRed = 0x0000FF;
constexpr std::uint32_t kTextGreen = 0x00FF00;
constexpr std::uint32_t kTextBlue = 0xFF0000;

// The dispatcher's order: 運用中 black, 抑止中 or "<place>抑止" red, 通知中 blue. Returns the
// colour to draw it in.
std::uint32_t DispatchOrderText(char* out, std::size_t size, int train);
// The operation mode: off-timetable, depart now, depart early or late by whole minutes (green),
// else the order. Returns the colour; the text is drawn aligned left and top.
std::uint32_t TrainModeText(char* out, std::size_t size, int train);

// ---- the Suspend At items of the train popup ----

constexpr int kSuspendAtSlots = 5;
// Item ids of the train popup.
constexpr int kCmdTrainSuspend = 40092;
constexpr int kCmdTrainNotice = 40093;
constexpr int kCmdTrainResume = 40094;

// The Target each Suspend At item offers (0 = none), read by the views' command handler.
extern int g_suspendAtTargets[kSuspendAtSlots];

// Command id of a slot: 40425, 40426, 40427, 40429, 40428; 0 for other slots.
int MapSuspendAtCommand(int slot);

// The popup menu as the builder changes it; the views adapt their menu to it.
class MenuHolder {
public:
    virtual ~MenuHolder() = default;
    virtual void CheckItem(int command, bool checked) = 0;
    virtual void GreyItem(int command) = 0;
    virtual void RemoveItem(int command) = 0;
    virtual void SetItemText(int command, const char* text) = 0;  // CP932
};

// Checks, texts and the five Suspend At items for the train's next stops; remove takes the
// normal-order item away for a train under normal order instead of greying it.
void BuildSuspendAtMenu(MenuHolder& menu, int train, int remove);
