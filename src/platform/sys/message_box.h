// The one way the program shows a message box or beeps. No windows here: the window layer
// installs a handler that shows real boxes; without one nothing is shown and MessageBox gives 0.
// Tests install ScriptedMessageBoxes to answer prompts and see what was asked.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// Button sets.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_TYPEMASK = 0xF;
// Icons.
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONERROR = MB_ICONHAND;
constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned MB_ICONASTERISK = 0x40;
constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr unsigned MB_ICONMASK = 0xF0;
// Default button.
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFMASK = 0xF00;

// Results; 0 means no box was shown.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The buttons of a type in their order, e.g. {IDYES, IDNO, IDCANCEL}.
std::vector<int> MessageBoxButtons(unsigned type);
// The result of pressing the default button (MB_DEFBUTTONn of the type, the first when out of
// range).
int DefaultMessageBoxResult(unsigned type);

// Texts and caption are CP932; owner is the window the box belongs to (may be null).
using MessageBoxHandler =
    std::function<int(void* owner, const char* text, const char* caption, unsigned type)>;
using MessageBeepHandler = std::function<void(unsigned kind)>;

// Each returns the handler it replaces; an empty handler removes it.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
MessageBeepHandler SetMessageBeepHandler(MessageBeepHandler handler);

int MessageBox(void* owner, const char* text, const char* caption, unsigned type);
// Counts up whenever a box, a dialog or a popup menu runs (or scripts) a nested message loop, in
// which anything may have happened to the program's tables.
unsigned NestedLoopSerial();
void NoteNestedLoop();

// Counts up at every event the window layer delivers (to a window, a dialog, a timer, a posted
// call or an object of the layer's own) and at every entry to a program's handler from outside
// any other handler: a mark taken in one handler and looked at in a later one tells whether
// anything else ran in between.
unsigned DeliverySerial();
void NoteDelivery();
// Held by the window layer while the handler of a window timer's firing runs, taken after the
// firing's event was counted and before its handler was entered.
class TimerFiring {
public:
    TimerFiring();
    ~TimerFiring();
    TimerFiring(const TimerFiring&) = delete;
    TimerFiring& operator=(const TimerFiring&) = delete;

private:
    bool outerActive_;
    unsigned outerAt_;
};
// True inside the handler of a timer's firing when, since mark (a DeliverySerial taken in an
// earlier handler), nothing was delivered or entered but that firing: its event and its handler.
bool OnlyThisTimerFiringSince(unsigned mark);
// For the handler of a timer's firing that ran nothing of the program's (a window idle while
// another one works): the firing counts as not delivered, so it does not come between two marks.
// Nothing outside a firing; nothing the handler delivered before the call may have written.
void ForgetIdleTimerFiring();

// kind: 0 or an MB_ICON value. Nothing happens without a handler.
void MessageBeep(unsigned kind);

// Answers message boxes from a queue while it lives and records every box and beep. When the
// queue is empty the default button answers (or the fixed answer set with SetDefaultAnswer).
// An answer that is not a button of the box is still returned as given, so a test can see a
// wrong expectation in the record.
class ScriptedMessageBoxes {
public:
    struct Shown {
        void* owner;
        std::string text;
        std::string caption;
        unsigned type;
        int answer;
    };

    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    ScriptedMessageBoxes& Answer(int result) {
        answers_.push_back(result);
        return *this;
    }
    void SetDefaultAnswer(int result) { defaultAnswer_ = result; }

    const std::vector<Shown>& shown() const { return shown_; }
    const std::vector<unsigned>& beeps() const { return beeps_; }
    size_t unanswered() const { return answers_.size(); }  // queued answers not used yet
    size_t unscripted() const { return unscripted_; }      // boxes answered by the default
    void Clear();

private:
    int Show(void* owner, const char* text, const char* caption, unsigned type);

    std::deque<int> answers_;
    std::vector<Shown> shown_;
    std::vector<unsigned> beeps_;
    int defaultAnswer_ = -1;
    size_t unscripted_ = 0;
    MessageBoxHandler previousBox_;
    MessageBeepHandler previousBeep_;
};

}  // namespace plat
