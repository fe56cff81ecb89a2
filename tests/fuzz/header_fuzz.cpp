// Fuzz target: the dia file header reader. A header that parses is applied, written, and read
// and written again: the two written headers must be the same bytes.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "model/settings.h"
#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "storage/dia_header.h"

namespace {

// The order is shared with the members table in LLVMFuzzerTestOneInput: the value found for key i
// goes into member i, so a key added here needs its member at the same place there and a higher
// loop bound than 19.
const char* const kSizeKeys[] = {"Rail", "PRail", "Point", "Target", "Station", "StationDraw", "Row",
                                 "Jump", "Detail", "RouteLever", "RouteButton", "AccidentBetween",
                                 "AccidentRail", "AccidentPoint", "AccidentUnit", "AccidentStation",
                                 "Diagram", "Train", "Unit"};

// WriteDiaHeader gets only the sizes, the stack flag and the window states from here, so
// ApplyDiaHeader must have put the rest of d into the program's state first.
std::string Write(const storage::DiaHeaderData& d, const storage::StructSizes& sizes, const char* name) {
    std::string path = fuzz::Scratch() + "h\\" + name;
    std::FILE* f = plat::FOpen(path.c_str(), "w");
    if (!f) std::abort();
    storage::DisplayWindowWriter w;
    w.isOpen = [&d](int i) { return d.displayOpen[i]; };
    storage::WriteDiaHeader(f, sizes, d.sectionPaths[kSecStack][0] != 0, w);
    // Buffered bytes may reach the disk only at the close, so a failed write can show here, and
    // the file must be closed before it is read back.
    if (std::fclose(f) != 0) std::abort();
    return fuzz::ReadOsFile(fuzz::ScratchOs() + "/h/" + name);
}

// Texts the profile functions would change on a second reading (blanks or quotes at the ends).
bool Unstable(const char* s) {
    size_t n = std::strlen(s);
    // Without this return an empty text would index s[n - 1] before its start.
    if (n == 0) return false;
    auto edge = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '"' || c == '\''; };
    return edge(s[0]) || edge(s[n - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser runs once per process; a second run would fail, because mkdir refuses
    // a folder that exists.
    static bool ready = [] {
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned type) {
            return (type & plat::MB_TYPEMASK) == plat::MB_ABORTRETRYIGNORE ? plat::IDIGNORE : plat::IDOK;
        });
        std::string root = fuzz::ScratchOs();
        if (mkdir((root + "/h").c_str(), 0700) != 0 || mkdir((root + "/old_map").c_str(), 0700) != 0) return false;
        for (const char* f : {"rail.csv", "p_rail.csv", "point1.csv", "point2.csv", "station.csv", "signal.csv",
                              "sound.ini", "train_type.csv", "d_type.csv", "d_mode.csv", "d_pattern.csv",
                              "crew_msg.ini"})
            fuzz::WriteOsFile(root + "/old_map/" + f, nullptr, 0);
        std::strcpy(g_oldMapFolder, (fuzz::Scratch() + "old_map\\").c_str());
        return true;
    }();
    if (!ready) std::abort();

    fuzz::WriteOsFile(fuzz::ScratchOs() + "/h/temp.kqd", data, size);
    const std::string header = fuzz::Scratch() + "h\\temp.kqd";

    using S = storage::StructSizes;
    static int S::*const members[] = {&S::Rail, &S::PRail, &S::Point, &S::Target, &S::Station,
                                      &S::StationDraw, &S::Row, &S::Jump, &S::Detail, &S::RouteLever,
                                      &S::RouteButton, &S::AccidentBetween, &S::AccidentRail,
                                      &S::AccidentPoint, &S::AccidentUnit, &S::AccidentStation,
                                      &S::Diagram, &S::Train, &S::Unit};
    S sizes;
    for (int i = 0; i < 19; ++i) {
        int v = 0;
        if (storage::LookupStructSize(header.c_str(), kSizeKeys[i], &v) == storage::StructSizeStatus::Ok) {
            // Status Ok promises a value from 0 to kMaxStructSize, both included; with another
            // status the member stays as constructed.
            if (v < 0 || v > storage::kMaxStructSize) std::abort();
            sizes.*members[i] = v;
        }
    }

    storage::DiaHeaderData d;
    std::string error;
    if (storage::ParseDiaHeader(header.c_str(), &d, &error)) {
        // A path may fill its field up to one byte less than its size, which leaves room for the
        // closing zero.
        for (int i = 1; i < kSectionCount; ++i)
            if (d.sectionNamed[i] && std::strlen(d.sectionPaths[i]) >= sizeof d.sectionPaths[i]) std::abort();
        storage::ApplyDiaHeader(d);
        std::string first = Write(d, sizes, "w1.kqd");
        storage::DiaHeaderData again;
        if (!storage::ParseDiaHeader((fuzz::Scratch() + "h\\w1.kqd").c_str(), &again, &error)) std::abort();
        // The second write must draw on what was read back, not on what the first apply left.
        storage::ApplyDiaHeader(again);
        std::string second = Write(again, sizes, "w2.kqd");
        // A title such as "A " may come back as "A", so the two files may rightly differ; only the
        // comparison is skipped then, and the second parse must still succeed.
        bool stable = !Unstable(d.dia.DiaTitle) && !Unstable(d.dia.dia_comment) && !Unstable(d.mapName);
        if (stable && first != second) std::abort();
    } else if (error.empty()) {
        // A refused header must come with an error text.
        std::abort();
    }

    // The whole read with hooks that do nothing.
    std::strcpy(g_sectionPaths[kSecHeader], header.c_str());
    storage::DiaHeaderHooks hooks;
    // No path is passed, so the header's entry in g_sectionPaths must be set before this call.
    storage::ReadDiaHeader(hooks);
    return 0;
}
