// Stand-in windows and window operations for the shell tests: every call lands in one shared log
// as "name.Call(args)", so a test can check which windows were reached and in what order.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/child_windows.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "platform/text/cp932.h"

namespace apptest {

// Shared by raw pointer between the fakes and RecordingWindowOps, so it has to outlive both: ~Fake
// still writes its "deleted" entry here. The order of calls across several windows is simply the
// order of the pushes.
struct CallLog {
    std::vector<std::string> calls;
    // Fake adds its entry when built and takes it out when destroyed; a test that uses plain
    // addresses as handles fills the map itself.
    std::map<void*, std::string> names;  // handle -> window name, for the window operations

    void Add(std::string s) { calls.push_back(std::move(s)); }
    std::string NameOf(void* h) const {
        auto it = names.find(h);
        // "?" marks a handle with no entry, such as that of a window already deleted. find() keeps
        // the lookup const and adds no empty entry as operator[] would.
        return it == names.end() ? "?" : it->second;
    }
    // The calls that start with prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> out;
        // Compared from position 0, so With("board.") returns "board.Redraw" but not
        // "main.SetBoardWindow(board)". An empty prefix returns the whole log.
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
    // Compares the whole entry, arguments included: after SetTrain(5) on the board,
    // Count("board.SetTrain(5)") is 1 and Count("board.SetTrain") is 0.
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }
    // Leaves names alone, so windows that are still open keep their names in later entries.
    void Clear() { calls.clear(); }
};

// Turns a window interface into a fake whose own address is its handle. Derived fakes log through
// Note(), which puts the name in front.
template <class Base>
class Fake : public Base {
public:
    Fake(CallLog* log, std::string name) : log_(log), name_(std::move(name)) {
        // The key is the same this pointer that WindowHandle() returns, so a window reached
        // through its interface is found under the name given here.
        log_->names[this] = name_;
    }
    ~Fake() override {
        Note("deleted");
        // A later window may be allocated at the same address; without the erase a handle to the
        // dead one would go on giving the old name.
        log_->names.erase(this);
    }
    void* WindowHandle() override { return this; }
    const std::string& name() const { return name_; }

protected:
    void Note(const std::string& call) { log_->Add(name_ + "." + call); }
    CallLog* log_;
    std::string name_;
};

// Writes a window argument into a log entry: "null" for no pointer, "?" for a window missing from
// names. The window must still be alive, as it is asked for its handle.
inline std::string N(ViewWindow* w, CallLog* log) { return w ? log->NameOf(w->WindowHandle()) : "null"; }

class FakeDisplay : public Fake<DisplayWindowBase> {
public:
    // The slot number is part of the name, so slot 3 logs as "panel3.Redraw".
    FakeDisplay(CallLog* log, int number) : Fake(log, "panel" + std::to_string(number)) {}
    // Handed out by GetCaption() without a log entry; a test may set it to give the panel another
    // caption.
    std::string caption = "panel";

    void SetLinkedWindows(DiaEditControllerBase* c, DiaEditWindowBase* e, BoardWindowBase* b,
                          TrainInfoWindowBase* t) override {
        // The controller has no entry in names, so the log tells only whether one was passed; the
        // three windows appear by name.
        Note(std::string("SetLinkedWindows(") + (c ? "ctl" : "null") + "," + N(e, log_) + "," +
             N(b, log_) + "," + N(t, log_) + ")");
    }
    void SaveWindowState() override { Note("SaveWindowState"); }
    void DestroyView() override { Note("DestroyView"); }
    void Refresh() override { Note("Refresh"); }
    void Redraw() override { Note("Redraw"); }
    void UpdateToolbarChecks(DisplayWindowBase* const* panels) override {
        // Collects the indices of the filled slots: with panels in 0 and 2 the entry reads
        // "UpdateToolbarChecks(0,2)", with none "UpdateToolbarChecks()". The array must hold
        // kDisplayWindowSlots pointers, since that many are read.
        std::string open;
        for (int i = 0; i < kDisplayWindowSlots; ++i)
            if (panels[i]) open += (open.empty() ? "" : ",") + std::to_string(i);
        Note("UpdateToolbarChecks(" + open + ")");
    }
    std::string GetCaption() override { return caption; }
    void SetScale(int x, int y) override { Note(plat::Format("SetScale(%d,%d)", x, y)); }
    void CentreOn(int x, int y) override { Note(plat::Format("CentreOn(%d,%d)", x, y)); }
    void ShowTrain(int t) override { Note(plat::Format("ShowTrain(%d)", t)); }
    void SetFollowedTrain(int t) override { Note(plat::Format("SetFollowedTrain(%d)", t)); }
    void ShowStation(int s) override { Note(plat::Format("ShowStation(%d)", s)); }
    void HighlightStation(int s, int i) override { Note(plat::Format("HighlightStation(%d,%d)", s, i)); }
    void LoadViewState(const char* section, const char*) override {
        // Just the section goes into the entry; the second argument is dropped.
        Note(std::string("LoadViewState(") + section + ")");
    }
    void WriteViewState(std::FILE*) override { Note("WriteViewState"); }
    void ResumeRowEdit() override { Note("ResumeRowEdit"); }
};

