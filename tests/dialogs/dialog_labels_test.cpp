// The push buttons of the rollback, trainset and apply-pattern dialogs show their whole labels at
// the dialog font: a label wider than its button is cut at both ends.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPushButton>

#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_private.h"
#include "resources/dia_dialog_ids.h"
#include "resources/dia_edit_dialog_ids.h"
#include "resources/pattern_dialog_ids.h"
#include "resources/resources.h"

namespace {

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

}  // namespace
