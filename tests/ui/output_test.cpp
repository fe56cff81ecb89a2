// Printing, clipboard, SVG pictures, message boxes and the standard dialogs.
#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <memory>
#include <QKeyEvent>
#include <string>

#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dc.h"
#include "platform/ui/print.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"

namespace {

using namespace plat;

// Runs fn on the first visible top-level widget of type T once it is up (polls, gives up after 5 s).
template <class T, class F>
void WhenShown(F fn) {
    // The timer has no parent, so it deletes itself on both exits below. The function returns at
    // once and the callback runs from a later event loop, normally the one a modal dialog spins.
    // It must therefore be called before the blocking call it is meant to answer.
    auto* timer = new QTimer;
    // The lambda is const and holds its captures by value, so the count lives behind a shared
    // pointer to be changed from tick to tick.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, fn]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                // Stopped before fn runs, because fn may open another modal loop and a running
                // timer would fire there and call fn again. The deletion is deferred since the
                // lambda being executed belongs to the timer's connection.
                timer->stop();
                timer->deleteLater();
                fn(t);
                return;
            }
        // At 20 ms a tick, the 251st tick gives up, a little after 5 s. Open dialogs are closed so
        // that the blocked modal call returns and the test fails instead of hanging.
        if (++*tries > 250) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
            // A dialog may refuse close(), so the ones still visible are ended with result 0,
            // which is QDialog's rejected code.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->done(0);
        }
    });
    timer->start(20);
}

// Gives each test a directory of its own under /tmp and takes it away afterwards, along with the
// file and print dialog responders a test may have installed.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // mkdtemp replaces the six X's in place, so the template has to be a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/velmora_ui_XXXXXX";
        dir_ = mkdtemp(tmpl);
        // An ASSERT that fails in SetUp keeps the test body from running, so tests can rely on
        // programDir_ being set.
        ASSERT_TRUE(FromOsPath(dir_, &programDir_));
    }
    void TearDown() override {
        QDir(QString::fromStdString(dir_)).removeRecursively();
        // Responders are static and capture the test's locals by reference. Left installed, they
        // would reach into a finished test when a later one opens a dialog.
        FileDialog::SetTestResponder(nullptr);
        PrintDialog::SetTestResponder(nullptr);
        Application::ProcessEvents();
    }
    std::string dir_;         // OS path
    std::string programDir_;  // the same as a program path
};

// Counts page objects by searching the raw PDF bytes, so it works only while those objects are
// stored uncompressed and spelled with a single space.
int CountPages(const QByteArray& pdf) {
    int n = 0;
    // "/Type /Page" is 11 characters long, so at + 11 is the character after it. An 's' there
    // means "/Type /Pages", the page tree node, which is not a page.
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s") ++n;
    return n;
}

