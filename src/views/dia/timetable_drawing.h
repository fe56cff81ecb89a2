// The timetable picture on a drawing surface: the same drawing serves the screen picture, the
// printer (page by page) and the clipboard.
#pragma once

#include <string>

#include "app/line_style.h"
#include "views/dia/timetable_layout.h"

namespace plat {
class DC;
class PrintDC;
}  // namespace plat

namespace views {

struct TimetablePaint {
    const LineStyle* styles = nullptr;  // the window's three styles
    FontSpec* font = nullptr;           // its Height is recomputed for the device
    int selectedDia = 0;
    int selectedTarget = 0;
    int selectedRowKind = 0;
    int displayTarget = 0;  // 0-based
};

// The three styles before the settings ini: selected dia, first arrival direct, by transfer.
void DefaultTimetableStyles(LineStyle* styles);

// Font height from the point size for the device, then the layout measured with that font.
void LayoutTimetable(TimetableLayout& layout, plat::DC& dc, FontSpec& font);
// Draws every band; with a printer the pages are started and ended here. Returns the caption.
std::string DrawTimetableSections(TimetableLayout& layout, plat::DC& dc, const TimetablePaint& paint,
                                  plat::PrintDC* printer = nullptr);

}  // namespace views
