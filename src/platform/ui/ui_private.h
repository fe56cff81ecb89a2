// Private to the window layer: the Qt side of windows, menus and drawing.
#pragma once
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/window.h"

class QDialog;
class QIODevice;
class QMenuBar;
class QScrollBar;
class QTimer;
class QToolBar;

namespace plat {

class Menu;

// ---- texts ----
QString ToQ(const std::string& cp932);
QString ToQ(const char* cp932);
std::string FromQ(const QString& text);
// Program path (CP932, '\') <-> OS path as a QString; empty on failure.
QString PathToQ(const std::string& path, bool mustExist);
bool PathFromQ(const QString& osPath, std::string* path);
// What the user is told of a file name PathFromQ refuses (in the interface's language).
const char* RefusedNameText();
QColor ToQColor(COLORREF c);
COLORREF FromQColor(const QColor& c);

// ---- handler nesting ----
// While any handler of program code runs, system windows are released later instead of at once.
struct HandlerScope {
    HandlerScope();
    ~HandlerScope();
    static bool Active();
};

// ---- input state ----
// While a key, mouse button, mouse move or wheel event of a window is handled, GetKeyState reads
// Shift and Ctrl as that event had them, as the original platform gives the state at the time of
// the message: keys typed ahead are not read with the modifiers of a later key.
struct InputModifiersScope {
    explicit InputModifiersScope(Qt::KeyboardModifiers modifiers);
    ~InputModifiersScope();
    InputModifiersScope(const InputModifiersScope&) = delete;
    InputModifiersScope& operator=(const InputModifiersScope&) = delete;

private:
    bool hadOuter_;
    Qt::KeyboardModifiers outer_;
};

// A key as the key handler reads it: the virtual-key code of the Japanese keyboard (0 when none)
// and whether Shift is taken as held with it.
struct KeyStroke {
    unsigned vk;
    bool shift;
};
// Key of a Qt key event with its modifiers; scanCode: the native scan code (X11 key code), 0 when
// unknown.
KeyStroke KeyStrokeFromQt(int qtKey, Qt::KeyboardModifiers modifiers, unsigned scanCode);
// Its virtual-key code alone. keypad: the key is on the numeric pad.
unsigned VirtualKeyFromQt(int qtKey, bool keypad, unsigned scanCode);
// Modifier and button state as MK_* flags.
unsigned MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// ---- timers ----
// When a timer of the period fires next, in nanoseconds of a steady clock: a period after its
// previous firing was due, so that neither the work of a firing nor a re-arm in it stretches the
// period; at once when that time has passed; a period from now when it has not fired yet.
std::int64_t NextTimerDue(std::int64_t now, std::int64_t period, bool hasFired, std::int64_t lastDue);
// Whole milliseconds from now to due, to the nearest; 0 when due.
int TimerWait(std::int64_t now, std::int64_t due);

// ---- windows ----
class ClientWidget;
struct WindowTimer;
struct WindowImpl;

// Widgets that belong to a window: Destroy makes them forget it.
struct ImplHolder {
    WindowImpl* impl = nullptr;
    virtual ~ImplHolder() = default;
};

struct DialogData;

struct WindowImpl : std::enable_shared_from_this<WindowImpl> {
    enum Kind { kFrame, kChild, kDialog };

    Window* owner = nullptr;
    Kind kind = kFrame;
    QWidget* top = nullptr;        // the outermost widget
    QWidget* container = nullptr;  // holds client and scroll bars
    ClientWidget* client = nullptr;
    QScrollBar* bars[2] = {nullptr, nullptr};
    ScrollInfo scroll[2];
    bool scrollSetByHandler = false;
    std::map<unsigned, WindowTimer*> timers;
    bool backBufferOn = false;
    COLORREF backFill = 0xFFFFFF;
    Bitmap backBuffer;
    Window* parentWindow = nullptr;

    // frames
    std::unique_ptr<Menu> menu;
    QMenuBar* menuBar = nullptr;
    QToolBar* toolBar = nullptr;
    bool toolBarVisible = false;
    bool topMost = false;
    bool toolWindow = false;
    unsigned lastSizeType = SIZE_RESTORED;
    std::shared_ptr<DialogData> dialog;  // dialogs: controls and result
    bool placementPending = false;  // the outer rectangle, applied again once the frame is known
    Rect requested;

