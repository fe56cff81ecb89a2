// Keys typed into the real main window (offscreen) on a US and on a Japanese keyboard layout: the
// window layer's key events, as X gives them with their key codes, reach the shared key handler
// as the character the user typed.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/window/main_window.h"
#include "main_window_fixture.h"
#include "model/operation.h"
#include "platform/sys/message_box.h"
#include "platform/ui/ui_private.h"
#include "sim/simulation_control.h"

namespace {

using namespace shelltest;

class TypedKeysTest : public LayerWindowMachine {
protected:
    void SetUp() override {
        LayerWindowMachine::SetUp();
        if (HasFatalFailure()) return;
        window_ = std::make_unique<DrivenMainWindow>("");
        window_->OnTimer(kSimTimerId);  // the sample line
        boxes_ = std::make_unique<plat::ScriptedMessageBoxes>();
    }
    void TearDown() override {
        g_commandBuffer[0] = '\0';
        g_dataModified = 0;  // no save question on the way out
        if (window_) window_->SendMessage(plat::WM_CLOSE);  // closes the windows it opened
        window_.reset();
        boxes_.reset();
        LayerWindowMachine::TearDown();
    }
    // One key as X reports it: the key's symbol at the shift level pressed, and its key code.
    void Press(int key, Qt::KeyboardModifiers modifiers, unsigned keyCode) {
        QKeyEvent e(QEvent::KeyPress, key, modifiers, keyCode, 0, 0);
        QApplication::sendEvent(window_->Impl()->client, &e);
    }

    std::unique_ptr<DrivenMainWindow> window_;
    std::unique_ptr<plat::ScriptedMessageBoxes> boxes_;
};

enum Layout { kUs, kJapanese };

TEST_F(TypedKeysTest, ATypedCharacterReachesTheBufferAsTypedOnEitherLayout) {
    constexpr auto kNone = Qt::NoModifier;
    constexpr auto kShift = Qt::ShiftModifier;
    struct Case {
        Layout layout;
        int key;
        Qt::KeyboardModifiers modifiers;
        unsigned keyCode;
        const char* typed;  // what the buffer gains
    } const cases[] = {
        // A US keyboard: punctuation that lies on other keys, or on the other shift level, than on
        // a Japanese one.
        {kUs, Qt::Key_Colon, kShift, 47, ":"},
        {kUs, Qt::Key_Semicolon, kNone, 47, ";"},
        {kUs, Qt::Key_Equal, kNone, 21, "="},
        {kUs, Qt::Key_Plus, kShift, 21, "+"},
        {kUs, Qt::Key_Minus, kNone, 20, "-"},
        {kUs, Qt::Key_Underscore, kShift, 20, "_"},
        {kUs, Qt::Key_QuoteLeft, kNone, 49, "`"},
        {kUs, Qt::Key_AsciiTilde, kShift, 49, "~"},
        {kUs, Qt::Key_BracketLeft, kNone, 34, "["},
        {kUs, Qt::Key_BraceRight, kShift, 35, "}"},
        {kUs, Qt::Key_Backslash, kNone, 51, "\\"},
        {kUs, Qt::Key_Bar, kShift, 51, "|"},
        {kUs, Qt::Key_Question, kShift, 61, "?"},
        {kUs, Qt::Key_Less, kShift, 59, "<"},
        {kUs, Qt::Key_2, kNone, 11, "2"},
        {kUs, Qt::Key_A, kNone, 38, "A"},
        // A shifted top-row key is its digit, so that Shift and a digit throw a point back, also
        // where the character has a key of its own on the Japanese keyboard; the pad types '*'.
        {kUs, Qt::Key_At, kShift, 11, "2"},
        {kUs, Qt::Key_AsciiCircum, kShift, 15, "6"},
        {kUs, Qt::Key_Asterisk, kShift, 17, "8"},
        {kUs, Qt::Key_Asterisk, Qt::KeypadModifier, 63, "*"},
        // Characters the buffer cannot hold: a shifted digit is its digit, the quote key nothing.
        {kUs, Qt::Key_Ampersand, kShift, 16, "7"},
        {kUs, Qt::Key_ParenRight, kShift, 19, "0"},
        {kUs, Qt::Key_QuoteDbl, kShift, 48, ""},
        {kUs, Qt::Key_Apostrophe, kNone, 48, ""},
        // A Japanese keyboard, as on the original platform.
        {kJapanese, Qt::Key_Colon, kNone, 48, ":"},
        {kJapanese, Qt::Key_Asterisk, kShift, 48, "*"},
        {kJapanese, Qt::Key_Semicolon, kNone, 47, ";"},
        {kJapanese, Qt::Key_Plus, kShift, 47, "+"},
        {kJapanese, Qt::Key_Minus, kNone, 20, "-"},
        {kJapanese, Qt::Key_Equal, kShift, 20, "="},
        {kJapanese, Qt::Key_AsciiCircum, kNone, 21, "^"},
        {kJapanese, Qt::Key_AsciiTilde, kShift, 21, "~"},
        {kJapanese, Qt::Key_At, kNone, 34, "@"},
        {kJapanese, Qt::Key_QuoteLeft, kShift, 34, "`"},
        {kJapanese, Qt::Key_BracketLeft, kNone, 35, "["},
        {kJapanese, Qt::Key_BraceRight, kShift, 51, "}"},
        {kJapanese, Qt::Key_Backslash, kNone, 132, "\\"},
        {kJapanese, Qt::Key_Bar, kShift, 132, "|"},
        {kJapanese, Qt::Key_Backslash, kNone, 97, "\\"},
        {kJapanese, Qt::Key_Underscore, kShift, 97, "_"},
        {kJapanese, Qt::Key_QuoteDbl, kShift, 11, "2"},
        {kJapanese, Qt::Key_Apostrophe, kShift, 16, "7"},
        {kJapanese, Qt::Key_AsciiTilde, kShift, 19, "0"},  // Shift+0: nothing of its own
        {kJapanese, Qt::Key_Question, kShift, 61, "?"},
        {kJapanese, Qt::Key_A, kShift, 38, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout == kUs ? "US " : "Japanese ") + "key " + std::to_string(c.key) +
                     " code " + std::to_string(c.keyCode));
        g_commandBuffer[0] = '\0';
        Press(Qt::Key_Slash, kNone, 61);  // a typed command keeps every character
        Press(c.key, c.modifiers, c.keyCode);
        EXPECT_EQ(std::string("/") + c.typed, std::string(g_commandBuffer));
        Press(Qt::Key_Escape, kNone, 9);
        EXPECT_STREQ("", g_commandBuffer);
    }
}

}  // namespace
