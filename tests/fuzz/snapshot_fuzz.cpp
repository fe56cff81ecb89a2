// Fuzz target: the snapshot text (rollback files, the stack section of executed data, the crash
// backup's running state), read against the small running line of tests/storage/running_line.h.
// Every index a file gives must stay inside its table, which the sanitizer build of the replay
// checks. A text that reads is restored, and what the restore left is a fixed point: captured,
// written and read back it restores to the same text. The line is put back after every input.
//
// An input may start with a line "#NNNN" (four digits): the data version of the file whose stack
// section it is; otherwise it has the current version, as the rollback files do.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../storage/running_line.h"
#include "app/core_init.h"
#include "fuzz_util.h"
#include "platform/sys/message_box.h"
#include "services/shell_settings.h"
#include "storage/snapshot.h"

namespace {

std::string Text(const Snapshot* s) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    if (!f || WriteSnapshotFile(f, s) != 1) std::abort();
    std::fclose(f);
    std::string out(data, size);
    std::free(data);
    return out;
}

std::string Captured() {
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    std::string text = Text(s);
    DestroySnapshot(s);
    return text;
}

int g_owner;  // stands for the window the boxes are shown on
int g_lastRead = 0;

}  // namespace

extern "C" int VelmoraFuzzTakenWhole() { return g_lastRead; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Snapshot* const line = [] {
        InitCore();
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned) { return plat::IDOK; });
        std::strcpy(g_folderTable[kFolderSystemTemp], fuzz::Scratch().c_str());
        snaptest::BuildRunningLine();
        Snapshot* s = NewSnapshot(1);
        CaptureSnapshot(s);
        return s;
    }();

    int version = kCurrentDataVersion;
    if (size >= 6 && data[0] == '#' && data[5] == '\n') {
        int v = 0;
        for (int i = 1; i < 5; ++i) v = v * 10 + (data[i] - '0');
        if (v >= 1000 && v <= kCurrentDataVersion) version = v;
        data += 6;
        size -= 6;
    }
    const std::string path = fuzz::Scratch() + "in.csv";
    fuzz::WriteOsFile(fuzz::ScratchOs() + "/in.csv", data, size);

    Snapshot* s = NewSnapshot(1);
    g_lastRead = ReadSnapshotFile(s, path.c_str(), &g_owner, version);
    if (g_lastRead) {
        if (RestoreSnapshot(s, &g_owner) != 1) std::abort();
        const std::string restored = Captured();
        const std::string again = fuzz::ScratchOs() + "/again.csv";
        fuzz::WriteOsFile(again, reinterpret_cast<const unsigned char*>(restored.data()), restored.size());
        Snapshot* t = NewSnapshot(1);
        if (ReadSnapshotFile(t, (fuzz::Scratch() + "again.csv").c_str(), nullptr) != 1) std::abort();
        if (RestoreSnapshot(t, nullptr) != 1 || Captured() != restored) std::abort();
        DestroySnapshot(t);
        if (RestoreSnapshot(line, nullptr) != 1) std::abort();
    }
    DestroySnapshot(s);
    return 0;
}
