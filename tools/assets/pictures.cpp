// Signal aspects, series photos and icons, and the two fallback pictures.
#include <algorithm>
#include <string>

#include "assets.h"
#include "canvas.h"
#include "series_catalogue.h"

namespace assets {

namespace {

// ---- signal heads: five lamps, top to bottom, one letter each in the file name ----

constexpr int kSignalWidth = 20, kSignalHeight = 64;
// The lamp centres fall at rows 8, 20, 32, 44 and 56 of the 64-row head. A change of pitch or top
// has to keep the fifth lamp inside.
constexpr int kLampPitch = 12, kLampTop = 8, kLampRadius2 = 10;  // doubled radius: 5 px

// code is the letter that selects the lamp in a signal name; highlight is the small reflection
// painted over the lit colour.
struct Lamp {
    char code;
    Rgb lit, highlight;
};

const Lamp kLamps[] = {
    {'R', {236, 28, 28}, {255, 150, 140}},
    {'Y', {250, 186, 0}, {255, 236, 150}},
    {'G', {0, 206, 128}, {160, 255, 214}},
};

// code needs five letters, one for each lamp from the top. A letter that is not in kLamps, such as
// '_', gives a dark lamp.
Canvas SignalHead(const std::string& code) {
    Canvas c(kSignalWidth, kSignalHeight, kBlack);
    c.RoundRect(1, 1, kSignalWidth - 1, kSignalHeight - 1, 4, Rgb{92, 92, 98});
    // The inner shape is one pixel smaller on each side, which leaves the lighter one below it
    // visible as a rim.
    c.RoundRect(2, 2, kSignalWidth - 2, kSignalHeight - 2, 3, Rgb{30, 30, 33});
    for (int k = 0; k < 5; ++k) {
        // The full width serves as the doubled centre: 20 means x = 10, the corner between pixels
        // 9 and 10, so the lamp is symmetrical in the head.
        const int cx2 = kSignalWidth, cy2 = 2 * (kLampTop + kLampPitch * k);
        // Visor over each lamp.
        c.Rect(4, kLampTop + kLampPitch * k - 6, kSignalWidth - 4, kLampTop + kLampPitch * k - 5,
               Rgb{70, 70, 76});
        const Lamp* lamp = nullptr;
        for (const Lamp& l : kLamps)
            if (l.code == code[static_cast<size_t>(k)]) lamp = &l;
        if (!lamp) {
            c.Disc(cx2, cy2, kLampRadius2, Rgb{54, 54, 58});
            c.Disc(cx2, cy2, kLampRadius2 - 3, Rgb{44, 44, 48});
            continue;
        }
        c.Disc(cx2, cy2, kLampRadius2, lamp->lit);
        // Offset by 3 in doubled units, the reflection sits one and a half pixels up and to the
        // left. It must follow the lit disc, which would cover it.
        c.Disc(cx2 - 3, cy2 - 3, 4, lamp->highlight);
    }
    return c;
}

// The five aspects of the five-lamp signal, by name letters (R red, Y yellow, G green, _ dark).
const char* const kSignalCodes[] = {"__R__", "Y__Y_", "___Y_", "_Y__G", "____G"};

// ---- series photos: a side view of the leading car on its track ----

constexpr int kPhotoWidth = 150, kPhotoHeight = 100;

// Paints from back to front and fills every pixel of the photo, so it has to run before any part
// of the train is drawn.
void Scenery(Canvas& c, bool electric) {
    c.VerticalGradient(0, 72, Rgb{118, 170, 226}, Rgb{206, 226, 244});
    // Hills: a slow triangle wave along the horizon.
    for (int x = 0; x < kPhotoWidth; ++x) {
        // The wave repeats every 40 columns. At x = 0 phase and tri are 20, so the hill starts at
        // row 58 + 40 / 6 = 64; over the whole wave the top moves between rows 58 and 68.
        const int phase = (x * 3 + 20) % 120;
        const int tri = phase < 60 ? phase : 120 - phase;
        c.Rect(x, 58 + (60 - tri) / 6, x + 1, 72, Rgb{118, 158, 108});
    }
    c.Rect(0, 72, kPhotoWidth, 90, Rgb{150, 144, 132});
    c.Rect(0, 90, kPhotoWidth, kPhotoHeight, Rgb{122, 118, 110});
    for (int x = 1; x < kPhotoWidth; x += 8) c.Rect(x, 86, x + 5, 89, Rgb{96, 80, 64});
    c.Rect(0, 85, kPhotoWidth, 86, Rgb{176, 176, 182});
    c.Rect(0, 86, kPhotoWidth, 87, Rgb{82, 82, 88});
    if (electric) {
        c.Rect(136, 2, 139, 86, Rgb{112, 112, 118});
        c.Rect(118, 4, 139, 5, Rgb{112, 112, 118});
        c.Rect(0, 5, kPhotoWidth, 6, Rgb{48, 48, 52});
        c.Rect(0, 9, kPhotoWidth, 10, Rgb{48, 48, 52});
        for (int x = 6; x < kPhotoWidth; x += 16) c.Rect(x, 5, x + 1, 9, Rgb{72, 72, 76});
    }
}

// x is the centre of the left wheel, and the right one stands 16 pixels further on. Wheels of
// radius 4 around y = 82 reach down to row 85, the light top line of the rail in Scenery.
void Bogie(Canvas& c, int x) {
    c.Rect(x - 4, 76, x + 20, 81, Rgb{44, 44, 46});
    for (int w : {x, x + 16}) {
        c.Disc(2 * w, 2 * 82, 8, Rgb{28, 28, 30});
        c.Disc(2 * w, 2 * 82, 2, Rgb{128, 128, 132});
    }
}

// Later shapes cover earlier ones, so the order matters: underframe, bodies, nose or flat front,
// then doors and windows on top.
void Photo(Canvas& c, const SeriesLook& look) {
    Scenery(c, look.electric);
    const int front = 8, end = 142;  // leading car; the next car starts after a gangway
    const Rgb dark = Mix(look.body, kBlack, 1, 6);
    const Rgb under{54, 54, 58};

    // Under-floor equipment and bogies.
    c.Rect(front + 8, 74, kPhotoWidth, 78, under);
    for (int x = 56; x < 104; x += 16) c.Rect(x, 74, x + 12, 80, Rgb{64, 64, 68});
    Bogie(c, 26);
    Bogie(c, 114);

    // Body and roof of both cars; a sloping nose replaces the square front of the first.
    const bool slanted = look.front == Front::Slanted;
    const int nose = 22;
    // Part 0 is the leading car and part 1 the first few pixels of the next, from x = 144 to the
    // picture's edge. With a slanted front the first body starts at x = 30 to leave room for the
    // nose.
    for (int part = 0; part < 2; ++part) {
        const int x0 = part == 1 ? end + 2 : slanted ? front + nose : front;
        const int x1 = part == 0 ? end : kPhotoWidth;
        c.Rect(x0, 28, x1, 74, look.body);
        c.Rect(x0 + (part == 0 && !slanted ? 2 : 0), 24, x1, 28, look.roof);
        if (look.windowBand) c.Rect(x0, 33, x1, 52, look.stripe);
        c.Rect(x0, 56, x1, 61, look.stripe);
    }
    c.Rect(end, 30, end + 2, 74, Rgb{40, 40, 42});

    if (slanted) {
        const int tip = front - 6;
        // The nose ends at front + nose, where the body rectangle begins, so the two join without
        // a gap. The stripe polygon below ends on rows 56 to 60 for the same reason.
        c.Polygon({{tip, 74}, {tip + 2, 60}, {front + 6, 38}, {front + nose, 24}, {front + nose, 74}},
                  look.body);
        c.Polygon({{tip + 1, 61}, {tip + 2, 56}, {front + nose, 56}, {front + nose, 61}}, look.stripe);
        c.Polygon({{front + 1, 48}, {front + 7, 37}, {front + 18, 29}, {front + 20, 29}, {front + 20, 48}},
                  look.window);
        c.Rect(tip + 3, 64, tip + 8, 67, Rgb{255, 244, 200});
    } else {
        c.Rect(front, 28, front + 2, 74, dark);
        c.Rect(front + 2, 34, front + 13, 50, look.window);
        c.Rect(front + 3, 64, front + 7, 67, Rgb{255, 244, 200});
        c.Rect(front + 2, 68, front + 7, 70, Rgb{200, 30, 30});
    }
    c.Rect(front - 6, 71, front, 74, Rgb{40, 40, 42});  // coupler

    // Doors spread evenly over the car, side windows between them.
    const int first = front + 24, last = end - 16, doorWidth = 10;
    // The limits protect doorX, which has room for four doors, and give a car with 0 doors one.
    const int doors = std::min(std::max(look.doorsPerCar, 1), 4);
    int doorX[4] = {0, 0, 0, 0};
    // first is 32 and last 126, so three doors start at 32, 74 and 116. A single door goes to 116,
    // a case of its own because doors - 1 would be 0 in the division.
    for (int d = 0; d < doors; ++d)
        doorX[d] = doors == 1 ? last - doorWidth : first + (last - doorWidth - first) * d / (doors - 1);
    int x = front + 16;
    // There is one stretch of windows more than there are doors; the last pass fills the space up
    // to the car's end and draws no door.
    for (int d = 0; d <= doors; ++d) {
        const int stop = d < doors ? doorX[d] - 3 : end - 4;
        // A window is drawn only if all 9 pixels fit before the stop. Between doors at 32 and 74,
        // x starts at 45 and the stop is 71: windows go to 45 and 57, and one at 69 would end at
        // 78.
        for (; x + 9 <= stop; x += 12) c.Rect(x, 36, x + 9, 50, look.window);
        if (d < doors) {
            const int dx = doorX[d];
            c.Rect(dx, 32, dx + doorWidth, 74, dark);
            c.Rect(dx + 1, 33, dx + doorWidth - 1, 73, Mix(look.body, kBlack, 1, 12));
            c.Rect(dx + 2, 36, dx + doorWidth - 2, 52, look.window);
            c.Rect(dx + doorWidth / 2, 33, dx + doorWidth / 2 + 1, 73, dark);
            x = dx + doorWidth + 3;
        }
    }

    // Roof gear.
    if (look.electric) {
        // The top bar lies on row 10, directly under the lower wire that Scenery draws on row 9
        // for the same electric flag.
        c.Rect(64, 22, 82, 24, Rgb{60, 60, 64});
        c.Line(66, 22, 73, 13, Rgb{50, 50, 54});
        c.Line(80, 22, 73, 13, Rgb{50, 50, 54});
        c.Line(73, 13, 67, 10, Rgb{50, 50, 54});
        c.Line(73, 13, 79, 10, Rgb{50, 50, 54});
        c.Rect(64, 10, 83, 11, Rgb{40, 40, 44});
    } else {
        c.Rect(96, 18, 101, 24, Rgb{52, 52, 56});
        c.Rect(95, 17, 102, 18, Rgb{40, 40, 44});
    }
}

// ---- series icons: the front of the train, 16 x 16 ----

constexpr int kIconSize = 16;

// The body starts at row 2, which leaves rows 0 and 1 for the current collector of an electric
// series. Pixels around the body keep the fill colour of the canvas passed in.
void Icon(Canvas& c, const SeriesLook& look) {
    if (look.electric) {
        c.Rect(5, 0, 11, 1, Rgb{96, 96, 100});
        c.Rect(7, 1, 9, 2, Rgb{96, 96, 100});
    }
    c.RoundRect(2, 2, 14, 16, 2, look.body);
    c.Rect(4, 2, 12, 3, look.roof);
    if (look.front == Front::Slanted) {
        // The side strips begin one row lower than the middle, which rounds the upper corners of
        // the windscreen.
        c.Rect(4, 4, 12, 8, look.window);
        c.Rect(3, 5, 4, 8, look.window);
        c.Rect(12, 5, 13, 8, look.window);
    } else {
        c.Rect(3, 4, 13, 8, look.window);
        c.Rect(7, 4, 9, 8, look.body);  // centre pillar or gangway door
    }
    c.Rect(2, 9, 14, 11, look.stripe);
    c.Rect(3, 12, 5, 13, Rgb{255, 240, 190});
    c.Rect(11, 12, 13, 13, Rgb{255, 240, 190});
    c.Rect(3, 14, 13, 16, Rgb{60, 60, 64});
}

}  // namespace

// Appends the signals first, then a photo and an icon for each series, then the fallbacks. Both
// series pictures take their name from the same file stem, so two series with one stem would
// produce the same paths twice.
void AddPictures(std::vector<File>& out) {
    for (const char* code : kSignalCodes)
        out.push_back({std::string("signal_image/Signal") + code + ".bmp", EncodeBmp(SignalHead(code))});

    int count = 0;
    // The call also fills count, so it has to come before the loop.
    const SeriesData* series = SeriesCatalogue(&count);
    for (int i = 0; i < count; ++i) {
        Canvas photo(kPhotoWidth, kPhotoHeight, kBlack);
        Photo(photo, series[i].look);
        out.push_back({std::string("image/") + series[i].file + ".bmp", EncodeBmp(photo)});
        Canvas icon(kIconSize, kIconSize, kBlack);
        Icon(icon, series[i].look);
        out.push_back({std::string("image16/") + series[i].file + ".bmp", EncodeBmp(icon)});
    }
    // Shown by the series catalogue when a series names no picture or a missing one.
    out.push_back({"image/white.bmp", EncodeBmp(Canvas(kPhotoWidth, kPhotoHeight, kWhite))});
    // This one has the size of an icon, 16 by 16, while white.bmp has the 150 by 100 of a photo.
    out.push_back({"image/black.bmp", EncodeBmp(Canvas(kIconSize, kIconSize, kBlack))});
}

}  // namespace assets
