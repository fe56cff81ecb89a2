// The diagram window on the shipped sample line: the plan view before a run, the running day at
// noon, selection and dragging, printing to PDF and the clipboard.
// Before Qt, whose "slots" would otherwise rename a parameter of the fakes.
#include "app/app_fakes.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>

#include "model/dia_type.h"
#include "model/rail.h"
#include "model/target.h"
#include "platform/sys/profile.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialog.h"
#include "resources/resource_ids.h"
#include "platform/ui/menu.h"
#include "platform/ui/print.h"
#include "resources/command_ids.h"
#include "services/busy_lock.h"
#include "services/window_ops.h"
#include "sim/running_helpers.h"
#include "storage/snapshot.h"
#include "app/dia_edit/dia_edit_controller.h"
#include "dialogs/dia_edit_dialogs.h"
#include "model/dmode.h"
#include "resources/target_dialog_ids.h"
#include "model/operation.h"
#include "views/common/shared_keys.h"
#include "views/dia/dia_edit_window.h"
#include "views/dia/diagram_window.h"
#include "views/diagram_fixture.h"
#include "views/sample_line_fixture.h"
#include "scripted_shell.h"
#include "storage/fake_memory.h"

namespace {

using diagramtest::Recorder;
using views::DiaGramWindow;

class DiagramWindowTest : public viewstest::SampleLine {
protected:
    void SetUp() override {
        SampleLine::SetUp();
        ini_ = temp_.In("qvex.ini");
        views::OperationWindowSettings s;
        s.iniFile = ini_;
        views::SetOperationWindowSettings(s);
        boxes_ = std::make_unique<plat::ScriptedMessageBoxes>();
        ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
        ASSERT_GT(g_diagramCount, 20);
        SetHeldKeysReader([] { return HeldKeys{}; });
    }
    void TearDown() override {
        SetHeldKeysReader(nullptr);
        vm_.SetDiaEditController(nullptr);  // a test's own, gone with the test
        window_.reset();
        vm_.SetDiagramWindow(nullptr);
        views::SetOperationWindowSettings({});
        boxes_.reset();
        SampleLine::TearDown();
    }
    DiaGramWindow& Open(int width = 1200, int height = 800) {
        window_.reset(views::OpenDiagramWindow(nullptr, &vm_));
        window_->ShowWindow(plat::SW_SHOW);
        window_->MoveWindow(plat::Rect{0, 0, width, height});
        plat::Application::ProcessEvents();
        window_->Relayout();
        return *window_;
    }
    // Opened on 5:00 to 9:00, scrolled a little down.
    DiaGramWindow& OpenOnTheMorning() {
        DiaGramWindow& w = Open();
        views::DiagramView& v = w.view();
        v.timeStart = 5 * 3600, v.timeEnd = 9 * 3600, v.scrollPos = 300;
        w.Relayout();
        return w;
    }
    // A plan dia of a unit, following no pattern (and, when asked, coupled to none), with a
    // departure alone at its place in the middle of the dia, on a shown row that no earlier entry
    // of the dia is drawn on: the dia, and the entry's index in *at; 0 when there is none.
    int FindLoneMiddleDeparture(bool uncoupled, int* at) const {
        const views::DiagramView& v = window_->view();
        for (int i = 1; i <= g_diagramCount; ++i) {
            const Diagram& dg = g_diagrams[i];
            if (!v.IsShownPlanDia(dg) || !dg.events || !dg.unit || dg.appliedPattern) continue;
            if (uncoupled && (dg.coupleOnto || dg.coupleRear)) continue;
            for (int k = 2; dg.events[k].kind != DEV_END && dg.events[k + 1].kind != DEV_END; ++k) {
                const DEvent& e = dg.events[k];
                const int y = v.RowYOfRail(e.rail);
                if (y == 0 || e.kind != DEV_DEPARTURE || dg.events[k - 1].rail == e.rail || dg.events[k + 1].rail == e.rail)
                    continue;
                bool alone = true;
                for (int j = 0; j < k; ++j) alone = alone && v.RowYOfRail(dg.events[j].rail) != y;
                if (!alone) break;
                *at = k;
                return i;
            }
        }
        return 0;
    }
    // A right click in the graph on the row of rail r, answered by responder.
    void PopupOnRow(DiaGramWindow& w, int rail, std::function<int(plat::Menu&, plat::Point)> responder) {
        views::DiagramView& v = w.view();
        plat::Menu::SetPopupResponder(std::move(responder));
        w.OnRButtonDown(0, plat::Point{v.graphLeft + v.nameColumn + 10, v.RowYOfRail(rail)});
        plat::Application::ProcessEvents();
        plat::Menu::SetPopupResponder(nullptr);
    }
    // Entry at of dia d moved `seconds` later by hand: an adjustment in front of it keeps the
    // computed time, and the entry is at + 1 now.
    static void MoveByHand(int d, int at, int seconds) {
        ASSERT_NE(nullptr, InsertDEventAt(&g_diagrams[d], &g_diagrams[d].events[at]));
        g_diagrams[d].events[at].kind = DEV_ADJUSTMENT;
        g_diagrams[d].events[at + 1].time += seconds;
    }
    // Selects the dia FindDrawnDia finds (into *d) and gives the line drawn for it.
    Recorder SelectDrawnDia(DiaGramWindow& w, int* d) {
        Recorder rec;
        *d = FindDrawnDia();
        if (!*d) return rec;
        w.SelectDia(*d);
        w.view().TrainLine(g_diagrams, g_diagramCount, *d, 0, 0, false, rec);
        return rec;
    }
    // A dia drawn in the plan layer with at least three stops at shown rows.
    int FindDrawnDia() const {
        for (int d = 1; d <= g_diagramCount; ++d) {
            const Diagram& dg = g_diagrams[d];
            if (!window_->view().IsShownPlanDia(dg) || !dg.events) continue;
            int stops = 0;
            for (const DEvent* e = dg.events; e->kind != DEV_END; ++e)
                stops += (e->kind == DEV_DEPARTURE || e->kind == DEV_ARRIVAL) && window_->view().RowYOfRail(e->rail) != 0;
            if (stops >= 4) return d;
        }
        return 0;
    }
    static int Ink(const plat::Bitmap& b, int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = std::max(0, top); y < std::min(b.Height(), bottom); ++y)
            for (int x = std::max(0, left); x < std::min(b.Width(), right); ++x) n += (b.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    }
    std::string ini_;
    std::unique_ptr<plat::ScriptedMessageBoxes> boxes_;
    std::unique_ptr<DiaGramWindow> window_;
};

// A test that stops at a failed check, before its own last lines, still leaves the view manager
// without its controller, which is gone by then: the window closed afterwards must not reach it.
class StopsEarly : public DiagramWindowTest {
public:
    void TestBody() override {
        DiaEditController controller(nullptr, &vm_);
        vm_.SetDiaEditController(&controller);
        Open();
    }
    void RunWhole() {
        SetUp();
        TestBody();
        TearDown();
    }
    bool HoldsController() const { return vm_.diaEditController() != nullptr; }
};

TEST(DiagramWindowFixture, LetsGoOfTheControllerOfATestThatStopsEarly) {
    StopsEarly t;
    t.RunWhole();
    EXPECT_FALSE(t.HoldsController());
}

TEST_F(DiagramWindowTest, ThePlanViewDrawsTheDiasWhereTheirStopsAre) {
    DiaGramWindow& w = Open();
    views::DiagramView& v = w.view();
    EXPECT_EQ(views::kDiagramEdit, v.mode);
    EXPECT_EQ(&w, vm_.diagramWindow());
    // A whole morning at once.
    v.timeStart = 5 * 3600, v.timeEnd = 11 * 3600, v.scrollPos = 300;
    w.Relayout();
    EXPECT_GT(v.nameColumn, 0);
    int rows = 0;
    for (int t = 1; t <= g_targetCount; ++t) rows += views::DiagramView::RowY(t) != 0;
    EXPECT_GE(rows, 3);
    const int d = FindDrawnDia();
    ASSERT_NE(0, d);
    // The line of the dia passes each of its stops at the stop's time and row.
    Recorder rec;
    v.TrainLine(g_diagrams, g_diagramCount, d, 0, 0, false, rec);
    const auto vertices = rec.Vertices();
    int checked = 0;
    for (const DEvent* e = g_diagrams[d].events; e->kind != DEV_END; ++e) {
        if (e->kind != DEV_ARRIVAL || v.RowYOfRail(e->rail) == 0) continue;
        const std::pair<int, int> p{v.TimeToX(e->time, 1), v.RowYOfRail(e->rail)};
        if (p.first > v.graphRight) break;
        EXPECT_NE(vertices.end(), std::find(vertices.begin(), vertices.end(), p)) << g_diagrams[d].trainNumber;
        ++checked;
    }
    EXPECT_GE(checked, 1);
    // And the picture has ink halfway along its first segment that lies inside the graph.
    const plat::Bitmap& b = w.BackBuffer();
    bool seen = false;
    for (std::size_t i = 1; i < rec.steps.size() && !seen; ++i) {
        const auto& a = rec.steps[i - 1];
        const auto& c = rec.steps[i];
        if (!c.draw || a.y == c.y || a.x < v.graphLeft + v.nameColumn || c.x > v.graphRight) continue;
        const int mx = (a.x + c.x) / 2, my = (a.y + c.y) / 2;
        EXPECT_GT(Ink(b, mx - 2, my - 2, mx + 3, my + 3), 0);
        seen = true;
    }
    EXPECT_TRUE(seen);
    EXPECT_NE(std::string::npos, w.GetWindowText().find("（計画＋変更）"));
    Keep(w, "diagram_plan");
}

TEST_F(DiagramWindowTest, ARunningDayAtNoonFollowsTheClockAndDrawsTheResults) {
    const DayRunResult r = RunDay(vm_, 12 * 3600);
    ASSERT_TRUE(r.started);
    DiaGramWindow& w = Open();
    w.OnPlayMode();
    views::DiagramView& v = w.view();
    EXPECT_EQ(views::kDiagramPlay, v.mode);
    EXPECT_EQ(1, v.flags.ViewResult);
    v.timeEnd = v.timeStart + 3 * 3600;
    v.flattery = 1;
    w.FollowCurrentTime(0);
    EXPECT_EQ((g_simTime - 600) / 60 - 1, v.scrollPos);
    EXPECT_GT(g_recordedDiagramCount, 10);
    // The clock line stands 11 minutes from the left of the graph, in green.
    const int x = v.TimeToX(g_simTime, 0);
    const plat::Bitmap& b = w.BackBuffer();
    int green = 0;
    for (int y = v.graphTop + v.topMargin; y < v.graphBottom; ++y) green += (b.GetPixel(x, y) & 0xFFFFFF) == plat::RGB(0, 127, 0);
    EXPECT_GT(green, 10);
    // Result dias (magenta) lie left of the clock only.
    int magentaLeft = 0, magentaRight = 0;
    for (int y = v.graphTop + v.topMargin; y < v.graphBottom; ++y)
        for (int xx = v.graphLeft + v.nameColumn; xx < v.graphRight; ++xx)
            if ((b.GetPixel(xx, y) & 0xFFFFFF) == plat::RGB(255, 0, 255)) (xx <= x + 3 ? magentaLeft : magentaRight)++;
    EXPECT_GT(magentaLeft, 100);
    EXPECT_EQ(0, magentaRight);
    Keep(w, "diagram_noon");
}

// During a run the extraction filters the plan dias of the initial table and the recorded dias
// too: a target that no dia runs through leaves no dia on the graph.
TEST_F(DiagramWindowTest, TheExtractionFiltersThePlanAndResultDiasOfARun) {
    const DayRunResult r = RunDay(vm_, 12 * 3600);
    ASSERT_TRUE(r.started);
    DiaEditController controller(nullptr, &vm_);
    vm_.SetDiaEditController(&controller);
    DiaGramWindow& w = Open();
    w.OnPlayMode();
    views::DiagramView& v = w.view();
    v.timeStart = 9 * 3600, v.timeEnd = 12 * 3600, v.scrollPos = 540;
    // The colours of the plan layer (the train types') and of the result layer.
    std::vector<plat::COLORREF> colours{plat::RGB(255, 0, 255)};
    for (int d = 1; d <= g_initialDiagramCount; ++d)
        if (g_initialDiagrams[d].dType >= 0 && g_initialDiagrams[d].dType < kDTypeSlots)
            colours.push_back(g_dTypes[g_initialDiagrams[d].dType].lineStyle.colour & 0xFFFFFF);
    auto diaInk = [&] {
        w.Relayout();
        const plat::Bitmap& b = w.BackBuffer();
        int n = 0;
        for (int y = v.graphTop + v.topMargin; y < v.graphBottom; ++y)
            for (int x = v.graphLeft + v.nameColumn; x < v.graphRight; ++x)
                n += std::find(colours.begin(), colours.end(), b.GetPixel(x, y) & 0xFFFFFF) != colours.end();
        return n;
    };
    EXPECT_GT(diaInk(), 1000);
    controller.SetExtraction(g_targetCount + 1, 1);  // shown only when running through it
    EXPECT_EQ(0, diaInk());
    EXPECT_NE(std::string::npos, w.GetWindowText().find("【抽出表示】"));
}

TEST_F(DiagramWindowTest, KeysScrollZoomAndSwitchTheDisplayTarget) {
    DiaGramWindow& w = Open();
    views::DiagramView& v = w.view();
    const int span = v.Span();
    SetHeldKeysReader([] { return HeldKeys{false, true}; });
    w.OnKeyDown(plat::VK_RIGHT, 1, 0);
    EXPECT_EQ(span / 2, v.Span());
    w.OnKeyDown(plat::VK_LEFT, 1, 0);
    EXPECT_EQ(span, v.Span());
    SetHeldKeysReader([] { return HeldKeys{}; });
    const int pos = v.scrollPos;
    w.OnKeyDown(plat::VK_RIGHT, 1, 0);
    EXPECT_EQ(pos + span / 60 / 2, v.scrollPos);
    const int target = v.displayTarget;
    w.OnKeyDown(plat::VK_TAB, 1, 0);
    EXPECT_EQ(g_dModeCount > 1 ? (target - 1 + g_dModeCount) % g_dModeCount : 0, v.displayTarget);
    // Direction toggles keep one direction on.
    w.OnCommand(ID_DIAGRAM_VIEW_DOWN, 0);
    w.OnCommand(ID_DIAGRAM_VIEW_UP, 0);
    EXPECT_EQ(1, v.flags.ViewDown);
    EXPECT_EQ(0, v.flags.ViewUp);
    // Each mode keeps its own section: the Print mode's defaults differ.
    w.OnCommand(ID_DIAGRAM_MODE_PRINT, 0);
    EXPECT_EQ(views::kDiagramPrint, v.mode);
    EXPECT_EQ(1, v.flags.ViewUp);
    w.OnCommand(ID_DIAGRAM_MODE_EDIT, 0);
    EXPECT_EQ(0, v.flags.ViewUp);
    EXPECT_EQ("0", plat::ReadProfileString("QVEXDiaGramWindowEdit", "ViewUp", "", ini_.c_str()));
}

TEST_F(DiagramWindowTest, AClickSelectsADiaAndADragMovesItsStop) {
    DiaGramWindow& w = OpenOnTheMorning();
    views::DiagramView& v = w.view();
    const int d = FindDrawnDia();
    ASSERT_NE(0, d);
    // A point on its line between two stops.
    Recorder rec;
    v.TrainLine(g_diagrams, g_diagramCount, d, 0, 0, false, rec);
    plat::Point p{};
    for (std::size_t i = 1; i < rec.steps.size(); ++i)
        if (rec.steps[i].draw && rec.steps[i - 1].y != rec.steps[i].y && rec.steps[i - 1].x >= v.graphLeft + v.nameColumn) {
            p = {(rec.steps[i - 1].x + rec.steps[i].x) / 2, (rec.steps[i - 1].y + rec.steps[i].y) / 2};
            break;
        }
    ASSERT_NE(0, p.y);
    const int hit = v.HitTestDia(p.x, p.y);
    ASSERT_NE(0, hit);
    w.OnLButtonDown(plat::MK_LBUTTON, p);
    EXPECT_EQ(hit, v.selectedDia);
    ASSERT_NE(nullptr, messages_.GetMessage(0));
    EXPECT_EQ(std::string(g_diagrams[hit].trainNumber) + "のダイヤを編集できます。", messages_.GetMessage(0));
    // The second click starts a drag of the nearest stop; moving changes its time in dia units.
    w.OnLButtonDown(plat::MK_LBUTTON, p);
    ASSERT_EQ(1, w.dragActive());
    DEvent* e = w.draggedEvent();
    ASSERT_NE(nullptr, e);
    const int before = e->time;
    const long index = e - g_diagrams[hit].events;
    const int dx = v.TimeToX(before + 120, 1) - v.TimeToX(before, 1);
    w.OnMouseMove(plat::MK_LBUTTON, plat::Point{p.x + dx, p.y});
    EXPECT_EQ(before + RoundToDiaUnit(v.XToTime(p.x + dx) - v.XToTime(p.x), 0), e->time);
    EXPECT_NE(before, e->time);
    // Leaving the graph cancels the drag and puts the time back.
    w.OnMouseMove(plat::MK_LBUTTON, plat::Point{v.graphRight + 5, p.y});
    EXPECT_EQ(0, w.dragActive());
    EXPECT_EQ(before, g_diagrams[hit].events[index].time);
}

}  // namespace

