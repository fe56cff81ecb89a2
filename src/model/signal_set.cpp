/*
 * Keeps the table that gives a signal's aspect for each set and speed, fills it from rows and
 * reads it back as runs of speeds. The filler works from speed 1023 downwards, and each stored row
 * lowers the bound at which the next row of that set must start. Readers go through the lookup
 * functions, which bring set, speed, colour and image into range first. Colours and images are
 * shared by all sets and numbered in the order the rows are stored.
 */
#include "model/signal_set.h"

#include <cstring>

#include "model/series.h"
#include "platform/text/cp932.h"

SignalSet g_signalSets[kSignalSetMax];
int g_signalSetCount = 0;
SignalSetEntry g_signalSetTable[kSignalSetMax][kSignalSpeeds];
SignalColour g_signalColours[kSignalColourMax] = {{255, 255, 255}};
int g_signalColourCount = 0;
int g_signalImageCount = 0;

namespace {

void ClearColoursAndImages() {
    std::memset(g_signalColours, 0, sizeof g_signalColours);
    // The memset left entry 0 black; it must be white again because lookups fall back to it.
    g_signalColours[0] = SignalColour{255, 255, 255};
    g_signalColourCount = 0;
    // The pictures belong to the window layer; only the names go.
    for (SignalImage& image : g_signalImages) {
        image.name[0] = '\0';
        image.file[0] = '\0';
    }
    g_signalImageCount = 0;
}

}  // namespace

void ResetSignalSets() {
    std::memset(g_signalSets, 0, sizeof g_signalSets);
    g_signalSetCount = 0;
    std::memset(g_signalSetTable, 0, sizeof g_signalSetTable);
    ClearColoursAndImages();
}

const SignalSetEntry& SignalEntry(int set, int speed) {
    if (set < 0 || set >= kSignalSetMax) set = 0;
    if (speed < 0) speed = 0;
    if (speed > kSignalTopSpeed) speed = kSignalTopSpeed;
    return g_signalSetTable[set][speed];
}

int SignalRunAt(int set, int speed, SignalRun* run) {
    if (speed < 0) speed = 0;
    if (speed > kSignalTopSpeed) speed = kSignalTopSpeed;
    int s = SignalEntry(set, speed).aspect;
    // A run never reaches above the speed that names it; a table not made by runs is read as
    // one run per such entry, so a walk over it always ends.
    if (s < 0 || s > speed) s = speed;
    // Colour and image come from the run's lowest entry, since the entries above it can hold those
    // of an earlier run.
    const SignalSetEntry& low = SignalEntry(set, s);
    if (run) {
        run->lowest = s;
        run->behind = low.aspectBehind;
        run->colour = low.colour >= 0 && low.colour < kSignalColourMax ? low.colour : 0;
        run->image = low.image >= 0 && low.image < kSignalImageMax ? low.image : 0;
    }
    return s;
}

const SignalColour& SignalColourAt(int set, int speed) {
    SignalRun run;
    SignalRunAt(set, speed, &run);
    return g_signalColours[run.colour];
}

int SignalImageAt(int set, int speed) {
    SignalRun run;
    SignalRunAt(set, speed, &run);
    return run.image;
}

// Clears the whole entry table too, so a set that gets no row reads as aspect 0 at every speed;
// the records in g_signalSets are left alone.
void SignalSetFiller::Begin() {
    set_ = 0;
    upper_ = kSignalTopSpeed;
    previous_ = kSignalTopSpeed;
    largestSet_ = 0;
    lastImage_ = 0;
    std::memset(g_signalSetTable, 0, sizeof g_signalSetTable);
    ClearColoursAndImages();
}

SignalSetFiller::Result SignalSetFiller::Row(int set, int s, int b, int r, int g, int bl, const char* name,
                                             const char* file, int image) {
    if (!IsSignalSetIndex(set)) return kBadSet;
    // The rows of a set must come together: going back to an earlier set starts at 1023 again and
    // overwrites its runs.
    if (set != set_) {
        set_ = set;
        upper_ = kSignalTopSpeed;
        previous_ = kSignalTopSpeed;
    }
    if (s < 0) return kBadSpeed;
    if (s > upper_) return kAboveBound;
    // Indexes are raised before use and 0 is reserved, so 1..99 can be given out. These checks
    // come before the first write to the tables, so a refused row stores nothing.
    if (g_signalColourCount >= kSignalColourMax - 1) return kNoColourRoom;
    if (image <= 0 && g_signalImageCount >= kSignalImageMax - 1) return kNoImageRoom;
    if (image >= kSignalImageMax) return kNoImageRoom;

    // The entries above the lowest one carry the colour and image that stood before this run's
    // were made; only the lowest entry's are the run's.
    SignalSetEntry* entries = g_signalSetTable[set];
    // Example for a new set straight after Begin: a row with s = 100 gives speeds 101..1023 aspect
    // 100 with colour 0, and entry 100 gets colour 1. A next row with s = 45 gives 46..99 aspect
    // 45 with colour 1, and entry 45 gets colour 2.
    for (int v = upper_; v > s; --v) entries[v] = SignalSetEntry{s, b, lastImage_, g_signalColourCount};

    g_signalColours[++g_signalColourCount] = SignalColour{r, g, bl};
    if (image > 0) {
        lastImage_ = image;
        // Raising the count to a given image number makes later new images take the numbers after
        // it.
        if (image > g_signalImageCount) g_signalImageCount = image;
    } else {
        lastImage_ = ++g_signalImageCount;
        plat::CopyText(g_signalImages[lastImage_].name, name);
        plat::CopyText(g_signalImages[lastImage_].file, file);
    }
    entries[s] = SignalSetEntry{s, b, lastImage_, g_signalColourCount};

    // After a row with s = 0 the bound is -1, so a further row for this set returns kAboveBound.
    upper_ = s - 1;
    previous_ = s;
    if (set > largestSet_) largestSet_ = set;
    return kStored;
}