// A panel that keeps the clock its toolbar buttons were last set from (-1 before the first time).
class ClockButtonsPanel : public FakeDisplay {
public:
    using FakeDisplay::FakeDisplay;
    void UpdateToolbarChecks(DisplayWindowBase* const* panels) override {
        // The call is still logged like that of a plain FakeDisplay. The clock is copied at this
        // moment, so a change made after the last update does not show, and a test can tell
        // whether the buttons were set before or after the clock changed.
        FakeDisplay::UpdateToolbarChecks(panels);
        started = g_simStarted;
        running = g_simRunning;
    }
    int started = -1, running = -1;
};

class FakeMain : public Fake<MainWindowBase> {
public:
    explicit FakeMain(CallLog* log) : Fake(log, "main") {}
    void SetBoardWindow(BoardWindowBase* w) override { Note("SetBoardWindow(" + N(w, log_) + ")"); }
    void SetTrainInfoWindow(TrainInfoWindowBase* w) override {
        Note("SetTrainInfoWindow(" + N(w, log_) + ")");
    }
};

// Does nothing and logs nothing; it gives tests a controller that is not null, which the other
// fakes write as "ctl".
class FakeController : public DiaEditControllerBase {
public:
    void TakeUndoSnapshot() override {}
    void AutoMeasureAllDias(PtrIntPair) override {}
};

class FakeDiaEdit : public Fake<DiaEditWindowBase> {
public:
    explicit FakeDiaEdit(CallLog* log) : Fake(log, "diaEdit") {}
    void Redraw() override { Note("Redraw"); }
    // Answers without a log entry, so queries do not get between the calls a test compares.
    int GetDia() override { return 0; }
    void AutoMeasureAndSet() override { Note("AutoMeasureAndSet"); }
    void SwitchPoint(int p) override { Note(plat::Format("SwitchPoint(%d)", p)); }
};

class FakeDiagram : public Fake<DiagramWindowBase> {
public:
    explicit FakeDiagram(CallLog* log) : Fake(log, "diagram") {}
    void Redraw() override { Note("Redraw"); }
    void Relayout() override { Note("Relayout"); }
    void SelectDia(int d) override { Note(plat::Format("SelectDia(%d)", d)); }
    void FollowCurrentTime(int f) override { Note(plat::Format("FollowCurrentTime(%d)", f)); }
    void OnPlayMode() override { Note("OnPlayMode"); }
    void OnEditMode() override { Note("OnEditMode"); }
};

class FakeTimetable : public Fake<TimetableWindowBase> {
public:
    explicit FakeTimetable(CallLog* log) : Fake(log, "timetable") {}
    void Redraw() override { Note("Redraw"); }
    void ApplyDisplayTarget() override { Note("ApplyDisplayTarget"); }
};

// For windows whose one logged call besides "deleted" is Redraw. The constructor is inherited, so
// whoever creates the fake chooses its name.
template <class Base>
class FakeRedrawOnly : public Fake<Base> {
public:
    using Fake<Base>::Fake;
    // this-> is required: Note() sits in a base that depends on Base, where an unqualified name is
    // not looked up.
    void Redraw() override { this->Note("Redraw"); }
};
using FakeLog = FakeRedrawOnly<LogWindowBase>;
using FakePassengerEdit = FakeRedrawOnly<PassengerEditWindowBase>;
using FakeMessage = FakeRedrawOnly<MessageWindowBase>;

class FakeRanking : public Fake<RankingWindowBase> {
public:
    explicit FakeRanking(CallLog* log) : Fake(log, "ranking") {}
    void Redraw() override { Note("Redraw"); }
    void Refresh() override { Note("Refresh"); }
};

class FakePassengerGraph : public Fake<PassengerGraphWindowBase> {
public:
    explicit FakePassengerGraph(CallLog* log) : Fake(log, "passengerGraph") {}
    void Redraw() override { Note("Redraw"); }
    void CheckStationLinks() override { Note("CheckStationLinks"); }
};

class FakeBoard : public Fake<BoardWindowBase> {
public:
    explicit FakeBoard(CallLog* log) : Fake(log, "board") {}
    void Redraw() override { Note("Redraw"); }
    int GetTrain() override { return train; }
    void SetTrain(int t) override {
        // Kept as well as logged, so that GetTrain() gives back the last train set; before that it
        // gives 0.
        train = t;
        Note(plat::Format("SetTrain(%d)", t));
    }
    void SetDiaEditLinks(DiaEditControllerBase* c, DiaEditWindowBase* e) override {
        Note(std::string("SetDiaEditLinks(") + (c ? "ctl" : "null") + "," + N(e, log_) + ")");
    }
    void SaveSettings() override { Note("SaveSettings"); }
    void DeleteWindowRef() override { Note("DeleteWindowRef"); }
    int train = 0;
};