namespace {

int CountPdfPages(const QByteArray& pdf) {
    int n = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s") ++n;
    return n;
}

// A printer on a bitmap: counts the ink of every page; a page or the end can be made to fail.
class BitmapDoc : public plat::DC {
public:
    explicit BitmapDoc(plat::Bitmap& b) : plat::DC(b), bitmap_(b) {}
    int StartPage() {
        bitmap_.Fill(plat::RGB(255, 255, 255));
        return 1;
    }
    int EndPage() {
        int n = 0;
        for (int y = 0; y < bitmap_.Height(); ++y)
            for (int x = 0; x < bitmap_.Width(); ++x) n += (bitmap_.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        ink.push_back(n);
        return static_cast<int>(ink.size()) == failPage ? -1 : 1;
    }
    int EndDoc() { return failEnd ? -1 : 1; }
    void AbortDoc() { aborted = true; }
    std::vector<int> ink;
    int failPage = 0;
    bool failEnd = false;
    bool aborted = false;

private:
    plat::Bitmap& bitmap_;
};

class DiagramOutput : public DiagramWindowTest {
protected:
    void SetUp() override {
        DiagramWindowTest::SetUp();
        plat::PrintDialog::SetTestResponder([](plat::PrintDialog&) { return plat::IDOK; });
    }
    void TearDown() override {
        // A check that stops a test early leaves no dialog answered for the next one.
        plat::Dialog::SetModalHook(nullptr);
        plat::PrintDialog::SetTestResponder(nullptr);
        g_busyLock = nullptr;
        DiagramWindowTest::TearDown();
    }
    int PrintPdfPages(DiaGramWindow& w, const char* pages) {
        plat::WritePrivateProfileString("DiaGramCopyFigurePrint", "PageSize", pages, ini_.c_str());
        const std::string pdf = temp_.In("diagram.pdf");
        w.printerSetup().UsePdfFile(pdf);
        if (w.Print() != 1) return -1;
        QFile f(QString::fromStdString(temp_.Os() + "/diagram.pdf"));
        if (!f.open(QIODevice::ReadOnly)) return -2;
        return CountPdfPages(f.readAll());
    }
};

TEST_F(DiagramOutput, PrintsTheVisibleSpanOnTheChosenNumberOfPages) {
    DiaGramWindow& w = Open();
    w.OnCommand(ID_DIAGRAM_MODE_PRINT, 0);
    views::DiagramView& v = w.view();
    v.timeStart = 6 * 3600, v.timeEnd = 10 * 3600;
    EXPECT_EQ(3, PrintPdfPages(w, "3"));
    // The window keeps its own range and geometry.
    EXPECT_EQ(6 * 3600, v.timeStart);
    EXPECT_EQ(10 * 3600, v.timeEnd);
    EXPECT_EQ(w.ClientWidth(), v.clientWidth);
    // A count of 0 written into the ini by hand prints one page instead of dividing by zero.
    EXPECT_EQ(1, PrintPdfPages(w, "0"));
}

TEST_F(DiagramOutput, EveryPageHasInkAndAFailedPageOrEndIsReported) {
    DiaGramWindow& w = Open();
    views::DiagramView v = w.view();
    v.timeStart = 6 * 3600, v.timeEnd = 9 * 3600;
    plat::Bitmap page(800, 560);
    views::DiagramPicture pic;
    {
        BitmapDoc doc(page);
        EXPECT_EQ(1, views::PrintDiagramPages(v, doc, 4, pic));
        ASSERT_EQ(4u, doc.ink.size());
        for (int n : doc.ink) EXPECT_GT(n, 2000);
        EXPECT_EQ(9 * 3600 + 2700, v.timeEnd);  // a quarter of the span per page
    }
    {
        BitmapDoc doc(page);
        doc.failPage = 2;
        EXPECT_EQ(0, views::PrintDiagramPages(v, doc, 4, pic));
        EXPECT_EQ(2u, doc.ink.size());
        EXPECT_TRUE(doc.aborted);
    }
    {
        BitmapDoc doc(page);
        doc.failEnd = true;
        EXPECT_EQ(-1, views::PrintDiagramPages(v, doc, 1, pic));
    }
}

TEST_F(DiagramOutput, CopiesABitmapAndAVectorPictureToTheClipboard) {
    DiaGramWindow& w = Open(900, 600);
    plat::WritePrivateProfileString("DiaGramCopyFigureClip", "SizeX", "640", ini_.c_str());
    plat::WritePrivateProfileString("DiaGramCopyFigureClip", "SizeY", "480", ini_.c_str());
    // The dialog shows the settings; a cancel copies nothing.
    std::string shownWidth;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        shownWidth = d.GetDlgItemText(IDC_CF_SIZE_X);
        d.ClickDlgButton(plat::IDCANCEL);
    });
    EXPECT_EQ(0, w.CopyToClipboard());
    EXPECT_EQ("640", shownWidth);
    plat::Dialog::SetModalHook([](plat::Dialog& d) { d.ClickDlgButton(plat::IDOK); });
    ASSERT_EQ(1, w.CopyToClipboard());
    plat::Bitmap b;
    ASSERT_TRUE(plat::GetClipboardBitmap(&b));
    EXPECT_EQ(640, b.Width());
    EXPECT_EQ(480, b.Height());
    EXPECT_GT(Ink(b, 0, 0, 640, 480), 2000);
    EXPECT_EQ(w.ClientWidth(), w.view().clientWidth);  // the window's geometry is back
    plat::WritePrivateProfileString("DiaGramCopyFigureClip", "Type", "1", ini_.c_str());
    ASSERT_EQ(1, w.CopyToClipboard());
    plat::Metafile svg;
    EXPECT_TRUE(plat::GetClipboardMetafile(&svg));
    plat::Dialog::SetModalHook(nullptr);
}

