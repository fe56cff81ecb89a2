// velmora_assets FOLDER: writes the program data into FOLDER (the program folder, or data/ of
// the source tree). velmora_assets --list: prints the files it makes, one a line.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "assets.h"
#include "series_file_time.h"

namespace fs = std::filesystem;

namespace {

bool SameContent(const fs::path& p, const std::string& bytes) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return old == bytes;
}

// Through a temporary file, so that a reader never sees half a file.
bool WriteFile(const fs::path& p, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (ec) return false;
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) return false;
    }
    fs::rename(tmp, p, ec);
    return !ec;
}

// A series information file gets the time the sample lines record for their series.
bool DateSeriesFile(const fs::path& p) {
    const int* at = assets::kSeriesFileTime;
    std::tm t{};
    t.tm_year = at[0] - 1900;
    t.tm_mon = at[1] - 1;
    t.tm_mday = at[2];
    t.tm_hour = at[3];
    t.tm_min = at[4];
    t.tm_sec = at[5];
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    if (when == static_cast<std::time_t>(-1)) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, p.c_str(), times, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora_assets FOLDER | --list\n");
        return 2;
    }
    const std::vector<assets::File> files = assets::BuildAll();
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const auto& f : files) std::printf("%s\n", f.path.c_str());
        return 0;
    }
    const fs::path root(argv[1]);
    int failed = 0;
    for (const auto& f : files) {
        const fs::path p = root / f.path;
        if (!SameContent(p, f.bytes) && !WriteFile(p, f.bytes)) {
            std::fprintf(stderr, "velmora_assets: cannot write %s\n", p.string().c_str());
            ++failed;
            continue;
        }
        if (f.path.rfind("series_data/", 0) == 0 && !DateSeriesFile(p)) {
            std::fprintf(stderr, "velmora_assets: cannot date %s\n", p.string().c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
