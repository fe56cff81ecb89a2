// The train windows on the shipped sample line after a few minutes of its morning: every window
// shows the running railway. With VELMORA_SCREENSHOT_DIR set, each window's picture is kept there
// as a PNG.
#include "views/operation/board_window.h"
#include "views/operation/log_window.h"
#include "views/operation/message_window.h"
#include "views/operation/operation_windows.h"
#include "views/operation/passenger_edit_window.h"
#include "views/operation/passenger_graph_window.h"
#include "views/operation/ranking_window.h"
#include "views/operation/train_info_window.h"
#include "views/sample_line_fixture.h"

namespace {

using viewstest::SampleLine;

TEST_F(SampleLine, EveryWindowShowsTheRunningLine) {
    plat::ScriptedMessageBoxes boxes;
    ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
    ASSERT_GT(g_trainCount, 2);
    const DayRunResult r = RunDay(vm_, g_simTime + 1500);
    ASSERT_TRUE(r.started);

    ViewManager::Factories factories;
    views::AddOperationWindowFactories(&factories);
    vm_.SetFactories(factories);
    vm_.OpenBoardWindow();
    vm_.OpenTrainInfoWindow();
    ASSERT_NE(nullptr, vm_.boardWindow());
    std::unique_ptr<views::LogWindow> log(views::OpenLogWindow(nullptr, &vm_));
    std::unique_ptr<views::MsgWindow> msg(views::OpenMessageWindow(nullptr, &vm_));
    std::unique_ptr<views::RankingWindow> ranking(views::OpenRankingWindow(nullptr, &vm_));
    std::unique_ptr<views::PassengerEditWindow> edit(views::OpenPassengerEditWindow(nullptr, &vm_));
    std::unique_ptr<views::PassengerGraphWindow> graph(views::OpenPassengerGraphWindow(nullptr, &vm_));
    auto* board = static_cast<views::BoardWindow*>(vm_.boardWindow());
    auto* info = static_cast<views::TrainInfoWindow*>(vm_.trainInfoWindow());
    const plat::Rect places[] = {{0, 0, 330, 560}, {340, 0, 940, 180}, {340, 190, 940, 330}, {340, 340, 940, 560},
                                 {950, 0, 1200, 560}, {0, 570, 700, 990}, {710, 570, 1100, 990}};
    plat::FrameWindow* frames[] = {board, info, log.get(), msg.get(), ranking.get(), edit.get(), graph.get()};
    for (int k = 0; k < 7; ++k) {
        frames[k]->ShowWindow(plat::SW_SHOW);
        frames[k]->MoveWindow(places[k]);
    }
    plat::Application::ProcessEvents();

    // Follow a moving train; pick three for the information window.
    int moving = 0;
    for (int t = 1; t <= g_trainCount; ++t)
        if (g_trains[t].diagram > 0 && IsMovingState(g_trains[t].state) && !moving) moving = t;
    ASSERT_NE(0, moving);
    vm_.ShowTrainInBoardWindow(moving);
    for (int t = std::min(g_trainCount, 3); t >= 1; --t) vm_.ShowTrainInTrainInfoWindow(t);
    vm_.ShowTrainInTrainInfoWindow(moving);
    views::RebuildStationLinks();
    graph->CheckStationLinks();

    // A minute more with the windows open, the ticker running every 200 ms of it.
    const int rail = g_trains[moving].headRail, position = g_trains[moving].headPositionFine;
    for (int s = 0; s < 60; ++s) {
        RunSimulatedSecond(&vm_);
        for (int k = 0; k < 5; ++k) board->OnTimer(views::BoardWindow::kTimerId);
    }
    // The edit window on the first pair with a curve of its own.
    for (int i = 0; i < g_passengerDemandCount; ++i)
        if (g_passengerDemands[i].toStation != 0 && g_passengerDemands[i].count > 0) {
            edit->view().origin = g_passengerDemands[i].fromStation;
            edit->view().destination = g_passengerDemands[i].toStation;
            break;
        }
    vm_.RedrawAllViews();
    edit->Redraw();
    graph->Redraw();

    EXPECT_FALSE(views::LogLines().empty());
    EXPECT_GT(NotWhite(log->BackBuffer()), 500);
    EXPECT_GT(NotWhite(msg->BackBuffer()), 500);
    EXPECT_EQ(moving, info->picked().trains().front());
    int columns = 0, followed = 0;
    for (int v : info->columnMap()) {
        columns += v != 0;
        followed += v == moving;
    }
    EXPECT_GT(columns, 200);
    EXPECT_GT(followed, 40);
    int rows = 0;
    for (int v : ranking->trainRows()) rows += v != 0;
    EXPECT_GT(rows, 100);
    EXPECT_FALSE(board->ticker().shown.empty() && board->ticker().composed.empty());
    EXPECT_GT(NotWhite(board->BackBuffer()), 5000);
    EXPECT_TRUE(g_trains[moving].headRail != rail || g_trains[moving].headPositionFine != position);
    EXPECT_GT(graph->loads().largest, 1);
    int blue = 0;
    const plat::Bitmap& curve = edit->BackBuffer();
    for (int y = 100; y < curve.Height(); ++y)
        for (int x = 0; x < curve.Width(); ++x) blue += (curve.GetPixel(x, y) & 0xFFFFFF) == plat::RGB(0, 0, 255);
    EXPECT_GT(blue, 50);

    Keep(*board, "board");
    Keep(*info, "train_info");
    Keep(*log, "log");
    Keep(*msg, "message");
    Keep(*ranking, "status");
    Keep(*edit, "passenger_edit");
    Keep(*graph, "passenger_graph");
    vm_.CloseBoardWindow();
    vm_.CloseTrainInfoWindow();
    vm_.SetLogWindow(nullptr);
    vm_.SetMessageWindow(nullptr);
    vm_.SetRankingWindow(nullptr);
    vm_.SetPassengerEditWindow(nullptr);
    vm_.SetPassengerGraphWindow(nullptr);
    g_messageList->SetWindow(nullptr);
}

}  // namespace