    ~WindowImpl();
    // Releases the system window (later when a handler runs); the object keeps living.
    void Destroy();
    void WidgetGone(QWidget* widget);
    void LayoutBars();
    void SyncBar(int bar);
    void CreateBarsFor(unsigned style);
    void ResizeBackBuffer();
    void PlaceToolBar();
    void ApplyFlags();  // top-most and tool-window flags of a top-level window
};

// The drawing surface of a window: paint, input, size.
class ClientWidget : public QWidget, public ImplHolder {
public:
    ClientWidget(WindowImpl* impl, QWidget* parent);
    ~ClientWidget() override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// Keeps impl alive across a handler call; false when the window has no owner any more.
class Dispatch {
public:
    explicit Dispatch(WindowImpl* impl);
    explicit operator bool() const { return impl_ && impl_->owner; }
    Window* operator->() const { return impl_->owner; }
    WindowImpl* impl() const { return impl_.get(); }

private:
    std::shared_ptr<WindowImpl> impl_;
    HandlerScope scope_;
};

// Input events of top-level windows (close box, activation, state, drops).
bool HandleTopLevelEvent(WindowImpl* impl, QWidget* widget, QEvent* e);

// Blocks input to a window while a modal dialog or box of it runs (owner-modal).
class OwnerDisable {
public:
    explicit OwnerDisable(QWidget* owner);
    ~OwnerDisable();
    static bool IsBlocked(QWidget* window);

private:
    QPointer<QWidget> owner_;
    QWidget* key_;
};

// Runs a Qt dialog owner-modally (see OwnerDisable) until it is hidden; returns its result.
int RunOwnerModal(QDialog* dialog, QWidget* owner);

// A window's menu bar (drawn in the window, not the desktop's), whose access keys stay with that
// window. Qt lets an owned tool window use the window shortcuts of its owner, so the owner's menu
// keys (Alt+F, Alt+W, ...) competed with the tool window's own ones and took every other press; on
// the original platform they do not reach it.
QMenuBar* NewWindowMenuBar(QWidget* top);

// Hides a top-level window; when it was the active one, its owner (or, while the owner waits for
// a modal window, that window) becomes active, as on the original platform.
void HideAndActivateOwner(QWidget* top);

// A Qt dialog run with RunOwnerModal is a child of its owner's top widget. A window closed while
// its dialog is up (from the main window, the dialog being modal to its owner only) takes the
// dialog with it, so the dialog lives on the heap and goes here only when it is still there;
// get() is null once it went with its owner.
template <class D>
class OwnedModal {
public:
    template <class... Args>
    explicit OwnedModal(Args&&... args) : dialog_(new D(std::forward<Args>(args)...)) {}
    ~OwnedModal() { delete dialog_.data(); }
    OwnedModal(const OwnedModal&) = delete;
    OwnedModal& operator=(const OwnedModal&) = delete;
    D* get() const { return dialog_.data(); }
    D* operator->() const { return dialog_.data(); }

private:
    QPointer<D> dialog_;
};

// Releases a widget once control is back in the event loop (or in Application::ProcessEvents).
void DeleteLater(QWidget* widget);
void DeletePendingWidgets();

QWidget* WidgetOf(const Window* window);  // the top widget, null when none
QWidget* TopWidgetOf(const Window* window);  // its top-level window
// The window a box or dialog goes with: the one asked for while it still exists, else the main
// window. A command may close the window it was started from (a load or a start closes the
// editing windows) and go on asking with that window's pointer, which is then no window at all.
Window* OwnerOrMain(Window* owner);

// A top-level window and the shown windows it owns, owners before the windows they own (each
// level in creation order): the order in which raising them keeps every owned window in front.
std::vector<QWidget*> RaiseOrder(QWidget* top);
// Raises a top-level window and then the windows it owns.
void RaiseWithOwned(QWidget* top);
// The window type of a frame: owned frames are kept in front of their owner.
Qt::WindowType FrameType(bool owned, bool toolWindow);

// The message box handler the layer installs (owner: a plat::Window* or null).
int ShowMessageBoxQt(void* owner, const char* text, const char* caption, unsigned type);

// ---- drawing ----
struct FontData {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = DEFAULT_CHARSET;
    int pitch = DEFAULT_PITCH;
    std::string face;    // CP932, as given
    QString family;      // installed family
    bool isDefault = true;
};
// The Qt font for a device whose pixel size is 1 (heights are device pixels).
QFont ToQFont(const Font& font);

struct BitmapData {
    QImage image;
};
QImage& ImageOf(Bitmap& bitmap);
const QImage& ImageOf(const Bitmap& bitmap);

struct DCImpl {
    std::unique_ptr<QIODevice> ownIo;           // destroyed after the painter
    std::unique_ptr<QPaintDevice> ownDevice;
    QPaintDevice* device = nullptr;
    std::unique_ptr<QPainter> ownPainter;
    QPainter* painter = nullptr;
    QImage* image = nullptr;  // bitmap devices
    Bitmap keep;              // keeps a bitmap's pixels alive
    int dpiX = 96;
    int dpiY = 96;
    int width = 0;
    int height = 0;
    Pen pen;
    Brush brush;
    Font font;
    COLORREF textColour = 0;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = OPAQUE;
    unsigned textAlign = TA_LEFT | TA_TOP;
    Point current;
    // The Qt font of the last font used for text: font records never change once made, so the
    // record (kept alive here) names its Qt font.
    mutable Font qFontOf;
    mutable QFont qFont;
    mutable bool hasQFont = false;
    // The text extents measured with that Qt font on this device (shared by every DC that
    // draws with an equal font on a device of the same resolution).
    mutable std::unordered_map<std::string, Size>* extents = nullptr;
    // The glyphs of the texts drawn with that font (shared in the same way).
    using GlyphTable = std::unordered_map<std::string, QList<QGlyphRun>>;
    mutable GlyphTable* glyphs = nullptr;
    struct LineMetrics {
        int ascent = 0, descent = 0, maxWidth = 0;
    };
    mutable LineMetrics metrics;  // of that Qt font on this device
    struct FontSlot {
        Font of;
        QFont q;
        std::unordered_map<std::string, Size>* extents = nullptr;
        GlyphTable* glyphs = nullptr;
        LineMetrics metrics;
    };
    static constexpr int kFontSlots = 4;
    mutable FontSlot fontSlots[kFontSlots];
    mutable int nextFontSlot = 0;
    bool uncached = false;  // see DC::SetUncachedDrawing
    bool noDirect = false;  // lines go to the painter (see DC::SetDirectLines)
    int lineCalls = 0;
    std::vector<QLine> lineBuffer;  // a polyline's segments, reused
    std::vector<QPoint> dotBuffer;
    void ApplyPen();
    void ApplyBrush();
};
// A DC over an active painter (paint events, printer pages).
class PainterDC : public DC {
public:
    PainterDC(QPainter* painter, int width, int height, int dpiX, int dpiY);
    ~PainterDC() override;
};

}  // namespace plat