class FakeTrainInfo : public Fake<TrainInfoWindowBase> {
public:
    explicit FakeTrainInfo(CallLog* log) : Fake(log, "trainInfo") {}
    void Redraw() override { Note("Redraw"); }
    void AddTrain(int t) override { Note(plat::Format("AddTrain(%d)", t)); }
    void ClearTrains() override { Note("ClearTrains"); }
    void SetBoardWindow(BoardWindowBase* b) override { Note("SetBoardWindow(" + N(b, log_) + ")"); }
    void SaveSettings() override { Note("SaveSettings"); }
    void FreeRowMap() override { Note("FreeRowMap"); }
};

// Installs window operations that log "op name(args)" for as long as it lives.
class RecordingWindowOps {
public:
    explicit RecordingWindowOps(CallLog* log, int screenWidth = 1280, int screenHeight = 1024) {
        WindowOps ops;
        // Looks the name up when the operation runs, not when it is installed, so windows created
        // after the recorder are named too.
        auto name = [log](void* w) { return log->NameOf(w); };
        ops.showNormal = [log, name](void* w) { log->Add("showNormal " + name(w)); };
        ops.minimize = [log, name](void* w) { log->Add("minimize " + name(w)); };
        // The state is part of the entry, as in "topMost board on".
        ops.setTopMost = [log, name](void* w, bool on) {
            log->Add("topMost " + name(w) + (on ? " on" : " off"));
        };
        ops.bringToTop = [log, name](void* w) { log->Add("bringToTop " + name(w)); };
        ops.setForeground = [log, name](void* w) { log->Add("foreground " + name(w)); };
        ops.setToolWindow = [log, name](void* w, bool on) {
            log->Add("toolWindow " + name(w) + (on ? " on" : " off"));
        };
        // Captions go to their own list and not to the log, without the window they were meant
        // for. text must not be null, as a std::string is made from it.
        ops.setCaption = [this](void*, const char* text) { captions.push_back(text); };
        ops.setMenuItem = [this, name](void* w, int command, const char* text, bool checked,
                                       bool enabled) {
            // The window's name is stored rather than its handle, so the record can still be read
            // after the window is gone.
            menuItems.push_back({name(w), command, text, checked, enabled});
        };
        // Keeps the handle and message number, drops both parameters and answers 0.
        ops.sendMessage = [this](void* w, unsigned m, std::uintptr_t, std::intptr_t) -> std::intptr_t {
            messages.push_back({w, m});
            return 0;
        };
        // A test passes a screenWidth of 0 to have the query return false; both sizes are written
        // even then.
        ops.screenSize = [screenWidth, screenHeight](int* w, int* h) {
            *w = screenWidth;
            *h = screenHeight;
            return screenWidth > 0;
        };
        // SetWindowOps hands back the operations it replaces. Recorders that overlap must
        // therefore end in the reverse order of their creation, or the wrong set is put back.
        previous_ = SetWindowOps(std::move(ops));
    }
    ~RecordingWindowOps() { SetWindowOps(std::move(previous_)); }
    // The installed lambdas hold this, so a copy would receive no records, and its destructor
    // would put operations back a second time.
    RecordingWindowOps(const RecordingWindowOps&) = delete;
    RecordingWindowOps& operator=(const RecordingWindowOps&) = delete;

    struct MenuItem {
        std::string window;
        int command;
        std::string text;
        bool checked;
        bool enabled;
    };
    struct Message {
        // The raw handle, to be compared with a window's address; not a name as in MenuItem.
        void* window;
        unsigned message;
    };
    std::vector<std::string> captions;
    std::vector<MenuItem> menuItems;
    std::vector<Message> messages;

private:
    WindowOps previous_;
};

// For the span of a test: track panel 0 of the view manager opened as a FakeDisplay that notes
// its calls in the log; closed and the manager's own makers given back at the end.
class FakePanelZero {
public:
    // The makers are saved before SetFactories() below replaces them.
    FakePanelZero(ViewManager& vm, CallLog& log) : vm_(vm), saved_(vm.factories()) {
        // Starts from the manager's own makers, so windows other than display panels are still
        // made as before.
        ViewManager::Factories f = saved_;
        // log is held by reference and must outlive the panel, which writes to it up to its
        // destructor. The new panel goes to the manager; no pointer to it is kept here.
        f.displayWindow = [&log](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
            return new FakeDisplay(&log, n);
        };
        // Has to come before OpenDisplayWindow(), or panel 0 would be made by the manager's own
        // maker.
        vm.SetFactories(f);
        vm.OpenDisplayWindow(0);
    }
    ~FakePanelZero() {
        // Undoes the constructor in reverse: the panel is closed while the fake maker is still in
        // place, then the saved makers return.
        vm_.CloseDisplayWindow(0);
        vm_.SetFactories(saved_);
    }
    FakePanelZero(const FakePanelZero&) = delete;
    FakePanelZero& operator=(const FakePanelZero&) = delete;

private:
    // A reference, so the manager must outlive this object.
    ViewManager& vm_;
    const ViewManager::Factories saved_;
};

}  // namespace apptest
