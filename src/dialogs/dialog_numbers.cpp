#include "dialogs/dialog_numbers.h"

#include <climits>
#include <cstdlib>

namespace dialogs {

int ScanNumber(const std::string& text) {
    // strtol skips the same leading blanks and takes the same sign and digits as "%d", but tells an
    // overflow apart: a number beyond the range of an int keeps its sign at the nearest limit instead
    // of wrapping round to an unrelated (possibly opposite-signed) value.
    const char* begin = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin) return 0;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace dialogs
