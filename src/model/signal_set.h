// Signal sets: for every set, the aspect a signal shows for every speed, with the colour and the
// image of each aspect. Rails name their set (0 = no signal); the signal pass reads the table and
// the track panel draws the aspects.
#pragma once

constexpr int kSignalSetMax = 32;       // sets 1..31; set 0 is never filled
constexpr int kSignalSpeeds = 1024;     // speeds 0..1023 km/h
constexpr int kSignalTopSpeed = kSignalSpeeds - 1;
constexpr int kSignalColourMax = 100;   // colour 0 is the fixed white
constexpr int kSignalSetNameSize = 21;
constexpr int kSignalSetSecondNameSize = 259;

struct SignalSet {
    int code;
    char name[kSignalSetNameSize];
    char secondName[kSignalSetSecondNameSize];
};

// One speed of one set. The entries of a set form runs of consecutive speeds; every entry of a
// run holds the run's lowest speed (the aspect shown) and the run's aspect-behind value; the
// colour and image of a run are valid in the entry of its lowest speed.
struct SignalSetEntry {
    int aspect;
    int aspectBehind;
    int image;   // index into g_signalImages
    int colour;  // index into g_signalColours
};

struct SignalColour {
    int red;
    int green;
    int blue;
};

extern SignalSet g_signalSets[kSignalSetMax];
extern int g_signalSetCount;
extern SignalSetEntry g_signalSetTable[kSignalSetMax][kSignalSpeeds];
extern SignalColour g_signalColours[kSignalColourMax];
extern int g_signalColourCount;  // last colour entry in use
extern int g_signalImageCount;   // last SignalImage record in use (g_signalImages, model/series.h)

// Whether a set number can name a filled set of the table (1..31).
inline bool IsSignalSetIndex(int set) { return set >= 1 && set < kSignalSetMax; }

// Every set record and entry cleared, no colours (entry 0 white) and no images.
void ResetSignalSets();

// The entry of a set for a speed. The speed is brought into 0..1023 and a set outside the table
// reads the cleared set 0, so a lookup never leaves the table.
const SignalSetEntry& SignalEntry(int set, int speed);
// Word 0 of the entry: the aspect shown at that speed.
inline int SignalAspect(int set, int speed) { return SignalEntry(set, speed).aspect; }
// Word 1: the aspect a signal one block behind may show at most.
inline int SignalAspectBehind(int set, int speed) { return SignalEntry(set, speed).aspectBehind; }
// The set's highest (clear) aspect: word 0 of entry 1023.
inline int SignalClearAspect(int set) { return SignalEntry(set, kSignalTopSpeed).aspect; }
// Colour and image of the aspect shown at a speed (those of the run's lowest entry); entry 0 of
// either array when the table names none that exists.
const SignalColour& SignalColourAt(int set, int speed);
int SignalImageAt(int set, int speed);

// Builds a set's runs from rows given from the highest run down, as the signal section holds
// them. Begin once, then Row per row; a row for another set starts that set from 1023 again.
class SignalSetFiller {
public:
    enum Result {
        kStored,
        kBadSet,        // set number outside 1..31
        kBadSpeed,      // lowest speed below 0
        kAboveBound,    // lowest speed above the set's unfilled top (rows out of order)
        kNoColourRoom,  // all 99 colour entries are used
        kNoImageRoom,   // all 99 image records are used
    };

    // Clears the colours and images (entry 0 white); the table and the sets stay until rows fill them.
    void Begin();
    // The run from the current upper bound down to lowest speed s gets aspect s and aspect-behind
    // b; entry s gets a new colour (r, g, bl) and a new image (name, file). When image is not
    // null, that existing image record is used instead of a new one (fixed aspect images).
    Result Row(int set, int s, int b, int r, int g, int bl, const char* name, const char* file,
               int image = 0);
    // The lowest speed of the previous row of the current set (1023 before the first).
    int PreviousLowest() const { return previous_; }
    int CurrentSet() const { return set_; }
    int LargestSet() const { return largestSet_; }

private:
    int set_ = 0;
    int upper_ = kSignalTopSpeed;
    int previous_ = kSignalTopSpeed;
    int largestSet_ = 0;
    int lastImage_ = 0;  // image of the last run made
};

// One run of a set as the signal section writes it.
struct SignalRun {
    int lowest;  // s: the aspect of the run
    int behind;
    int colour;  // valid colour index (0 when the entry names none)
    int image;   // valid image index (0 when the entry names none)
};
// Calls visit(run) for every run of the set from the highest down; ends after the run of speed 0.
template <class Visit>
void ForEachSignalRun(int set, Visit visit);

int SignalRunAt(int set, int speed, SignalRun* run);  // the run holding speed; returns its lowest speed

template <class Visit>
void ForEachSignalRun(int set, Visit visit) {
    int v = kSignalTopSpeed;
    while (v >= 0) {
        SignalRun run;
        int s = SignalRunAt(set, v, &run);
        visit(run);
        v = s - 1;
    }
}
