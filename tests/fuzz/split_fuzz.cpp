// Fuzz target: splitting a sectioned text file into a folder. Whatever the section names, every
// file written must stay inside that folder, and a split removes the section files an earlier
// split left there, and only those.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "storage/container.h"

namespace {

// The harness works in its own sub-folder of the scratch folder, beside the scratch folder's lock.
std::string WorkOs() { return fuzz::ScratchOs() + "/work"; }
std::string Work() { return fuzz::Scratch() + "work\\"; }

// Only the input file and the split folder may be in the work folder (and nothing new beside
// it), and the split folder holds plain files only.
void CheckNothingEscaped() {
    for (const std::string& n : fuzz::Entries(fuzz::ScratchOs()))
        if (n != ".lock" && n != "work") std::abort();
    for (const std::string& n : fuzz::Entries(WorkOs()))
        if (n != "in.kqp" && n != "split") std::abort();
    const std::string split = WorkOs() + "/split";
    for (const std::string& n : fuzz::Entries(split)) {
        struct stat st;
        if (lstat((split + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
    }
}

// Splits a text into the split folder, as a loaded file is.
int Split(const std::string& text, char* header) {
    fuzz::WriteOsFile(WorkOs() + "/in.kqp", reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return storage::SplitSectionedFileInto((Work() + "split\\").c_str(), (Work() + "in.kqp").c_str(), header, "kqd",
                                           nullptr);
}

// Every input is split after the same earlier file and beside the same other files. A split
// removes the section files an earlier split left, and what one input did must not change what
// the next one finds: the fuzzer would see coverage that comes and goes.
const char kEarlierFile[] = "#earlier.kqd\n[a]\n#rail.csv\n1\n#Notes.txt\nx\n";
const char* const kEarlierNames[] = {"earlier.kqd", "rail.csv", "Notes.txt"};
// Files no split wrote: a sound table and a file of no section name stay.
const char* const kOtherNames[] = {"MOTOR_P1", "keep.dat"};

void SplitTheEarlierFile() {
    for (const char* n : kOtherNames) fuzz::WriteOsFile(WorkOs() + "/split/" + n, nullptr, 0);
    char header[storage::kPathSize];
    if (Split(kEarlierFile, header) != 1) std::abort();
}

// Leaves the split folder empty and the loader with no memory of a split, as the first input
// found them: a split of no sections clears what the loader keeps of the last one, then stops at
// the missing header.
void ForgetTheSplits() {
    const std::string split = WorkOs() + "/split";
    for (const std::string& n : fuzz::Entries(split))
        if (unlink((split + "/" + n).c_str()) != 0) std::abort();
    char header[storage::kPathSize];
    if (Split("", header)) std::abort();
}

bool InSplitFolder(const char* name) {
    for (const std::string& n : fuzz::Entries(WorkOs() + "/split"))
        if (plat::EqualNoCase(n.c_str(), name)) return true;
    return false;
}

// After a split, the earlier file's sections are gone unless the input has a section of that
// name, and the other files are still there.
void CheckStaleFilesRemoved() {
    std::string text;
    if (plat::ReadTextFile((Work() + "in.kqp").c_str(), &text) != plat::kTextRead) std::abort();
    storage::SectionScan scan;
    storage::ScanSections(text.data(), text.size(), scan);
    for (const char* n : kEarlierNames) {
        bool named = false;
        for (const storage::SectionSpan& s : scan.sections) named = named || plat::EqualNoCase(s.name.c_str(), n);
        if (InSplitFolder(n) != named) std::abort();
    }
    for (const char* n : kOtherNames)
        if (!InSplitFolder(n)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned) { return plat::IDOK; });
        return mkdir(WorkOs().c_str(), 0700) == 0 && mkdir((WorkOs() + "/split").c_str(), 0700) == 0;
    }();
    if (!ready) std::abort();
    SplitTheEarlierFile();
    char header[storage::kPathSize];
    const std::string folder = Work() + "split\\";
    const int ok = Split(std::string(reinterpret_cast<const char*>(data), size), header);
    if (ok && std::string(header).compare(0, folder.size(), folder) != 0) std::abort();
    CheckNothingEscaped();
    if (ok) CheckStaleFilesRemoved();
    ForgetTheSplits();
    return 0;
}
