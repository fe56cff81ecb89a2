// What the drawing helpers (views/common/draw_helpers.h) compute from the tables before they draw:
// the colour of a track section from the signal aspect that protects it, the state text of a
// train with its colour, padded texts and the geometry of the round speed meter. No drawing here,
// so tests read the values without a display.
//
// Colours are RGB values with red in the low byte. Walks along the rail links are bounded by the
// rail count, so a ring of rails without a signal ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Train;

using Colour = std::uint32_t;

constexpr Colour RgbColour(int r, int g, int b) {
    return static_cast<Colour>(r & 0xFF) | (static_cast<Colour>(g & 0xFF) << 8) | (static_cast<Colour>(b & 0xFF) << 16);
}
constexpr Colour kRed = RgbColour(255, 0, 0);
constexpr Colour kGreen = RgbColour(0, 255, 0);
constexpr Colour kBlue = RgbColour(0, 0, 255);
constexpr Colour kMagenta = RgbColour(255, 0, 255);
constexpr Colour kCyan = RgbColour(0, 255, 255);
constexpr Colour kOrange = RgbColour(255, 127, 0);
constexpr Colour kGrey = RgbColour(128, 128, 128);
constexpr Colour kLightGrey = RgbColour(192, 192, 192);
constexpr Colour kWhite = RgbColour(255, 255, 255);
constexpr Colour kBlack = RgbColour(0, 0, 0);

// The signal set and aspect governing the rail: its own, else those of the first rail with a
// signal along the next-rail links (set 0 and the rail's own aspect when the links end first).
void GoverningAspect(int rail, int* set, int* aspect);
// The colour of the entry of a signal set for a speed.
Colour TrackColourIndex(int set, int value);
// The aspect colour of the signal governing the rail (the rail's own, else the first signal
// ahead along the next-rail links). With limit non-zero, white where the aspect does not
// restrict the rail's speed.
Colour TrackColourSpecial(int rail, int limit);
// The base colour of a rail: mode 2 by occupation (red where the rail or its twin holds a train,
// else white); otherwise by the aspect governing it (through the rails of a point), white (mode
// non-zero) or blue (mode 0) where no signal governs it.
Colour TrackColour(int rail, int mode);

// Writes the state text of the train into text (state 13 leaves it as it is) and returns the
// colour to draw it in; plain: no colours for accelerating, running and braking.
Colour TrainStateText(const Train& train, Colour colour, std::string* text, bool plain);

// Pads the text with blanks to width bytes: mode 1 text then blanks, 2 centred, 3 blanks then
// text. A longer text, a width above 255 or another mode leaves it as it is.
void PadString(std::string* text, int width, int mode);
// The same on a copy.
std::string PaddedString(std::string text, int width, int mode);

// The round speed meter: the angle of a speed in radians (screen coordinates, y down; 0 km/h at
// 120 degrees, MaxSpeed at 420). A MaxSpeed of 0 or less has no scale: every speed lies at 0.
double MeterAngle(int speed, int maxSpeed);
// The speeds of the tick lines for the safety device (0 ATC: the aspect speeds of signal set 1;
// 1 ATS: every 10 km/h from MaxSpeed down to 0; 2 digital ATC: none; none without a scale).
std::vector<int> MeterTickSpeeds(int safetyDevice, int maxSpeed);
// Under ATC, whether the tick of a speed is the train's current cab-signal step.
bool MeterTickIsCurrent(int tick, int cabSpeed);
