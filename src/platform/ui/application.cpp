// Application object, texts, resources registry, key translation.
#include "platform/ui/application.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QThread>
#include <QTranslator>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"

namespace plat {

void InstallUiHandlers();  // message boxes and beeps (message_box_ui.cpp)

// ---- small helpers ------------------------------------------------------------------------

int MulDiv(int number, int numerator, int denominator) {
    // Computes number * numerator / denominator in 64 bits, rounded to nearest with halves away
    // from zero. A zero denominator gives -1.
    if (denominator == 0) return -1;
    long long p = static_cast<long long>(number) * numerator;
    // Half the divisor is added to the magnitude and the sign put back last, because integer
    // division cuts towards zero. For 5 * 1 / 2 this is (5 + 1) / 2 = 3, and for -5 it is -3.
    long long half = (denominator < 0 ? -denominator : denominator) / 2;
    bool negative = (p < 0) != (denominator < 0);
    long long ap = p < 0 ? -p : p;
    long long ad = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
    long long q = (ap + half) / ad;
    return static_cast<int>(negative ? -q : q);
}

QString ToQ(const std::string& cp932) {
    // QString holds UTF-16, so the text goes there directly; the explicit length keeps embedded
    // null characters.
    std::u16string u = Cp932ToUtf16(cp932);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

QString ToQ(const char* cp932) { return cp932 ? ToQ(std::string(cp932)) : QString(); }

std::string FromQ(const QString& text) {
    std::u16string u(reinterpret_cast<const char16_t*>(text.utf16()),
                     static_cast<size_t>(text.size()));
    return Utf16ToCp932(u);
}

QString PathToQ(const std::string& path, bool mustExist) {
    std::string os;
    bool ok = mustExist ? ResolveExisting(path, &os) : ResolveForWrite(path, &os);
    // A failed resolve that still filled os is passed on. Only failure with nothing in os gives a
    // null QString, which callers can test for.
    if (!ok && os.empty()) return QString();
    return QString::fromUtf8(os.data(), static_cast<qsizetype>(os.size()));
}

bool PathFromQ(const QString& osPath, std::string* path) {
    QByteArray u = osPath.toUtf8();
    return FromOsPath(std::string_view(u.constData(), static_cast<size_t>(u.size())), path);
}

const char* RefusedNameText() {
    return GetThreadLanguage() == LANG_ID_ENGLISH ? "This file name cannot be used by this program."
                                                  : "このファイル名はこのプログラムでは使えません。";
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

namespace {
// Number of HandlerScope objects alive; scopes nest when one handler runs inside another.
int g_handlerDepth = 0;
}

HandlerScope::HandlerScope() {
    // Only the outermost scope notes a delivery, so a handler called from within another is not
    // counted again.
    if (g_handlerDepth++ == 0) NoteDelivery();
}
HandlerScope::~HandlerScope() { --g_handlerDepth; }
bool HandlerScope::Active() { return g_handlerDepth > 0; }

// ---- application ------------------------------------------------------------------------

namespace {

// Arguments for an application started without an Application object. QApplication keeps referring
// to argc and argv, so they must last as long as it does and cannot be locals.
int g_argc = 1;
char g_arg0[] = "velmora";
char* g_argv[] = {g_arg0, nullptr};
QApplication* g_app = nullptr;
// True when EnsureApplication created g_app. It decides who deletes it: ShutdownApplication if
// set, the Application destructor if not.
bool g_ownApp = false;
FrameWindow* g_mainWindow = nullptr;
// 0 means no language was chosen, and GetThreadLanguage asks the system.
unsigned g_threadLanguage = 0;
std::string g_commandLine;

// Every event of the main thread is counted as it is delivered, whatever it is for.
class DeliveryCounter : public QObject {
public:
    using QObject::QObject;
    // Returning false lets the event go on to its receiver; returning true would swallow it.
    bool eventFilter(QObject*, QEvent*) override {
        NoteDelivery();
        return false;
    }
};

void ChoosePlatform() {
    // A platform already set in the environment wins over the choice below.
    if (std::getenv("QT_QPA_PLATFORM")) return;
    // Windows of this program place themselves (saved rectangles); Wayland does not allow that.
    if (std::getenv("DISPLAY") && std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

void StartQt(int& argc, char** argv) {
    // If a QApplication was created elsewhere, g_app stays null, and neither of the two deleting
    // paths touches that object.
    if (g_app || QApplication::instance()) return;
    // Must come before the constructor, which is where Qt reads QT_QPA_PLATFORM.
    ChoosePlatform();
    g_app = new QApplication(argc, argv);
    // Qt sets the C locale from the environment; number formatting must stay "C".
    std::setlocale(LC_NUMERIC, "C");
    // Closing a window does not end the event loop by itself; the exit comes from MainWindowGone
    // or Quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // A filter on the application object sees the main thread's events before their receivers do.
    // As a child of g_app it is deleted with it.
    g_app->installEventFilter(new DeliveryCounter(g_app));
    InstallUiHandlers();
}


std::string QuoteArgument(const std::string& a) {
    // An argument with a space is quoted so that it stays one, and an empty one so that it does
    // not vanish from the line.
    if (a.find(' ') == std::string::npos && !a.empty()) return a;
    return "\"" + a + "\"";
}

}  // namespace

// Lets functions that need Qt work before or without an Application object: the first call starts
// Qt, later ones return at once.
void EnsureApplication() {
    if (QApplication::instance()) return;
    StartQt(g_argc, g_argv);
    g_ownApp = true;
}

void ShutdownApplication() {
    if (!g_ownApp || !g_app) return;
    // Objects waiting for deletion go first, since widgets must be destroyed while the
    // QApplication still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DeletePendingWidgets();
    delete g_app;
    g_app = nullptr;
    g_ownApp = false;
}

Application::Application(int& argc, char** argv) {
    std::string line;
    // Built before StartQt, because QApplication removes the options it recognises from argc and
    // argv; here they are still in the line. The program name is left out, and characters CP932
    // cannot hold become '?'.
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += ' ';
        line += QuoteArgument(Utf8ToCp932(argv[i]));
    }
    g_commandLine = line;
    StartQt(argc, argv);
}

Application::~Application() {
    if (g_app && !g_ownApp) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete g_app;
        g_app = nullptr;
    }
}

int Application::Run() { return QApplication::exec(); }
void Application::Quit(int exitCode) { QCoreApplication::exit(exitCode); }
void Application::SetMainWindow(FrameWindow* window) { g_mainWindow = window; }
FrameWindow* Application::GetMainWindow() { return g_mainWindow; }
std::string Application::GetCommandLine() { return g_commandLine; }

// Called by the frame's destruction.
void MainWindowGone(Window* window) {
    // The null test keeps a null window from matching when no main window is set.
    if (window && window == g_mainWindow) {
        g_mainWindow = nullptr;
        QCoreApplication::exit(0);
    }
}

void Application::ProcessEvents() {
    EnsureApplication();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Without a surrounding event loop, processEvents leaves deleteLater objects waiting, so their
    // deletion is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DeletePendingWidgets();
}

void Application::ProcessEventsFor(int ms) {
    EnsureApplication();
    QElapsedTimer t;
    t.start();
    // With ms of 0 or less no events are processed and only the deletions below run.
    while (t.elapsed() < ms) {
        // The 5 ms limit brings control back to the clock test even when events keep coming; the
        // sleep keeps idle rounds from using a whole processor.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DeletePendingWidgets();
}

unsigned GetSystemLanguage() {
    // LANG / LC_ALL as the system's choice; Qt reads them the same way.
    QLocale l = QLocale::system();
    // Any system language other than Japanese counts as English.
    return l.language() == QLocale::Japanese ? LANG_ID_JAPANESE : LANG_ID_ENGLISH;
}

namespace {

QTranslator* g_qtTranslator = nullptr;

// Qt's own dialogs (the file and folder choosers, the print dialog) in the interface's language:
// its translations for Japanese, none for English.
void InstallQtTranslation(unsigned languageId) {
    if (!QCoreApplication::instance()) return;
    // The old translator goes first whatever the new language is, so a change from Japanese to
    // English brings back Qt's own English texts.
    if (g_qtTranslator) {
        QCoreApplication::removeTranslator(g_qtTranslator);
        delete g_qtTranslator;
        g_qtTranslator = nullptr;
    }
    if (languageId != LANG_ID_JAPANESE) return;
    auto* t = new QTranslator;
    if (!t->load(QLocale(QLocale::Japanese, QLocale::Japan), "qt", "_",
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Without a translation file the dialogs stay in English and g_qtTranslator stays null, so
        // nothing is left to remove next time.
        delete t;
        return;
    }
    QCoreApplication::installTranslator(t);
    g_qtTranslator = t;
}

}  // namespace

// Sets the language in three places: the value GetThreadLanguage returns, the resource lookups and
// Qt's dialogs. A resource language set earlier is overwritten.
void SetThreadLanguage(unsigned languageId) {
    g_threadLanguage = languageId;
    SetResourceLanguage(languageId);
    InstallQtTranslation(languageId);
}

unsigned GetThreadLanguage() { return g_threadLanguage ? g_threadLanguage : GetSystemLanguage(); }

Size GetScreenSize() {
    EnsureApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen a fixed size is returned, so callers do not get an empty one.
    if (!s) return {1024, 768};
    QRect g = s->geometry();
    return {g.width(), g.height()};
}

bool RectMeetsAnyScreen(const Rect& rect) {
    EnsureApplication();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With no screen to compare against, the rectangle is accepted.
    if (screens.isEmpty()) return true;
    // An empty or inverted rectangle counts as 1 wide and 1 high, so its corner can still lie on a
    // screen. The sums are done in 64 bits because extreme coordinates would overflow an int.
    const qint64 w = std::max<qint64>(static_cast<qint64>(rect.right) - rect.left, 1);
    const qint64 h = std::max<qint64>(static_cast<qint64>(rect.bottom) - rect.top, 1);
    for (const QScreen* s : screens) {
        const QRect g = s->geometry();
        // Both axes must overlap; touching edges do not count. On a screen from 0 with width 1920,
        // a left edge of 1919 meets it and 1920 does not. The edge is left() + width() because
        // QRect::right() is one less.
        if (rect.left < static_cast<qint64>(g.left()) + g.width() && rect.left + w > g.left() &&
            rect.top < static_cast<qint64>(g.top()) + g.height() && rect.top + h > g.top())
            return true;
    }
    return false;
}

namespace {

// While an input event is handled, the modifiers it carried answer key queries, so a Shift
// released before the event was processed still counts as held.
bool g_inInputEvent = false;
Qt::KeyboardModifiers g_inputModifiers;

}  // namespace

// Saves the outer event's values, and the destructor puts them back. Nested scopes must therefore
// end in reverse order, which local objects do.
InputModifiersScope::InputModifiersScope(Qt::KeyboardModifiers modifiers)
    : hadOuter_(g_inInputEvent), outer_(g_inputModifiers) {
    g_inInputEvent = true;
    g_inputModifiers = modifiers;
}

InputModifiersScope::~InputModifiersScope() {
    g_inInputEvent = hadOuter_;
    g_inputModifiers = outer_;
}

short GetKeyState(unsigned vk) {
    EnsureApplication();
    Qt::KeyboardModifiers m = g_inInputEvent ? g_inputModifiers : QGuiApplication::queryKeyboardModifiers();
    Qt::MouseButtons b = QGuiApplication::mouseButtons();
    bool down = false;
    // Only the modifiers and the three main mouse buttons are known here; any other key is
    // reported as up.
    switch (vk) {
        case VK_SHIFT: down = m & Qt::ShiftModifier; break;
        case VK_CONTROL: down = m & Qt::ControlModifier; break;
        case VK_MENU: down = m & Qt::AltModifier; break;
        case VK_LBUTTON: down = b & Qt::LeftButton; break;
        case VK_RBUTTON: down = b & Qt::RightButton; break;
        case VK_MBUTTON: down = b & Qt::MiddleButton; break;
        default: break;
    }
    // The high bit marks a key as down and makes the short negative, so tests for < 0 and for &
    // 0x8000 both work.
    return down ? static_cast<short>(0x8000) : 0;
}

short GetAsyncKeyState(unsigned vk) {
    // Puts the keyboard's present modifiers in place of those of the event being handled for the
    // length of this call, so GetKeyState answers with the live state.
    const InputModifiersScope now(QGuiApplication::queryKeyboardModifiers());
    return GetKeyState(vk);
}

Point GetCursorPos() {
    EnsureApplication();
    QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

// ---- keys ---------------------------------------------------------------------------------

namespace {

// The punctuation the key handler reads, by the Japanese keyboard's key and Shift that type it.
struct JapaneseKey {
    // Compared directly with Qt's key code, which for ASCII punctuation equals the character.
    int character;
    unsigned vk;
    // Shift as the Japanese key needs it; it replaces the Shift really held.
    bool shift;
};
constexpr JapaneseKey kJapanesePunctuation[] = {
    {':', VK_OEM_1, false},      {'*', VK_OEM_1, true},       {';', VK_OEM_PLUS, false},
    {'+', VK_OEM_PLUS, true},    {',', VK_OEM_COMMA, false},  {'<', VK_OEM_COMMA, true},
    {'-', VK_OEM_MINUS, false},  {'=', VK_OEM_MINUS, true},   {'.', VK_OEM_PERIOD, false},
    {'>', VK_OEM_PERIOD, true},  {'/', VK_OEM_2, false},      {'?', VK_OEM_2, true},
    {'@', VK_OEM_3, false},      {'`', VK_OEM_3, true},       {'[', VK_OEM_4, false},
    {'{', VK_OEM_4, true},       {'\\', VK_OEM_5, false},     {'|', VK_OEM_5, true},
    {']', VK_OEM_6, false},      {'}', VK_OEM_6, true},       {'^', VK_OEM_7, false},
    {'~', VK_OEM_7, true},       {'_', VK_OEM_102, true},
};

// Shifted digits of the Japanese keyboard: characters the key handler has no key for.
unsigned JapaneseShiftedDigit(int key) {
    switch (key) {
        case Qt::Key_Exclam: return '1';
        case Qt::Key_QuoteDbl: return '2';
        case Qt::Key_NumberSign: return '3';
        case Qt::Key_Dollar: return '4';
        case Qt::Key_Percent: return '5';
        case Qt::Key_Ampersand: return '6';
        case Qt::Key_Apostrophe: return '7';
        case Qt::Key_ParenLeft: return '8';
        case Qt::Key_ParenRight: return '9';
        default: return 0;
    }
}

unsigned NamedKey(int key) {
    // Function keys are consecutive in both sets: Key_F5 gives VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace: return VK_BACK;
        // Qt reports Shift+Tab as Key_Backtab. It is the same key, and the Shift travels
        // separately in the stroke.
        case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Clear: return VK_CLEAR;
        case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_Pause: return VK_PAUSE;
        case Qt::Key_CapsLock: return VK_CAPITAL;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Print: return VK_SNAPSHOT;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Help: return VK_HELP;
        case Qt::Key_Menu: return VK_APPS;
        case Qt::Key_NumLock: return VK_NUMLOCK;
        case Qt::Key_ScrollLock: return VK_SCROLL;
        case Qt::Key_Kanji: return VK_KANJI;
        case Qt::Key_Henkan: return VK_CONVERT;
        case Qt::Key_Muhenkan: return VK_NONCONVERT;
        case Qt::Key_Katakana: case Qt::Key_Hiragana_Katakana: return VK_KANA;
        default: return 0;
    }
}

// Keys of the numeric pad, which need their own codes where the main keyboard has the same
// character. 0 sends the caller on to its other lookups.
unsigned KeypadKey(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + (key - Qt::Key_0);
    switch (key) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        // The decimal key is VK_DECIMAL whatever it types: a period, a comma on some layouts, or
        // Delete with Num Lock off. The digit keys do change with Num Lock and become navigation
        // keys below.
        case Qt::Key_Period: case Qt::Key_Comma: case Qt::Key_Delete: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Clear: return VK_CLEAR;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_PageUp: return VK_PRIOR;
        default: return 0;
    }
}

}  // namespace

// Tries the scan codes of the backslash keys, the numeric pad, letters, digits, the top row,
// punctuation and named keys in this order; the first match wins, so moving a step changes
// results. A vk of 0 means that no key was found.
KeyStroke KeyStrokeFromQt(int key, Qt::KeyboardModifiers modifiers, unsigned scanCode) {
    const bool shift = modifiers & Qt::ShiftModifier;
    // X11 key codes of the two backslash keys of the Japanese keyboard (evdev + 8).
    if (scanCode == 97) return {VK_OEM_102, shift};  // ro: \ _
    // Both keys can type a backslash, so the scan code has to separate them before the character
    // is looked at.
    if (scanCode == 132) return {VK_OEM_5, shift};   // yen: \ |
    // Before the plain digits, or a 5 of the numeric pad would come out as '5' and not VK_NUMPAD0
    // + 5. What KeypadKey does not know falls through.
    if (modifiers & Qt::KeypadModifier) {
        if (unsigned vk = KeypadKey(key)) return {vk, shift};
    }
    // Qt gives the capital's code with or without Shift, and virtual keys of letters and digits
    // are their ASCII codes.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return {static_cast<unsigned>('A' + (key - Qt::Key_A)), shift};
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return {static_cast<unsigned>('0' + (key - Qt::Key_0)), shift};
    // X11 key codes 10 to 18 are the keys 1 to 9, and 19 is the key 0. Code 12 gives '0' + 3, so
    // '3'. The position decides, so a layout that types other characters there without Shift gets
    // digits too.
    const bool topRow = scanCode >= 10 && scanCode <= 19;
    const unsigned topRowDigit = scanCode == 19 ? '0' : '0' + (scanCode - 9);
    // A character the key handler reads reaches it as the Japanese keyboard's key with the Shift
    // that key needs for it, whatever key and Shift typed it on the layout in use: ':' (Shift+;
    // on a US keyboard) is the unshifted ':' key, '=' (unshifted there) the shifted '-' key.
    // The top row is the exception: a shifted top-row key is the digit of its key with Shift as
    // held, since Shift and a digit throw a point back on every layout ('"' of a Japanese
    // keyboard; '&', and '@' and '*' too, of a US one, whose '*' the numeric pad still types).
    if (topRow) return {topRowDigit, shift};
    // The yen sign shares its key with the backslash, so it is looked up as one and gives
    // VK_OEM_5.
    const int character = key == Qt::Key_yen ? '\\' : key;
    for (const JapaneseKey& k : kJapanesePunctuation)
        if (k.character == character) return {k.vk, k.shift};
    if (unsigned vk = NamedKey(key)) return {vk, shift};
    // Without a key code the Japanese keyboard is taken. Elsewhere such a character (the quote
    // key of a US keyboard, '#' of a UK one) has no key the handler reads.
    if (!scanCode) {
        // Shift is reported as held because these characters need it: '"' becomes '2' with Shift.
        if (unsigned digit = JapaneseShiftedDigit(key)) return {digit, true};
    }
    return {0, shift};
}

unsigned VirtualKeyFromQt(int key, bool keypad, unsigned scanCode) {
    // Shift can be left out: KeyStrokeFromQt only copies it into the result and never picks the
    // key by it.
    return KeyStrokeFromQt(key, keypad ? Qt::KeypadModifier : Qt::NoModifier, scanCode).vk;
}

// The flags combine freely. Alt and the extra mouse buttons have no flag here and are dropped.
unsigned MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    unsigned f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) f |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// ---- resources ----------------------------------------------------------------------------

namespace {

// 0 means not set, and the lookups follow GetThreadLanguage.
unsigned g_resourceLanguage = 0;

template <class T>
std::map<std::pair<int, unsigned>, const T*>& Table() {
    // Each resource type has its own table, keyed by id and language and created on first use, so
    // registering also works during static initialisation. It holds pointers and not copies:
    // registered arrays must outlive the lookups.
    static std::map<std::pair<int, unsigned>, const T*> table;
    return table;
}

template <class T>
const T* Find(int id) {
    auto& t = Table<T>();
    unsigned lang = GetResourceLanguage();
    auto it = t.find({id, lang});
    if (it != t.end()) return it->second;
    // Falls back from the current language to the other one, then to language 0, so an id present
    // in just one language is still found. A language that is neither tries English second.
    unsigned other = lang == LANG_ID_ENGLISH ? LANG_ID_JAPANESE : LANG_ID_ENGLISH;
    it = t.find({id, other});
    if (it != t.end()) return it->second;
    it = t.find({id, 0u});
    return it != t.end() ? it->second : nullptr;
}

}  // namespace

void RegisterMenus(const MenuResource* menus, std::size_t count) {
    // Registering the same id and language again replaces the earlier entry.
    for (std::size_t i = 0; i < count; ++i) Table<MenuResource>()[{menus[i].id, menus[i].language}] = &menus[i];
}
void RegisterDialogs(const DialogResource* dialogs, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        Table<DialogResource>()[{dialogs[i].id, dialogs[i].language}] = &dialogs[i];
}
void RegisterToolbars(const ToolbarResource* toolbars, std::size_t count) {
    // Toolbars are stored under language 0 and found by the last step of Find, whatever the
    // current language.
    for (std::size_t i = 0; i < count; ++i) Table<ToolbarResource>()[{toolbars[i].id, 0u}] = &toolbars[i];
}
void RegisterStrings(const StringResource* strings, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        Table<StringResource>()[{strings[i].id, strings[i].language}] = &strings[i];
}

const MenuResource* FindMenuResource(int id) { return Find<MenuResource>(id); }
const DialogResource* FindDialogResource(int id) { return Find<DialogResource>(id); }
const ToolbarResource* FindToolbarResource(int id) { return Find<ToolbarResource>(id); }

std::string LoadString(int id) {
    const StringResource* s = Find<StringResource>(id);
    // An unknown id and an entry without text both give an empty string, so callers cannot tell
    // them apart.
    return s && s->text ? std::string(s->text) : std::string();
}

void SetResourceLanguage(unsigned languageId) { g_resourceLanguage = languageId; }
unsigned GetResourceLanguage() {
    // A language set here wins; otherwise the thread's applies, and behind that the system's.
    if (g_resourceLanguage) return g_resourceLanguage;
    return GetThreadLanguage();
}

}  // namespace plat
