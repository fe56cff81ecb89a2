// Numbers typed into dialog fields, read as the dialogs' "%d" does: leading blanks skipped, a
// sign and digits taken, a field without a number counting as 0.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace dialogs {

int ScanNumber(const std::string& text);
inline int ReadNumber(const plat::Dialog& d, int id) { return ScanNumber(d.GetDlgItemText(id)); }

}  // namespace dialogs
