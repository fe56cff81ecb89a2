// The dialogs show their whole labels at the dialog font: a push button's label wider than the
// button is cut at both ends, and a static text wrapped onto more lines than its height holds
// loses the lines below.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_private.h"
#include "resources/dia_dialog_ids.h"
#include "resources/dia_edit_dialog_ids.h"
#include "resources/pattern_dialog_ids.h"
#include "resources/resource_ids.h"
#include "resources/target_dialog_ids.h"
#include "resources/resources.h"

namespace {

// Every non-empty label of the dialog shows whole; returns how many were checked.
int ExpectLabelsWhole(plat::Dialog& dialog, const std::string& where) {
    int n = 0;
    for (QLabel* l : plat::WidgetOf(&dialog)->findChildren<QLabel*>()) {
        if (l->text().isEmpty()) continue;
        const int need = l->wordWrap() ? l->heightForWidth(l->width()) : l->fontMetrics().horizontalAdvance(l->text());
        const int room = l->wordWrap() ? l->height() : l->width();
        // A pixel or two of the line's leading may fall outside without hiding anything.
        EXPECT_LE(need, room + 2) << where << " \"" << l->text().toStdString() << "\"";
        ++n;
    }
    return n;
}

// Every button, check box and radio text of the dialog shows whole.
int ExpectButtonTextsWhole(plat::Dialog& dialog, const std::string& where) {
    int n = 0;
    for (QAbstractButton* b : plat::WidgetOf(&dialog)->findChildren<QAbstractButton*>()) {
        QString label = b->text();
        label.remove('&');
        if (label.isEmpty()) continue;
        // Push buttons lose a few pixels to their frame, check boxes and radios to their mark.
        const bool push = qobject_cast<QPushButton*>(b) != nullptr;
        QStyle* style = b->style();
        const int mark = push ? 8
                              : style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
        EXPECT_LE(b->fontMetrics().horizontalAdvance(label) + mark, b->width() + 2)
            << where << " \"" << label.toStdString() << "\"";
        ++n;
    }
    return n;
}

// The templates are laid out for the proportional gothic face; the texts are drawn in it whatever
// the locale, which (under Japanese) may name the installed fonts in Japanese.
TEST(DialogLabels, TextsAreDrawnInTheProportionalGothicFace) {
    plat::EnsureApplication();
    const QString gothic = QFontInfo(QFont("IPAPGothic")).family();
    int texts = 0;
    for (unsigned language : {plat::LANG_ID_JAPANESE, plat::LANG_ID_ENGLISH}) {
        plat::SetResourceLanguage(language);
        res::RegisterResources();
        plat::Dialog dialog(IDD_ACCIDENT, nullptr);
        ASSERT_TRUE(dialog.Create(nullptr));
        for (QWidget* w : plat::WidgetOf(&dialog)->findChildren<QWidget*>()) {
            if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
            EXPECT_EQ(gothic.toStdString(), QFontInfo(w->font()).family().toStdString())
                << "language " << language << " " << w->objectName().toStdString();
            ++texts;
        }
        dialog.DestroyWindow();
    }
    plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
    res::RegisterResources();
    EXPECT_GT(texts, 10);
}

TEST(DialogLabels, PushButtonLabelsFitTheirButtons) {
    plat::EnsureApplication();
    plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
    res::RegisterResources();
    int buttons = 0;
    for (int id : {IDD_ROLLBACK, IDD_TRAIN_PROPERTY, IDD_APPLY_DIA_PATTERN}) {
        plat::Dialog dialog(id, nullptr);
        ASSERT_TRUE(dialog.Create(nullptr)) << id;
        for (QPushButton* b : plat::WidgetOf(&dialog)->findChildren<QPushButton*>()) {
            QString label = b->text();
            label.remove('&');
            // The frame and the style's margins take a few pixels of each side.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(label) + 8, b->width())
                << "dialog " << id << " button " << b->objectName().toStdString() << " \"" << label.toStdString() << "\"";
            ++buttons;
        }
        dialog.DestroyWindow();
    }
    EXPECT_GT(buttons, 10);
}

TEST(DialogLabels, SafetyDeviceTextsShowWholeInBothLanguages) {
    plat::EnsureApplication();
    int labels = 0;
    for (unsigned language : {plat::LANG_ID_JAPANESE, plat::LANG_ID_ENGLISH}) {
        plat::SetResourceLanguage(language);
        res::RegisterResources();
        plat::Dialog dialog(IDD_SAFETY_DEVICE, nullptr);
        ASSERT_TRUE(dialog.Create(nullptr));
        labels += ExpectLabelsWhole(dialog, "language " + std::to_string(language));
        dialog.DestroyWindow();
    }
    plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
    res::RegisterResources();
    EXPECT_GT(labels, 10);
}

// Every label and check box or radio text of the timetable and station dialogs shows whole.
TEST(DialogLabels, TimetableAndStationDialogTextsShowWhole) {
    plat::EnsureApplication();
    plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
    res::RegisterResources();
    int texts = 0;
    for (int id : {IDD_DIA_SETTINGS, IDD_DIA_SELECT, IDD_COUPLING, IDD_REQUIRE_TIME, IDD_DIA_PATTERN,
                   IDD_DIA_PATTERN_LIST, IDD_APPLY_DIA_PATTERN, IDD_LINE_COLOR, IDD_DISPLAY_TARGET_SWITCH,
                   IDD_DISPLAY_TARGET, IDD_EXTRACT_DISPLAY, IDD_STATION, IDD_PLATFORM_NAME, IDD_STATION_SELECT,
                   IDD_FIRST_ARRIVAL_EXTRACT, IDD_BASE_STATION}) {
        plat::Dialog dialog(id, nullptr);
        ASSERT_TRUE(dialog.Create(nullptr)) << id;
        const std::string where = "dialog " + std::to_string(id);
        texts += ExpectLabelsWhole(dialog, where);
        texts += ExpectButtonTextsWhole(dialog, where);
        dialog.DestroyWindow();
    }
    EXPECT_GT(texts, 60);
}

// Every template of the program, in each language it comes in, shows its texts whole; font, when
// given, replaces the dialog font.
void ExpectEveryTemplateWhole(const QFont* font) {
    plat::EnsureApplication();
    int dialogs = 0;
    for (unsigned language : {plat::LANG_ID_JAPANESE, plat::LANG_ID_ENGLISH}) {
        plat::SetResourceLanguage(language);
        res::RegisterResources();
        for (const res::DialogTable& t : res::AllDialogTables()) {
            for (std::size_t k = 0; k < t.count; ++k) {
                const plat::DialogResource& r = t.items[k];
                if (r.language != language) continue;
                plat::Dialog dialog(&r, nullptr);
                ASSERT_TRUE(dialog.Create(nullptr)) << r.id;
                if (font) plat::TopWidgetOf(&dialog)->setFont(*font);
                const std::string where = "dialog " + std::to_string(r.id) + " language " + std::to_string(language);
                ExpectLabelsWhole(dialog, where);
                ExpectButtonTextsWhole(dialog, where);
                dialog.DestroyWindow();
                ++dialogs;
            }
        }
    }
    plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
    res::RegisterResources();
    EXPECT_GT(dialogs, 40);
}

TEST(DialogLabels, EveryTemplateShowsItsTextsWhole) { ExpectEveryTemplateWhole(nullptr); }

// The templates keep room for a stand-in face: where the proportional gothic is missing or not
// found, the fixed-width gothic, whose kana are wider, may draw the texts instead.
TEST(DialogLabels, EveryTemplateShowsItsTextsWholeInTheFixedWidthGothic) {
    plat::EnsureApplication();
    QFont fixed("IPAGothic");
    fixed.setPixelSize(12);
    ExpectEveryTemplateWhole(&fixed);
}

}  // namespace