// A picture larger than the free memory is refused aloud, in either form, and the clipboard keeps
// what it held; with the memory for it the same copy is made.
TEST_F(DiagramOutput, ACopyLargerThanTheFreeMemoryIsRefused) {
    DiaGramWindow& w = Open(900, 600);
    plat::WritePrivateProfileString("DiaGramCopyFigureClip", "SizeX", "1000", ini_.c_str());
    plat::WritePrivateProfileString("DiaGramCopyFigureClip", "SizeY", "800", ini_.c_str());
    ASSERT_TRUE(plat::SetClipboardBitmap(plat::Bitmap(3, 2, plat::RGB(0, 0, 0))));
    plat::Dialog::SetModalHook([](plat::Dialog& d) { d.ClickDlgButton(plat::IDOK); });
    storage_test::FakeMemory memory(4 << 20);  // the picture and its copy need 6.4 MB
    for (const char* type : {"0", "1"}) {
        SCOPED_TRACE(type);
        plat::WritePrivateProfileString("DiaGramCopyFigureClip", "Type", type, ini_.c_str());
        const std::size_t before = boxes_->shown().size();
        EXPECT_EQ(0, w.CopyToClipboard());
        ASSERT_EQ(before + 1, boxes_->shown().size());
        EXPECT_EQ("コピー失敗", boxes_->shown().back().caption);
        EXPECT_EQ(0u, boxes_->shown().back().text.find("コピーする図（1000×800ピクセル）を作るメモリがありません。\n"));
        plat::Bitmap b;
        ASSERT_TRUE(plat::GetClipboardBitmap(&b));
        EXPECT_EQ(3, b.Width());
        EXPECT_EQ(w.ClientWidth(), w.view().clientWidth);
    }
    memory.SetAvailPhys(storage_test::kGiB);
    plat::WritePrivateProfileString("DiaGramCopyFigureClip", "Type", "0", ini_.c_str());
    EXPECT_EQ(1, w.CopyToClipboard());
    plat::Bitmap b;
    ASSERT_TRUE(plat::GetClipboardBitmap(&b));
    EXPECT_EQ(1000, b.Width());
    EXPECT_EQ(800, b.Height());
    plat::Dialog::SetModalHook(nullptr);
}

