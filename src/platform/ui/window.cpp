// Windows: the Qt widgets behind Window, FrameWindow and View.
#include "platform/ui/window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QKeySequence>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui_private.h"

namespace plat {

// Called from both DestroyWindow and the destructor, so one window can be reported twice, the
// second time while its object is being torn down.
void MainWindowGone(Window* window);       // application.cpp
void AttachMenuBar(Menu* menu, QMenuBar* bar, Window* owner);  // menu.cpp

namespace {

// Widgets that belong to a window and must forget it when it goes.
class FrameTop : public QWidget, public ImplHolder {
public:
    FrameTop(WindowImpl* i, QWidget* parent, Qt::WindowFlags f) : QWidget(parent, f) { impl = i; }
    // Qt may delete this widget on its own, for example along with the owner's top widget; the
    // window is then told to drop its pointers. When WindowImpl::Destroy starts the deletion it
    // has cleared impl beforehand, and nothing is reported back.
    ~FrameTop() override {
        if (impl) impl->WidgetGone(this);
    }

protected:
    // Close and drag-and-drop events end in HandleTopLevelEvent; moves, state changes and
    // activation go on to QWidget as well. A program handler may destroy the window in between,
    // and this widget still exists afterwards because Destroy postpones the deletion while a
    // handler runs.
    bool event(QEvent* e) override {
        if (impl && HandleTopLevelEvent(impl, this, e)) return true;
        return QWidget::event(e);
    }
};

// Outermost widget of a View, holding its client and scroll bars. It needs no event hook, as
// closing, activation and drops belong to the top-level window around it.
class ViewWidget : public QWidget, public ImplHolder {
public:
    ViewWidget(WindowImpl* i, QWidget* parent) : QWidget(parent) { impl = i; }
    ~ViewWidget() override {
        if (impl) impl->WidgetGone(this);
    }
};

// Raw pointers to the impls, entered by the Window constructor and taken out by ~WindowImpl. An
// impl can outlive its Window while a Dispatch holds it, so readers compare or check owner before
// using an entry.
std::vector<WindowImpl*>& AllImpls() {
    static std::vector<WindowImpl*> all;
    return all;
}

// ---- owner-modal input blocking ----

std::map<QWidget*, int>& BlockedWindows() {
    static std::map<QWidget*, int> blocked;
    return blocked;
}

// Dialogs now run by RunOwnerModal, innermost last. An entry turns null when its dialog is deleted
// along with its owner, so readers must skip nulls.
std::vector<QPointer<QWidget>>& ModalStack() {
    static std::vector<QPointer<QWidget>> stack;
    return stack;
}

// Application-wide filter that swallows input meant for a blocked window. Event types not listed,
// such as painting, resizing and timers, pass, so the blocked window keeps drawing itself behind
// the modal one.
class InputBlocker : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
            case QEvent::Close:
            case QEvent::Drop:
                break;
            default:
                return false;
        }
        QWidget* w = qobject_cast<QWidget*>(object);
        if (!w) return false;
        // window() stops at the nearest top-level widget. A dialog is a Qt child of the window it
        // blocks but is a window itself, so its own input is not caught here.
        if (!OwnerDisable::IsBlocked(w->window())) return false;
        // A close event starts out accepted, and Qt hides the window after an accepted one even if
        // a filter swallowed it; ignoring it keeps the window up.
        if (e->type() == QEvent::Close) e->ignore();
        if (e->type() == QEvent::MouseButtonPress) {
            // As the original platform does: the click brings the modal window forward.
            for (auto it = ModalStack().rbegin(); it != ModalStack().rend(); ++it) {
                if (*it && (*it)->isVisible()) {
                    (*it)->raise();
                    (*it)->activateWindow();
                    break;
                }
            }
        }
        return true;
    }
};

// Installs the filter on first use, when qApp exists, and once for the process: OwnerDisable calls
// this each time it blocks something.
void InstallBlocker() {
    static InputBlocker* blocker = nullptr;
    if (blocker) return;
    blocker = new InputBlocker;
    blocker->setParent(qApp);
    qApp->installEventFilter(blocker);
}

}  // namespace

// A null owner blocks nothing. The plain address is kept beside the QPointer because the map is
// keyed by it, while the QPointer turns null once the widget goes. key_ is initialised from
// owner_, so owner_ must stay declared first in the class.
OwnerDisable::OwnerDisable(QWidget* owner) : owner_(owner ? owner->window() : nullptr), key_(owner_.data()) {
    if (!key_) return;
    InstallBlocker();
    ++BlockedWindows()[key_];
    // A window that goes while blocked must not leave its address blocked for a later one.
    QObject::connect(owner_.data(), &QObject::destroyed, qApp, [key = key_]() { BlockedWindows().erase(key); });
}

OwnerDisable::~OwnerDisable() {
    if (!key_ || !owner_) return;  // gone: its entry went with it
    auto it = BlockedWindows().find(key_);
    if (it != BlockedWindows().end() && --it->second <= 0) BlockedWindows().erase(it);
}

// Looks up exactly the widget given, without climbing to its parents; callers pass a top-level
// widget.
bool OwnerDisable::IsBlocked(QWidget* window) {
    auto it = BlockedWindows().find(window);
    return it != BlockedWindows().end() && it->second > 0;
}

// Shows the dialog, blocks its owner and runs a nested event loop until the dialog finishes or is
// deleted. Since either it or the owner may go meanwhile, both are watched through QPointers, and
// the raw pointer is not used after the loop. For a deleted dialog there is no result to read and
// 2 is returned.
int RunOwnerModal(QDialog* dialog, QWidget* owner) {
    plat::NoteNestedLoop();
    QPointer<QDialog> guard(dialog);
    QPointer<QWidget> ownerTop(owner ? owner->window() : nullptr);
    {
        // The surrounding block ends this before the owner is activated below. The owner then
        // counts as blocked only if something else still holds it, such as another modal dialog.
        OwnerDisable disable(owner);
        ModalStack().push_back(dialog);
        QEventLoop loop;
        QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        // Qt's own modality would block the other windows of the application as well; here
        // OwnerDisable blocks the owner alone.
        dialog->setModal(false);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        // A dialog can finish while it is being shown. Its finished signal has then passed before
        // the loop started, and entering the loop would wait for a quit that no longer comes.
        if (dialog->isVisible()) loop.exec(QEventLoop::DialogExec);
        // A dialog that went with its owner meanwhile is only a null entry now.
        if (guard)
            ModalStack().erase(std::remove(ModalStack().begin(), ModalStack().end(), QPointer<QWidget>(guard.data())),
                               ModalStack().end());
        ModalStack().erase(std::remove(ModalStack().begin(), ModalStack().end(), QPointer<QWidget>()),
                           ModalStack().end());
    }
    // As on the original platform, the owner is active again once its modal window has closed, so
    // that the next key goes to it; without this the focus was left to the window manager, and
    // without one nothing had it. A window the user activated meanwhile keeps the focus.
    QWidget* active = QApplication::activeWindow();
    if (ownerTop && ownerTop->isVisible() && !OwnerDisable::IsBlocked(ownerTop) &&
        (!active || active == guard.data()))
        ownerTop->activateWindow();
    return guard ? guard->result() : 2;
}

