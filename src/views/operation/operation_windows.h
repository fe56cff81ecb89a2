// How the main window opens the train windows (its Window menu and start-up), in one place.
//
//   board window             ViewManager::OpenBoardWindow (factory below), ShowTrainInBoardWindow
//   train information        ViewManager::OpenTrainInfoWindow (factory below), ShowTrainInTrainInfoWindow
//   log window               OpenLogWindow            (closes: kMsgCloseLogWindow to the main window)
//   message window           OpenMessageWindow        (kMsgCloseMessageWindow)
//   status window            OpenRankingWindow        (kMsgCloseStatusWindow)
//   passenger edit window    OpenPassengerEditWindow  (kMsgClosePassengerEditWindow; kMsgPassengerDemandChanged)
//   passenger graph window   OpenPassengerGraphWindow (kMsgClosePassengerGraphWindow)
//
// Each Open function registers the window in the view manager's slot (the message window also
// in the message list); the main window deletes it on the close message after clearing the slot
// (and the message list's window). SetOperationWindowSettings gives them the
// settings ini, the child windows' extended style, the shared key handler and the dia-edit
// controller's calls.
#pragma once

#include "services/view_manager.h"
#include "views/operation/board_window.h"
#include "views/operation/log_window.h"
#include "views/operation/message_window.h"
#include "views/operation/passenger_edit_window.h"
#include "views/operation/passenger_graph_window.h"
#include "views/operation/ranking_window.h"
#include "views/operation/train_info_window.h"

namespace views {

// The board and train information makers of the view manager's factories.
inline void AddOperationWindowFactories(ViewManager::Factories* f) {
    f->boardWindow = CreateBoardWindow;
    f->trainInfoWindow = CreateTrainInfoWindow;
}

}  // namespace views
