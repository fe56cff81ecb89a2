// Qt's own dialogs speak the interface's language: its translations are installed with the
// language of the program's texts.
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

#include "platform/ui/application.h"

namespace {

using namespace plat;

TEST(QtTranslation, QtsDialogsFollowTheInterfaceLanguage) {
    EnsureApplication();
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QTranslator().load(QLocale(QLocale::Japanese), "qt", "_", dir))
        GTEST_SKIP() << "no Japanese translations of Qt in " << dir.toStdString() << " (qt6-translations-l10n)";
    const unsigned before = GetThreadLanguage();
    // Texts of the file chooser and of the print dialog.
    const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    const auto print = [] { return QCoreApplication::translate("QPrintDialog", "Print"); };
    SetThreadLanguage(LANG_ID_JAPANESE);
    EXPECT_NE(QString("Look in:"), lookIn());
    EXPECT_NE(QString("Print"), print());
    SetThreadLanguage(LANG_ID_ENGLISH);
    EXPECT_EQ(QString("Look in:"), lookIn());
    EXPECT_EQ(QString("Print"), print());
    SetThreadLanguage(before);
}

}  // namespace