// A copy at the window's size, margins and range is the window's picture: the dia open in the
// dia edit window is emphasised on it as on the screen.
TEST_F(DiagramOutput, ACopyOfTheWindowsRangeEmphasisesTheDiasTheWindowDoes) {
    DiaEditController controller(nullptr, &vm_);
    vm_.SetDiaEditController(&controller);
    std::unique_ptr<views::DiaEditWindow> edit(views::OpenDiaEditWindow(nullptr, &vm_));
    DiaGramWindow& w = Open(900, 600);
    const int d = FindDrawnDia();
    ASSERT_NE(0, d);
    w.SelectDia(d);
    ASSERT_EQ(d, edit->GetDia());
    w.Redraw();
    const std::string width = std::to_string(w.ClientWidth()), height = std::to_string(w.ClientHeight());
    plat::WritePrivateProfileString("DiaGramCopyFigureClip", "SizeX", width.c_str(), ini_.c_str());
    plat::WritePrivateProfileString("DiaGramCopyFigureClip", "SizeY", height.c_str(), ini_.c_str());
    for (const char* key : {"MarginLeft", "MarginRight", "MarginTop", "MarginBottom"})
        plat::WritePrivateProfileString("DiaGramCopyFigureClip", key, "4", ini_.c_str());  // the display's
    plat::Dialog::SetModalHook([](plat::Dialog& dialog) { dialog.ClickDlgButton(plat::IDOK); });
    ASSERT_EQ(1, w.CopyToClipboard());
    plat::Dialog::SetModalHook(nullptr);
    plat::Bitmap b;
    ASSERT_TRUE(plat::GetClipboardBitmap(&b));
    const plat::Bitmap& screen = w.staticPicture();
    ASSERT_EQ(screen.Width(), b.Width());
    ASSERT_EQ(screen.Height(), b.Height());
    int differ = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) differ += (b.GetPixel(x, y) & 0xFFFFFF) != (screen.GetPixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(0, differ);
    vm_.SetDiaEditWindow(nullptr);
    edit.reset();
}

// A print or a copy lays the rows out at the size of its page or picture; afterwards the window's
// rows and name column are its own again, so a click finds the station and the dia under it.
TEST_F(DiagramOutput, AfterAPrintOrACopyTheRowsAreTheWindowsOwn) {
    DiaGramWindow& w = Open(900, 600);
    views::DiagramView& v = w.view();
    auto rows = [] {
        std::vector<int> r;
        for (int t = 1; t <= g_targetCount; ++t) r.push_back(views::DiagramView::RowY(t));
        return r;
    };
    const std::vector<int> before = rows();
    const int nameColumn = v.nameColumn;
    plat::WritePrivateProfileString("DiaGramCopyFigureClip", "SizeX", "1800", ini_.c_str());
    plat::WritePrivateProfileString("DiaGramCopyFigureClip", "SizeY", "1600", ini_.c_str());
    w.printerSetup().UsePdfFile(temp_.In("rows.pdf"));
    plat::Dialog::SetModalHook([](plat::Dialog& d) { d.ClickDlgButton(plat::IDOK); });
    for (int command : {ID_DIAGRAM_COPY, ID_DIAGRAM_PRINT}) {
        w.OnCommand(static_cast<unsigned>(command), 0);
        EXPECT_EQ(before, rows()) << command;
        EXPECT_EQ(nameColumn, v.nameColumn) << command;
    }
    plat::Dialog::SetModalHook(nullptr);
}

TEST_F(DiagramOutput, ASelectionRefusedDuringADragPutsTheTimesBack) {
    BusyLock lock(nullptr);
    g_busyLock = &lock;
    DiaGramWindow& w = OpenOnTheMorning();
    views::DiagramView& v = w.view();
    const int d = FindDrawnDia();
    ASSERT_NE(0, d);
    w.SelectDia(d);
    // The first stop of the dia with a row, as a drag start.
    int y = 0;
    for (const DEvent* e = g_diagrams[d].events; e->kind != DEV_END && !y; ++e)
        if (e->kind == DEV_DEPARTURE) y = v.RowYOfRail(e->rail);
    ASSERT_NE(0, y);
    const int dy = y == views::DiagramView::RowY(1) ? 3 : -3;
    Recorder rec;
    v.TrainLine(g_diagrams, g_diagramCount, d, 0, 0, false, rec);
    const int x = rec.steps.front().x;
    w.OnLButtonDown(plat::MK_LBUTTON, plat::Point{x, y + dy});
    ASSERT_EQ(1, w.dragActive());
    DEvent* e = w.draggedEvent();
    const long index = e - g_diagrams[d].events;
    const int before = e->time;
    // Another window takes the lock: the next step of the drag is refused.
    lock.Begin(kKindTimetableWindow);
    const int dx = v.TimeToX(before + 300, 1) - v.TimeToX(before, 1);
    w.OnMouseMove(plat::MK_LBUTTON, plat::Point{x + dx, y + dy});
    lock.End();
    EXPECT_EQ(0, w.dragActive());
    EXPECT_EQ(nullptr, w.dragSnapshot());
    EXPECT_EQ(before, g_diagrams[d].events[index].time);
    ASSERT_FALSE(boxes_->shown().empty());
}

}  // namespace

namespace {

class ExportShell : public MainWindowBase {
public:
    void* WindowHandle() override { return this; }
    void SetBoardWindow(BoardWindowBase*) override {}
    void SetTrainInfoWindow(TrainInfoWindowBase*) override {}
    bool FileDialog(const FileDialogRequest& request, std::string* path) override {
        asked = request;
        *path = answer;
        return !answer.empty();
    }
    FileDialogRequest asked;
    std::string answer;
};

TEST_F(DiagramWindowTest, PosModeMovesAStationRowAndTheNameColumnTogglesPlatformRows) {
    DiaGramWindow& w = Open();
    views::DiagramView& v = w.view();
    // A click in the name column: the nearest station shows its platforms as rows, or stops.
    int t = 0;
    for (int i = 1; i <= g_targetCount && !t; ++i)
        if (views::DiagramView::RowY(i) && g_targets[i].platformCount > 1 && !g_targets[i].trackSeparator) t = i;
    ASSERT_NE(0, t);
    g_dataModified = 0;
    w.OnLButtonDown(plat::MK_LBUTTON, plat::Point{2, views::DiagramView::RowY(t)});
    EXPECT_EQ(1, g_targets[t].trackSeparator);
    EXPECT_EQ(1, g_dataModified);  // the flag is saved with the map
    EXPECT_LT(views::DiagramView::BandTop(t), views::DiagramView::BandBottom(t));
    w.OnLButtonDown(plat::MK_LBUTTON, plat::Point{2, views::DiagramView::RowY(t)});
    EXPECT_EQ(0, g_targets[t].trackSeparator);
    EXPECT_EQ(views::DiagramView::BandTop(t), views::DiagramView::BandBottom(t));
    // Pos mode: press on the row, release lower down: its position in the display target moves.
    w.OnCommand(ID_DIAGRAM_MODE_POS, 0);
    w.Relayout();
    const int k = v.displayTarget;
    const int y = views::DiagramView::RowY(t);
    g_dataModified = 0;
    w.OnLButtonDown(plat::MK_LBUTTON, plat::Point{300, y});
    EXPECT_EQ(t, v.posSelectedTarget);
    EXPECT_EQ(1, w.dragActive());
    const int before = g_targets[t].axisPosition[k];
    w.OnMouseMove(plat::MK_LBUTTON, plat::Point{300, y + 40});
    EXPECT_EQ(0, g_dataModified);
    w.OnLButtonUp(0, plat::Point{300, y + 40});
    EXPECT_EQ(0, w.dragActive());
    EXPECT_GT(g_targets[t].axisPosition[k], before);
    EXPECT_EQ(1, g_dataModified);  // the row positions are saved with the map
    w.Relayout();
    EXPECT_GT(views::DiagramView::RowY(t), y + 20);
    // Above the top: row 0 and the range box.
    w.OnLButtonDown(plat::MK_LBUTTON, plat::Point{300, views::DiagramView::RowY(t)});
    w.OnLButtonUp(0, plat::Point{300, -200});
    EXPECT_EQ(0, g_targets[t].axisPosition[k]);
    ASSERT_FALSE(boxes_->shown().empty());
    EXPECT_EQ("範囲エラー", boxes_->shown().back().caption);
}

// With the platform rows of the stations shown, a row dropped between two rows lands between them:
// the position is read back through the layout, platform rows above it included.
TEST_F(DiagramWindowTest, PosModeDropsARowWhereThePointerIsBelowShownPlatformRows) {
    DiaGramWindow& w = Open();
    views::DiagramView& v = w.view();
    w.OnCommand(ID_DIAGRAM_MODE_POS, 0);
    // The shown rows by y (rows[i]: y, target).
    std::vector<std::pair<int, int>> rows;
    auto shownRows = [&] {
        w.Relayout();
        rows.clear();
        for (int t = 1; t <= g_targetCount; ++t)
            if (views::DiagramView::RowY(t)) rows.emplace_back(views::DiagramView::RowY(t), t);
        std::sort(rows.begin(), rows.end());
    };
    shownRows();
    ASSERT_GE(rows.size(), 6u);
    // The upper half of the stations show their platforms; the second row from the bottom moves.
    for (std::size_t i = 0; i < rows.size(); ++i)
        g_targets[rows[i].second].trackSeparator = i < rows.size() / 2 ? 1 : 0;
    const int moved = rows[rows.size() - 2].second;
    v.platformRatio = 50;  // platform rows of a twentieth of the range each
    shownRows();
    const int k = v.displayTarget;
    // The lowest gap between two other rows, the upper one without a band of platform rows.
    int y1 = 0, y2 = 0, platformsAbove = 0;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const int upper = rows[i].second, lower = rows[i + 1].second;
        if (upper == moved || lower == moved || views::DiagramView::PlatformDisplay(upper)) continue;
        if (rows[i + 1].first - rows[i].first >= 16) y1 = rows[i].first, y2 = rows[i + 1].first;
    }
    ASSERT_NE(0, y1);
    for (int t = 1; t <= g_targetCount; ++t)
        platformsAbove += views::DiagramView::PlatformDisplay(t) && views::DiagramView::RowY(t) < y1;
    ASSERT_GT(platformsAbove, 0);
    const int y = (y1 + y2) / 2;
    w.OnLButtonDown(plat::MK_LBUTTON, plat::Point{300, views::DiagramView::RowY(moved)});
    ASSERT_EQ(moved, v.posSelectedTarget);
    w.OnMouseMove(plat::MK_LBUTTON, plat::Point{300, y});
    w.OnLButtonUp(0, plat::Point{300, y});
    w.Relayout();
    EXPECT_GT(views::DiagramView::RowY(moved), y1) << "position " << g_targets[moved].axisPosition[k];
    EXPECT_LT(views::DiagramView::RowY(moved), y2) << "position " << g_targets[moved].axisPosition[k];
    EXPECT_LE(std::abs(views::DiagramView::RowY(moved) - y), (y2 - y1) / 4);
}

