// Fuzz target: an ini file read once (plat::ProfileFile) must answer every lookup as the profile
// functions do on the file itself: values, integers, defaults, lists and cut buffers, for the
// section and key names the file holds and for their variants in other case and with blanks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"

namespace {

constexpr std::size_t kMaxInput = 8192;
constexpr std::size_t kMaxNames = 8;

std::vector<std::string> Variants(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size() && i < kMaxNames; ++i) {
        std::string upper = names[i];
        plat::ToUpperAscii(upper);
        for (const std::string& v : {names[i], upper, " " + names[i] + "\t"}) out.push_back(v);
    }
    out.push_back("");
    out.push_back("missing");
    return out;
}

void Same(bool same) {
    if (!same) std::abort();
}

void Compare(const plat::ProfileFile& file, const char* path, const char* section, const char* key) {
    for (unsigned size : {256u, 3u}) {
        char want[256], got[256];
        std::memset(want, 'Z', sizeof want);
        std::memset(got, 'Z', sizeof got);
        Same(plat::GetPrivateProfileString(section, key, " d ", want, size, path) ==
             file.GetString(section, key, " d ", got, size));
        Same(std::memcmp(want, got, sizeof want) == 0);
    }
    Same(plat::GetPrivateProfileInt(section, key, -7, path) == file.GetInt(section, key, -7));
    Same(plat::ReadProfileString(section, key, "d", path) == file.Text(section, key, "d"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::WriteOsFile(fuzz::ScratchOs() + "/p.ini", data, size);
    const std::string path = fuzz::Scratch() + "p.ini";
    const plat::ProfileFile file(path.c_str());

    const std::vector<std::string> sections = Variants(plat::ReadProfileSectionNames(path.c_str()));
    Compare(file, path.c_str(), nullptr, nullptr);
    for (const std::string& s : sections) {
        Compare(file, path.c_str(), s.c_str(), nullptr);
        std::vector<std::string> keyNames;
        for (const auto& kv : plat::ReadProfileSection(s.c_str(), path.c_str())) keyNames.push_back(kv.first);
        for (const std::string& k : Variants(keyNames)) Compare(file, path.c_str(), s.c_str(), k.c_str());
    }
    return 0;
}
