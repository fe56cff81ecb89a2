// Fuzz target: the WinDIA text import. A text that imports has every event on a rail of the
// built map; written out again (every station shown) it imports again, and that export is a
// fixed point: importing and writing it once more gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/core_init.h"
#include "fuzz_util.h"
#include "model/diagram.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/target.h"
#include "platform/sys/message_box.h"
#include "services/shell_settings.h"
#include "storage/windia.h"

namespace {

void CheckEventsOnTheMap() {
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        if (!dg.events) continue;
        for (int k = 0; k < dg.eventCapacity; ++k) {
            if (dg.events[k].rail < 0 || dg.events[k].rail > g_railCount) std::abort();
            if (dg.events[k].kind == DEV_END) break;
        }
    }
}

std::string Export(const char* name) {
    for (int t = 1; t <= g_targetCount; ++t) g_targets[t].viewWords[0] = t;
    if (storage::WriteWinDiaFile((fuzz::Scratch() + name).c_str(), nullptr) != 1) std::abort();
    return fuzz::ReadOsFile(fuzz::ScratchOs() + "/" + name);
}

int g_owner;  // stands for the window the boxes are shown on
int g_lastRead = 0;

}  // namespace

extern "C" int VelmoraFuzzTakenWhole() { return g_lastRead; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        InitCore();
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned) { return plat::IDOK; });
        std::strcpy(g_folderTable[kFolderSystemTemp], fuzz::Scratch().c_str());
        return true;
    }();
    if (!ready) std::abort();

    fuzz::WriteOsFile(fuzz::ScratchOs() + "/in.dia", data, size);
    g_lastRead = storage::ImportWinDia((fuzz::Scratch() + "in.dia").c_str(), &g_owner);
    if (!g_lastRead) return 0;
    CheckEventsOnTheMap();

    const std::string first = Export("out1.dia");
    if (storage::ImportWinDia((fuzz::Scratch() + "out1.dia").c_str(), nullptr) != 1) std::abort();
    CheckEventsOnTheMap();
    const std::string second = Export("out2.dia");
    if (storage::ImportWinDia((fuzz::Scratch() + "out2.dia").c_str(), nullptr) != 1) std::abort();
    if (Export("out3.dia") != second) std::abort();
    return 0;
}
