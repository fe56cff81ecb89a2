#include <string>

#include "services/busy_lock.h"
#include "services/texts.h"
#include "services/view_manager.h"
#include "model/operation.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "storage/load_checks.h"

namespace storage {

namespace {

// A window the manager does not know asks for the main window, so that the lock is really held.
WindowKind KindFor(const ViewManager& vm, void* window) {
    WindowKind k = vm.WindowKind(window);
    return k == kKindNone ? kKindMainWindow : k;
}

}  // namespace

int ConfirmSaveIfModified(ViewManager& vm, const char* name, const char* caption, void* window) {
    while (g_dataModified) {
        const std::string text = plat::Format(TextDiaChangedSave(), name ? name : "");
        int answer;
        {
            BusyHold hold(g_busyLock, KindFor(vm, window));
            answer = plat::MessageBox(window, text.c_str(), caption,
                                      plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
        }
        if (answer == plat::IDNO) return 1;
        // No answer at all keeps the data: only an explicit No discards the edits.
        if (answer != plat::IDYES) return 0;
        vm.SaveDiaDataAs(nullptr, window);
    }
    return 1;
}

}  // namespace storage
