// Fuzz target: the nibble unpacker and the section scan of what it gives.
// Checks the decoder against a plain nibble-by-nibble one, that packing the result and unpacking
// again gives it back, and that the scanned sections stay inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "storage/container.h"
#include "storage/packing.h"

namespace {

// The decoder as the format describes it, one code at a time.
std::string ReferenceUnpack(const uint8_t* data, size_t size) {
    static const char chars[] = "0123456789,- \n";
    std::string out;
    size_t nibbles = size * 2, i = 0;
    auto at = [&](size_t k) { return (k & 1) ? (data[k / 2] & 15) : (data[k / 2] >> 4); };
    while (i < nibbles) {
        int code = at(i++);
        if (code == 15) break;
        if (code < 14) {
            out.push_back(chars[code]);
            continue;
        }
        if (i + 2 > nibbles) break;
        out.push_back(static_cast<char>(at(i) * 16 + at(i + 1)));
        i += 2;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text;
    storage::UnpackNibbles(data, size, text);
    if (text != ReferenceUnpack(data, size)) std::abort();

    std::string packed;
    storage::PackNibbles(text.data(), text.size(), packed);
    std::string again;
    storage::UnpackNibbles(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), again);
    if (again != text) std::abort();

    storage::SectionScan scan;
    storage::ScanSections(text.data(), text.size(), scan);
    size_t last = 0;
    for (const auto& s : scan.sections) {
        if (s.begin < last || s.end < s.begin || s.end > text.size()) std::abort();
        last = s.end;
        storage::IsPlainSectionName(s.name, 40);
    }
    return 0;
}
