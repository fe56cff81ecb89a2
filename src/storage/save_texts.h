// The texts of a failed save or export, in the interface's language (g_englishUi). Formats take
// the path in the form a person sees (plat::PathForDisplay).
#pragma once

#include "services/shell_settings.h"

namespace storage {

inline const char* TextWriteErrorCaption() { return Bi("ファイル書き込みエラー", "File Write Error"); }
inline const char* TextWriteFileNotOpened() {
    return Bi("書き込みファイル'%s'は開けませんでした。\n", "Could not open the file '%s' for writing.\n");
}
inline const char* TextWriteFileNotClosed() {
    return Bi("書き込みファイル'%s'は閉じられませんでした。\n", "Could not close the written file '%s'.\n");
}
inline const char* TextFileNotOpened() { return Bi("ファイル'%s'は開けませんでした。\n", "Could not open the file '%s'.\n"); }
inline const char* TextFileNotClosed() {
    return Bi("ファイル'%s'は閉じられませんでした。\n", "Could not close the file '%s'.\n");
}

}  // namespace storage
