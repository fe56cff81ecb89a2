#include "dialogs/dialog_numbers.h"

#include <cstdio>

namespace dialogs {

int ScanNumber(const std::string& text) {
    int value = 0;
    if (std::sscanf(text.c_str(), "%d", &value) != 1) return 0;
    return value;
}

}  // namespace dialogs
