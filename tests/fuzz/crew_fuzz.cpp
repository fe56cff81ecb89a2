// Fuzz target: the crew announcement texts (the crew_msg.ini section, or a crew message file of
// its own). Once written, the texts are a fixed point: read back and written again they give the
// same texts and the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "platform/fs/file.h"
#include "storage/crew_texts.h"

namespace {

std::string WriteAndKeep(const char* name) {
    const std::string path = fuzz::Scratch() + name;
    std::FILE* f = plat::FOpen(path.c_str(), "w");
    if (!f) std::abort();
    storage::WriteCrewMessages(f);
    if (std::fclose(f) != 0) std::abort();
    return fuzz::ReadOsFile(fuzz::ScratchOs() + "/" + name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteOsFile(fuzz::ScratchOs() + "/in.ini", data, size);
    storage::LoadCrewMessages((fuzz::Scratch() + "in.ini").c_str(), nullptr);
    for (const auto& text : g_crewMessages)
        if (std::memchr(text, '\0', sizeof text) == nullptr) std::abort();

    // The writer drops what no reader could take back (a lead byte without its trail byte):
    // from the first written text on, the texts and the bytes stay as they are.
    const std::string first = WriteAndKeep("w1.ini");
    storage::LoadCrewMessages((fuzz::Scratch() + "w1.ini").c_str(), nullptr);
    static char read[storage::kCrewMessageCount][storage::kCrewMessageSize];
    std::memcpy(read, g_crewMessages, sizeof read);
    if (WriteAndKeep("w2.ini") != first) std::abort();
    storage::LoadCrewMessages((fuzz::Scratch() + "w2.ini").c_str(), nullptr);
    for (int i = 0; i < storage::kCrewMessageCount; ++i)
        if (std::strcmp(read[i], g_crewMessages[i]) != 0) std::abort();
    return 0;
}
