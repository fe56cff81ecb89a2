// A program path as dialogs and messages show it, worked out through UTF-8 (where '\' is never a
// byte of another character) rather than by the conversion the program uses.
#pragma once
#include <string>

#include "platform/text/cp932.h"

namespace testpaths {

inline std::string Shown(const std::string& internal) {
    std::string utf8 = plat::Cp932ToUtf8(internal);
    for (char& c : utf8)
        if (c == '\\') c = '/';
    return plat::Utf8ToCp932(utf8);
}

}  // namespace testpaths
