// Message boxes and beeps on Qt, installed into the platform's hooks (platform/sys/message_box.h).
// The owner given to MessageBox is a plat::Window* (or null).
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

#include "platform/sound/sound.h"
#include "platform/sys/message_box.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_private.h"

namespace plat {

namespace {

const char* ButtonText(int id, bool english) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return english ? "Cancel" : "キャンセル";
        case IDABORT: return english ? "&Abort" : "中止(&A)";
        case IDRETRY: return english ? "&Retry" : "再試行(&R)";
        case IDIGNORE: return english ? "&Ignore" : "無視(&I)";
        case IDYES: return english ? "&Yes" : "はい(&Y)";
        case IDNO: return english ? "&No" : "いいえ(&N)";
        default: return "?";
    }
}

}  // namespace

int ShowMessageBoxQt(void* owner, const char* text, const char* caption, unsigned type) {
    EnsureApplication();
    QWidget* parent = TopWidgetOf(OwnerOrMain(static_cast<Window*>(owner)));
    // A box asked for by a window not shown yet (a dialog still setting itself up) goes with the
    // nearest shown window that owns it: a hidden owner gives it no place on the screen, and the
    // windows raised with their owner would pass over it.
    while (parent && !parent->isVisible() && parent->parentWidget()) parent = parent->parentWidget()->window();
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
        case MB_ICONASTERISK: icon = QMessageBox::Information; break;
        default: break;
    }
    OwnedModal<QMessageBox> box(icon, ToQ(caption ? caption : ""), ToQ(text ? text : ""), QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setObjectName("messagebox");
    bool english = GetThreadLanguage() == LANG_ID_ENGLISH;
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    std::vector<int> ids = MessageBoxButtons(type);
    int defaultId = DefaultMessageBoxResult(type);
    for (int id : ids) {
        QMessageBox::ButtonRole role = QMessageBox::ActionRole;
        if (id == IDOK || id == IDYES || id == IDRETRY) role = QMessageBox::AcceptRole;
        if (id == IDCANCEL || id == IDNO || id == IDABORT) role = QMessageBox::RejectRole;
        QPushButton* b = box->addButton(ToQ(ButtonText(id, english)), role);
        b->setObjectName(QString::number(id));
        buttons.push_back({b, id});
        if (id == defaultId) box->setDefaultButton(b);
    }
    // Esc and the close box mean Cancel, or OK when OK is the only button.
    int escapeId = 0;
    for (auto& b : buttons)
        if (b.second == IDCANCEL || (ids.size() == 1 && b.second == IDOK)) {
            box->setEscapeButton(b.first);
            escapeId = b.second;
        }
    RunOwnerModal(box.get(), parent);
    // A box that went with its owner answers as if closed.
    QAbstractButton* clicked = box.get() ? box->clickedButton() : nullptr;
    for (auto& b : buttons)
        if (b.first == clicked) return b.second;
    return escapeId ? escapeId : defaultId;
}

void InstallUiHandlers() {
    SetMessageBoxHandler(ShowMessageBoxQt);
    // The project's own beep waves; the system beep when no sound device could be opened.
    SetMessageBeepHandler([](unsigned kind) {
        if (!PlayBeep(kind)) QApplication::beep();
    });
}

}  // namespace plat