namespace {

// A menu key meant for another window than the active one: the active window's own menu bar
// takes it when one of its menus has that access key; otherwise nothing does.
class MenuKeyFilter : public QObject {
public:
    using QObject::QObject;
    // Sits on the menu bars made by NewWindowMenuBar. Returning false lets the bar handle its key,
    // which happens when its window is the active one or none is active; true keeps the key from a
    // bar of another window.
    bool eventFilter(QObject* object, QEvent* e) override {
        if (e->type() != QEvent::Shortcut) return false;
        auto* bar = qobject_cast<QMenuBar*>(object);
        QWidget* active = QApplication::activeWindow();
        if (!bar || !active || bar->window() == active) return false;
        const QKeySequence key = static_cast<QShortcutEvent*>(e)->key();
        for (QMenuBar* own : active->findChildren<QMenuBar*>()) {
            // Owned windows are Qt children of their owner, so the search also finds their menu
            // bars; the window() test leaves just the active window's own.
            if (own->window() != active || !own->isVisible()) continue;
            for (QAction* a : own->actions()) {
                if (a->isVisible() && a->isEnabled() && QKeySequence::mnemonic(a->text()) == key) {
                    own->setActiveAction(a);
                    // As when the menu bar takes the key itself: the first item is chosen.
                    if (QMenu* menu = a->menu())
                        for (QAction* item : menu->actions())
                            if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
                                menu->setActiveAction(item);
                                break;
                            }
                    return true;
                }
            }
        }
        return true;
    }
};

}  // namespace

QMenuBar* NewWindowMenuBar(QWidget* top) {
    static MenuKeyFilter* filter = nullptr;
    // One filter serves the menu bars of every window, as it keeps no state and works out the
    // window from the bar it is called for.
    if (!filter) filter = new MenuKeyFilter(qApp);
    auto* bar = new QMenuBar(top);
    bar->setNativeMenuBar(false);
    bar->installEventFilter(filter);
    return bar;
}

void HideAndActivateOwner(QWidget* top) {
    if (!top) return;
    // Has to be read before hide(), after which the window is no longer the active one.
    const bool wasActive = top->isWindow() && QApplication::activeWindow() == top;
    top->hide();
    QWidget* parent = top->isWindow() ? top->parentWidget() : nullptr;
    QWidget* ownerTop = parent ? parent->window() : nullptr;
    if (!wasActive || !ownerTop || !ownerTop->isVisible() || ownerTop->isMinimized()) return;
    if (!OwnerDisable::IsBlocked(ownerTop)) {
        ownerTop->activateWindow();
        return;
    }
    // The owner waits for a modal window, so the innermost visible dialog gets the activation
    // instead.
    for (auto it = ModalStack().rbegin(); it != ModalStack().rend(); ++it) {
        if (*it && (*it)->isVisible()) {
            (*it)->activateWindow();
            return;
        }
    }
}

bool Application::ModalRunning() {
    for (const QPointer<QWidget>& w : ModalStack())
        if (w) return true;
    return false;
}

// Ends the running dialogs from the innermost outwards. It walks a copy, since ending a dialog can
// run code that changes the stack. The calls just finish the dialogs; each RunOwnerModal loop
// returns later, when control gets back to it.
void Application::EndModals() {
    const std::vector<QPointer<QWidget>> stack = ModalStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        auto* dialog = qobject_cast<QDialog*>(it->data());
        if (!dialog) continue;
        // A dialog of the layer is ended through its own record, so that DoModal gives Cancel.
        auto* holder = dynamic_cast<ImplHolder*>(dialog);
        // A holder whose impl is already null belongs to a window that was destroyed, so the Qt
        // dialog is rejected directly.
        auto* own = holder && holder->impl ? dynamic_cast<Dialog*>(holder->impl->owner) : nullptr;
        if (own) own->EndDialog(IDCANCEL);
        else dialog->done(QDialog::Rejected);
    }
}

// ---- deferred deletion ----

namespace {
std::vector<QPointer<QWidget>>& PendingDeletes() {
    static std::vector<QPointer<QWidget>> pending;
    return pending;
}
}  // namespace

// The widget is queued twice, with Qt and in the list, and whichever comes first deletes it. Its
// QPointer is null after that, so the other route finds nothing to delete.
void DeleteLater(QWidget* widget) {
    PendingDeletes().push_back(widget);
    widget->deleteLater();
}

// Does nothing while a handler is active, as that handler may have been called from an event of
// one of these widgets. The list is swapped out first, because deleting a widget can queue further
// ones.
void DeletePendingWidgets() {
    if (HandlerScope::Active()) return;
    std::vector<QPointer<QWidget>> pending;
    pending.swap(PendingDeletes());
    for (auto& w : pending) delete w.data();
}

// ---- dispatch ----

Dispatch::Dispatch(WindowImpl* impl) : impl_(impl ? impl->shared_from_this() : nullptr) {}

QWidget* WidgetOf(const Window* window) {
    return window && window->Impl() ? window->Impl()->top : nullptr;
}

// For a view this is the frame around it, not the view's own widget.
QWidget* TopWidgetOf(const Window* window) {
    QWidget* w = WidgetOf(window);
    return w ? w->window() : nullptr;
}

Window* OwnerOrMain(Window* owner) {
    // Every window object is listed by its impl until its destructor clears the link.
    if (owner)
        for (WindowImpl* i : AllImpls())
            if (i->owner == owner) return owner;
    return Application::GetMainWindow();
}

Qt::WindowType FrameType(bool owned, bool toolWindow) {
    // An owned frame is of a type the window system keeps in front of its owner (a plain window
    // is not tied to it, and the owner came up over every window it owns whenever it was clicked).
    if (toolWindow) return Qt::Tool;
    return owned ? Qt::Dialog : Qt::Window;
}

// Breadth-first: the list grows while it is walked, so it is indexed, not iterated. If A owns B
// and C, and B owns D, the order is A, B, C, D. A hidden or minimised window is left out together
// with the windows below it.
std::vector<QWidget*> RaiseOrder(QWidget* top) {
    std::vector<QWidget*> order;
    if (!top) return order;
    order.push_back(top);
    for (std::size_t i = 0; i < order.size(); ++i)
        for (QObject* o : order[i]->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->isWindow() && w->isVisible() && !w->isMinimized()) order.push_back(w);
        }
    return order;
}

// Without a window manager the server stacks windows in the order they are raised, so an owner
// raised after its windows would hide them; owned windows stay in front of their owner.
void RaiseWithOwned(QWidget* top) {
    for (QWidget* w : RaiseOrder(top)) w->raise();
}

// ---- timers ----

std::int64_t NextTimerDue(std::int64_t now, std::int64_t period, bool hasFired, std::int64_t lastDue) {
    // With a period of 100 and a firing due at 1000, a call at 1030 gives 1100, not 1130, so
    // lateness does not add up. A call at 1250 gives 1250: the firings missed in between are
    // merged into one.
    if (!hasFired) return now + period;
    const std::int64_t due = lastDue + period;
    return due > now ? due : now;
}

int TimerWait(std::int64_t now, std::int64_t due) {
    constexpr std::int64_t kMs = 1000000;
    if (due <= now) return 0;
    // Adding half a millisecond before the division rounds to nearest: 2.6 ms becomes 3, and 0.4
    // ms becomes 0, which fires as soon as possible. The result is capped because QTimer takes an
    // int.
    const std::int64_t wait = (due - now + kMs / 2) / kMs;
    return wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
}

