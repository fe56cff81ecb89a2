// A child window never closes itself: it asks the main window to, each with its own message of
// the main window's table, and stays until the main window takes it away.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/sys/message_box.h"
#include "services/main_window_messages.h"
#include "services/window_ops.h"
#include "views/dia/dia_edit_window.h"
#include "views/dia/diagram_window.h"
#include "views/dia/timetable_window.h"
#include "views/operation/board_window.h"
#include "views/operation/log_window.h"
#include "views/operation/message_window.h"
#include "views/operation/passenger_edit_window.h"
#include "views/operation/passenger_graph_window.h"
#include "views/operation/ranking_window.h"
#include "views/operation/train_info_window.h"
#include "views/sample_line_fixture.h"

namespace {

using viewstest::SampleLine;

// The window operations are swapped for a recorder, so a close request is noted instead of
// delivered. Each case then builds one window, calls its OnClose directly and compares what was
// recorded.
TEST_F(SampleLine, EveryChildWindowAsksTheMainWindowToCloseItWithItsOwnMessage) {
    plat::ScriptedMessageBoxes boxes;
    ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
    plat::FrameWindow main;
    ASSERT_TRUE(main.Create("main", plat::WS_OVERLAPPEDWINDOW, plat::Rect{0, 0, 100, 100}));
    std::vector<std::pair<void*, unsigned>> sent;
    WindowOps ops;
    ops.sendMessage = [&](void* w, unsigned m, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        sent.emplace_back(w, m);
        return 0;
    };
    const WindowOps previous = SetWindowOps(ops);
    // Kept as plat::Window*, the type compared below as void*: converting straight from
    // FrameWindow* could give another address if that base did not lie at the start.
    plat::Window* owner = &main;
    ViewManager* vm = &vm_;
    const struct {
        const char* window;
        // A factory rather than a ready window, so that each window is built only in its own
        // round.
        std::function<plat::FrameWindow*()> open;
        unsigned message;
    } cases[] = {
        {"diagram", [&] { return new views::DiaGramWindow(owner, vm); }, kMsgCloseDiagramWindow},
        {"log", [&] { return new views::LogWindow(owner, vm); }, kMsgCloseLogWindow},
        {"board", [&] { return new views::BoardWindow(owner, vm); }, kMsgCloseBoardWindow},
        {"status", [&] { return new views::RankingWindow(owner, vm); }, kMsgCloseStatusWindow},
        {"passenger edit", [&] { return new views::PassengerEditWindow(owner, vm); }, kMsgClosePassengerEditWindow},
        {"passenger graph", [&] { return new views::PassengerGraphWindow(owner, vm); }, kMsgClosePassengerGraphWindow},
        {"dia edit", [&] { return new views::DiaEditWindow(owner, vm); }, kMsgCloseDiaEditWindow},
        {"message", [&] { return new views::MsgWindow(owner, vm); }, kMsgCloseMessageWindow},
        {"train information", [&] { return new views::TrainInfoWindow(owner, vm); }, kMsgCloseTrainInfoWindow},
        {"timetable", [&] { return new views::TimeTableWindow(owner, vm); }, kMsgCloseTimetableWindow},
    };
    for (const auto& c : cases) {
        // With nothing handling the request, this pointer takes the main window's part and deletes
        // the window when the round ends.
        std::unique_ptr<plat::FrameWindow> w(c.open());
        ASSERT_NE(w, nullptr) << c.window;
        // Drops the earlier rounds' messages and those of construction, leaving only what OnClose
        // sends.
        sent.clear();
        w->OnClose();
        // Comparing the whole list also fails on a second message, a wrong receiver or none sent:
        // the log window must leave exactly {owner, kMsgCloseLogWindow}.
        EXPECT_EQ(sent, (std::vector<std::pair<void*, unsigned>>{{owner, c.message}})) << c.window;
        EXPECT_TRUE(IsMainWindowMessage(c.message)) << c.window;
        EXPECT_TRUE(w->IsWindow()) << c.window;
    }
    // The recorder refers to the local list, which ends with this test, so it must not stay
    // installed.
    SetWindowOps(previous);
}

}  // namespace