TEST_F(DiagramWindowTest, ExportsTheShownDiasAsAWinDiaFile) {
    ExportShell shell;
    vm_.SetMainWindow(&shell);
    DiaGramWindow& w = Open();
    shell.answer = temp_.In("export.dia");
    g_simActive = 1;
    EXPECT_EQ(1, w.ExportWinDia());
    EXPECT_EQ("dia", shell.asked.defaultExtension);
    EXPECT_FALSE(shell.asked.open);
    EXPECT_EQ(1, g_simActive);
    QFile f(QString::fromStdString(temp_.Os() + "/export.dia"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_GT(f.size(), 1000);
    shell.answer.clear();  // cancelled
    EXPECT_EQ(0, w.ExportWinDia());
    vm_.SetMainWindow(nullptr);
}

}  // namespace

namespace {

TEST_F(DiagramWindowTest, ThePopupOffersTheSelectedDiasCommandsAndClearsTheSelection) {
    DiaGramWindow& w = OpenOnTheMorning();
    views::DiagramView& v = w.view();
    const int d = FindDrawnDia();
    ASSERT_NE(0, d);
    std::vector<std::string> items;
    int answer = 0;
    plat::Menu::SetPopupResponder([&](plat::Menu& m, plat::Point) {
        items.clear();
        for (int i = 0; i < m.GetMenuItemCount(); ++i)
            if (m.GetMenuItemID(i) > 0) items.push_back(m.GetMenuString(static_cast<unsigned>(m.GetMenuItemID(i)), plat::MF_BYCOMMAND));
        return answer;
    });
    // Without a selection the right click selects (the menu stays empty).
    Recorder rec;
    v.TrainLine(g_diagrams, g_diagramCount, d, 0, 0, false, rec);
    const auto& a = rec.steps[0];
    w.OnRButtonDown(0, plat::Point{a.x + 1, a.y + 2});
    const int selected = v.selectedDia;
    ASSERT_NE(0, selected);
    EXPECT_TRUE(items.empty());
    // With it: the selection's items; 130 clears it.
    answer = ID_DIAGRAM_CLEAR_SELECTION;
    w.OnRButtonDown(0, plat::Point{a.x + 1, a.y + 2});
    plat::Application::ProcessEvents();
    EXPECT_NE(items.end(), std::find(items.begin(), items.end(), std::string("選択解除(&C)")));
    EXPECT_NE(items.end(), std::find(items.begin(), items.end(), std::string("次運用選択　同方向(&1)")));
    EXPECT_EQ(0, v.selectedDia);
    // During a run the menu is empty.
    g_simStarted = 1;
    v.selectedDia = selected;
    w.OnRButtonDown(0, plat::Point{a.x + 1, a.y + 2});
    EXPECT_TRUE(items.empty());
    g_simStarted = 0;
    plat::Menu::SetPopupResponder(nullptr);
}

// ダイヤ削除 frees the selected dia: an edit of the dia data like the others.
TEST_F(DiagramWindowTest, ThePopupDeletionOfADiaMarksTheDataModified) {
    DiaGramWindow& w = OpenOnTheMorning();
    const int d = FindDrawnDia();
    ASSERT_NE(0, d);
    w.view().selectedDia = d;
    g_dataModified = 0;
    // The timetable no longer shows the dia's column: before a start nothing else redraws it.
    apptest::CallLog log;
    apptest::FakeTimetable timetable(&log);
    vm_.SetTimetableWindow(&timetable);
    EXPECT_TRUE(w.OnCommand(ID_DIAGRAM_CLEAR_DIA, 0));
    vm_.SetTimetableWindow(nullptr);
    EXPECT_EQ(nullptr, g_diagrams[d].events);
    EXPECT_EQ(0, w.view().selectedDia);
    EXPECT_EQ(1, g_dataModified);
    EXPECT_GE(log.Count("timetable.Redraw"), 1);
}

}  // namespace

namespace {

// At the dia's first place the popup offers the departure steps and time; a step later moves the
// first departure by one dia time unit through the dia edit operations.
TEST_F(DiagramWindowTest, ThePopupStepsTheFirstDepartureByTheDiaTimeUnit) {
    DiaEditController controller(nullptr, &vm_);
    vm_.SetDiaEditController(&controller);
    DiaGramWindow& w = OpenOnTheMorning();
    int d = 0;
    const Recorder rec = SelectDrawnDia(w, &d);
    ASSERT_NE(0, d);
    const plat::Point at{rec.steps[0].x + 1, rec.steps[0].y};
    DEvent* first = g_diagrams[d].events;
    if (first->kind == DEV_HEADER) ++first;
    ASSERT_EQ(DEV_DEPARTURE, first->kind);
    const int before = first->time, unit = g_diaSetting.unit;
    ASSERT_GT(unit, 0);
    std::vector<int> ids;
    plat::Menu::SetPopupResponder([&](plat::Menu& m, plat::Point) {
        for (int i = 0; i < m.GetMenuItemCount(); ++i) ids.push_back(m.GetMenuItemID(i));
        return ID_DIAGRAM_STOP_LATER;
    });
    w.OnRButtonDown(0, at);
    plat::Application::ProcessEvents();
    plat::Menu::SetPopupResponder(nullptr);
    for (int id : {ID_DIAGRAM_STOP_LATER, ID_DIAGRAM_STOP_EARLIER, ID_DIAGRAM_STOP_TIME})
        EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), id)) << id;
    for (int id : {ID_DIAGRAM_STOP_STANDARD, ID_DIAGRAM_PASS, ID_DIAGRAM_TERMINAL})
        EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), id)) << id;
    EXPECT_EQ(before + unit, first->time);
}

// 通過 on a stop further down the dia is an edit of the dia edit window like the others: the
// place becomes a pass and the data are marked changed.
TEST_F(DiagramWindowTest, ThePopupPassIsAnEditOfTheDiaLikeTheOthers) {
    DiaEditController controller(nullptr, &vm_);
    vm_.SetDiaEditController(&controller);
    boxes_->SetDefaultAnswer(plat::IDNO);  // the times after the place stay as they are
    DiaGramWindow& w = OpenOnTheMorning();
    int d = 0;
    const Recorder rec = SelectDrawnDia(w, &d);
    ASSERT_NE(0, d);
    auto passes = [d] {
        int n = 0;
        for (const DEvent* e = g_diagrams[d].events; e->kind != DEV_END; ++e) n += e->kind == DEV_PASS;
        return n;
    };
    const int before = passes();
    // The first point of the line whose popup offers 通過.
    bool offered = false;
    plat::Point at{};
    for (const auto& vertex : rec.Vertices()) {
        at = plat::Point{vertex.first, vertex.second};
        plat::Menu::SetPopupResponder([&](plat::Menu& m, plat::Point) {
            for (int i = 0; i < m.GetMenuItemCount(); ++i) offered = offered || m.GetMenuItemID(i) == ID_DIAGRAM_PASS;
            return 0;
        });
        w.OnRButtonDown(0, at);
        plat::Application::ProcessEvents();
        if (offered) break;
    }
    ASSERT_TRUE(offered);
    plat::Menu::SetPopupResponder([](plat::Menu&, plat::Point) { return ID_DIAGRAM_PASS; });
    g_dataModified = 0;
    w.OnRButtonDown(0, at);
    plat::Application::ProcessEvents();
    plat::Menu::SetPopupResponder(nullptr);
    EXPECT_EQ(before + 1, passes());
    EXPECT_EQ(1, g_dataModified);
}