// A window's timer: one shot at a time, each aimed at the time its firing is due.
struct WindowTimer : QTimer {
    unsigned period = 0;       // ms
    std::int64_t due = 0;      // of the firing ahead
    std::int64_t lastDue = 0;  // of the previous firing
    // Set at the first timeout and kept when SetTimer is called again for the same id, so a re-arm
    // continues from the last due time. KillTimer drops the object, and with it this memory.
    bool hasFired = false;

    // A steady clock, so setting the system time neither delays nor hurries a timer.
    static std::int64_t Now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Arm(unsigned milliseconds) {
        period = milliseconds;
        const std::int64_t now = Now();
        // Widened to 64 bits before the multiplication: 5000 ms is already 5,000,000,000 ns, too
        // much for 32 bits.
        due = NextTimerDue(now, static_cast<std::int64_t>(milliseconds) * 1000000, hasFired, lastDue);
        // Coarse timers let Qt shift a timeout by about 5 percent to group wake-ups, which would
        // show in short periods.
        setTimerType(milliseconds < 50 ? Qt::PreciseTimer : Qt::CoarseTimer);
        start(TimerWait(now, due));
    }
};

// ---- WindowImpl ----

WindowImpl::~WindowImpl() {
    // Runs when the last reference goes, which can be a Dispatch that outlived the Window. The
    // widgets have usually been released by then; Destroy may be repeated, since it finds null
    // pointers the second time.
    Destroy();
    AllImpls().erase(std::remove(AllImpls().begin(), AllImpls().end(), this), AllImpls().end());
}

// Links are cut before the widget is hidden or deleted: both send events such as a focus loss, and
// with impl cleared these no longer reach the program's handlers. The widget is deleted at once
// only outside handlers, as one may be running inside its event. Timers go through deleteLater
// because Destroy can be called from their own timeout. The Menu object is left in place for the
// Window destructor.
void WindowImpl::Destroy() {
    for (auto& t : timers) {
        t.second->stop();
        t.second->deleteLater();
    }
    timers.clear();
    QWidget* t = top;
    if (auto* h = dynamic_cast<ImplHolder*>(top)) h->impl = nullptr;
    if (client) client->impl = nullptr;
    top = nullptr;
    container = nullptr;
    client = nullptr;
    bars[0] = bars[1] = nullptr;
    menuBar = nullptr;
    toolBar = nullptr;
    if (t) {
        HideAndActivateOwner(t);
        if (HandlerScope::Active())
            DeleteLater(t);
        else
            delete t;
    }
}

// The opposite direction of Destroy: Qt deletes the widgets and the window learns of it. When the
// top goes, the pointers to its children are dropped at once, so the client's later report matches
// neither branch. The Window object lives on without a system window, and no handler is called.
void WindowImpl::WidgetGone(QWidget* widget) {
    if (widget == top) {
        top = nullptr;
        container = nullptr;
        client = nullptr;
        bars[0] = bars[1] = nullptr;
        menuBar = nullptr;
        toolBar = nullptr;
        for (auto& t : timers) {
            t.second->stop();
            t.second->deleteLater();
        }
        timers.clear();
    } else if (widget == client) {
        client = nullptr;
    }
}

// Needs container to have its grid layout already, with the client in cell (0, 0); the bars go
// below it and to its right. A bar exists only if its style bit was given here. For a missing bar
// SetScrollInfo still stores the values but has nothing to show.
void WindowImpl::CreateBarsFor(unsigned style) {
    auto* grid = qobject_cast<QGridLayout*>(container->layout());
    for (int bar = 0; bar < 2; ++bar) {
        if (!(style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) continue;
        auto* sb = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, container);
        sb->setFocusPolicy(Qt::NoFocus);
        // Stays hidden until SyncBar finds a range worth scrolling.
        sb->hide();
        bars[bar] = sb;
        if (bar == SB_HORZ)
            grid->addWidget(sb, 1, 0);
        else
            grid->addWidget(sb, 0, 1);
        // Weak, so that the connection does not keep the impl alive; lock() then holds it for the
        // length of the call, even if the handler deletes the window.
        std::weak_ptr<WindowImpl> weak = shared_from_this();
        QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [weak, bar, sb](int action) {
            auto self = weak.lock();
            if (!self || !self->owner) return;
            int code;
            switch (action) {
                case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
                case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
                case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
                case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
                case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
                case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
                case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
                default: return;
            }
            int old = self->scroll[bar].nPos;
            // For line and page steps the handler gets the stored position and works out the new
            // one itself; only a drag passes the place of the thumb.
            int pos = code == SB_THUMBTRACK ? sb->sliderPosition() : old;
            // SetScrollInfo raises this flag. If it is still down after the handler, the program
            // did not move the bar. Qt reports an action once the slider position has moved but
            // before the value follows, so putting the position back below cancels the step.
            self->scrollSetByHandler = false;
            {
                Dispatch d(self.get());
                if (bar == SB_HORZ)
                    d->OnHScroll(code, pos);
                else
                    d->OnVScroll(code, pos);
            }
            // The bar moves only when the program sets it, except that the thumb follows a drag.
            if (self->bars[bar] && code != SB_THUMBTRACK && !self->scrollSetByHandler)
                self->bars[bar]->setSliderPosition(self->scroll[bar].nPos);
        });
        // Letting go of the thumb gives the final position and then the end of scrolling. The
        // first handler may delete the window, hence the test of d before the second call. If
        // neither set the bar, it returns to the position the program last stored.
        QObject::connect(sb, &QAbstractSlider::sliderReleased, sb, [weak, bar, sb]() {
            auto self = weak.lock();
            if (!self || !self->owner) return;
            int pos = sb->sliderPosition();
            self->scrollSetByHandler = false;
            {
                Dispatch d(self.get());
                if (bar == SB_HORZ) {
                    d->OnHScroll(SB_THUMBPOSITION, pos);
                    if (d) d->OnHScroll(SB_ENDSCROLL, 0);
                } else {
                    d->OnVScroll(SB_THUMBPOSITION, pos);
                    if (d) d->OnVScroll(SB_ENDSCROLL, 0);
                }
            }
            if (self->bars[bar] && !self->scrollSetByHandler) self->SyncBar(bar);
        });
    }
}

// Translates the stored range to Qt's, whose maximum is the last position. With nMin 0, nMax 99
// and nPage 10 the range is 0..90. The bar is shown when the page does not cover the range: 10 <=
// 99 shows it, while a page of 100 hides it.
void WindowImpl::SyncBar(int bar) {
    QScrollBar* sb = bars[bar];
    if (!sb) return;
    const ScrollInfo& s = scroll[bar];
    int page = static_cast<int>(s.nPage);
    int qmax = page > 0 ? s.nMax - page + 1 : s.nMax;
    // A page larger than the content would put the maximum below the minimum.
    if (qmax < s.nMin) qmax = s.nMin;
    QSignalBlocker block(sb);
    sb->setRange(s.nMin, qmax);
    sb->setPageStep(page > 0 ? page : 1);
    sb->setSingleStep(1);
    sb->setValue(s.nPos);
    bool visible = page > 0 ? page <= s.nMax - s.nMin : s.nMax > s.nMin;
    sb->setVisible(visible);
}