TEST_F(OutputTest, PrintsTwoPagesToPdf) {
    PrinterSetup setup;
    std::string pdf = JoinPath(programDir_, "印刷.pdf");
    setup.UsePdfFile(pdf);
    // Counts the responder's calls, to show that DoModal went through it exactly once.
    int asked = 0;
    PrintDialog::SetTestResponder([&](PrintDialog& d) {
        ++asked;
        EXPECT_FALSE(d.IsSetupOnly());
        return IDOK;
    });
    // The dialog works on the same setup that the PrintDC is built from afterwards, so the PDF
    // target has to be set before both.
    PrintDialog dlg(nullptr, setup);
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(1, asked);
    PrintDC dc(setup);
    EXPECT_EQ(600, dc.GetDeviceCaps(LOGPIXELSY));
    int w = dc.GetDeviceCaps(PHYSICALWIDTH), h = dc.GetDeviceCaps(PHYSICALHEIGHT);
    // Pixels at 600 dpi become millimetres as px * 25.4 / 600, written in integers as px * 254 /
    // 6000. A width of 4960 gives 210 and a height of 7016 gives 297.
    EXPECT_NEAR(210, MulDiv(w, 254, 6000), 2);  // A4 in millimetres
    EXPECT_NEAR(297, MulDiv(h, 254, 6000), 2);
    // A 1 pt line is about 8 device pixels at 600 dpi.
    EXPECT_EQ(8, PenFromLineStyle(dc, PS_SOLID, 1000, 0).width);
    ASSERT_GT(dc.StartDoc("ダイヤグラム印刷"), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(dc.StartPage(), 0);
        dc.SelectPen(Pen(PS_SOLID, 1, RGB(0, 0, 0)));
        // 600 device pixels are one inch here, so the frame keeps a one inch margin on all four
        // sides.
        dc.Rectangle(600, 600, w - 600, h - 600);
        dc.TextOut(700, 700, page == 0 ? "ダイヤグラム (1/2)" : "ダイヤグラム (2/2)");
        ASSERT_GT(dc.EndPage(), 0);
    }
    ASSERT_GT(dc.EndDoc(), 0);
    EXPECT_EQ(2, dc.PageCount());
    // Opened through the OS path and not the program path, which shows that the Japanese file name
    // reached the disk unchanged.
    QFile f(QString::fromStdString(dir_) + QString::fromUtf8(u8"/印刷.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(2, CountPages(bytes));
}

// A print file that could not be written whole (files may grow no larger than a few kilobytes,
// as on a full disk) ends its document as a failure; the same pages with room end as printed.
TEST_F(OutputTest, APrintFileNotWrittenWholeEndsAsAFailure) {
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with an error that the printing code can report.
    void (*const xfsz)(int) = std::signal(SIGXFSZ, SIG_IGN);
    for (const bool small : {true, false}) {
        SCOPED_TRACE(small);
        PrinterSetup setup;
        setup.UsePdfFile(JoinPath(programDir_, small ? "small.pdf" : "whole.pdf"));
        PrintDC dc(setup);
        struct rlimit limit = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards.
        limit.rlim_cur = 4096;
        if (small) {
            ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
        }
        int started = dc.StartDoc("時刻表印刷");
        // Three pages of 60 different lines are meant to outgrow 4096 bytes. The last line lies at
        // 600 + 59 * 100 = 6500, still on an A4 page of about 7016 pixels. Page results are not
        // checked, since the verdict is taken from EndDoc alone.
        for (int page = 0; started > 0 && page < 3; ++page) {
            dc.StartPage();
            for (int line = 0; line < 60; ++line)
                dc.TextOut(600, 600 + line * 100, "時刻表 " + std::to_string(page * 100 + line));
            dc.EndPage();
        }
        const int ended = started > 0 ? dc.EndDoc() : 0;
        // The limit holds for the whole process, so it is lifted before the assertions: a failing
        // ASSERT leaves the function, and the test's own output may go to a file.
        setrlimit(RLIMIT_FSIZE, &saved);
        // Checked first, because a document that never started also leaves ended at 0 and would
        // pass for the expected failure of the small file.
        ASSERT_GT(started, 0);
        EXPECT_EQ(small, ended <= 0);
    }
    std::signal(SIGXFSZ, xfsz);
}

TEST_F(OutputTest, ClipboardBitmapRoundTrip) {
    Bitmap b(30, 20, RGB(255, 255, 255));
    {
        // The inner scope destroys the DC, so drawing is over before the bitmap goes to the
        // clipboard.
        DC dc(b);
        dc.FillSolidRect(Rect{0, 0, 10, 10}, RGB(255, 0, 0));
    }
    ASSERT_TRUE(SetClipboardBitmap(b));
    Bitmap back;
    ASSERT_TRUE(GetClipboardBitmap(&back));
    EXPECT_EQ(30, back.Width());
    EXPECT_EQ(20, back.Height());
    // (5, 5) lies inside the 10 by 10 red square and (20, 15) outside it, so both the drawn part
    // and the background are checked.
    EXPECT_EQ(RGB(255, 0, 0), back.GetPixel(5, 5));
    EXPECT_EQ(RGB(255, 255, 255), back.GetPixel(20, 15));
    // An empty bitmap has to be refused.
    EXPECT_FALSE(SetClipboardBitmap(Bitmap()));
}

TEST_F(OutputTest, SvgPictureOnTheClipboard) {
    // 200 px / 96 * 25.4 mm is 52.92 mm, hence 5292, and 100 px gives 2646 in the same way.
    SvgDC dc(200, 100, 5292, 2646);  // 0.01 mm at 96 dpi
    dc.SelectPen(Pen(PS_SOLID, 1, RGB(0, 0, 255)));
    dc.MoveTo(10, 10);
    dc.LineTo(190, 90);
    dc.SelectBrush(Brush(RGB(255, 0, 0)));
    dc.Rectangle(20, 50, 60, 90);
    dc.TextOut(100, 20, "列車");
    // Close ends the recording and hands over the picture, so it comes after the last drawing
    // call.
    Metafile m = dc.Close();
    ASSERT_FALSE(m.IsNull());
    EXPECT_NE(std::string::npos, m.svg.find("<svg"));
    EXPECT_EQ(200, m.widthPixels);
    Bitmap r = m.Render();
    // (40, 70) is the centre of the rectangle and away from the line, which passes x = 40 at about
    // y = 23, so only the red brush can have coloured it.
    EXPECT_EQ(RGB(255, 0, 0), r.GetPixel(40, 70));
    ASSERT_TRUE(SetClipboardMetafile(m));
    Metafile back;
    ASSERT_TRUE(GetClipboardMetafile(&back));
    EXPECT_EQ(m.svg, back.svg);
    Bitmap asImage;
    ASSERT_TRUE(GetClipboardBitmap(&asImage));  // the picture is there as a bitmap too
    EXPECT_EQ(RGB(255, 0, 0), asImage.GetPixel(40, 70));
}

// Clicks a button of the message box that comes up next and records what it showed.
struct BoxSeen {
    QString text, caption;
    // Labels as set on the buttons, with the '&' markers still in them.
    QStringList buttons;
};
// Arms the poll and returns, so it is called before the box is opened. The pointer is written to
// while the box is up, which means the record has to outlive that call.
void AnswerNextBox(int id, BoxSeen* seen) {
    WhenShown<QMessageBox>([id, seen](QMessageBox* box) {
        seen->text = box->text();
        seen->caption = box->windowTitle();
        for (QAbstractButton* b : box->buttons()) seen->buttons << b->text();
        // The buttons carry their id in decimal as object name. An id that no button has, such as
        // 0, takes the Esc branch instead.
        if (auto* b = box->findChild<QAbstractButton*>(QString::number(id))) {
            b->click();
        } else {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &esc);
        }
    });
}

TEST_F(OutputTest, MessageBoxesShowCp932TextsAndReturnTheButton) {
    FrameWindow owner;
    ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 100}));
    // The flags passed, the button pressed, and the number of buttons the box should have. The
    // press differs from the default button in some rows, as with Yes under MB_DEFBUTTON2, so a
    // box that merely returned its default would fail.
    struct Case {
        unsigned type;
        int press;
        int buttons;
    } cases[] = {
        {MB_OK, IDOK, 1},
        {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL, 2},
        {MB_YESNO | MB_ICONEXCLAMATION, IDNO, 2},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDYES, 3},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND, IDIGNORE, 3},
    };
    // Set before the boxes open, since the label check further down expects the Japanese button
    // texts.
    SetThreadLanguage(LANG_ID_JAPANESE);
    for (const Case& c : cases) {
        // A fresh record for each case, because the labels are appended and would add up across
        // boxes.
        BoxSeen seen;
        AnswerNextBox(c.press, &seen);
        EXPECT_EQ(c.press, ShowMessageBoxQt(&owner, "読み込みファイル'表.kqb'は開けませんでした。",
                                            "ファイル読み込みエラー", c.type));
        EXPECT_EQ(QString::fromUtf8(u8"読み込みファイル'表.kqb'は開けませんでした。"), seen.text);
        EXPECT_EQ(QString::fromUtf8(u8"ファイル読み込みエラー"), seen.caption);
        EXPECT_EQ(c.buttons, seen.buttons.size());
    }
    BoxSeen yesno;
    AnswerNextBox(IDYES, &yesno);
    ShowMessageBoxQt(nullptr, "終了します。", "終了確認", MB_YESNO);
    EXPECT_EQ(QStringList({QString::fromUtf8(u8"はい(&Y)"), QString::fromUtf8(u8"いいえ(&N)")}), yesno.buttons);
    // Esc on OK-only gives OK.
    BoxSeen esc;
    AnswerNextBox(0, &esc);
    EXPECT_EQ(IDOK, ShowMessageBoxQt(nullptr, "x", "y", MB_OK));
}

