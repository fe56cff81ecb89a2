// The private messages of the main window (WM_USER + 0x100 to WM_USER + 0x133): child windows,
// the controller and the core ask the main window through them, since a child window never closes
// itself. One name per value; the values are those every sender and the handler have always used.
#pragma once

enum : unsigned {
    kMsgCloseDiagramWindow = 0x500,
    kMsgCloseLogWindow = 0x501,
    kMsgCloseBoardWindow = 0x502,
    kMsgCloseStatusWindow = 0x503,
    kMsgClosePassengerEditWindow = 0x504,
    kMsgSignalsChanged = 0x505,
    kMsgClosePassengerGraphWindow = 0x508,
    kMsgPassengerDemandChanged = 0x509,
    kMsgFreeAll = 0x50a,
    kMsgQuitRequest = 0x50b,
    kMsgShowEditedDia = 0x512,  // the diagram window selects the dia of the dia edit window
    kMsgCloseDiaEditWindow = 0x513,
    kMsgRedrawDiaEditWindow = 0x514,
    kMsgOpenDiaEditWindow = 0x517,  // opened and linked before the message returns
    kMsgCloseDisplayWindow = 0x523,  // the panel whose number is in g_displayWindowToClose
    kMsgRedrawDisplayWindows = 0x524,
    kMsgCloseMessageWindow = 0x525,
    kMsgRedrawMessageWindow = 0x526,
    kMsgCloseTrainInfoWindow = 0x527,
    kMsgCloseTimetableWindow = 0x528,
    kMsgLoadImages = 0x529,
    kMsgDataInit = 0x533,
};

// Whether the main window hands the message to its private handler.
constexpr bool IsMainWindowMessage(unsigned message) {
    return message >= kMsgCloseDiagramWindow && message <= kMsgDataInit;
}