// Called on each resize before OnSize, so that handler can already draw into a buffer of the new
// size.
void WindowImpl::ResizeBackBuffer() {
    if (!backBufferOn || !client) return;
    backBuffer.Create(std::max(client->width(), 0), std::max(client->height(), 0), backFill);
}

// The tool bar lies on top of the client and is in no layout, so the client size still includes
// the strip it covers; the program has to keep ToolBarHeight() free at the top. Raising it puts it
// above views, which are children of the same client.
void WindowImpl::PlaceToolBar() {
    if (!toolBar || !client) return;
    toolBar->setGeometry(0, 0, client->width(), FrameWindow::ToolBarHeight());
    toolBar->setVisible(toolBarVisible);
    toolBar->raise();
}

void WindowImpl::ApplyFlags() {
    if (!top || kind == kChild) return;
    Qt::WindowFlags f = top->windowFlags();
    f &= ~(Qt::WindowType_Mask);
    f |= kind == kDialog ? Qt::Dialog : FrameType(top->parentWidget() != nullptr, toolWindow);
    if (topMost)
        f |= Qt::WindowStaysOnTopHint;
    else
        f &= ~Qt::WindowStaysOnTopHint;
    // Nothing to change: stopping here avoids touching the native window.
    if (f == top->windowFlags()) return;
    // A window that exists changes in place: setting the widget's flags would make it anew, hide
    // and show it, and the new window would come up in front of the windows it owns (an open
    // dialog of it among them).
    if (QWindow* native = top->windowHandle()) {
        // Records the flags in the widget without making a new window; the native window is then
        // given the same flags, so both agree.
        top->overrideWindowFlags(f);
        native->setFlags(f);
        return;
    }
    // Before its first showing a window keeps its place only where one was given: a dialog that
    // has none is then centred on its owner, as when it has no flags of its own.
    const bool placed = top->testAttribute(Qt::WA_Moved);
    const QRect g = top->geometry();
    top->setWindowFlags(f);
    if (placed) top->setGeometry(g);
}

// ---- ClientWidget ----

ClientWidget::ClientWidget(WindowImpl* i, QWidget* parent) : QWidget(parent) {
    impl = i;
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and OnMouseMove is wanted
    // for plain movement too.
    setMouseTracking(true);
    // Qt does not erase the background before painting, which prevents flicker but obliges OnPaint
    // to cover the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

ClientWidget::~ClientWidget() {
    if (impl) impl->WidgetGone(this);
}

bool ClientWidget::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // QWidget::event would use Tab and Shift+Tab to move the focus before keyPressEvent saw
        // them; they are handed over directly so the window can read them as keys.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QWidget::event(e);
}

// A client whose window is gone fills itself white, since nothing has erased it. The painter is
// declared first and so outlives the DC that draws through it. The DC is given 96 dpi whatever the
// screen reports.
void ClientWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Dispatch d(impl);
    if (!d) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    PainterDC dc(&p, width(), height(), 96, 96);
    d->OnPaint(dc);
}

void ClientWidget::resizeEvent(QResizeEvent*) {
    Dispatch d(impl);
    if (!d) return;
    WindowImpl* w = d.impl();
    w->ResizeBackBuffer();
    w->PlaceToolBar();
    // Minimising is reported by the window state change, with its own size type; reporting here
    // too would give OnSize a second, contradictory call.
    if (w->top && w->top->isMinimized()) return;
    unsigned type = (w->kind == WindowImpl::kFrame && w->top && w->top->isMaximized()) ? SIZE_MAXIMIZED
                                                                                         : SIZE_RESTORED;
    w->lastSizeType = type;
    d->OnSize(type, width(), height());
}

namespace {

using MouseHandler = void (Window::*)(unsigned, Point);

// A press, release or double click of the left or right button goes to its handler.
void DispatchButton(WindowImpl* impl, QMouseEvent* e, MouseHandler left, MouseHandler right) {
    Dispatch d(impl);
    if (!d) return;
    const InputModifiersScope held(e->modifiers());
    Point p{static_cast<int>(e->position().x()), static_cast<int>(e->position().y())};
    // buttons() is the state after the event: on a release the released button is no longer in it,
    // so OnLButtonUp does not see MK_LBUTTON.
    unsigned f = MouseKeyFlags(e->buttons(), e->modifiers());
    Window* w = d.operator->();
    // The calls go through pointers to virtual members, so they reach the override of the derived
    // window. Other buttons have no handler and are dropped.
    if (e->button() == Qt::LeftButton)
        (w->*left)(f, p);
    else if (e->button() == Qt::RightButton)
        (w->*right)(f, p);
}

}  // namespace

void ClientWidget::mousePressEvent(QMouseEvent* e) {
    DispatchButton(impl, e, &Window::OnLButtonDown, &Window::OnRButtonDown);
}

void ClientWidget::mouseReleaseEvent(QMouseEvent* e) {
    DispatchButton(impl, e, &Window::OnLButtonUp, &Window::OnRButtonUp);
}

void ClientWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends this in place of the second press, so a double click reaches the window as down,
    // up, double click, up.
    DispatchButton(impl, e, &Window::OnLButtonDblClk, &Window::OnRButtonDblClk);
}

void ClientWidget::mouseMoveEvent(QMouseEvent* e) {
    Dispatch d(impl);
    if (!d) return;
    const InputModifiersScope held(e->modifiers());
    Point p{static_cast<int>(e->position().x()), static_cast<int>(e->position().y())};
    d->OnMouseMove(MouseKeyFlags(e->buttons(), e->modifiers()), p);
}

void ClientWidget::wheelEvent(QWheelEvent* e) {
    Dispatch d(impl);
    if (!d) return;
    const InputModifiersScope held(e->modifiers());
    int delta = e->angleDelta().y();
    // A purely sideways movement is treated as a vertical one.
    if (delta == 0) delta = e->angleDelta().x();
    QPointF g = e->globalPosition();
    // Screen coordinates, unlike the client coordinates of the other mouse handlers;
    // ScreenToClient converts them.
    Point p{static_cast<int>(g.x()), static_cast<int>(g.y())};
    bool handled = d->OnMouseWheel(MouseKeyFlags(e->buttons(), e->modifiers()), static_cast<short>(delta), p);
    // An event left unaccepted goes on to the parent widget, so a wheel a view does not use can
    // reach its frame.
    e->setAccepted(handled);
}

