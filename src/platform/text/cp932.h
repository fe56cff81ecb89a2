// CP932 (Shift-JIS) text helpers. Every text inside the program is CP932 bytes; conversion to
// UTF-8 / UTF-16 happens only in src/platform.
#pragma once
#include <cstddef>
#include <string>

namespace plat {

// First byte of a double-byte CP932 character.
inline bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace plat
