// The train graph drawn on any drawing surface: the window's picture, printer pages and the
// clipboard pictures.
#pragma once

#include <string>

#include "app/line_style.h"
#include "platform/ui/dc.h"
#include "views/dia/diagram_view.h"

namespace views {

struct DiagramPicture {
    FontSpec font;
    int boardTrain = 0;   // the train the board window follows, 0 none
    int diaEditDia = 0;   // the dia open in the dia edit window, 0 none
    std::string caption;  // out: the window caption for the picture (empty: none drawn)
};

// The whole picture; page and pages only change the title while printing.
void DrawDiagram(DiagramView& view, plat::DC& dc, int page, int pages, DiagramPicture& picture);
// Runs the layout (font metrics of dc) and the grid steps, as the drawing does first.
void LayOutDiagram(DiagramView& view, plat::DC& dc, const FontSpec& font);
// The drag overlay of the quick redraw.
void DrawDragOverlay(DiagramView& view, plat::DC& dc, int posPointerY, int dragActive);
// The caption: the title, the display target's name and the layers shown.
std::string DiagramCaption(const DiagramView& view, const std::string& title, bool extraction);

}  // namespace views
