// Numbers typed into dialog fields, read as the dialogs' "%d" does: leading blanks skipped, a
// sign and digits taken, a field without a number counting as 0.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace dialogs {

int ScanNumber(const std::string& text);
// The same, leaving *value as it was when the field does not start with a number; false then.
bool ScanNumber(const std::string& text, int* value);
inline int ReadNumber(const plat::Dialog& d, int id) { return ScanNumber(d.GetDlgItemText(id)); }

}  // namespace dialogs
