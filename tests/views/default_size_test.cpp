// Every window opened with no settings yet, on the shipped sample line, in both interfaces: its
// first rectangle holds its title beside the frame's buttons, its menu bar and toolbar without
// the overflow mark, and every line it draws at the window's own fonts.
#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>

#include "app/line_style.h"
#include "model/run_record.h"
#include "model/train.h"
#include "platform/ui/ui_private.h"
#include "services/run_state.h"
#include "views/dia/dia_edit_window.h"
#include "views/dia/diagram_window.h"
#include "views/dia/timetable_window.h"
#include "views/operation/operation_windows.h"
#include "views/sample_line_fixture.h"

namespace {

using viewstest::SampleLine;

// Draws at the window's own client size on a page larger than the client, so that whatever the
// client would cut lands on the page beside or below it.
template <class W>
struct Probe : W {
    using W::W;
    using W::Draw;
};

struct Cut {
    int right = 0, bottom = 0;  // pixels drawn past the client's right and bottom edges
};

// keepBottom: rows at the bottom that are the window's own band (the board's ticker), which runs
// past the edge by design; checkBottom: lists that scroll or stop at the bottom are not asked.
template <class W>
Cut DrawnPastEdges(Probe<W>& w, bool checkBottom, int keepBottom = 0) {
    const int cw = w.ClientWidth(), ch = w.ClientHeight();
    plat::Bitmap page(cw + 400, ch + 200, plat::RGB(255, 255, 255));
    {
        plat::DC dc(page);
        w.Draw(dc);
    }
    Cut c;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) {
            if ((page.GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
            if (x >= cw && y < ch - keepBottom) c.right = std::max(c.right, x + 1 - cw);
            if (y >= ch && checkBottom) c.bottom = std::max(c.bottom, y + 1 - ch);
        }
    return c;
}

// What of the frame its rectangle cuts: the title beside the icon and buttons of a caption (the
// layer's smallest caption, in the window's font made bold), and the menu bar items and toolbar buttons
// that the bars leave out or move behind their overflow mark. The bars' widths follow the fonts
// the machine's locale picks; under a Japanese locale they are the widest.
std::string FrameCuts(plat::FrameWindow& w) {
    QWidget* top = plat::TopWidgetOf(&w);
    std::string cuts;
    QFont bold = top->font();  // title bars write the title bold
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(top->windowTitle());
    if (title + plat::FrameWindow::kMinTrackWidth > w.GetWindowRect().Width())
        cuts += " title (" + std::to_string(title) + " px)";
    const plat::WindowImpl* impl = w.Impl();
    if (QMenuBar* bar = impl->menuBar; bar && bar->isVisible())
        for (QAction* a : bar->actions()) {
            const QRect g = bar->actionGeometry(a);
            if (a->isVisible() && !a->isSeparator() && (g.isEmpty() || g.right() >= bar->width())) cuts += " menu " + a->text().toStdString();
        }
    if (QToolBar* bar = impl->toolBar; bar && bar->isVisible())
        for (QAction* a : bar->actions()) {
            const QWidget* b = bar->widgetForAction(a);
            if (!a->isSeparator() && (!b || !b->isVisible() || b->geometry().right() >= bar->width()))
                cuts += " button " + a->objectName().toStdString();
        }
    return cuts;
}

class DefaultSize : public SampleLine, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SampleLine::SetUp();
        english_ = GetParam();
        g_englishUi = g_systemEnglish = english_ ? 1 : 0;
        plat::SetResourceLanguage(english_ ? plat::LANG_ID_ENGLISH : plat::LANG_ID_JAPANESE);
        LoadFontSpec("DefaultFont", &g_defaultFont, "");
        views::SetOperationWindowSettings({});
        // The sample line the interface starts on.
        if (english_) {
            ASSERT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) +
                                             "/data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb",
                                         &file_));
        }
        plat::ScriptedMessageBoxes boxes;
        ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
        ASSERT_GT(g_trainCount, 2);
    }
    void TearDown() override {
        g_englishUi = g_systemEnglish = 0;
        plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
        LoadFontSpec("DefaultFont", &g_defaultFont, "");
        SampleLine::TearDown();
    }

    template <class W>
    void ExpectFrameHolds(W& w, const char* name) {
        w.ShowWindow(plat::SW_SHOW);
        plat::Application::ProcessEvents();
        EXPECT_EQ("", FrameCuts(w)) << name << ", " << w.GetWindowRect().Width() << " wide";
    }
    // What a list draws at every row it has: the window made as tall as needed, its width kept.
    template <class W>
    void ExpectListFits(Probe<W>& w, const char* name) {
        const plat::Rect r = w.GetWindowRect();
        w.MoveWindow(plat::Rect{r.left, r.top, r.right, r.top + 3000});
        plat::Application::ProcessEvents();
        EXPECT_EQ(0, DrawnPastEdges(w, false).right) << name << ", client " << w.ClientWidth() << " wide";
        w.MoveWindow(r);
        plat::Application::ProcessEvents();
    }
    // The first start's picture, the one a run of the morning leaves, and the same with every
    // train and logged event ten minutes late (the longest delay texts).
    template <class F>
    void AtStartAndAfterARun(F check) {
        check("at the start");
        ASSERT_TRUE(RunDay(vm_, g_simTime + 1500).started);
        g_timerEnabled = 1;
        check("after 25 minutes");
        for (LogEntry& e : g_logEntries)
            if (e.unit && e.scheduled) e.actual = e.scheduled + 600;
        for (int t = 1; t <= g_trainCount; ++t) g_trains[t].delay = 600;
        check("with every train late");
    }

    bool english_ = false;
};

