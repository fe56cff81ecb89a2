/*
 * Sends interlocking text to g_messageList; the refusal checks for fast simulation itself because
 * its beep bypasses the list.
 */
#include "sim/interlocking_messages.h"

#include "platform/sys/message_box.h"
#include "services/message_list.h"
#include "services/run_state.h"

void ReportRefusal(const char* text) {
    if (IsFastSimulating()) return;
    plat::MessageBeep(plat::MB_OK);
    ReportNotice(text);
}

void ReportNotice(const char* text) {
    if (g_messageList) g_messageList->AddMessage(text);
}
