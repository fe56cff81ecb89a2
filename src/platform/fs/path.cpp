/*
 * Translates between CP932 program paths and UTF-8 OS paths, finds entries on a case-sensitive
 * file system whose case differs, and cuts program paths into parts. ResolveExisting and
 * ResolveForWrite convert with ToOsPath, test that result as it is, and only then let Walk search
 * folder by folder. The functions that cut program paths work on raw CP932 bytes and step over
 * two-byte characters, so a trail byte is not taken for a separator. Conversion and lookup
 * failures leave their text in a string kept per thread.
 */
#include "platform/fs/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/text/cp932.h"

namespace plat {
namespace {

thread_local std::string g_lastError;

// lstat does not follow a final symbolic link, so a link counts as existing even when its target
// is gone. Any other lstat failure, such as a folder that may not be searched, counts as missing.
bool Exists(const std::string& os) {
    struct stat st;
    return lstat(os.c_str(), &st) == 0;
}

// ASCII case fold on UTF-8 names: multi-byte UTF-8 never holds ASCII bytes, so this is safe.
bool EqualFoldUtf8(std::string_view a, std::string_view b) {
    // Folding never changes the length, so names of different length cannot match. Letters outside
    // ASCII must match byte for byte.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Entry of folder whose name equals name without regard to case; the smallest such name so the
// choice does not depend on the order of the folder.
bool FindFolded(const std::string& folder, const std::string& name, std::string* found) {
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = readdir(d)) {
        std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        // *found is read only once any is set, so its earlier content does not matter. With
        // "README" and "Readme" both present, "readme" gives "README", because 'E' sorts before
        // 'e'.
        if (EqualFoldUtf8(n, name) && (!any || n < std::string_view(*found))) {
            *found = std::string(n);
            any = true;
        }
    }
    closedir(d);
    return any;
}

// "/a//b/" gives absolute, trailing and the parts "a" and "b"; empty parts are dropped. "/" alone
// is absolute but not trailing, and has no parts.
void SplitOs(const std::string& os, bool* absolute, bool* trailing,
             std::vector<std::string>* parts) {
    *absolute = !os.empty() && os[0] == '/';
    *trailing = os.size() > 1 && os.back() == '/';
    size_t i = 0;
    while (i < os.size()) {
        size_t j = os.find('/', i);
        if (j == std::string::npos) j = os.size();
        if (j > i) parts->push_back(os.substr(i, j - i));
        i = j + 1;
    }
}

// The root already ends in '/', so it gets no second one; an empty prefix keeps a relative path
// relative.
std::string Join(const std::string& prefix, bool absolute, const std::string& part) {
    if (prefix.empty()) return absolute ? "/" + part : part;
    if (prefix == "/") return "/" + part;
    return prefix + "/" + part;
}

// Matches the components one by one; with allowMissingLast the last one may be missing.
// Returns whether everything needed was found.
bool Walk(const std::string& os, bool allowMissingLast, std::string* out) {
    bool absolute, trailing;
    std::vector<std::string> parts;
    SplitOs(os, &absolute, &trailing, &parts);
    std::string prefix = absolute ? "/" : "";
    bool ok = true;
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        std::string exact = Join(prefix, absolute, part);
        // An exact match wins over a folded one at each level. "." and ".." are taken literally
        // because FindFolded skips them. Once a component is missing, the rest is appended without
        // looking: if only /data/foo exists, "/data/Foo/X/y" becomes "/data/foo/X/y".
        if (!ok || part == "." || part == ".." || Exists(exact)) {
            prefix = exact;
            continue;
        }
        std::string folded;
        std::string folder = prefix.empty() ? "." : prefix;
        if (FindFolded(folder, part, &folded)) {
            prefix = Join(prefix, absolute, folded);
            continue;
        }
        prefix = exact;
        // Only the last component may be missing, and only when the caller allows it; a missing
        // folder before it still fails the walk.
        if (!(allowMissingLast && k + 1 == parts.size())) ok = false;
    }
    // SplitOs dropped the final slash, so it is put back here.
    if (trailing && prefix != "/") prefix += '/';
    *out = prefix.empty() ? os : prefix;
    return ok;
}

bool HasDriveLetter(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// Offset just after the last '\' that is a character of its own, 0 when none.
size_t NameOffset(std::string_view path) {
    size_t after = 0;
    for (size_t i = 0; i < path.size();) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsLeadByte(c) && i + 1 < path.size()) {
            i += 2;
            continue;
        }
        if (c == '\\') after = i + 1;
        ++i;
    }
    return after;
}

// Takes a bare name, not a path, or a dot in a folder name would count. "a.tar.gz" gives 5,
// ".profile" gives 0, and a name without a dot gives npos.
size_t ExtensionOffset(std::string_view name) {
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c) && i + 1 < name.size()) {
            i += 2;
            continue;
        }
        if (c == '.') dot = i;
        ++i;
    }
    return dot;
}

}  // namespace