// 選択ダイヤ編集 and 選択ダイヤ表示 bring the chosen dia to the middle of the graph; viewing one
// during a run only scrolls and asks the main window to open nothing.
TEST_F(DiagramWindowTest, TheSelectDiaCommandsScrollToTheChosenDia) {
    DiaEditController controller(nullptr, &vm_);
    vm_.SetDiaEditController(&controller);
    std::vector<unsigned> sent;
    WindowOps ops = GetWindowOps();
    ops.sendMessage = [&](void*, unsigned message, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        sent.push_back(message);
        return 0;
    };
    const WindowOps previous = SetWindowOps(ops);
    plat::FrameWindow main;
    ASSERT_TRUE(main.Create("main", plat::WS_OVERLAPPEDWINDOW, plat::Rect{0, 0, 200, 100}));
    struct Closer {  // the diagram goes before the window that owns it
        std::unique_ptr<DiaGramWindow>& w;
        WindowOps ops;
        ~Closer() {
            w.reset();
            SetWindowOps(ops);
        }
    } closer{window_, previous};
    window_.reset(views::OpenDiagramWindow(&main, &vm_));
    window_->ShowWindow(plat::SW_SHOW);
    window_->MoveWindow(plat::Rect{0, 0, 1200, 800});
    plat::Application::ProcessEvents();
    views::DiagramView& v = window_->view();
    controller.SetWindows(window_.get(), nullptr, nullptr);
    // The dia that runs last in the day, far from the morning on the screen.
    ComputeDiagramMeanTimes();
    int chosen = 0;
    for (int d = 1; d <= g_diagramCount; ++d)
        if (v.IsShownPlanDia(g_diagrams[d]) && (!chosen || g_diagrams[d].meanTime > g_diagrams[chosen].meanTime)) chosen = d;
    ASSERT_NE(0, chosen);
    controller.dialogs().diaSelect = [&](PtrIntPair, DiaEditDialogs::Select& r) {
        r.chosen = chosen;
        return static_cast<int>(plat::IDOK);
    };
    const int visible = v.VisibleMinutes();
    const int middle = std::clamp(g_diagrams[chosen].meanTime / 60 - visible / 2, 0, views::kDiagramMaxMinute - visible + 1);
    const struct {
        int command, started, selected;
    } kCases[] = {{ID_DIAGRAM_EDIT_SELECT_DIA, 0, chosen}, {ID_DIAGRAM_VIEW_SELECT_DIA, 1, 0}};
    for (const auto& c : kCases) {
        window_->SetSelectedDia(0);
        v.Scroll(plat::SB_THUMBPOSITION, 300);
        ASSERT_NE(middle, v.scrollPos);
        g_simStarted = c.started;
        sent.clear();
        window_->OnCommand(static_cast<unsigned>(c.command), 0);
        g_simStarted = 0;
        EXPECT_EQ(middle, v.scrollPos) << c.command;
        EXPECT_EQ(c.selected, v.selectedDia) << c.command;
        if (c.started) {
            EXPECT_TRUE(sent.empty()) << c.command;
        }
    }
}

// 終着 on a departure that cannot end the dia (it has a coupling partner) is refused with its
// message and leaves the departure as it was.
TEST_F(DiagramWindowTest, ARefusedEndOfTheDiaLeavesTheDepartureAsItWas) {
    DiaEditController controller(nullptr, &vm_);
    vm_.SetDiaEditController(&controller);
    DiaGramWindow& w = OpenOnTheMorning();
    int at = -1;
    const int d = FindLoneMiddleDeparture(false, &at);
    ASSERT_NE(0, d);
    g_diagrams[d].coupleOnto = d == 1 ? 2 : 1;
    const DEvent before = g_diagrams[d].events[at];
    const int entries = DEventListLength(&g_diagrams[d]);
    w.SelectDia(d);
    PopupOnRow(w, before.rail, [](plat::Menu&, plat::Point) { return static_cast<int>(ID_DIAGRAM_TERMINAL); });
    ASSERT_FALSE(boxes_->shown().empty());
    EXPECT_EQ("終着にした場合に、併結できません。", boxes_->shown().back().text);
    const DEvent& after = g_diagrams[d].events[at];
    EXPECT_EQ(DEV_DEPARTURE, after.kind);
    EXPECT_EQ(before.time, after.time);
    EXPECT_EQ(entries, DEventListLength(&g_diagrams[d]));
    g_diagrams[d].coupleOnto = 0;
}

// A lone departure moved by hand (an adjustment in front of it) keeps its stop items in the
// popup, and 通過 makes it a pass.
TEST_F(DiagramWindowTest, ThePopupOffersTheStopItemsOfADepartureMovedByHand) {
    DiaEditController controller(nullptr, &vm_);
    vm_.SetDiaEditController(&controller);
    DiaGramWindow& w = OpenOnTheMorning();
    int at = -1;
    const int d = FindLoneMiddleDeparture(true, &at);
    ASSERT_NE(0, d);
    ASSERT_NO_FATAL_FAILURE(MoveByHand(d, at, 15));
    const int rail = g_diagrams[d].events[at + 1].rail;
    w.SelectDia(d);
    std::vector<int> ids;
    PopupOnRow(w, rail, [&](plat::Menu& m, plat::Point) {
        for (int i = 0; i < m.GetMenuItemCount(); ++i) ids.push_back(m.GetMenuItemID(i));
        return static_cast<int>(ID_DIAGRAM_PASS);
    });
    for (int id : {ID_DIAGRAM_STOP_STANDARD, ID_DIAGRAM_STOP_TIME, ID_DIAGRAM_PASS, ID_DIAGRAM_TERMINAL})
        EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), id)) << id;
    EXPECT_EQ(DEV_ADJUSTMENT, g_diagrams[d].events[at].kind);
    EXPECT_EQ(DEV_PASS, g_diagrams[d].events[at + 1].kind);
}

// 終着 from the popup on a lone departure moved by hand ends the dia at an arrival that keeps
// the move: the adjustment goes as much earlier as the arrival.
TEST_F(DiagramWindowTest, ThePopupsEndOfTheDiaKeepsTheMoveOfADepartureMovedByHand) {
    DiaEditController controller(nullptr, &vm_);
    vm_.SetDiaEditController(&controller);
    DiaGramWindow& w = OpenOnTheMorning();
    int at = -1;
    const int d = FindLoneMiddleDeparture(true, &at);
    ASSERT_NE(0, d);
    ASSERT_NO_FATAL_FAILURE(MoveByHand(d, at, 15));
    const DEvent departure = g_diagrams[d].events[at + 1];
    ASSERT_GT(LookupStopTime(g_stopTimes, 0, departure.rail, 0), 0);
    w.SelectDia(d);
    PopupOnRow(w, departure.rail, [](plat::Menu&, plat::Point) { return static_cast<int>(ID_DIAGRAM_TERMINAL); });
    const DEvent* ev = g_diagrams[d].events;
    ASSERT_EQ(DEV_ARRIVAL, ev[at + 1].kind);
    EXPECT_EQ(DEV_END, ev[at + 2].kind);
    EXPECT_LT(ev[at + 1].time, departure.time);
    EXPECT_EQ(DEV_ADJUSTMENT, ev[at].kind);
    EXPECT_EQ(15, ev[at + 1].time - ev[at].time);
}

// 停車－発車時刻 on a lone departure gives the place an arrival and asks for the departure time,
// also when the new arrival makes the list move (a list filled to its room).
TEST_F(DiagramWindowTest, TheDepartureTimeItemAsksForTheTimeAfterTheListMoved) {
    DiaEditController controller(nullptr, &vm_);
    vm_.SetDiaEditController(&controller);
    ScriptedShell shell;
    vm_.SetMainWindow(&shell);
    DiaGramWindow& w = OpenOnTheMorning();
    int at = -1;
    const int d = FindLoneMiddleDeparture(true, &at);
    ASSERT_NE(0, d);
    g_diagrams[d].eventCapacity = DEventListLength(&g_diagrams[d]);  // no room for one more entry
    const int rail = g_diagrams[d].events[at].rail;
    int asked = -1;
    shell.eventTimeDialog = [&](void*, DEvent* e) {
        asked = static_cast<int>(e - g_diagrams[d].events);
        return 0;
    };
    w.SelectDia(d);
    PopupOnRow(w, rail, [](plat::Menu&, plat::Point) { return static_cast<int>(ID_DIAGRAM_STOP_TIME); });
    EXPECT_EQ(DEV_ARRIVAL, g_diagrams[d].events[at].kind);
    EXPECT_EQ(at + 1, asked);  // the place's departure
    vm_.SetMainWindow(nullptr);
}

