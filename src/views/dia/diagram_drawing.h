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
// The pages of a print: the visible span split into pages parts (at least one), each drawn at the
// full page width. Doc is the printer's device context (StartPage / EndPage / EndDoc).
// Returns 1 when printed, 0 when a page failed (the document is aborted), -1 when the document
// could not be ended.
template <class Doc>
int PrintDiagramPages(DiagramView& view, Doc& doc, int pages, DiagramPicture& picture) {
    const int n = pages < 1 ? 1 : pages;
    const int step = view.Span() / n;
    view.timeEnd = view.timeStart + step;
    view.printing = 1;
    bool failed = false;
    for (int i = 0; i < n && !failed; ++i) {
        if (doc.StartPage() <= 0) failed = true;
        view.layoutDirty = 1;
        DrawDiagram(view, doc, i, n, picture);
        if (doc.EndPage() <= 0) failed = true;
        view.timeStart += step;
        view.timeEnd += step;
    }
    view.printing = 0;
    if (failed) {
        doc.AbortDoc();
        return 0;
    }
    return doc.EndDoc() > 0 ? 1 : -1;
}

// How many times the drawing has built the recorded dias (during a run it builds them only when
// the run records or the dias they copy changed).
int RecordedDiagramBuilds();

// The caption: the title, the display target's name and the layers shown.
std::string DiagramCaption(const DiagramView& view, const std::string& title, bool extraction);

}  // namespace views
