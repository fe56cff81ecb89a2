// Nibble packing of sectioned dia text (.kqb, .kqe, .kqw).
//
// The packed file is a stream of 4-bit codes, two per byte, high nibble first: 0-9 the digits,
// 10 ',', 11 '-', 12 ' ', 13 the line break, 14 an escape followed by the two nibbles of one
// literal byte, 15 the end. Digits and separators dominate CSV rows, so most bytes cost half.
#pragma once

#include <cstddef>
#include <string>

namespace storage {

// In-memory codec. The text side uses a single '\n' as line break (the program's form of
// CR LF). PackNibbles always ends the stream with the end code; UnpackNibbles stops at the
// first end code or at the end of the input, and drops an escape cut off by the end. With ended,
// it tells whether the stream closed with its end code: every written stream does, so one that
// runs out before it was cut short.
void PackNibbles(const char* text, std::size_t size, std::string& packed);
void UnpackNibbles(const unsigned char* packed, std::size_t size, std::string& text, bool* ended = nullptr);

std::string PackNibbles(const std::string& text);
std::string UnpackNibbles(const std::string& packed);

// File forms. parent owns the error boxes (may be null). 1 success, 0 failure (reported).
// The text file is read and written as text: CR LF on disk, '\n' in the stream.
// With keptText, UnpackNibbleText also leaves the text it wrote there (for the split, which then
// need not read it back), and PackNibbleText packs *text instead of reading textPath, which the
// caller has just written with that text. With ended, UnpackNibbleText tells whether the stream
// closed with its end code (see UnpackNibbles).
int UnpackNibbleText(const char* packedPath, const char* textPath, void* parent, std::string* keptText = nullptr,
                     bool* ended = nullptr);
int PackNibbleText(const char* textPath, const char* packedPath, void* parent, const std::string* text = nullptr);

}  // namespace storage