TEST_F(OutputTest, AMessageBoxOfAWindowNotShownGoesWithItsShownOwner) {
    // Locals are destroyed in reverse order, so inner goes before hidden and hidden before owner,
    // each window ahead of the one that owns it.
    FrameWindow owner, hidden, inner;
    ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, Rect{0, 0, 200, 100}));
    ASSERT_TRUE(hidden.Create("hidden", WS_OVERLAPPEDWINDOW, Rect{300, 300, 200, 100}, &owner));
    ASSERT_TRUE(inner.Create("inner", WS_OVERLAPPEDWINDOW, Rect{400, 400, 200, 100}, &hidden));
    owner.ShowWindow(SW_SHOWNORMAL);
    Application::ProcessEvents();
    // Only owner is shown. A box asked for by inner has to climb past hidden to owner, one asked
    // for by hidden climbs one step, and owner keeps its own box.
    const struct {
        FrameWindow* asking;
        FrameWindow* parent;
    } kCases[] = {{&inner, &owner}, {&hidden, &owner}, {&owner, &owner}};
    for (const auto& c : kCases) {
        QWidget* parent = nullptr;
        WhenShown<QMessageBox>([&parent](QMessageBox* box) {
            // Read before the click, while the box certainly still exists.
            parent = box->parentWidget();
            box->findChild<QAbstractButton*>(QString::number(IDOK))->click();
        });
        EXPECT_EQ(IDOK, ShowMessageBoxQt(c.asking, "x", "y", MB_OK));
        EXPECT_EQ(WidgetOf(c.parent), parent) << c.asking->GetWindowText();
    }
}

