// Basic types and constants of the window layer, in the vocabulary the program was written in.
// Qt-free: program code includes this.
#pragma once
#include <cstdint>

namespace plat {

// Colours: red in the low byte, then green, then blue.
using COLORREF = std::uint32_t;
// Each component is cut to its low 8 bits rather than clamped, so RGB(256, 0, 0) gives black.
// RGB(255, 128, 0) is 0x0080FF: 255 in the low byte and 128 << 8 above it.
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// These three undo RGB: each shifts its byte down and masks it, giving 0..255. For 0x0080FF they
// return 255, 128 and 0; bits above the lowest 24 are ignored.
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

struct Point {
    int x = 0;
    int y = 0;
};
struct Size {
    int cx = 0;
    int cy = 0;
};
// Right and bottom lie one past the last pixel. {10, 10, 30, 20} is 20 wide and 10 high and
// contains (29, 19) but not (30, 20). Nothing orders the edges: with right below left the width is
// negative and no point is contained, so code that needs a size clamps it first, as
// Window::MoveWindow does.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// MulDiv with the rounding of the original platform (to nearest, halves away from zero);
// the intermediate product is 64-bit.
int MulDiv(int number, int numerator, int denominator);

// Private message base.
constexpr unsigned WM_USER = 0x0400;
// Window::SendMessage turns these two into OnClose and OnCommand calls; any other number goes to
// OnMessage.
constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_COMMAND = 0x0111;

// Mouse and key flags passed to handlers.
constexpr unsigned MK_LBUTTON = 0x0001;
constexpr unsigned MK_RBUTTON = 0x0002;
constexpr unsigned MK_SHIFT = 0x0004;
constexpr unsigned MK_CONTROL = 0x0008;
constexpr unsigned MK_MBUTTON = 0x0010;
// One notch of an ordinary wheel. Qt counts a notch as 120 too, so the wheel handler gets Qt's
// delta without scaling.
constexpr int WHEEL_DELTA = 120;

// OnSize types.
constexpr unsigned SIZE_RESTORED = 0;
// Reported with a width and height of 0, so an OnSize that lays out by its arguments must look at
// the type first.
constexpr unsigned SIZE_MINIMIZED = 1;
constexpr unsigned SIZE_MAXIMIZED = 2;

// OnActivate states.
constexpr unsigned WA_INACTIVE = 0;
constexpr unsigned WA_ACTIVE = 1;
constexpr unsigned WA_CLICKACTIVE = 2;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
// Several commands share a number (SW_SHOWNORMAL and SW_NORMAL, SW_SHOWMAXIMIZED and SW_MAXIMIZE),
// so a switch can name just one of each pair.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// Window styles understood by the layer.
constexpr unsigned WS_OVERLAPPED = 0x00000000;
constexpr unsigned WS_MAXIMIZEBOX = 0x00010000;
constexpr unsigned WS_MINIMIZEBOX = 0x00020000;
constexpr unsigned WS_THICKFRAME = 0x00040000;
constexpr unsigned WS_SYSMENU = 0x00080000;
constexpr unsigned WS_HSCROLL = 0x00100000;
constexpr unsigned WS_VSCROLL = 0x00200000;
// Two bits, so a test for a caption has to compare the whole mask: (style & WS_CAPTION) ==
// WS_CAPTION. A plain & is also true when one of the bits is set.
constexpr unsigned WS_CAPTION = 0x00C00000;
constexpr unsigned WS_CLIPCHILDREN = 0x02000000;
constexpr unsigned WS_VISIBLE = 0x10000000;
constexpr unsigned WS_CHILD = 0x40000000;
constexpr unsigned WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// The WS_EX_ flags form a set of their own and travel in the exStyle argument of
// FrameWindow::Create; they must not be mixed into the style argument.
constexpr unsigned WS_EX_TOPMOST = 0x00000008;
constexpr unsigned WS_EX_ACCEPTFILES = 0x00000010;
constexpr unsigned WS_EX_TOOLWINDOW = 0x00000080;

// Scroll bars: which bar, request codes and SetScrollInfo masks.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_LINEUP = 0;
// The horizontal names repeat the vertical codes. A handler knows the direction from being called
// as OnHScroll or OnVScroll, not from the code.
constexpr int SB_LINELEFT = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_LINERIGHT = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGELEFT = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_PAGERIGHT = 3;
// Sent once when the thumb is let go, followed by SB_ENDSCROLL; SB_THUMBTRACK comes repeatedly
// while it is dragged.
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_LEFT = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_RIGHT = 7;
constexpr int SB_ENDSCROLL = 8;

// nMax is inclusive and counts the content, not the position. With nMin 0, nMax 99 and nPage 10
// the largest position is 99 - 10 + 1 = 90. An nPage of 0 means no page, and then nMax itself can
// be reached.
struct ScrollInfo {
    int nMin = 0;
    int nMax = 0;
    unsigned nPage = 0;
    int nPos = 0;
};

// Menu flags.
constexpr unsigned MF_STRING = 0x0000;
// The flags with value 0 are defaults that no & can detect; test for the opposite flag instead,
// such as MF_BYPOSITION or MF_GRAYED.
constexpr unsigned MF_BYCOMMAND = 0x0000;
constexpr unsigned MF_ENABLED = 0x0000;
constexpr unsigned MF_UNCHECKED = 0x0000;
constexpr unsigned MF_GRAYED = 0x0001;
constexpr unsigned MF_DISABLED = 0x0002;
constexpr unsigned MF_CHECKED = 0x0008;
constexpr unsigned MF_POPUP = 0x0010;
constexpr unsigned MF_BYPOSITION = 0x0400;
constexpr unsigned MF_SEPARATOR = 0x0800;
constexpr unsigned MF_DEFAULT = 0x1000;
constexpr unsigned MF_RADIOCHECK = 0x0200;
constexpr unsigned TPM_LEFTALIGN = 0x0000;
constexpr unsigned TPM_LEFTBUTTON = 0x0000;
constexpr unsigned TPM_RIGHTBUTTON = 0x0002;
constexpr unsigned TPM_RETURNCMD = 0x0100;
constexpr unsigned TPM_NONOTIFY = 0x0080;

// Control notification codes (the second argument of OnCommand).
constexpr int BN_CLICKED = 0;
// Codes are unique only within one kind of control: 5 is also CBN_EDITCHANGE, and 1 is a selection
// change of both list and combo boxes. The control id given with the code settles which is meant.
constexpr int BN_DOUBLECLICKED = 5;
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;
constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_DBLCLK = 2;
constexpr int CBN_EDITCHANGE = 5;
constexpr int CBN_DROPDOWN = 7;
constexpr int EN_SETFOCUS = 0x0100;
constexpr int EN_KILLFOCUS = 0x0200;
constexpr int EN_CHANGE = 0x0300;
// The negative codes fit the int argument of OnCommand but not the 16 bits that WM_COMMAND has for
// a code: -2 sent that way would arrive as 65534.
constexpr int NM_CLICK = -2;
constexpr int NM_DBLCLK = -3;
constexpr int NM_RCLICK = -5;
constexpr int LVN_ITEMCHANGED = -101;
constexpr int LB_ERR = -1;
constexpr int CB_ERR = -1;

// Button states.
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

// Text alignment of TextOut.
constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_TOP = 0;
constexpr unsigned TA_RIGHT = 2;
// Contains the bit of TA_RIGHT (6 = 4 + 2), as TA_BASELINE contains that of TA_BOTTOM (24 = 16 +
// 8). Mask and compare for the larger value; a bare & TA_RIGHT is also true for centred text.
constexpr unsigned TA_CENTER = 6;
constexpr unsigned TA_BOTTOM = 8;
constexpr unsigned TA_BASELINE = 24;
// DrawText formats.
constexpr unsigned DT_TOP = 0x0000;
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_BOTTOM = 0x0008;
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;
// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;

// Font weights and pitch.
constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_LIGHT = 300;
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;
constexpr int SHIFTJIS_CHARSET = 128;
constexpr int DEFAULT_CHARSET = 1;
constexpr int DEFAULT_PITCH = 0;
constexpr int FIXED_PITCH = 1;
constexpr int VARIABLE_PITCH = 2;

// GetDeviceCaps indices.
constexpr int HORZSIZE = 4;     // millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;      // pixels
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

// Locale identifiers the program chooses its resources by.
constexpr unsigned LANG_ID_ENGLISH = 0x0409;   // 1033
constexpr unsigned LANG_ID_JAPANESE = 0x0411;  // 1041

// Virtual-key codes.
constexpr unsigned VK_LBUTTON = 0x01;
constexpr unsigned VK_RBUTTON = 0x02;
constexpr unsigned VK_MBUTTON = 0x04;
constexpr unsigned VK_BACK = 0x08;
constexpr unsigned VK_TAB = 0x09;
constexpr unsigned VK_CLEAR = 0x0C;
constexpr unsigned VK_RETURN = 0x0D;
constexpr unsigned VK_SHIFT = 0x10;
constexpr unsigned VK_CONTROL = 0x11;
constexpr unsigned VK_MENU = 0x12;
constexpr unsigned VK_PAUSE = 0x13;
constexpr unsigned VK_CAPITAL = 0x14;
constexpr unsigned VK_KANA = 0x15;
constexpr unsigned VK_KANJI = 0x19;
constexpr unsigned VK_ESCAPE = 0x1B;
constexpr unsigned VK_CONVERT = 0x1C;
constexpr unsigned VK_NONCONVERT = 0x1D;
constexpr unsigned VK_SPACE = 0x20;
constexpr unsigned VK_PRIOR = 0x21;
constexpr unsigned VK_NEXT = 0x22;
constexpr unsigned VK_END = 0x23;
constexpr unsigned VK_HOME = 0x24;
constexpr unsigned VK_LEFT = 0x25;
constexpr unsigned VK_UP = 0x26;
constexpr unsigned VK_RIGHT = 0x27;
constexpr unsigned VK_DOWN = 0x28;
constexpr unsigned VK_SNAPSHOT = 0x2C;
constexpr unsigned VK_INSERT = 0x2D;
constexpr unsigned VK_DELETE = 0x2E;
constexpr unsigned VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' 0x41..0x5A.
constexpr unsigned VK_LWIN = 0x5B;
constexpr unsigned VK_RWIN = 0x5C;
constexpr unsigned VK_APPS = 0x5D;
// The digits between follow in order, so pad digit n is VK_NUMPAD0 + n.
constexpr unsigned VK_NUMPAD0 = 0x60;
constexpr unsigned VK_NUMPAD9 = 0x69;
constexpr unsigned VK_MULTIPLY = 0x6A;
constexpr unsigned VK_ADD = 0x6B;
constexpr unsigned VK_SEPARATOR = 0x6C;
constexpr unsigned VK_SUBTRACT = 0x6D;
constexpr unsigned VK_DECIMAL = 0x6E;
constexpr unsigned VK_DIVIDE = 0x6F;
// Function keys are consecutive: F5 is VK_F1 + 4 = 0x74.
constexpr unsigned VK_F1 = 0x70;
constexpr unsigned VK_F12 = 0x7B;
constexpr unsigned VK_F24 = 0x87;
constexpr unsigned VK_NUMLOCK = 0x90;
constexpr unsigned VK_SCROLL = 0x91;
// Punctuation keys, named by what the Japanese keyboard prints on them.
constexpr unsigned VK_OEM_1 = 0xBA;       // : *
constexpr unsigned VK_OEM_PLUS = 0xBB;    // ; +
constexpr unsigned VK_OEM_COMMA = 0xBC;   // , <
constexpr unsigned VK_OEM_MINUS = 0xBD;   // - =
constexpr unsigned VK_OEM_PERIOD = 0xBE;  // . >
constexpr unsigned VK_OEM_2 = 0xBF;       // / ?
constexpr unsigned VK_OEM_3 = 0xC0;       // @ `
constexpr unsigned VK_OEM_4 = 0xDB;       // [ {
constexpr unsigned VK_OEM_5 = 0xDC;       // \ |  (the yen key)
constexpr unsigned VK_OEM_6 = 0xDD;       // ] }
constexpr unsigned VK_OEM_7 = 0xDE;       // ^ ~
constexpr unsigned VK_OEM_102 = 0xE2;     // \ _  (the ro key)

}  // namespace plat