// One key press becomes an OnKeyDown with the virtual key and then an OnChar for each byte of its
// text. Either handler may delete the window, so d is tested again before each further call.
void ClientWidget::keyPressEvent(QKeyEvent* e) {
    Dispatch d(impl);
    if (!d) return;
    const InputModifiersScope held(e->modifiers());
    // A key with Alt belongs to the menu (a system key on the original platform): no key-down or
    // character for the window.
    if (e->modifiers() & Qt::AltModifier) {
        e->ignore();
        return;
    }
    // In a dialog, Escape and Enter that no control took belong to the dialog itself: Cancel,
    // and the default button. The controls lie on this client, so it passes them up.
    const int key = e->key();
    if (d.impl()->kind == WindowImpl::kDialog &&
        (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        e->ignore();
        return;
    }
    const KeyStroke stroke = KeyStrokeFromQt(key, e->modifiers(), e->nativeScanCode());
    unsigned flags = e->isAutoRepeat() ? 0x4000u : 0u;
    if (stroke.vk) {
        // The handler reads Shift as the key it is given needs it for the typed character.
        Qt::KeyboardModifiers typed = e->modifiers();
        typed.setFlag(Qt::ShiftModifier, stroke.shift);
        const InputModifiersScope asTyped(typed);
        d->OnKeyDown(stroke.vk, 1, flags);
    }
    QString text = e->text();
    if (!d || text.isEmpty()) return;
    std::string bytes = FromQ(text);
    // A Japanese character is two CP932 bytes and arrives as two calls, the hiragana "a" as 0x82
    // and then 0xA0. Reading them as unsigned char keeps such bytes from turning negative.
    for (unsigned char c : bytes) {
        if (!d) return;
        d->OnChar(c, 1, flags);
    }
}

void ClientWidget::keyReleaseEvent(QKeyEvent* e) {
    Dispatch d(impl);
    if (!d) return;
    const InputModifiersScope held(e->modifiers());
    unsigned vk = VirtualKeyFromQt(e->key(), e->modifiers() & Qt::KeypadModifier, e->nativeScanCode());
    // Releases made by auto-repeat are dropped, so a held key gives many OnKeyDown calls but a
    // single OnKeyUp.
    if (vk && !e->isAutoRepeat()) d->OnKeyUp(vk, 1, 0xC000);
}

void ClientWidget::focusInEvent(QFocusEvent*) {
    Dispatch d(impl);
    if (!d) return;
    // A frame passes the focus on to its view, as frames of the original class library do.
    if (d.impl()->kind == WindowImpl::kFrame) {
        // (ClientWidget has no meta-object of its own, so findChildren cannot pick it out.)
        for (QWidget* w : findChildren<QWidget*>()) {
            auto* c = dynamic_cast<ClientWidget*>(w);
            // The frame's own OnSetFocus is skipped when a visible view takes the focus. Clients
            // with a null impl are those of windows already destroyed, waiting for deletion.
            if (c && c != this && c->isVisible() && c->impl) {
                c->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    d->OnSetFocus();
}

void ClientWidget::focusOutEvent(QFocusEvent*) {
    Dispatch d(impl);
    if (d) d->OnKillFocus();
}

// ---- top-level events ----

bool HandleTopLevelEvent(WindowImpl* impl, QWidget* widget, QEvent* e) {
    switch (e->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize: {
            // The outer rectangle asked for before the window was shown is applied again once
            // the frame around it is known. A window manager gives the frame only after the
            // window is shown (with a move or resize of it); without a frame the rectangle is
            // applied once, when the window is shown.
            if (impl->placementPending && impl->owner && widget->isVisible()) {
                // The outer size differs from the inner one as soon as the window manager has
                // added a frame.
                const bool framed = widget->frameGeometry().size() != widget->size();
                if (framed || e->type() == QEvent::Show) {
                    impl->owner->MoveWindow(impl->requested, false);  // ends the pending placement
                    // MoveWindow clears the flag first, so the move and resize events it causes do
                    // not come back in here. Without a frame the flag is set again, and the
                    // rectangle is corrected once when a frame appears.
                    impl->placementPending = !framed;
                }
            }
            return false;
        }
        case QEvent::Close: {
            // Ignored so that Qt does not hide the window by itself: OnClose decides, and by
            // default destroys it.
            e->ignore();
            Dispatch d(impl);
            if (d) d->OnClose();
            return true;
        }
        case QEvent::WindowStateChange: {
            Dispatch d(impl);
            if (!d) return false;
            WindowImpl* w = d.impl();
            if (widget->isMinimized()) {
                // lastSizeType makes sure a minimised window is reported once. On the way back the
                // client may have its old size, so no resize event would come and OnSize is called
                // from here. Changes between normal and maximised are left to resizeEvent.
                if (w->lastSizeType != SIZE_MINIMIZED) {
                    w->lastSizeType = SIZE_MINIMIZED;
                    d->OnSize(SIZE_MINIMIZED, 0, 0);
                }
            } else if (w->lastSizeType == SIZE_MINIMIZED && w->client) {
                w->lastSizeType = widget->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
                d->OnSize(w->lastSizeType, w->client->width(), w->client->height());
            }
            return false;
        }
        case QEvent::ActivationChange: {
            Dispatch d(impl);
            if (!d) return false;
            bool active = widget->isActiveWindow();
            d->OnActivate(active ? WA_ACTIVE : WA_INACTIVE, nullptr, widget->isMinimized());
            return false;
        }
        case QEvent::DragEnter: {
            auto* de = static_cast<QDragEnterEvent*>(e);
            if (de->mimeData()->hasUrls()) de->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* de = static_cast<QDropEvent*>(e);
            std::vector<std::string> paths;
            bool refused = false;
            for (const QUrl& u : de->mimeData()->urls()) {
                // Links to anything but local files are skipped silently; only a local name that
                // cannot be converted counts as refused.
                if (!u.isLocalFile()) continue;
                std::string p;
                if (PathFromQ(u.toLocalFile(), &p)) paths.push_back(p);
                else refused = true;
            }
            de->acceptProposedAction();
            // A file left out says so, as a file dialog does, before the others are taken.
            if (refused && impl->owner) MessageBox(impl->owner, RefusedNameText(), "", MB_OK | MB_ICONEXCLAMATION);
            Dispatch d(impl);
            if (d && !paths.empty()) d->OnDropFiles(paths);
            return true;
        }
        default:
            return false;
    }
}

// ---- Window ----

Window::Window() : impl_(std::make_shared<WindowImpl>()) {
    // A Window starts without a system window; Create adds one, and DestroyWindow can remove it
    // while the object lives on. The impl is shared so that a handler call in progress can outlast
    // the object.
    impl_->owner = this;
    AllImpls().push_back(impl_.get());
}

Window::~Window() {
    // Cleared first, so events caused by releasing the widgets find no owner and do not call
    // handlers of an object whose derived part is already destroyed. For the same reason OnDestroy
    // is not called on this path.
    impl_->owner = nullptr;
    impl_->Destroy();
    // The menu goes with the window, now: a handler still running for it (the window deleted
    // from its own menu command) keeps the Qt menu until control is back in the event loop.
    impl_->menu.reset();
    MainWindowGone(this);
}

bool Window::IsWindow() const { return impl_->top != nullptr; }

// OnDestroy runs while the widgets still exist, PostNcDestroy after they are released. The local
// reference keeps the impl valid if OnDestroy deletes the object. The inner block ends the handler
// scope before Destroy, so a call from outside any handler deletes the widget at once.
void Window::DestroyWindow() {
    if (!impl_->top) return;
    auto keep = impl_;
    {
        Dispatch d(keep.get());
        if (d) d->OnDestroy();
    }
    keep->Destroy();
    MainWindowGone(this);
    if (keep->owner) PostNcDestroy();  // may delete this
}

void Window::SetWindowText(const std::string& text) {
    if (impl_->top) impl_->top->setWindowTitle(ToQ(text));
}

std::string Window::GetWindowText() const {
    return impl_->top ? FromQ(impl_->top->windowTitle()) : std::string();
}

Rect Window::GetWindowRect() const {
    QWidget* t = impl_->top;
    if (!t) return {};
    // Outer frame in screen coordinates for a top-level window, position within the parent's
    // client for a view. QRect::right() is left + width - 1, so the exclusive edge is computed:
    // left 10 and width 100 give 110.
    QRect r = t->isWindow() ? t->frameGeometry() : t->geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The rectangle is the outer one. Qt moves a window by its frame but sizes it without, so the
// frame is subtracted: 800 x 600 with a frame adding 2 and 30 leaves 798 x 570. Any call ends a
// placement still pending from Create, so the latest request wins.
void Window::MoveWindow(const Rect& rect, bool repaint) {
    QWidget* t = impl_->top;
    if (!t) return;
    impl_->placementPending = false;
    int w = std::max(rect.Width(), 0), h = std::max(rect.Height(), 0);
    if (t->isWindow()) {
        QSize extra = t->frameGeometry().size() - t->size();
        t->resize(std::max(w - extra.width(), 1), std::max(h - extra.height(), 1));
        t->move(rect.left, rect.top);
    } else {
        t->setGeometry(rect.left, rect.top, w, h);
    }
    if (repaint && impl_->client) impl_->client->update();
}

// Leaves out the scroll bars, which sit beside the client, but includes the strip under a tool
// bar.
Rect Window::GetClientRect() const {
    ClientWidget* c = impl_->client;
    if (!c) return {};
    return {0, 0, c->width(), c->height()};
}

Point Window::ClientToScreen(Point p) const {
    if (!impl_->client) return p;
    QPoint g = impl_->client->mapToGlobal(QPoint(p.x, p.y));
    return {g.x(), g.y()};
}

Point Window::ScreenToClient(Point p) const {
    if (!impl_->client) return p;
    QPoint g = impl_->client->mapFromGlobal(QPoint(p.x, p.y));
    return {g.x(), g.y()};
}

void Window::ShowWindow(int command) {
    QWidget* t = impl_->top;
    if (!t) return;
    // A view has no window state of its own: any command except SW_HIDE just shows it.
    if (!t->isWindow()) {
        t->setVisible(command != SW_HIDE);
        return;
    }
    switch (command) {
        case SW_HIDE: t->hide(); break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE: t->showMinimized(); break;
        case SW_SHOWMAXIMIZED: t->showMaximized(); break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
            // Set for this one showing and reset right after, so later commands activate the
            // window as usual.
            t->setAttribute(Qt::WA_ShowWithoutActivating, true);
            if (t->isMinimized()) t->showNormal(); else t->show();
            t->setAttribute(Qt::WA_ShowWithoutActivating, false);
            break;
        case SW_SHOW: t->show(); break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
        default:
            t->showNormal();
            // Raising the frame alone could put it over the windows it owns.
            RaiseWithOwned(t);
            t->activateWindow();
            break;
    }
}

bool Window::IsWindowVisible() const { return impl_->top && impl_->top->isVisible(); }
bool Window::IsIconic() const { return impl_->top && impl_->top->isWindow() && impl_->top->isMinimized(); }
bool Window::IsZoomed() const { return impl_->top && impl_->top->isWindow() && impl_->top->isMaximized(); }

// A top-level window is disabled by holding an OwnerDisable for it. The map keeps one per window,
// so disabling twice is undone by enabling once. Enabling lifts just this block; one held by a
// running modal dialog stays.
void Window::EnableWindow(bool enable) {
    QWidget* t = impl_->top;
    if (!t) return;
    if (t->isWindow()) {
        // Only this window: disabling a Qt parent would also disable the windows it owns.
        static std::map<QWidget*, std::unique_ptr<OwnerDisable>> disabled;
        if (enable) {
            disabled.erase(t);
        } else if (!disabled.count(t)) {
            disabled[t] = std::make_unique<OwnerDisable>(t);
            QObject::connect(t, &QObject::destroyed, qApp, [t]() { disabled.erase(t); });
        }
        return;
    }
    t->setEnabled(enable);
}

bool Window::IsWindowEnabled() const {
    QWidget* t = impl_->top;
    if (!t) return false;
    // Also false while a modal dialog of this window runs, not just after EnableWindow(false).
    if (t->isWindow()) return !OwnerDisable::IsBlocked(t);
    return t->isEnabled();
}

void Window::SetFocus() {
    if (impl_->client) impl_->client->setFocus(Qt::OtherFocusReason);
}

Window* Window::GetParent() const { return impl_->parentWindow; }

void Window::Invalidate(bool) {
    // Only schedules a repaint; several calls before the event loop runs end in one OnPaint.
    // UpdateWindow paints before it returns.
    if (impl_->client) impl_->client->update();
}

void Window::InvalidateRect(const Rect& r) {
    if (impl_->client) impl_->client->update(QRect(r.left, r.top, r.Width(), r.Height()));
}

void Window::UpdateWindow() {
    if (impl_->client && impl_->client->isVisible()) impl_->client->repaint();
}

// May be called before Create: the settings are kept, and the buffer is made when the client gets
// its first size.
void Window::EnableBackBuffer(COLORREF fill) {
    impl_->backBufferOn = true;
    impl_->backFill = fill;
    impl_->ResizeBackBuffer();
}

Bitmap& Window::BackBuffer() { return impl_->backBuffer; }

bool Window::SetTimer(unsigned id, unsigned milliseconds) {
    if (!impl_->top) return false;
    // A reference into the map, so assigning t stores the new timer under its id. An existing
    // timer is reused and keeps its firing history.
    WindowTimer*& t = impl_->timers[id];
    if (!t) {
        t = new WindowTimer;
        t->setSingleShot(true);
        WindowTimer* timer = t;
        std::weak_ptr<WindowImpl> weak = impl_;
        QObject::connect(t, &QTimer::timeout, t, [weak, id, timer]() {
            auto self = weak.lock();
            if (!self || !self->owner || !self->top) return;
            timer->hasFired = true;
            timer->lastDue = timer->due;
            // The next firing of the same period is armed before the handler runs, as a timer
            // that repeats: it also fires in a modal loop the handler runs. A re-arm in the
            // handler replaces it, from the same firing.
            timer->Arm(timer->period);
            TimerFiring firing;
            Dispatch d(self.get());
            d->OnTimer(id);
        });
    }
    // A period of 0 is raised to 1 ms.
    t->Arm(std::max(milliseconds, 1u));
    return true;
}

bool Window::KillTimer(unsigned id) {
    auto it = impl_->timers.find(id);
    if (it == impl_->timers.end()) return false;
    it->second->stop();
    // The handler may kill the timer that is calling it, so the object must last until control is
    // back in the event loop.
    it->second->deleteLater();
    impl_->timers.erase(it);
    return true;
}

// Clamps the position to what the page allows: nMax 99 and a page of 10 turn 95 into 90. The lower
// bound is applied last and wins when the page exceeds the range. The values are kept even if the
// window has no such bar.
void Window::SetScrollInfo(int bar, const ScrollInfo& info, bool) {
    if (bar != SB_HORZ && bar != SB_VERT) return;
    ScrollInfo s = info;
    int page = static_cast<int>(s.nPage);
    int maxPos = page > 0 ? s.nMax - page + 1 : s.nMax;
    if (s.nPos > maxPos) s.nPos = maxPos;
    if (s.nPos < s.nMin) s.nPos = s.nMin;
    impl_->scroll[bar] = s;
    impl_->scrollSetByHandler = true;
    impl_->SyncBar(bar);
}

ScrollInfo Window::GetScrollInfo(int bar) const {
    if (bar != SB_HORZ && bar != SB_VERT) return {};
    ScrollInfo s = impl_->scroll[bar];
    // During a drag the stored position is behind the thumb until the program sets it, so the live
    // one is returned.
    if (impl_->bars[bar] && impl_->bars[bar]->isSliderDown()) s.nPos = impl_->bars[bar]->sliderPosition();
    return s;
}

int Window::SetScrollPos(int bar, int pos, bool redraw) {
    if (bar != SB_HORZ && bar != SB_VERT) return 0;
    // The stored position, which during a drag can differ from what GetScrollPos returns.
    int old = impl_->scroll[bar].nPos;
    ScrollInfo s = impl_->scroll[bar];
    s.nPos = pos;
    SetScrollInfo(bar, s, redraw);
    return old;
}

int Window::GetScrollPos(int bar) const { return GetScrollInfo(bar).nPos; }

void Window::SetScrollRange(int bar, int minPos, int maxPos, bool redraw) {
    if (bar != SB_HORZ && bar != SB_VERT) return;
    // Page and position are carried over; SetScrollInfo then clamps the position to the new range.
    ScrollInfo s = impl_->scroll[bar];
    s.nMin = minPos;
    s.nMax = maxPos;
    SetScrollInfo(bar, s, redraw);
}

// Calls the handler directly and returns when it is done; it needs the object but no system
// window. For WM_COMMAND the low 16 bits of wParam are the id and the next 16 the code: 0x00010064
// is id 100 with code 1, and lParam is not passed on.
LRESULT Window::SendMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    Dispatch d(impl_.get());
    if (!d) return 0;
    if (message == WM_CLOSE) {
        d->OnClose();
        return 0;
    }
    if (message == WM_COMMAND) {
        d->OnCommand(static_cast<unsigned>(wParam & 0xFFFF), static_cast<int>((wParam >> 16) & 0xFFFF));
        return 0;
    }
    return d->OnMessage(message, wParam, lParam);
}

// Runs SendMessage from the event loop later. The message holds only a weak reference, so it is
// dropped if the object or its system window has gone by then.
void Window::PostMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    EnsureApplication();
    std::weak_ptr<WindowImpl> weak = impl_;
    QMetaObject::invokeMethod(
        qApp,
        [weak, message, wParam, lParam]() {
            auto self = weak.lock();
            if (!self || !self->owner || !self->top) return;
            self->owner->SendMessage(message, wParam, lParam);
        },
        Qt::QueuedConnection);
}

void Window::SetCapture() {
    if (impl_->client) impl_->client->grabMouse();
}

void Window::ReleaseCapture() {
    // Releases whichever widget holds the mouse, even if it belongs to another window.
    if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
}

void Window::DragAcceptFiles(bool accept) {
    // Set on the top-level window, so for a view the files arrive at the OnDropFiles of its frame.
    if (impl_->top) impl_->top->window()->setAcceptDrops(accept);
}

// Covers the whole client either way, as the widget is painted without a background. An override
// has to do the same.
void Window::OnPaint(DC& dc) {
    Rect r = GetClientRect();
    if (impl_->backBufferOn && !impl_->backBuffer.IsNull())
        dc.BitBlt(0, 0, r.Width(), r.Height(), impl_->backBuffer, 0, 0);
    else
        dc.FillSolidRect(r, 0xFFFFFF);
}
void Window::OnSize(unsigned, int, int) {}
void Window::OnTimer(unsigned) {}
void Window::OnKeyDown(unsigned, unsigned, unsigned) {}
void Window::OnKeyUp(unsigned, unsigned, unsigned) {}
void Window::OnChar(unsigned, unsigned, unsigned) {}
void Window::OnLButtonDown(unsigned, Point) {}
void Window::OnLButtonUp(unsigned, Point) {}
void Window::OnLButtonDblClk(unsigned, Point) {}
void Window::OnRButtonDown(unsigned, Point) {}
void Window::OnRButtonUp(unsigned, Point) {}
void Window::OnRButtonDblClk(unsigned, Point) {}
void Window::OnMouseMove(unsigned, Point) {}
// False passes the wheel on to the parent widget.
bool Window::OnMouseWheel(unsigned, short, Point) { return false; }
void Window::OnHScroll(int, int) {}
void Window::OnVScroll(int, int) {}
bool Window::OnCommand(unsigned, int) { return false; }
void Window::OnInitMenuPopup(Menu&, unsigned, bool) {}
void Window::OnClose() { DestroyWindow(); }
void Window::OnDestroy() {}
// The last call DestroyWindow makes, after which it touches no member, so an override may delete
// the object here.
void Window::PostNcDestroy() {}
void Window::OnActivate(unsigned, Window*, bool) {}
void Window::OnSetFocus() {}
void Window::OnKillFocus() {}
void Window::OnDropFiles(const std::vector<std::string>&) {}
LRESULT Window::OnMessage(unsigned, WPARAM, LPARAM) { return 0; }

// ---- FrameWindow ----

FrameWindow::FrameWindow() { impl_->kind = WindowImpl::kFrame; }
FrameWindow::~FrameWindow() = default;

bool FrameWindow::Create(const std::string& caption, unsigned style, const Rect& rect, Window* owner,
                         int menuId, unsigned exStyle) {
    EnsureApplication();
    // Refused while a system window exists; after DestroyWindow the same object can be created
    // again.
    if (impl_->top) return false;
    WindowImpl* w = impl_.get();
    w->kind = WindowImpl::kFrame;
    w->parentWindow = owner;
    w->toolWindow = exStyle & WS_EX_TOOLWINDOW;
    w->topMost = exStyle & WS_EX_TOPMOST;
    // The owner's top-level widget becomes the Qt parent, so deleting it deletes this frame's
    // widgets too, while the FrameWindow object remains.
    QWidget* ownerTop = TopWidgetOf(owner);
    Qt::WindowFlags f = FrameType(ownerTop != nullptr, w->toolWindow);
    // Turns off Qt's default set of title bar buttons, so that just those asked for by the style
    // appear.
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
    if (w->topMost) f |= Qt::WindowStaysOnTopHint;
    auto* top = new FrameTop(w, ownerTop, f);
    w->top = top;
    auto* layout = new QVBoxLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    w->container = new QWidget(top);
    auto* grid = new QGridLayout(w->container);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    w->client = new ClientWidget(w, w->container);
    grid->addWidget(w->client, 0, 0);
    layout->addWidget(w->container);
    // Must follow the creation of the container, its grid and the client, which it builds on.
    w->CreateBarsFor(style);
    if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME)) top->setMinimumSize(kMinTrackWidth, kMinTrackHeight);
    top->setWindowTitle(ToQ(caption));
    if (exStyle & WS_EX_ACCEPTFILES) top->setAcceptDrops(true);
    if (menuId) {
        std::unique_ptr<Menu> m = Menu::LoadMenu(menuId);
        if (m) SetMenu(std::move(m));
    }
    // The frame is not known yet, so the outer size is used for the inner one for now; the pending
    // placement corrects it when the window is shown.
    top->resize(std::max(rect.Width(), 1), std::max(rect.Height(), 1));
    top->move(rect.left, rect.top);
    w->requested = rect;
    w->placementPending = true;
    if (style & WS_VISIBLE) top->show();
    return true;
}

// Takes over the menu and frees the previous one; null removes the menu and hides the bar. The bar
// is made with the first call and then reused. Without a system window the menu passed in is
// simply freed.
void FrameWindow::SetMenu(std::unique_ptr<Menu> menu) {
    WindowImpl* w = impl_.get();
    if (!w->top) return;
    auto* layout = qobject_cast<QVBoxLayout*>(w->top->layout());
    if (!w->menuBar) {
        w->menuBar = NewWindowMenuBar(w->top);
        layout->setMenuBar(w->menuBar);
    }
    w->menu = std::move(menu);
    AttachMenuBar(w->menu.get(), w->menuBar, this);
    w->menuBar->setVisible(w->menu != nullptr);
}

Menu* FrameWindow::GetMenu() const { return impl_->menu.get(); }

void FrameWindow::DrawMenuBar() {
    if (impl_->menuBar) AttachMenuBar(impl_->menu.get(), impl_->menuBar, this);
}

bool FrameWindow::CreateToolBar(int toolbarId) {
    WindowImpl* w = impl_.get();
    const ToolbarResource* res = FindToolbarResource(toolbarId);
    if (!w->client || !res) return false;
    // A second call replaces the earlier bar; deleting null on the first call does nothing.
    delete w->toolBar;
    w->toolBar = new QToolBar(w->client);
    w->toolBar->setObjectName(QString("toolbar:%1").arg(toolbarId));
    w->toolBar->setIconSize(QSize(16, 16));
    w->toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    w->toolBar->setFocusPolicy(Qt::NoFocus);
    w->toolBar->setAutoFillBackground(true);
    w->toolBar->setStyleSheet(
        "QToolBar { background: palette(window); border-bottom: 1px solid palette(mid); spacing: 1px; padding: 0px; }"
        " QToolButton { padding: 1px 3px; }");
    std::weak_ptr<WindowImpl> weak = impl_;
    for (std::size_t i = 0; i < res->count; ++i) {
        const ToolbarButtonResource& b = res->buttons[i];
        // An id of 0 marks a separator, so no button can use it.
        if (b.id == 0) {
            w->toolBar->addSeparator();
            continue;
        }
        QAction* a = w->toolBar->addAction(ToQ(b.text ? b.text : ""));
        a->setObjectName(QString::number(b.id));
        // The id is kept in the action; ToolAction finds a button by it.
        a->setData(b.id);
        if (b.tip) a->setToolTip(ToQ(b.tip));
        if (b.image) {
            // Through the file layer, which opens plain files only.
            std::string bytes;
            QImage img;
            if (ReadFileBytes(b.image, &bytes))
                img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
            if (!img.isNull()) {
                a->setIcon(QIcon(QPixmap::fromImage(img)));
                // One image that loads switches the whole bar to icons. If none does, the buttons
                // keep their texts.
                w->toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
            }
        }
        int id = b.id;
        QObject::connect(a, &QAction::triggered, a, [weak, id]() {
            auto self = weak.lock();
            if (!self || !self->owner) return;
            Dispatch d(self.get());
            d->OnCommand(static_cast<unsigned>(id), 0);
        });
        // A click on a button must not take the keyboard focus from the window's client.
        if (QWidget* bw = w->toolBar->widgetForAction(a)) bw->setFocusPolicy(Qt::NoFocus);
    }
    w->toolBarVisible = true;
    w->PlaceToolBar();
    return true;
}

void FrameWindow::ShowToolBar(bool show) {
    impl_->toolBarVisible = show;
    impl_->PlaceToolBar();
}

bool FrameWindow::IsToolBarVisible() const { return impl_->toolBar && impl_->toolBarVisible; }

namespace {
QAction* ToolAction(WindowImpl* w, int id) {
    if (!w->toolBar) return nullptr;
    for (QAction* a : w->toolBar->actions())
        if (!a->isSeparator() && a->data().toInt() == id) return a;
    return nullptr;
}
}  // namespace

// A button becomes checkable on first use. setChecked does not emit triggered, so this causes no
// OnCommand. A click on a checkable button flips its mark before OnCommand runs, so the handler
// should set the state it wants.
void FrameWindow::CheckToolBarButton(int id, bool checked) {
    if (QAction* a = ToolAction(impl_.get(), id)) {
        a->setCheckable(true);
        a->setChecked(checked);
    }
}

void FrameWindow::EnableToolBarButton(int id, bool enabled) {
    if (QAction* a = ToolAction(impl_.get(), id)) a->setEnabled(enabled);
}

// Takes effect on an existing window; Create sets the flag anew from exStyle, so a call before it
// is lost.
void FrameWindow::SetTopMost(bool topMost) {
    impl_->topMost = topMost;
    impl_->ApplyFlags();
}

bool FrameWindow::IsTopMost() const { return impl_->topMost; }

void FrameWindow::SetToolWindow(bool toolWindow) {
    impl_->toolWindow = toolWindow;
    impl_->ApplyFlags();
}

bool FrameWindow::IsToolWindow() const { return impl_->toolWindow; }

void FrameWindow::BringWindowToTop() {
    // Changes the stacking only; SetForegroundWindow also gives the window the activation.
    if (impl_->top) RaiseWithOwned(impl_->top);
}

void FrameWindow::SetForegroundWindow() {
    if (!impl_->top) return;
    RaiseWithOwned(impl_->top);
    impl_->top->activateWindow();
}

bool FrameWindow::IsActive() const { return impl_->top && impl_->top->isActiveWindow(); }

void FrameWindow::SetIcon(const Bitmap& icon) {
    if (impl_->top && !icon.IsNull()) impl_->top->setWindowIcon(QIcon(QPixmap::fromImage(ImageOf(icon))));
}

// ---- View ----

View::View() { impl_->kind = WindowImpl::kChild; }
View::~View() = default;

// The view's widgets become children of the parent's client, so the parent needs a system window
// first, and rect is in its client coordinates. One widget serves as both top and container, as
// there is no menu bar to make room for. The view is shown at once, whatever the style says.
bool View::Create(Window* parent, const Rect& rect, unsigned style) {
    EnsureApplication();
    WindowImpl* w = impl_.get();
    if (w->top || !parent || !parent->Impl() || !parent->Impl()->client) return false;
    w->kind = WindowImpl::kChild;
    w->parentWindow = parent;
    auto* box = new ViewWidget(w, parent->Impl()->client);
    w->top = box;
    w->container = box;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    w->client = new ClientWidget(w, box);
    grid->addWidget(w->client, 0, 0);
    w->CreateBarsFor(style);
    box->setGeometry(rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
    box->show();
    // The new view was stacked above the tool bar, which shares its parent widget.
    if (parent->Impl()->toolBar) parent->Impl()->toolBar->raise();
    return true;
}

}  // namespace plat
