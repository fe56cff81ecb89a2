#include "storage/packing.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/fs/file.h"
#include "platform/fs/path.h"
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

namespace {

// Packs text into pieces of at most kPieceSize bytes handed to put, the stream's end code last.
constexpr std::size_t kPieceSize = 1 << 16;

template <class Put>
void PackInPieces(const char* text, std::size_t size, Put put) {
    unsigned char piece[kPieceSize + 4];
    unsigned char* o = piece;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + size;
    while (p < end) {
        // At most three bytes per pair of characters.
        if (o > piece + kPieceSize) {
            put(piece, static_cast<std::size_t>(o - piece));
            o = piece;
        }
        // Nothing pending here: a pair of table characters is one byte.
        unsigned char c = *p++;
        unsigned char code = kCode[c];
        unsigned pending;
        if (code != kEscape) {
            pending = code;
        } else {
            *o++ = static_cast<unsigned char>(0xE0 | (c >> 4));
            pending = c & 0x0Fu;
        }
        if (p == end) {
            *o++ = static_cast<unsigned char>((pending << 4) | kEnd);
            put(piece, static_cast<std::size_t>(o - piece));
            return;
        }
        c = *p++;
        code = kCode[c];
        if (code != kEscape) {
            *o++ = static_cast<unsigned char>((pending << 4) | code);
        } else {
            *o++ = static_cast<unsigned char>((pending << 4) | kEscape);
            *o++ = c;
        }
    }
    *o++ = 0xFF;
    put(piece, static_cast<std::size_t>(o - piece));
}

}  // namespace

void PackNibbles(const char* text, std::size_t size, std::string& packed) {
    packed.clear();
    packed.reserve(size / 2 + size / 8 + 16);  // CSV rows pack to about half
    PackInPieces(text, size, [&packed](const unsigned char* piece, std::size_t n) {
        packed.append(reinterpret_cast<const char*>(piece), n);
    });
}

void UnpackNibbles(const unsigned char* packed, std::size_t size, std::string& text, bool* ended) {
    if (ended) *ended = false;
    // Every byte gives at most two characters.
    text.resize(size * 2);
    char* const out = size ? &text[0] : nullptr;
    char* o = out;
    const unsigned char* p = packed;
    const unsigned char* const end = packed + size;
    // Codes are taken a byte at a time while the reader stands at a byte boundary; an escape in
    // a low nibble puts it back on one, an escape in a high nibble moves it to the next low nibble.
    while (p < end) {
        unsigned char b = *p++;
        unsigned char hi = b >> 4, lo = b & 0x0F;
        if (hi < kEscape) {
            *o++ = kChar[hi];
        } else if (hi == kEscape) {
            // Literal: this byte's low nibble, then the next byte's high nibble; go on with that
            // byte's low nibble.
            if (p == end) break;
            unsigned char next = *p++;
            *o++ = static_cast<char>((lo << 4) | (next >> 4));
            lo = next & 0x0F;
        } else {
            if (ended) *ended = true;
            break;
        }
        // The low nibble of the current byte.
        if (lo < kEscape) {
            *o++ = kChar[lo];
        } else if (lo == kEscape) {
            if (p == end) break;
            *o++ = static_cast<char>(*p++);
        } else {
            if (ended) *ended = true;
            break;
        }
    }
    text.resize(static_cast<std::size_t>(o - out));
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
    Box(parent, plat::Format(format, plat::PathForDisplay(path ? path : "").c_str()), caption);
}

// Reads the whole stream; false on a read error.
bool ReadAll(std::FILE* f, std::string& out) {
    out.clear();
    plat::FileStamp st;
    if (plat::GetFileStamp(f, &st) && st.size > 0) out.reserve(static_cast<std::size_t>(st.size));
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return std::ferror(f) == 0;
}

}  // namespace

int UnpackNibbleText(const char* packedPath, const char* textPath, void* parent, std::string* keptText,
                     bool* ended) {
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
    UnpackNibbles(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), text, ended);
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
    if (keptText) *keptText = result ? std::move(text) : std::string();
    return result;
}

int PackNibbleText(const char* textPath, const char* packedPath, void* parent, const std::string* text) {
    std::string read;
    if (!text) {
        switch (plat::ReadTextFile(textPath, &read)) {
        case plat::kTextNotOpened:
            Report(parent, "読み込みファイル'%s'は開けませんでした。\n", textPath, kReadError);
            return 0;
        case plat::kTextNotRead:
            // A text that could not be read whole must not replace the packed file.
            Report(parent, "読み込みファイル'%s'は閉じられませんでした。\n", textPath, kReadError);
            return 0;
        case plat::kTextRead:
            break;
        }
        text = &read;
    }
    // The packed file replaces the old one only once it is complete.
    plat::AtomicFile out;
    if (!out.Open(packedPath, false)) {
        Report(parent, "書き込みファイル'%s'は開けませんでした。\n", packedPath, kWriteError);
        return 0;
    }
    bool writeOk = true;
    PackInPieces(text->data(), text->size(), [&](const unsigned char* piece, std::size_t n) {
        writeOk = writeOk && std::fwrite(piece, 1, n, out.file()) == n;
    });
    if (!writeOk || !out.Commit()) {
        out.Abort();
        Report(parent, "書き込みファイル'%s'は閉じられませんでした。\n", packedPath, kWriteError);
        return 0;
    }
    return 1;
}

}  // namespace storage