// The reference is to the calling thread's own string, so that thread's next SetLastError changes
// what it shows.
const std::string& LastError() { return g_lastError; }
void SetLastError(std::string text) { g_lastError = std::move(text); }

bool ToOsPath(std::string_view internal, std::string* os) {
    // The OS calls take C strings and would stop at the NUL, reaching a different path from the
    // one given.
    if (internal.find('\0') != std::string_view::npos) {
        SetLastError("path holds a NUL byte");
        return false;
    }
    if (HasDriveLetter(internal)) {
        SetLastError("drive letters are not used on this system: " + std::string(internal));
        return false;
    }
    std::string utf8;
    // *os is assigned only after every check has passed, so a failed conversion leaves the
    // caller's string as it was.
    if (!Cp932ToUtf8Exact(internal, &utf8)) {
        SetLastError("path is not valid CP932 text: " + std::string(internal));
        return false;
    }
    for (char& c : utf8)
        if (c == '\\') c = '/';
    *os = std::move(utf8);
    return true;
}

bool FromOsPath(std::string_view os, std::string* internal) {
    // A backslash is an ordinary character in a Linux name, but as a program path it would read as
    // a separator and turn into '/' on the way back.
    if (os.find('\\') != std::string_view::npos) {
        SetLastError("name holds a backslash: " + Utf8ToCp932(os));
        return false;
    }
    std::string cp;
    if (!Utf8ToCp932Exact(os, &cp)) {
        SetLastError("name cannot be held in CP932: " + Utf8ToCp932(os));
        return false;
    }
    // After conversion '/' only occurs as a character of its own (it is below 0x40).
    for (char& c : cp)
        if (c == '/') c = '\\';
    *internal = std::move(cp);
    return true;
}

bool ResolveExisting(std::string_view internal, std::string* os) {
    std::string plain;
    if (!ToOsPath(internal, &plain)) return false;
    if (Exists(plain)) {
        *os = std::move(plain);
        return true;
    }
    // Walk fills *os even when it fails, so the caller gets the partly matched path along with
    // false.
    if (Walk(plain, false, os)) return true;
    SetLastError("not found: " + std::string(internal));
    return false;
}

bool ResolveForWrite(std::string_view internal, std::string* os) {
    std::string plain;
    if (!ToOsPath(internal, &plain)) return false;
    if (Exists(plain)) {
        *os = std::move(plain);
        return true;
    }
    // The result is dropped on purpose: a missing folder is no failure here, and *os then holds
    // the rest of the path as typed.
    Walk(plain, true, os);
    return true;
}

std::string PathForDisplay(std::string_view internal) {
    std::string out(internal);
    for (size_t i = 0; i < out.size();) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsLeadByte(c) && i + 1 < out.size()) {
            i += 2;
            continue;
        }
        if (c == '\\') out[i] = '/';
        ++i;
    }
    return out;
}

std::string PathFromDisplay(std::string_view shown) {
    std::string out(shown);
    // '/' is below the trail byte range, so it is always a character of its own.
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// PathFolder and PathName cut at the same offset, so joining their results end to end gives the
// path back unchanged.
std::string PathFolder(std::string_view path) {
    return std::string(path.substr(0, NameOffset(path)));
}

std::string PathName(std::string_view path) { return std::string(path.substr(NameOffset(path))); }

std::string PathExtension(std::string_view path) {
    std::string_view name = path.substr(NameOffset(path));
    size_t dot = ExtensionOffset(name);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string PathStem(std::string_view path) {
    std::string_view name = path.substr(NameOffset(path));
    // Without a dot the offset is npos, and substr then takes the whole name.
    return std::string(name.substr(0, ExtensionOffset(name)));
}

// "a\" and "\b" give "a\b". An empty folder adds no separator and leading ones are stripped from
// the name, so "" and "\b" give the relative "b".
std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && !EndsWithBackslash(out)) out += '\\';
    while (!name.empty() && name[0] == '\\') name.remove_prefix(1);
    out += name;
    return out;
}

bool IsPlainRelativePath(std::string_view path) {
    if (path.empty() || HasDriveLetter(path)) return false;
    size_t start = 0;
    // The loop runs one step past the last byte so that the final component gets the same check as
    // the others. "\a", "a\\b" and "a\" each yield an empty part and are refused.
    for (size_t i = 0;;) {
        bool end = i >= path.size();
        unsigned char c = end ? 0 : static_cast<unsigned char>(path[i]);
        if (!end && IsLeadByte(c) && i + 1 < path.size()) {
            i += 2;
            continue;
        }
        // '/' splits too, because ToOsPath leaves it in place and the OS would treat it as a
        // separator. The end is tested first, so the 0 standing for it is not mistaken for a NUL
        // in the path.
        if (end || c == '\\' || c == '/') {
            std::string_view part = path.substr(start, i - start);
            if (part.empty() || part == "." || part == "..") return false;
            if (end) return true;
            start = i + 1;
        } else if (c == ':' || c == '\0') {
            return false;
        }
        ++i;
    }
}

}  // namespace plat
