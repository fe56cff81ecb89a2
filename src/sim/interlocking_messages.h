// What the interlocking tells the dispatcher: refusals of route requests and point throws, and
// the notices of a temporary change of a point's control mode. Both go to the message list;
// nothing is shown or played during a fast simulation, when the list takes no messages either.
#pragma once

// The default beep, then the line.
void ReportRefusal(const char* text);
// The line only.
void ReportNotice(const char* text);
