// The one application-wide token of modal work (a dialog or a long job of some window), so that
// no second window starts conflicting work meanwhile. While the main window holds it, the windows
// the user brings forward are minimised (by the view manager) and listed here; the final End
// shows them again.
//
// Windows are handles (window_ops.h). Callers: CheckNotBusy(self) and return on false, then
// Begin(own kind) ... End() on every way out (BusyHold does both ends).
#pragma once

// The kind of a window as owner of the lock.
using WindowKind = int;
constexpr WindowKind kKindNone = 0;
constexpr WindowKind kKindMainWindow = 1;
constexpr WindowKind kKindDisplayWindow = 2;
constexpr WindowKind kKindDiaEditWindow = 3;
constexpr WindowKind kKindDiagramWindow = 4;
constexpr WindowKind kKindTimetableWindow = 5;
constexpr WindowKind kKindBoardWindow = 6;
constexpr WindowKind kKindPassengerEditWindow = 7;
constexpr WindowKind kKindPassengerGraphWindow = 8;
constexpr WindowKind kKindTrainUnitDialog = 9;

class BusyLock {
public:
    static constexpr int kHiddenCapacity = 27;

    explicit BusyLock(void* mainWindow);

    // Takes the lock for kind, or nests inside the held one (the first owner stays). True.
    bool Begin(WindowKind kind);
    // Leaves one level; the last one frees the lock and shows the hidden windows again, the last
    // listed first. An End with the lock free does nothing. True.
    bool End();

    bool IsBusy() const { return owner_ != kKindNone; }
    // True when free; otherwise tells the user which window is busy (box owned by parent, or by
    // the main window when parent is null; the board window refuses silently) and gives false.
    bool CheckNotBusy(void* parent) const;

    // Lists a window minimised while the lock is held. A window already listed, a null one, or
    // one past the list's room is not listed again.
    void AddHiddenWindow(void* window);
    bool IsHiddenWindow(void* window) const;

    WindowKind owner() const { return owner_; }
    int depth() const { return depth_; }
    int hiddenCount() const { return hiddenCount_; }
    void* mainWindow() const { return mainWindow_; }

    // The refusal text of a kind (CP932, ends with a line feed); null for kinds that have none.
    static const char* BusyText(WindowKind kind);

private:
    void* mainWindow_;
    WindowKind owner_ = kKindNone;
    int depth_ = 0;
    void* hidden_[kHiddenCapacity] = {};
    int hiddenCount_ = 0;
};

// The program's one lock; set by the main window, null before it exists (then nothing is busy).
extern BusyLock* g_busyLock;

// Holds the lock for one scope.
class BusyHold {
public:
    BusyHold(BusyLock* lock, WindowKind kind) : lock_(lock) {
        if (lock_) lock_->Begin(kind);
    }
    ~BusyHold() {
        if (lock_) lock_->End();
    }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    BusyLock* lock_;
};

// A message box with g_busyLock held by kind while it is up.
int MessageBoxUnderLock(WindowKind kind, void* owner, const char* text, const char* caption, unsigned type);
