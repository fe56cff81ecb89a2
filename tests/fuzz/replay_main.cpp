// Runs a fuzz harness over files: every file named, and every file of every folder named (in
// name order). This is how the build runs the seed corpus; long runs use scripts/fuzz.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A harness that may turn inputs away says whether it took the last one whole; an input named
// "whole-*" must be taken (it is one the program itself reads).
extern "C" __attribute__((weak)) int VelmoraFuzzTakenWhole();

namespace {

void Collect(const std::string& path, std::vector<std::string>& files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return;
    }
    DIR* d = opendir(path.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto& n : names) Collect(path + "/" + n, files);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) Collect(argv[i], files);
    int refused = 0;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string bytes = ss.str();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const std::string name = f.substr(f.rfind('/') + 1);
        if (name.compare(0, 6, "whole-") == 0 && !(VelmoraFuzzTakenWhole && VelmoraFuzzTakenWhole())) {
            std::fprintf(stderr, "replay: %s was not taken whole\n", f.c_str());
            ++refused;
        }
    }
    std::printf("replayed %zu inputs\n", files.size());
    return files.empty() || refused ? 1 : 0;
}
