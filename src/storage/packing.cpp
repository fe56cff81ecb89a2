#include "storage/packing.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"

namespace storage {
namespace {

constexpr unsigned char kEscape = 14;
constexpr unsigned char kEnd = 15;

// Code of every byte that has a one-nibble form, kEscape for the rest.
constexpr std::array<unsigned char, 256> MakeCodeTable() {
    std::array<unsigned char, 256> t{};
    for (auto& c : t) c = kEscape;
    for (int d = 0; d < 10; ++d) t['0' + d] = static_cast<unsigned char>(d);
    t[','] = 10;
    t['-'] = 11;
    t[' '] = 12;
    t['\n'] = 13;
    return t;
}
constexpr std::array<unsigned char, 256> kCode = MakeCodeTable();

constexpr char kChar[14] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ',', '-', ' ', '\n'};

}  // namespace

void PackNibbles(const char* text, std::size_t size, std::string& packed) {
    packed.clear();
    packed.reserve(size / 2 + size / 8 + 1);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + size;
    int pending = -1;  // high nibble waiting for its partner, -1 when none
    while (p < end) {
        unsigned char c = *p++;
        unsigned char code = kCode[c];
        if (pending < 0) {
            if (code != kEscape) {
                pending = code;
            } else {
                packed.push_back(static_cast<char>(0xE0 | (c >> 4)));
                pending = c & 0x0F;
            }
        } else if (code != kEscape) {
            packed.push_back(static_cast<char>((pending << 4) | code));
            pending = -1;
        } else {
            packed.push_back(static_cast<char>((pending << 4) | kEscape));
            packed.push_back(static_cast<char>(c));
            pending = -1;
        }
    }
    packed.push_back(static_cast<char>(pending < 0 ? 0xFF : (pending << 4) | kEnd));
}

void UnpackNibbles(const unsigned char* packed, std::size_t size, std::string& text) {
    text.clear();
    text.reserve(size * 2);
    const std::size_t nibbles = size * 2;
    auto nibble = [packed](std::size_t i) -> unsigned char {
        unsigned char b = packed[i >> 1];
        return (i & 1) ? (b & 0x0F) : (b >> 4);
    };
    std::size_t i = 0;
    while (i < nibbles) {
        // Fast path: a whole byte of two plain codes.
        if (!(i & 1)) {
            unsigned char b = packed[i >> 1];
            unsigned char hi = b >> 4, lo = b & 0x0F;
            if (hi < kEscape && lo < kEscape) {
                text.push_back(kChar[hi]);
                text.push_back(kChar[lo]);
                i += 2;
                continue;
            }
        }
        unsigned char code = nibble(i++);
        if (code < kEscape) {
            text.push_back(kChar[code]);
        } else if (code == kEscape) {
            if (i + 2 > nibbles) break;  // literal cut off by the end: nothing of it is kept
            unsigned char hi = nibble(i), lo = nibble(i + 1);
            text.push_back(static_cast<char>((hi << 4) | lo));
            i += 2;
        } else {
            break;
        }
    }
}

std::string PackNibbles(const std::string& text) {
    std::string out;
    PackNibbles(text.data(), text.size(), out);
    return out;
}

std::string UnpackNibbles(const std::string& packed) {
    std::string out;
    UnpackNibbles(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), out);
    return out;
}

namespace {

const char kReadError[] = "ファイル読み込みエラー";
const char kWriteError[] = "ファイル書き込みエラー";

void Box(void* parent, const std::string& text, const char* caption) {
    plat::MessageBox(parent, text.c_str(), caption, plat::MB_OK);
}

void Report(void* parent, const char* format, const char* path, const char* caption) {
    Box(parent, plat::Format(format, path), caption);
}

// Reads the whole stream; false on a read error.
bool ReadAll(std::FILE* f, std::string& out) {
    out.clear();
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return std::ferror(f) == 0;
}

}  // namespace

int UnpackNibbleText(const char* packedPath, const char* textPath, void* parent) {
    std::FILE* in = plat::FOpen(packedPath, "rb");
    if (!in) {
        Report(parent, "読み込みファイル'%s'は開けませんでした。\n", packedPath, kReadError);
        return 0;
    }
    std::FILE* out = plat::FOpen(textPath, "w");
    if (!out) {
        std::fclose(in);
        Report(parent, "書き込みファイル'%s'は開けませんでした。\n", textPath, kWriteError);
        return 0;
    }
    std::string packed, text;
    bool readOk = ReadAll(in, packed);
    UnpackNibbles(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), text);
    bool writeOk = text.empty() || std::fwrite(text.data(), 1, text.size(), out) == text.size();
    int result = 1;
    if (std::fclose(in) != 0 || !readOk) {
        Report(parent, "読み込みファイル'%s'は閉じられませんでした。\n", packedPath, kReadError);
        result = 0;
    }
    if (std::fclose(out) != 0 || !writeOk) {
        Report(parent, "書き込みファイル'%s'は閉じられませんでした。\n", textPath, kWriteError);
        result = 0;
    }
    return result;
}

int PackNibbleText(const char* textPath, const char* packedPath, void* parent) {
    std::FILE* in = plat::FOpen(textPath, "r");
    if (!in) {
        Report(parent, "読み込みファイル'%s'は開けませんでした。\n", textPath, kReadError);
        return 0;
    }
    // The packed file replaces the old one only once it is complete.
    plat::AtomicFile out;
    if (!out.Open(packedPath, false)) {
        std::fclose(in);
        Report(parent, "書き込みファイル'%s'は開けませんでした。\n", packedPath, kWriteError);
        return 0;
    }
    std::string text, packed;
    bool readOk = ReadAll(in, text);
    PackNibbles(text.data(), text.size(), packed);
    bool writeOk = std::fwrite(packed.data(), 1, packed.size(), out.file()) == packed.size();
    if (std::fclose(in) != 0 || !readOk) {
        // A text that could not be read whole must not replace the packed file.
        out.Abort();
        Report(parent, "読み込みファイル'%s'は閉じられませんでした。\n", textPath, kReadError);
        return 0;
    }
    int result = 1;
    if (!writeOk || !out.Commit()) {
        out.Abort();
        Report(parent, "書き込みファイル'%s'は閉じられませんでした。\n", packedPath, kWriteError);
        result = 0;
    }
    return result;
}

}  // namespace storage