TEST_P(DefaultSize, TheBoardShowsEveryTrainWhole) {
    Probe<views::BoardWindow> board(nullptr, &vm_);
    ExpectFrameHolds(board, "board");
    const int band = views::BoardFontHeight(3) + 6;
    AtStartAndAfterARun([&](const char* when) {
        g_timerEnabled = 1;
        Cut worst;
        for (int t = 1; t <= g_trainCount; ++t) {
            board.SetTrain(t);
            const Cut c = DrawnPastEdges(board, true, band);
            worst = {std::max(worst.right, c.right), std::max(worst.bottom, c.bottom)};
        }
        EXPECT_EQ(0, worst.right) << when << ", client " << board.ClientWidth() << " wide";
        EXPECT_EQ(0, worst.bottom) << when << ", client " << board.ClientHeight() << " high";
    });
}

TEST_P(DefaultSize, TheTrainInformationShowsAnyTrainsColumnWhole) {
    Probe<views::TrainInfoWindow> info(nullptr, &vm_);
    ExpectFrameHolds(info, "train information");
    AtStartAndAfterARun([&](const char* when) {
        Cut worst;
        for (int t = 1; t <= g_trainCount; ++t) {
            info.ClearTrains();
            info.AddTrain(t);
            const Cut c = DrawnPastEdges(info, true);
            worst = {std::max(worst.right, c.right), std::max(worst.bottom, c.bottom)};
        }
        EXPECT_EQ(0, worst.right) << when << ", client " << info.ClientWidth() << " wide";
        EXPECT_EQ(0, worst.bottom) << when << ", client " << info.ClientHeight() << " high";
    });
}

TEST_P(DefaultSize, TheStatusLogAndMessageWindowsShowTheirLinesWhole) {
    Probe<views::RankingWindow> status(nullptr, &vm_);
    Probe<views::LogWindow> log(nullptr, &vm_);
    Probe<views::MsgWindow> msg(nullptr, &vm_);
    ExpectFrameHolds(status, "status");
    ExpectFrameHolds(log, "log");
    ExpectFrameHolds(msg, "message");
    AtStartAndAfterARun([&](const char* when) {
        SCOPED_TRACE(when);
        status.Refresh();
        ExpectListFits(status, "status");
        ExpectListFits(log, "log");
        ExpectListFits(msg, "message");
    });
}

TEST_P(DefaultSize, TheTimetableViewsAndPassengerWindowsHoldTheirFrames) {
    std::unique_ptr<views::DiaGramWindow> diagram(new views::DiaGramWindow(nullptr, &vm_));
    std::unique_ptr<views::TimeTableWindow> timetable(new views::TimeTableWindow(nullptr, &vm_));
    std::unique_ptr<views::DiaEditWindow> diaEdit(new views::DiaEditWindow(nullptr, &vm_));
    std::unique_ptr<views::PassengerEditWindow> edit(new views::PassengerEditWindow(nullptr, &vm_));
    std::unique_ptr<views::PassengerGraphWindow> graph(new views::PassengerGraphWindow(nullptr, &vm_));
    // Titles as they read once drawn: the display target's name, the edited dia.
    diagram->Redraw();
    timetable->Redraw();
    graph->Redraw();
    diaEdit->OpenDia(1);
    ExpectFrameHolds(*diagram, "diagram");
    ExpectFrameHolds(*timetable, "timetable");
    ExpectFrameHolds(*diaEdit, "dia edit");
    ExpectFrameHolds(*edit, "passenger edit");
    ExpectFrameHolds(*graph, "passenger graph");
    EXPECT_LE(diaEdit->areas().columns.back().right, diaEdit->GetClientRect().Width()) << "dia edit columns";
    diagram->ReleaseBuffers();
    timetable->ReleaseBuffers();
    diaEdit->ReleaseBuffers();
}

INSTANTIATE_TEST_SUITE_P(Interfaces, DefaultSize, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "English" : "Japanese"; });

}  // namespace
