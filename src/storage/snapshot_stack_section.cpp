// The stack section of the dia text: the running state of executed data.
#include <string>

#include "services/message_list.h"
#include "storage/sections.h"
#include "storage/snapshot.h"

namespace storage {

namespace {

bool WriteStackSection(WriteContext& ctx) {
    if (!ctx.snapshot) return true;
    ctx.Marker(kSecStack);
    return WriteSnapshotFile(ctx.file, ctx.snapshot) != 0;
}

bool ReadStackSection(ReadContext& ctx) {
    const char* path = g_sectionPaths[kSecStack];
    if (!path[0]) return true;
    Snapshot* s = NewSnapshot(1);
    std::string failure;
    if (!ReadSnapshotFile(s, path, ctx.window, ctx.version, &failure)) {
        // A damaged section fails the read like any other; the message list keeps why, also when
        // no window saw a box.
        DestroySnapshot(s);
        if (g_messageList) g_messageList->AddMessage(failure.c_str());
        return false;
    }
    DestroySnapshot(ctx.loadedSnapshot);
    ctx.loadedSnapshot = s;
    return true;
}

}  // namespace

void RegisterStackSection() {
    SectionDef section;
    section.slot = kSecStack;
    section.write = WriteStackSection;
    section.read = ReadStackSection;
    RegisterSection(section);
}

}  // namespace storage