TEST_F(OutputTest, FileDialogRespondsWithProgramPaths) {
    FileDialog::SetTestResponder([&](FileDialog& d) {
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ("kqi", d.DefaultExtension());
        EXPECT_EQ("インポート情報データ(*.kqi)|*.kqi||", d.Filter());
        // The responder plays the user: it sets the chosen path and returns IDOK, and the getters
        // below then split that path into name, title, extension and folder.
        d.SetResult(JoinPath(programDir_, "表示.kqi"));
        return IDOK;
    });
    FileDialog dlg(true, "kqi", "", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                   "インポート情報データ(*.kqi)|*.kqi||");
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ("表示.kqi", dlg.GetFileName());
    EXPECT_EQ("表示", dlg.GetFileTitle());
    EXPECT_EQ("kqi", dlg.GetFileExt());
    EXPECT_EQ(programDir_, dlg.GetFolderPath());
}

TEST_F(OutputTest, RealSaveDialogAddsTheDefaultExtensionAndChangesFolder) {
    QString typed = QString::fromStdString(dir_) + QString::fromUtf8(u8"/ログ");
    WhenShown<QFileDialog>([typed](QFileDialog* fd) {
        // The filter string is a list of label and pattern pairs split by '|' and closed by "||",
        // so the two pairs here must give two name filters.
        EXPECT_EQ(2, fd->nameFilters().size());
        EXPECT_EQ(QString::fromUtf8(u8"テキスト形式ログファイル(*.log)"), fd->nameFilters()[0]);
        if (auto* edit = fd->findChild<QLineEdit*>("fileNameEdit")) edit->setText(typed);
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(fd, "accept");
    });
    // Without OFN_NOCHANGEDIR the dialog moves the process into the chosen folder. The old
    // directory is put back at the end, as the fixture deletes that folder.
    QString before = QDir::currentPath();
    FileDialog dlg(false, "log", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   "テキスト形式ログファイル(*.log)|*.log|ＣＳＶ形式ログファイル(*.csv)|*.csv||");
    dlg.SetInitialFolder(programDir_);
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ("ログ.log", dlg.GetFileName());
    EXPECT_EQ(QString::fromStdString(dir_), QDir::currentPath());
    QDir::setCurrent(before);
}

