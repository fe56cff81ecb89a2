#include "dialogs/dialog_numbers.h"

#include <climits>
#include <cstdlib>

namespace dialogs {

bool ScanNumber(const std::string& text, int* value) {
    // strtol skips the same leading blanks and takes the same sign and digits as "%d", but tells an
    // overflow apart: a number beyond the range of an int keeps its sign at the nearest limit instead
    // of wrapping round to an unrelated (possibly opposite-signed) value.
    const char* begin = text.c_str();
    char* end = nullptr;
    const long v = std::strtol(begin, &end, 10);
    if (end == begin) return false;
    *value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    return true;
}

int ScanNumber(const std::string& text) {
    int value = 0;
    ScanNumber(text, &value);
    return value;
}

}  // namespace dialogs
