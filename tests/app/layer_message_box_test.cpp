// The window layer's message box behind the program's MessageBox entry point.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/sys/message_box.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace {

// MessageBox does not return until the box is answered, so each real box is answered by a timer
// callback that runs in the box's own event loop.
TEST(LayerMessageBox, ShownByTheLayerAndReplacedByTheScript) {
    plat::EnsureApplication();
    plat::FrameWindow owner;
    ASSERT_TRUE(owner.Create("owner", plat::WS_OVERLAPPEDWINDOW, plat::Rect{0, 0, 100, 100}));
    QString seenText;
    // Armed before the call, because nothing after MessageBox runs while the box is open.
    QTimer::singleShot(20, [&]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                seenText = box->text();
                // The button is looked up by its object name, the result ID in decimal, so the
                // test does not depend on the label's wording or language.
                box->findChild<QAbstractButton*>(QString::number(plat::IDNO))->click();
            }
    });
    EXPECT_EQ(plat::IDNO, plat::MessageBox(&owner, "終了します。", "終了確認", plat::MB_YESNO));
    EXPECT_EQ(QString::fromUtf8(u8"終了します。"), seenText);
    {
        plat::ScriptedMessageBoxes script;
        // The answer is queued first; the scripted call then returns it at once and records text,
        // caption and owner, with no timer needed.
        script.Answer(plat::IDCANCEL);
        EXPECT_EQ(plat::IDCANCEL,
                  plat::MessageBox(&owner, "書き込みファイル'表.kqb'は開けませんでした。", "ファイル書き込みエラー",
                                   plat::MB_OKCANCEL));
        ASSERT_EQ(1u, script.shown().size());
        EXPECT_EQ("書き込みファイル'表.kqb'は開けませんでした。", script.shown()[0].text);
        EXPECT_EQ("ファイル書き込みエラー", script.shown()[0].caption);
        EXPECT_EQ(&owner, script.shown()[0].owner);
    }
    // The layer's box is back once the script is gone.
    QTimer::singleShot(20, [&]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->findChild<QAbstractButton*>(QString::number(plat::IDOK))->click();
    });
    // A box without an owner window is shown and answered the same way.
    EXPECT_EQ(plat::IDOK, plat::MessageBox(nullptr, "x", "y", plat::MB_OK));
}

}  // namespace
