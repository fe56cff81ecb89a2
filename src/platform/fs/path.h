// Paths. Inside the program a path is CP932 with '\' separators, as on Windows; only this layer
// sees OS paths (UTF-8, '/').
//
// Conversion order matters: CP932 -> UTF-8 first, then '\' -> '/', so the trail byte 0x5C of 表
// never becomes a separator. An absolute internal path "\home\u\x.kqb" is the Linux path
// "/home/u/x.kqb"; a relative one is relative to the working folder. Drive letters ("C:\...")
// mean nothing here and are refused. An OS name that CP932 cannot hold, or that contains a
// backslash, is refused rather than changed.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// Text of the last failure of a path, file or profile function of this layer (CP932, for
// messages and logs). Functions that succeed leave it alone.
const std::string& LastError();
void SetLastError(std::string text);

// Internal -> OS path. False (with LastError) for bytes that are not CP932, a drive letter or an
// embedded NUL.
bool ToOsPath(std::string_view internal, std::string* os);
// OS -> internal path. False for a name CP932 cannot hold or one with a backslash in it.
bool FromOsPath(std::string_view os, std::string* internal);

// OS path of an existing file or folder. Tries the path as given, then matches each component
// without regard to ASCII case, as Windows does. False when the path cannot be converted or
// nothing matches; *os then holds the best match found so far (or the plain conversion).
bool ResolveExisting(std::string_view internal, std::string* os);
// OS path for creating or replacing an entry: the folders and an existing entry of the same name
// are matched as above, a missing last component is kept as given. False only when the path
// cannot be converted.
bool ResolveForWrite(std::string_view internal, std::string* os);

// The form a person sees and types: the internal path with '/' for each '\' that is a character of
// its own (the trail byte of 表 stays). Still CP932 text; only the separators change, so a
// relative name stays relative.
std::string PathForDisplay(std::string_view internal);
// Back from what was typed or shown: each '/' becomes '\'. A '\' typed already stays, so an
// internal path comes back as it was.
std::string PathFromDisplay(std::string_view shown);

// Parts of an internal path (character aware).
std::string PathFolder(std::string_view path);     // through the last '\', "" when none
std::string PathName(std::string_view path);       // after the last '\'
std::string PathExtension(std::string_view path);  // last '.' of the name on, "" when none
std::string PathStem(std::string_view path);       // the name without its extension
std::string JoinPath(std::string_view folder, std::string_view name);  // exactly one '\' between

// True for a relative path that stays inside the folder it is joined to: not empty, no root, no
// drive, no ':' and no empty, "." or ".." component. For names that come from files.
bool IsPlainRelativePath(std::string_view path);

}  // namespace plat