// A name typed in a save dialog that differs from an existing file's in case only: the program
// finds its files without regard to case, so the save would write over that file. The dialog,
// which saw no file of that name, must ask as for the file itself, and name that file; a No goes
// back to the dialog.
TEST_F(OutputTest, RealSaveDialogAsksBeforeASaveOverAFileOfTheNameInOtherCase) {
    {
        // The scope closes the file, so it is complete on disk before the dialog looks at the
        // folder.
        QFile f(QString::fromStdString(dir_) + QString::fromUtf8(u8"/台帳.kqb"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString typed = QString::fromStdString(dir_) + QString::fromUtf8(u8"/台帳.KQB");
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "Yes" : "No");
        // Both records are shared with callbacks that run later and are nested in one another, so
        // each callback holds its own reference.
        auto seen = std::make_shared<BoxSeen>();
        auto again = std::make_shared<int>(0);
        WhenShown<QFileDialog>([typed, replace, seen, again](QFileDialog* fd) {
            if (auto* edit = fd->findChild<QLineEdit*>("fileNameEdit")) edit->setText(typed);
            // Armed before accept is invoked below, because the question comes up from within the
            // accept and nothing here could arm the poll once it blocks.
            WhenShown<QMessageBox>([replace, seen, again](QMessageBox* box) {
                seen->text = box->text();
                for (QAbstractButton* b : box->buttons()) seen->buttons << b->text();
                if (!replace)  // the dialog comes back after the No: given up there
                    WhenShown<QFileDialog>([again](QFileDialog* back) {
                        ++*again;
                        QMetaObject::invokeMethod(back, "reject");
                    });
                if (auto* b = box->findChild<QAbstractButton*>(QString::number(replace ? IDYES : IDNO))) b->click();
            });
            QMetaObject::invokeMethod(fd, "accept");
        });
        FileDialog dlg(false, "kqb", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                       "ダイヤデータ(*.kqb)|*.kqb||");
        dlg.SetInitialFolder(programDir_);
        const int result = dlg.DoModal();
        EXPECT_TRUE(seen->text.contains(QString::fromUtf8(u8"台帳.kqb"))) << seen->text.toStdString();
        EXPECT_EQ(2, seen->buttons.size());
        if (replace) {
            ASSERT_EQ(IDOK, result);
            // The name comes back with the existing file's ".kqb", not with the ".KQB" that was
            // typed.
            EXPECT_EQ("台帳.kqb", dlg.GetFileName());
        } else {
            // The dialog must return exactly once after the No. Rejecting it there gives IDCANCEL
            // and leaves no file name.
            EXPECT_EQ(1, *again);
            EXPECT_EQ(IDCANCEL, result);
            EXPECT_EQ("", dlg.GetFileName());
        }
    }
}

TEST_F(OutputTest, RealSaveDialogAddsTheExtensionOfTheChosenType) {
    const std::string filter = "ダイヤデータ(*.kqb)|*.kqb|旧ダイヤデータ(*.kqp)|*.kqp|全て(*.*)|*.*||";
    // Type 1 brings its own extension, type 2 is "*.*" and has none to offer, so the default "kqb"
    // is used, and type 0 gives "kqb" itself.
    struct Case {
        int chosen;        // the type picked in the dialog, 0-based
        const char* name;  // what the save gives back
    } cases[] = {{1, "台帳.kqp"}, {2, "台帳.kqb"}, {0, "台帳.kqb"}};
    for (const Case& c : cases) {
        const QString typed = QString::fromStdString(dir_) + QString::fromUtf8(u8"/台帳");
        const int chosen = c.chosen;
        WhenShown<QFileDialog>([typed, chosen](QFileDialog* fd) {
            // Picked in the type box as a user does; another type first, so that coming back
            // to the first one is a change too.
            auto* types = fd->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(nullptr, types);
            // The pairs are {1, 0}, {2, 1} and {1, 2} for the choices 0, 1 and 2. setCurrentIndex
            // does not emit activated, which Qt keeps for user action, so the signals are sent by
            // hand.
            for (int i : {chosen == 1 ? 2 : 1, chosen}) {
                types->setCurrentIndex(i);
                emit types->activated(i);  // what a click in the box sends
                emit types->textActivated(types->itemText(i));
            }
            if (auto* edit = fd->findChild<QLineEdit*>("fileNameEdit")) edit->setText(typed);
            QMetaObject::invokeMethod(fd, "accept");
        });
        FileDialog dlg(false, "kqb", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, filter);
        dlg.SetInitialFolder(programDir_);
        ASSERT_EQ(IDOK, dlg.DoModal()) << c.chosen;
        EXPECT_EQ(c.name, dlg.GetFileName()) << c.chosen;
        // The filter index counts from 1, so the first type, 0 in the box, is reported as 1.
        EXPECT_EQ(c.chosen + 1, dlg.GetFilterIndex()) << c.chosen;
    }
}

TEST_F(OutputTest, ColourFolderAndFontDialogs) {
    WhenShown<QColorDialog>([](QColorDialog* cd) {
        cd->setCurrentColor(QColor(0, 128, 255));
        QMetaObject::invokeMethod(cd, "accept");
    });
    COLORREF c = RGB(255, 0, 0);
    ASSERT_TRUE(ChooseColor(nullptr, &c));
    EXPECT_EQ(RGB(0, 128, 255), c);

    // QDialog matches dialogs of many kinds, so the object name is checked before the children are
    // looked up.
    WhenShown<QDialog>([](QDialog* fd) {
        ASSERT_EQ("fontdialog", fd->objectName());
        auto* family = fd->findChild<QComboBox*>("family");
        ASSERT_NE(nullptr, family);
        EXPECT_EQ("IPAGothic", family->currentText());
        // Fixed-pitch families only.
        EXPECT_EQ(-1, family->findText("IPAPGothic"));
        fd->findChild<QComboBox*>("size")->setEditText("12");
        fd->findChild<QCheckBox*>("bold")->setChecked(true);
        fd->accept();
    });
    FontChoice font;
    font.faceName = "ＭＳ ゴシック";
    font.pointSizeTenths = 90;
    ASSERT_TRUE(ChooseFont(nullptr, &font));
    EXPECT_EQ("ＭＳ ゴシック", font.faceName);  // IPAGothic stands for it and keeps its name
    // The 12 points typed in come back as 120 tenths in place of the initial 90, and the bold box
    // turns into weight 700.
    EXPECT_EQ(120, font.pointSizeTenths);
    EXPECT_EQ(700, font.weight);

    // The folder string serves both ways: it arrives holding the start folder and leaves holding
    // the choice, with true meaning that one was made.
    SetFolderDialogResponder([&](const std::string& title, std::string* folder) {
        EXPECT_EQ("フォルダの選択", title);
        EXPECT_EQ("\\start", *folder);
        *folder = programDir_;
        return true;
    });
    std::string folder = "\\start";
    EXPECT_TRUE(BrowseForFolder(nullptr, "フォルダの選択", &folder));
    EXPECT_EQ(programDir_, folder);
    // TearDown clears only the file and print responders, so this one is removed here.
    SetFolderDialogResponder(nullptr);
}

}  // namespace