TEST_F(DiagramWindowTest, DisplayTargetAndExtractionComeFromTheirDialogs) {
    DiaEditController controller(nullptr, &vm_);
    InstallDiaEditDialogs(controller, "");
    vm_.SetDiaEditController(&controller);
    const int count = g_dModeCount;
    ASSERT_GE(count, 1);
    DiaGramWindow& w = Open();
    ASSERT_EQ(0, w.view().displayTarget);
    std::vector<int> templates;
    int listed = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        templates.push_back(d.TemplateId());
        if (d.TemplateId() == IDD_DISPLAY_TARGET_SWITCH) {
            // A copy of the shown one becomes current and is chosen.
            d.ClickDlgButton(IDC_DTS_COPY);
            listed = d.GetListBox(IDC_DTS_LIST).GetCount();
        } else {
            d.GetComboBox(IDC_EX_TARGET).SetCurSel(0);
            d.GetComboBox(IDC_EX_KIND).SetCurSel(5);
        }
        d.ClickDlgButton(plat::IDOK);
    });
    w.OnCommand(ID_DIAGRAM_SWITCH_TARGET, 0);
    w.OnCommand(ID_DIAGRAM_EXTRACTION, 0);
    plat::Dialog::SetModalHook(nullptr);
    EXPECT_EQ(std::vector<int>({IDD_DISPLAY_TARGET_SWITCH, IDD_EXTRACT_DISPLAY}), templates);
    EXPECT_EQ(count + 1, listed);
    EXPECT_EQ(count, w.view().displayTarget);
    EXPECT_TRUE(controller.IsExtractionOn());
}

// Dragging a stop's departure retimes the run to the next arrival; the stops after that arrival
// keep their times.
TEST_F(DiagramWindowTest, ADragRetimesTheRunToTheNextArrivalOnly) {
    DiaGramWindow& w = OpenOnTheMorning();
    views::DiagramView& v = w.view();
    // A departure on the screen with an arrival later in its dia that more stops follow.
    int d = 0;
    long index = -1, arrival = -1;
    for (int i = 1; i <= g_diagramCount && !d; ++i) {
        const Diagram& dg = g_diagrams[i];
        if (!v.IsShownPlanDia(dg) || !dg.events || dg.appliedPattern) continue;
        for (long k = 0; dg.events[k].kind != DEV_END && !d; ++k) {
            const DEvent& e = dg.events[k];
            const int x = v.TimeToX(e.time, 1);
            if (e.kind != DEV_DEPARTURE || !v.RowYOfRail(e.rail) || x <= v.graphLeft + v.nameColumn + 5 || x >= v.graphRight - 50)
                continue;
            if (!(IsAtFirstPlaceOfDiagram(&e, &dg) || (k > 0 && dg.events[k - 1].kind == DEV_ARRIVAL && dg.events[k - 1].rail == e.rail)))
                continue;
            long a = k + 1;
            while (dg.events[a].kind != DEV_END && dg.events[a].kind != DEV_ARRIVAL) ++a;
            if (dg.events[a].kind == DEV_ARRIVAL && dg.events[a + 1].kind != DEV_END) d = i, index = k, arrival = a;
        }
    }
    ASSERT_NE(0, d);
    w.SelectDia(d);
    const DEvent& e = g_diagrams[d].events[index];
    const plat::Point at{v.TimeToX(e.time, 1), views::DiagramView::RowY(g_rails[e.rail].target)};
    w.OnLButtonDown(plat::MK_LBUTTON, at);
    ASSERT_EQ(1, w.dragActive());
    ASSERT_EQ(index, w.draggedEvent() - g_diagrams[d].events);
    const std::vector<DEvent> before(g_diagrams[d].events, g_diagrams[d].events + DEventListLength(&g_diagrams[d]));
    const int dx = v.TimeToX(before[index].time + 180, 1) - v.TimeToX(before[index].time, 1);
    const plat::Point to{at.x + dx, at.y + (at.y == views::DiagramView::RowY(1) ? 2 : -2)};
    w.OnMouseMove(plat::MK_LBUTTON, to);
    // The timetable shows the new times once the drag ends, not at every move: before a start
    // nothing else redraws it.
    apptest::CallLog log;
    apptest::FakeTimetable timetable(&log);
    vm_.SetTimetableWindow(&timetable);
    w.OnLButtonUp(0, to);
    vm_.SetTimetableWindow(nullptr);
    EXPECT_GE(log.Count("timetable.Redraw"), 1);
    const DEvent* after = g_diagrams[d].events;
    EXPECT_GT(after[index].time, before[index].time);
    EXPECT_GT(after[arrival].time, before[arrival].time);
    for (long i = arrival + 1; before[i].kind != DEV_END; ++i) EXPECT_EQ(before[i].time, after[i].time) << i;
}

// A drag that ends where it began changes nothing: a click on the selected dia, or a drag out
// and back, leaves the times after the stop as they stand, a time typed in by hand too.
TEST_F(DiagramWindowTest, ADragEndingWhereItBeganKeepsTheTimesAfterIt) {
    for (const int out : {0, 180}) {  // seconds dragged out before coming back
        DiaGramWindow& w = OpenOnTheMorning();
        views::DiagramView& v = w.view();
        // A departure on the screen that the drag may take, with an arrival later in its dia.
        int d = 0;
        long index = -1, arrival = -1;
        for (int i = 1; i <= g_diagramCount && !d; ++i) {
            const Diagram& dg = g_diagrams[i];
            if (!v.IsShownPlanDia(dg) || !dg.events || dg.appliedPattern) continue;
            for (long k = 0; dg.events[k].kind != DEV_END && !d; ++k) {
                const DEvent& e = dg.events[k];
                const int x = v.TimeToX(e.time, 1);
                if (e.kind != DEV_DEPARTURE || !v.RowYOfRail(e.rail) || x <= v.graphLeft + v.nameColumn + 5 ||
                    x >= v.graphRight - 50)
                    continue;
                if (!(IsAtFirstPlaceOfDiagram(&e, &dg) ||
                      (k > 0 && dg.events[k - 1].kind == DEV_ARRIVAL && dg.events[k - 1].rail == e.rail)))
                    continue;
                long a = k + 1;
                while (dg.events[a].kind != DEV_END && dg.events[a].kind != DEV_ARRIVAL) ++a;
                if (dg.events[a].kind == DEV_ARRIVAL) d = i, index = k, arrival = a;
            }
        }
        ASSERT_NE(0, d);
        w.SelectDia(d);
        int rowMin = INT_MAX, rowMax = 0;
        for (int t = 1; t <= g_targetCount; ++t)
            if (const int r = views::DiagramView::RowY(t)) rowMin = std::min(rowMin, r), rowMax = std::max(rowMax, r);
        const DEvent& e = g_diagrams[d].events[index];
        const int row = views::DiagramView::RowY(g_rails[e.rail].target);
        const plat::Point at{v.TimeToX(e.time, 1), row <= rowMin ? row + 2 : row >= rowMax ? row - 2 : row};
        // The arrival's time typed in by hand: half a minute later than its running time gives.
        g_diagrams[d].events[arrival].time += 30;
        g_dataModified = 0;
        const std::vector<DEvent> before(g_diagrams[d].events, g_diagrams[d].events + DEventListLength(&g_diagrams[d]));
        w.OnLButtonDown(plat::MK_LBUTTON, at);
        ASSERT_EQ(1, w.dragActive()) << out;
        ASSERT_EQ(index, w.draggedEvent() - g_diagrams[d].events) << out;
        if (out) {
            const int dx = v.TimeToX(before[index].time + out, 1) - v.TimeToX(before[index].time, 1);
            w.OnMouseMove(plat::MK_LBUTTON, plat::Point{at.x + dx, at.y});
            ASSERT_GT(g_diagrams[d].events[index].time, before[index].time) << out;
            w.OnMouseMove(plat::MK_LBUTTON, at);
        }
        w.OnLButtonUp(0, at);
        EXPECT_EQ(0, w.dragActive()) << out;
        ASSERT_EQ(static_cast<int>(before.size()), DEventListLength(&g_diagrams[d])) << out;
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(before[i].kind, g_diagrams[d].events[i].kind) << out << " " << i;
            EXPECT_EQ(before[i].time, g_diagrams[d].events[i].time) << out << " " << i;
        }
        if (!out) {
            EXPECT_EQ(0, g_dataModified);
        }
    }
}

