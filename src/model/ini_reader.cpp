/*
 * Streams a file byte by byte and picks out the text after one key of one section. The output
 * starts as the default and is overwritten only once a matching value has bytes, so an absent file
 * or key leaves the default in place. Per-line flags tell header, name and value bytes apart,
 * while the section match carries over to the following lines. The numeric reader sends its
 * default through the same path as text.
 */
#include "model/ini_reader.h"

#include <cstdio>
#include <cstring>

#include "platform/fs/file.h"
#include "platform/text/cp932.h"

int ReadIniString(const char* section, const char* key, const char* dflt, char* out, int outSize,
                  const char* path) {
    if (!out || outSize <= 0) return 0;
    plat::CopyText(out, static_cast<std::size_t>(outSize), dflt);
    if (!section || !key || !path) return 0;
    FILE* f = plat::FOpen(path, "r");  // text mode: CR LF arrives as LF
    if (!f) return 0;

    const int room = outSize - 1;
    char token[256];
    int tokenLen = 0;
    bool tokenLong = false;
    bool inHeader = false, started = false, skip = false, found = false, headerTrail = false;
    bool inWanted = false;
    int outLen = 0;
    bool valueTrail = false;
    auto append = [&](int c) {
        if (tokenLen < 255) {
            token[tokenLen++] = static_cast<char>(c);
        } else {
            // The buffer takes 255 bytes; a longer name is marked so that it can never match,
            // instead of being compared cut off.
            tokenLong = true;
        }
    };
    auto tokenIs = [&](const char* name) {
        return !tokenLong && std::strlen(name) == static_cast<std::size_t>(tokenLen) &&
               std::memcmp(token, name, static_cast<std::size_t>(tokenLen)) == 0;
    };

    int c;
    while ((c = std::getc(f)) != EOF) {
        if (c == '\n') {
            if (found) break;  // the value is complete
            tokenLen = 0;
            tokenLong = inHeader = started = skip = headerTrail = false;
            continue;
        }
        if (skip) continue;
        if (inHeader) {
            if (headerTrail) {
                headerTrail = false;
                append(c);
            } else if (c == ']') {
                inWanted = tokenIs(section);
            } else {
                append(c);
                // A trail byte may be 0x5D, the code of ']', so the byte after a lead byte must
                // not end the header.
                headerTrail = plat::IsLeadByte(static_cast<unsigned char>(c));
            }
            continue;
        }
        if (!started) {
            started = true;
            if (c == '[') {
                inHeader = true;
                inWanted = false;
            } else {
                append(c);
            }
            continue;
        }
        if (!inWanted) continue;
        if (found) {
            if (valueTrail) {
                valueTrail = false;  // room was kept with the lead byte
            } else if (plat::IsLeadByte(static_cast<unsigned char>(c))) {
                // With outSize 4, room is 3: after "ab" a two-byte character would need 4, so the
                // value stops at "ab".
                if (outLen + 2 > room) break;
                valueTrail = true;
            } else if (outLen + 1 > room) {
                break;
            }
            out[outLen++] = static_cast<char>(c);
            // Ending the text after each byte cuts off what remains of a longer default: 7 over
            // 100 gives 7, not 700.
            out[outLen] = '\0';
            if (outLen == room && !valueTrail) break;
            continue;
        }
        if (c == '=') {
            if (tokenIs(key)) {
                found = true;
            } else {
                skip = true;
            }
            continue;
        }
        append(c);
    }
    if (std::fclose(f) != 0) return 0;
    return static_cast<int>(std::strlen(out));
}

double ReadIniDouble(const char* section, const char* key, double dflt, const char* path) {
    // The default goes through the text exactly (a fixed six decimals would round it).
    char def[64];
    std::snprintf(def, sizeof def, "%.17g", dflt);
    char out[256];
    ReadIniString(section, key, def, out, sizeof out, path);
    double v = 0;
    // After a missing key, out still holds def, which is parsed back here; text that does not
    // start with a number gives dflt.
    if (std::sscanf(out, "%lf", &v) == 1) return v;
    return dflt;
}
