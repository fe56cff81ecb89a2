// velmora: the railway traffic-control simulator.
#include <cstdlib>
#include <string>

#include "app/app_startup.h"
#include "app/core_init.h"
#include "app/window/main_window.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "resources/resources.h"
#include "views/common/sound_platform.h"

int main(int argc, char** argv) {
    plat::UseHugePageHeap(argv);
    plat::Application app(argc, argv);
    plat::SetCommandLine(argc, argv);
    InitCore();
    InstallSoundPlatform();
    InstallLayerWindowOps();

    StartupMachine machine;
    // Empty when the program's own path cannot be named in the program's form.
    const std::string programPath = plat::GetProgramPath();
    machine.programFolderKnown = !programPath.empty();
    machine.programFolder = plat::PathFolder(programPath);
    plat::StripTrailingBackslash(machine.programFolder);
    // The machine's program-files folder may be named for this run (scripts/run does, so that a
    // program started from the build tree keeps its data in the documents folder as an installed
    // one does).
    if (const std::string pf = plat::Env("VELMORA_PROGRAM_FILES"); !pf.empty()) {
        std::string internal;
        if (plat::FromOsPath(pf, &internal)) machine.programFilesFolder = internal;
    }
    machine.systemEnglish = plat::GetSystemLanguage() == plat::LANG_ID_ENGLISH;
    machine.commandLine = plat::GetCommandLineText();
    const StartupOutcome outcome = RunApplicationStartup(machine);
    if (outcome.refused) {
        plat::MessageBox(nullptr, StartupRefusedText(), "起動エラー", plat::MB_OK);
        return 1;
    }
    if (outcome.threadLocale) plat::SetThreadLanguage(outcome.threadLocale);
    else plat::SetThreadLanguage(machine.systemEnglish ? plat::LANG_ID_ENGLISH : plat::LANG_ID_JAPANESE);
    res::RegisterResources();

    auto* window = new MainWindow(machine.commandLine);
    plat::Application::SetMainWindow(window);
    window->ShowWindow(plat::SW_SHOWNORMAL);
    window->UpdateWindow();
    const int code = plat::Application::Run();
    delete window;
    return code;
}