// Selecting a dia shows it in the dia edit window, and that sets the point to which 元に戻す
// returns: two drags of its stop one after the other are both taken back.
TEST_F(DiagramWindowTest, UndoAfterDragsReturnsToWhereTheDiaWasSelected) {
    DiaEditController controller(nullptr, &vm_);
    vm_.SetDiaEditController(&controller);
    g_useUndo = 1;
    std::unique_ptr<views::DiaEditWindow> edit(views::OpenDiaEditWindow(nullptr, &vm_));
    DiaGramWindow& w = OpenOnTheMorning();
    views::DiagramView& v = w.view();
    const int d = FindDrawnDia();
    ASSERT_NE(0, d);
    w.SelectDia(d);
    ASSERT_EQ(d, edit->GetDia());
    Recorder rec;
    v.TrainLine(g_diagrams, g_diagramCount, d, 0, 0, false, rec);
    const plat::Point at{rec.steps[0].x + 1, rec.steps[0].y + 3};
    long index = -1;
    int before = 0;
    std::vector<int> times;
    for (int drag = 0; drag < 2; ++drag) {
        w.OnLButtonDown(plat::MK_LBUTTON, at);
        ASSERT_EQ(1, w.dragActive()) << drag;
        if (drag == 0) {
            index = w.draggedEvent() - g_diagrams[d].events;
            before = g_diagrams[d].events[index].time;
        }
        ASSERT_EQ(index, w.draggedEvent() - g_diagrams[d].events) << drag;
        const int from = g_diagrams[d].events[index].time;
        const int dx = v.TimeToX(from + 180, 1) - v.TimeToX(from, 1);
        w.OnMouseMove(plat::MK_LBUTTON, plat::Point{at.x + dx, at.y});
        w.OnLButtonUp(0, plat::Point{at.x + dx, at.y});
        EXPECT_EQ(0, w.dragActive());
        times.push_back(g_diagrams[d].events[index].time);
    }
    EXPECT_GT(times[0], before);
    EXPECT_GT(times[1], times[0]);
    EXPECT_EQ(1, g_dataModified);
    w.OnCommand(ID_DIAGRAM_UNDO, 0);
    EXPECT_EQ(before, g_diagrams[d].events[index].time);
    vm_.SetDiaEditWindow(nullptr);
    edit.reset();
    g_useUndo = 0;
}

// The undo point is where the dia last shown for editing was chosen: after drags of two dias
// 元に戻す takes back only the second, however often it was dragged; Esc in the dia edit window
// lets go of the dia, so choosing it again sets a new point that keeps the drags made before.
TEST_F(DiagramWindowTest, UndoReturnsToWhereTheDiaDraggedLastWasChosen) {
    DiaEditController controller(nullptr, &vm_);
    vm_.SetDiaEditController(&controller);
    g_useUndo = 1;
    std::unique_ptr<views::DiaEditWindow> edit(views::OpenDiaEditWindow(nullptr, &vm_));
    DiaGramWindow& w = OpenOnTheMorning();
    views::DiagramView& v = w.view();
    const int d1 = FindDrawnDia();
    // A dia of the other direction with stops at four shown rows, starting inside the graph.
    int d2 = 0;
    for (int d = 1; d <= g_diagramCount && !d2; ++d) {
        const Diagram& dg = g_diagrams[d];
        if (!v.IsShownPlanDia(dg) || !dg.events || dg.appliedPattern || dg.direction == g_diagrams[d1].direction) continue;
        int stops = 0;
        for (const DEvent* e = dg.events; e->kind != DEV_END; ++e)
            stops += (e->kind == DEV_DEPARTURE || e->kind == DEV_ARRIVAL) && v.RowYOfRail(e->rail) != 0;
        Recorder rec;
        v.TrainLine(g_diagrams, g_diagramCount, d, 0, 0, false, rec);
        if (stops >= 4 && !rec.steps.empty() && rec.steps[0].x > v.graphLeft + v.nameColumn + 10) d2 = d;
    }
    ASSERT_NE(0, d1);
    ASSERT_NE(0, d2);
    // Chooses the dia, drags the stop at its first drawn point 3 minutes on and gives the
    // dragged entry's index.
    auto drag = [&](int d) -> long {
        w.SelectDia(d);
        EXPECT_EQ(d, edit->GetDia());
        Recorder rec;
        v.TrainLine(g_diagrams, g_diagramCount, d, 0, 0, false, rec);
        if (rec.steps.empty()) return -1;
        const plat::Point at{rec.steps[0].x + 1, rec.steps[0].y + 3};
        w.OnLButtonDown(plat::MK_LBUTTON, at);
        if (!w.dragActive()) return -1;
        const long index = w.draggedEvent() - g_diagrams[d].events;
        const int from = g_diagrams[d].events[index].time;
        const plat::Point to{at.x + v.TimeToX(from + 180, 1) - v.TimeToX(from, 1), at.y};
        w.OnMouseMove(plat::MK_LBUTTON, to);
        w.OnLButtonUp(0, to);
        EXPECT_EQ(0, w.dragActive());
        EXPECT_GT(g_diagrams[d].events[index].time, from);
        return index;
    };
    const long i1 = drag(d1);
    ASSERT_GE(i1, 0);
    const int moved1 = g_diagrams[d1].events[i1].time;
    const std::vector<DEvent> before2(g_diagrams[d2].events, g_diagrams[d2].events + DEventListLength(&g_diagrams[d2]));
    const long i2 = drag(d2);
    ASSERT_GE(i2, 0);
    const int moved2 = g_diagrams[d2].events[i2].time;
    const std::vector<DEvent> kept1(g_diagrams[d1].events, g_diagrams[d1].events + DEventListLength(&g_diagrams[d1]));
    w.OnCommand(ID_DIAGRAM_UNDO, 0);
    EXPECT_NE(moved2, before2[i2].time);
    for (size_t k = 0; k < before2.size(); ++k) EXPECT_EQ(before2[k].time, g_diagrams[d2].events[k].time) << k;
    EXPECT_EQ(moved1, g_diagrams[d1].events[i1].time);
    ASSERT_EQ(i2, drag(d2));  // the same dia again: the point stays where it was chosen
    w.OnCommand(ID_DIAGRAM_UNDO, 0);
    EXPECT_EQ(before2[i2].time, g_diagrams[d2].events[i2].time);
    ASSERT_EQ(i2, drag(d2));
    const std::vector<DEvent> kept2(g_diagrams[d2].events, g_diagrams[d2].events + DEventListLength(&g_diagrams[d2]));

    controller.SetWindows(&w, edit.get(), nullptr);  // as the main window links them
    edit->OnKeyDown(plat::VK_ESCAPE, 1, 0);
    EXPECT_EQ(0, edit->GetDia());
    EXPECT_EQ(0, v.selectedDia);
    ASSERT_EQ(i2, drag(d2));
    EXPECT_GT(g_diagrams[d2].events[i2].time, kept2[i2].time);
    w.OnCommand(ID_DIAGRAM_UNDO, 0);
    for (size_t k = 0; k < kept2.size(); ++k) EXPECT_EQ(kept2[k].time, g_diagrams[d2].events[k].time) << k;
    for (size_t k = 0; k < kept1.size(); ++k) EXPECT_EQ(kept1[k].time, g_diagrams[d1].events[k].time) << k;
    controller.SetWindows(nullptr, nullptr, nullptr);
    vm_.SetDiaEditWindow(nullptr);
    edit.reset();
    g_useUndo = 0;
}
}  // namespace

namespace {

TEST_F(DiagramOutput, ThePageSettingsSetTheShownRange) {
    DiaGramWindow& w = Open();
    plat::Dialog::SetModalHook([](plat::Dialog& d) {
        d.SetDlgItemText(IDC_CF_TIME_LEFT_HOUR, " 7");
        d.SetDlgItemText(IDC_CF_TIME_LEFT_MINUTE, "00");
        d.SetDlgItemText(IDC_CF_TIME_RIGHT_HOUR, " 9");
        d.SetDlgItemText(IDC_CF_TIME_RIGHT_MINUTE, "30");
        d.SetDlgItemText(IDC_CF_MARGIN_LEFT, "30");
        d.ClickDlgButton(plat::IDOK);
    });
    w.OnCommand(ID_DIAGRAM_DISPLAY_PAGE_SETTING, 0);
    plat::Dialog::SetModalHook(nullptr);
    EXPECT_EQ(7 * 3600, w.view().timeStart);
    EXPECT_EQ(9 * 3600 + 1800, w.view().timeEnd);
    EXPECT_EQ(7 * 60, w.view().scrollPos);
    EXPECT_EQ(30, w.view().graphLeft);  // the display margins are pixels
}

}  // namespace
