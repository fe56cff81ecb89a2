/*
 * Sends message boxes and beeps to one replaceable handler each, and keeps the counters by which a
 * caller can tell whether other code ran in between. A box request first moves the nested loop
 * count, then runs the installed handler. The delivery count works by marks: the window layer
 * counts an event, holds a TimerFiring around a timer's handler, and that handler compares the
 * count with an earlier mark or takes its own firing back out. The scripted boxes plug into the
 * same handler slots and put the former handlers back when destroyed.
 */
#include "platform/sys/message_box.h"

#include <utility>

namespace plat {
namespace {

MessageBoxHandler& BoxHandler() {
    static MessageBoxHandler handler;
    return handler;
}

MessageBeepHandler& BeepHandler() {
    static MessageBeepHandler handler;
    return handler;
}

}  // namespace

std::vector<int> MessageBoxButtons(unsigned type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

int DefaultMessageBoxResult(unsigned type) {
    std::vector<int> buttons = MessageBoxButtons(type);
    // MB_DEFBUTTON3 is 0x200 and gives index 2; with MB_YESNO, which has two buttons, that falls
    // back to index 0, IDYES.
    size_t index = (type & MB_DEFMASK) >> 8;
    return buttons[index < buttons.size() ? index : 0];
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return std::exchange(BoxHandler(), std::move(handler));
}

MessageBeepHandler SetMessageBeepHandler(MessageBeepHandler handler) {
    return std::exchange(BeepHandler(), std::move(handler));
}

namespace {
unsigned g_nestedLoops = 0;
}  // namespace

unsigned NestedLoopSerial() { return g_nestedLoops; }
void NoteNestedLoop() { ++g_nestedLoops; }

namespace {
unsigned g_deliveries = 0;
unsigned g_forgotten = 0;  // counted for idle timer firings
bool g_firingActive = false;
unsigned g_firingAt = 0;  // the count once the firing's own event was counted

unsigned Delivered() { return g_deliveries - g_forgotten; }
}  // namespace

unsigned DeliverySerial() { return Delivered(); }
void NoteDelivery() { ++g_deliveries; }

// The outer firing's state is saved because a handler may run a nested loop in which another timer
// fires.
TimerFiring::TimerFiring() : outerActive_(g_firingActive), outerAt_(g_firingAt) {
    g_firingActive = true;
    g_firingAt = Delivered();
}

TimerFiring::~TimerFiring() {
    g_firingActive = outerActive_;
    g_firingAt = outerAt_;
}

bool OnlyThisTimerFiringSince(unsigned mark) {
    // One event (the firing's) before the handler, one entry (its own) after.
    return g_firingActive && g_firingAt == mark + 1 && Delivered() == g_firingAt + 1;
}

void ForgetIdleTimerFiring() {
    if (!g_firingActive) return;
    // The firing's event, counted before g_firingAt was taken, and everything counted since.
    g_forgotten += Delivered() - (g_firingAt - 1);
}

int MessageBox(void* owner, const char* text, const char* caption, unsigned type) {
    NoteNestedLoop();
    // A copy, so a handler may replace itself while its box is up.
    MessageBoxHandler handler = BoxHandler();
    if (!handler) return 0;
    return handler(owner, text ? text : "", caption ? caption : "", type);
}

void MessageBeep(unsigned kind) {
    MessageBeepHandler handler = BeepHandler();
    if (handler) handler(kind);
}

ScriptedMessageBoxes::ScriptedMessageBoxes() {
    previousBox_ = SetMessageBoxHandler(
        [this](void* owner, const char* text, const char* caption, unsigned type) {
            return Show(owner, text, caption, type);
        });
    previousBeep_ = SetMessageBeepHandler([this](unsigned kind) { beeps_.push_back(kind); });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    // Scripts that overlap must end in reverse order, or a handler pointing at a destroyed object
    // is put back.
    SetMessageBoxHandler(std::move(previousBox_));
    SetMessageBeepHandler(std::move(previousBeep_));
}

void ScriptedMessageBoxes::Clear() {
    answers_.clear();
    shown_.clear();
    beeps_.clear();
    unscripted_ = 0;
}

int ScriptedMessageBoxes::Show(void* owner, const char* text, const char* caption, unsigned type) {
    int answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    } else {
        ++unscripted_;
        // A negative default answer means none was set.
        answer = defaultAnswer_ >= 0 ? defaultAnswer_ : DefaultMessageBoxResult(type);
    }
    shown_.push_back(Shown{owner, text, caption, type, answer});
    return answer;
}

}  // namespace plat
