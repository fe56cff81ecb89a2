/*
 * Checks how message box and beep calls are answered with no handler, with a scripted one and with
 * handlers nested. The functions are global and go to whatever handler is installed, so the tests
 * share that state. A ScriptedMessageBoxes takes over for as long as it lives, and a handler set
 * by hand has to be taken off again before its test ends.
 */
#include "platform/sys/message_box.h"

#include <gtest/gtest.h>

namespace {

using namespace plat;

TEST(MessageBox, NothingShownWithoutHandler) {
    EXPECT_EQ(0, MessageBox(nullptr, "text", "caption", MB_YESNO));
    MessageBeep(MB_ICONHAND);  // a no-op, and no crash
}

TEST(MessageBox, ButtonsAndDefaults) {
    using V = std::vector<int>;
    // The buttons follow from the type and the default is picked by position: MB_DEFBUTTON2 on a
    // yes/no box gives IDNO. Icon flags mixed into the type must not change either result.
    const struct {
        unsigned type;
        V buttons;
        int dflt;
    } cases[] = {
        {MB_OK, V{IDOK}, IDOK},
        {MB_OKCANCEL, V{IDOK, IDCANCEL}, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, V{IDOK, IDCANCEL}, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND, V{IDABORT, IDRETRY, IDIGNORE}, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, V{IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
        {MB_YESNOCANCEL | MB_ICONQUESTION, V{IDYES, IDNO, IDCANCEL}, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, V{IDYES, IDNO}, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, V{IDYES, IDNO}, IDYES},  // out of range: the first
        {MB_RETRYCANCEL | MB_ICONINFORMATION, V{IDRETRY, IDCANCEL}, IDRETRY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.buttons, MessageBoxButtons(c.type));
        EXPECT_EQ(c.dflt, DefaultMessageBoxResult(c.type));
    }
}

TEST(MessageBox, ScriptedAnswersAndRecord) {
    int owner = 0;
    ScriptedMessageBoxes boxes;
    // Answers are used up in the order they were queued, one for each box.
    boxes.Answer(IDNO).Answer(IDRETRY);
    EXPECT_EQ(IDNO, MessageBox(&owner, "ダイヤデータを読み込みます。よろしいですか？", "ファイル受付確認",
                               MB_YESNO));
    EXPECT_EQ(IDRETRY, MessageBox(nullptr, "表示", "ファイル読み込みエラー", MB_ABORTRETRYIGNORE));
    EXPECT_EQ(0u, boxes.unanswered());
    // Out of answers: the default button, counted as unscripted.
    EXPECT_EQ(IDNO, MessageBox(nullptr, "t", "c", MB_YESNO | MB_DEFBUTTON2));
    // This replaces the default button as the fallback. The next box still counts as unscripted,
    // which makes two.
    boxes.SetDefaultAnswer(IDCANCEL);
    // Null text and caption are accepted, and the text is recorded as an empty string.
    EXPECT_EQ(IDCANCEL, MessageBox(nullptr, nullptr, nullptr, MB_OKCANCEL));
    EXPECT_EQ(2u, boxes.unscripted());

    ASSERT_EQ(4u, boxes.shown().size());
    const auto& first = boxes.shown()[0];
    EXPECT_EQ(&owner, first.owner);
    EXPECT_EQ("ダイヤデータを読み込みます。よろしいですか？", first.text);
    EXPECT_EQ("ファイル受付確認", first.caption);
    EXPECT_EQ(MB_YESNO, first.type);
    EXPECT_EQ(IDNO, first.answer);
    EXPECT_EQ("", boxes.shown()[3].text);

    MessageBeep(0);
    MessageBeep(MB_ICONQUESTION);
    EXPECT_EQ((std::vector<unsigned>{0, MB_ICONQUESTION}), boxes.beeps());

    boxes.Answer(IDOK);
    // Clear drops the queued IDOK as well as the record.
    boxes.Clear();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(0u, boxes.unanswered());
}

TEST(MessageBox, InstallsAndRestores) {
    std::vector<std::string> seen;
    // Setting a handler returns the one it replaces, here an empty one.
    MessageBoxHandler before = SetMessageBoxHandler(
        [&](void*, const char* text, const char*, unsigned) {
            seen.push_back(text);
            return IDYES;
        });
    EXPECT_FALSE(before);
    {
        // Construction installs the script and destruction puts the previous handler back, so the
        // scopes unwind from inner to outer to the lambda.
        ScriptedMessageBoxes outer;
        outer.Answer(IDNO);
        {
            ScriptedMessageBoxes inner;
            inner.Answer(IDCANCEL);
            EXPECT_EQ(IDCANCEL, MessageBox(nullptr, "inner", "", MB_YESNOCANCEL));
        }
        EXPECT_EQ(IDNO, MessageBox(nullptr, "outer", "", MB_YESNO));
        EXPECT_EQ(1u, outer.shown().size());
    }
    EXPECT_EQ(IDYES, MessageBox(nullptr, "window layer", "", MB_YESNO));
    EXPECT_EQ((std::vector<std::string>{"window layer"}), seen);
    // The lambda refers to the local vector, so it must not stay installed after the test.
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(0, MessageBox(nullptr, "gone", "", MB_OK));

    unsigned beeped = 99;
    SetMessageBeepHandler([&](unsigned kind) { beeped = kind; });
    MessageBeep(MB_ICONASTERISK);
    EXPECT_EQ(MB_ICONASTERISK, beeped);
    SetMessageBeepHandler(nullptr);
    // With the handler gone the variable keeps its last value.
    MessageBeep(0);
    EXPECT_EQ(MB_ICONASTERISK, beeped);
}

}  // namespace
