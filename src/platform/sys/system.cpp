#include "platform/sys/system.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"

extern char** environ;

namespace plat {

bool HugePageTunables(const char* current, std::string* value) {
    static const char kTunable[] = "glibc.malloc.hugetlb";
    if (current && std::strstr(current, kTunable)) return false;
    *value = current && *current ? std::string(current) + ":" : std::string();
    *value += kTunable;
    *value += "=1";
    return true;
}

void UseHugePageHeap(char** argv) {
    // GLIBC_TUNABLES as it was before the program added its tunable and started again.
    static const char kBefore[] = "VELMORA_TUNABLES_BEFORE";
    if (const char* before = std::getenv(kBefore)) {
        // Started again with the tunable: the programs this one starts get the environment as it was.
        if (*before) setenv("GLIBC_TUNABLES", before, 1);
        else unsetenv("GLIBC_TUNABLES");
        unsetenv(kBefore);
        return;
    }
#if defined(__SANITIZE_ADDRESS__)
    (void)argv;  // the checker's allocator takes no tunables of the C library
#else
    const char* now = std::getenv("GLIBC_TUNABLES");
    std::string value;
    if (!argv || !argv[0] || !HugePageTunables(now, &value)) return;
    // Under valgrind the program started again would run outside its tools.
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload && std::strstr(preload, "vgpreload")) return;
    const std::string before = now ? now : "";
    if (setenv(kBefore, before.c_str(), 1) != 0) return;
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) == 0) execv("/proc/self/exe", argv);
    // Not started again: it goes on as it is, in the environment as it was.
    if (now) setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else unsetenv("GLIBC_TUNABLES");
    unsetenv(kBefore);
#endif
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

namespace {

bool OsHome(std::string* home) {
    std::string h = Env("HOME");
    if (h.empty()) {
        struct passwd pw, *result = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir)
            h = result->pw_dir;
    }
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    if (h.empty()) return false;
    *home = h;
    return true;
}

// $XDG_CONFIG_HOME when absolute (relative values are to be ignored), else ~/.config.
bool OsConfigHome(std::string* folder) {
    std::string x = Env("XDG_CONFIG_HOME");
    if (!x.empty() && x[0] == '/') {
        *folder = x;
        return true;
    }
    std::string home;
    if (!OsHome(&home)) return false;
    *folder = home + "/.config";
    return true;
}

bool OsIsFolder(const std::string& os) {
    struct stat st;
    return stat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ToInternal(std::string os, std::string* out) {
    while (os.size() > 1 && os.back() == '/') os.pop_back();
    return FromOsPath(os, out);
}

// The folder one line of user-dirs.dirs names, e.g. XDG_DOCUMENTS_DIR="$HOME/Documents".
bool UserDir(const char* key, const std::string& home, std::string* os) {
    std::string config;
    if (!OsConfigHome(&config)) return false;
    FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "re");
    if (!f) return false;
    char* line = nullptr;
    size_t cap = 0;
    bool found = false;
    std::string prefix = std::string(key) + "=";
    while (getline(&line, &cap, f) > 0) {
        std::string_view l(line);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        if (l.compare(0, prefix.size(), prefix) != 0) continue;
        l.remove_prefix(prefix.size());
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r' || l.back() == ' ')) l.remove_suffix(1);
        if (l.size() < 2 || l.front() != '"' || l.back() != '"') continue;
        l = l.substr(1, l.size() - 2);
        std::string value;
        for (size_t i = 0; i < l.size(); ++i) {
            if (l[i] == '\\' && i + 1 < l.size()) ++i;
            value += l[i];
        }
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        else if (value.empty() || value[0] != '/') continue;
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        // A folder equal to home means the entry is switched off.
        if (value == home) continue;
        *os = value;
        found = true;
    }
    std::free(line);
    std::fclose(f);
    return found;
}

bool SpecialFolder(const char* key, const char* fallback, std::string* folder) {
    std::string home;
    if (!OsHome(&home)) {
        SetLastError("no home folder");
        return false;
    }
    std::string os;
    if (!(UserDir(key, home, &os) && OsIsFolder(os))) {
        os = home + "/" + fallback;
        if (!OsIsFolder(os)) os = home;
    }
    return ToInternal(os, folder);
}

std::string Section(RegistryRoot root, const char* subKey) {
    std::string s = root == RegistryRoot::kCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
    if (subKey && *subKey) {
        s += '\\';
        s += subKey;
    }
    return s;
}

std::vector<std::string>& Args() {
    static std::vector<std::string> args;
    return args;
}

// A '/' that is not only the switch slash at the start: "/f" and "/mReset" are switches,
// "/home/u/a.kqb" and "data/a.kqb" are paths.
bool LooksLikeOsPath(const std::string& a) {
    size_t slash = a.find('/', 1);
    return slash != std::string::npos || (!a.empty() && a[0] != '/' && a.find('/') != std::string::npos);
}

// An argument CP932 cannot hold, character by character: what it cannot hold reads '?' (the
// lossy converter would turn U+00A5 into the backslash, a separator), and in a path '/' is the
// separator and a backslash of the name reads '?' too. It stays one name, which the program then
// reports as a file it cannot open, instead of other names or switches.
std::string MarkedArgument(const std::string& a, bool path) {
    std::string out;
    for (size_t i = 0; i < a.size();) {
        const unsigned char c = static_cast<unsigned char>(a[i]);
        const size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        size_t len = 1;  // a broken sequence ends where its continuation bytes do
        while (len < want && i + len < a.size() && (static_cast<unsigned char>(a[i + len]) & 0xC0) == 0x80) ++len;
        std::string cp;
        if (path && c == '/') out += '\\';
        else if (path && c == '\\') out += '?';
        else if (Utf8ToCp932Exact(std::string_view(a).substr(i, len), &cp)) out += cp;
        else out += '?';
        i += len;
    }
    return out;
}

std::string& OpenerProgram() {
    static std::string program = "xdg-open";
    return program;
}

bool HasUrlScheme(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '+' ||
                            t[i] == '-' || t[i] == '.'))
        ++i;
    // Two letters at least, so "C:" is not taken for one.
    return i >= 2 && i < t.size() && t[i] == ':' && std::isalpha(static_cast<unsigned char>(t[0]));
}

uint64_t MeminfoValue(const std::string& text, const char* key) {
    std::string k = std::string("\n") + key + ":";
    size_t at = ("\n" + text).find(k);
    if (at == std::string::npos) return UINT64_MAX;
    return std::strtoull(text.c_str() + at + k.size() - 1, nullptr, 10) * 1024;
}

}  // namespace

// ---- Registry values ----------------------------------------------------------------------

bool GetConfigFolder(std::string* folder) {
    std::string os;
    if (!OsConfigHome(&os)) {
        SetLastError("no home folder");
        return false;
    }
    return ToInternal(os + "/velmora", folder);
}

bool GetRegistryFile(std::string* path) {
    std::string folder;
    if (!GetConfigFolder(&folder)) return false;
    *path = folder + "\\registry.ini";
    return true;
}

bool RegReadString(RegistryRoot root, const char* subKey, const char* valueName,
                   std::string* value) {
    value->clear();
    std::string file;
    if (!valueName || !GetRegistryFile(&file)) return false;
    // The section form keeps the value exactly as written (no quote removal), but for the quotes
    // the profile writer puts around a value with a blank at an end.
    for (const auto& kv : ReadProfileSection(Section(root, subKey).c_str(), file.c_str())) {
        if (CompareNoCase(kv.first.c_str(), valueName) == 0) {
            *value = GivenValue(kv.second);
            return true;
        }
    }
    return false;
}

bool RegWriteString(RegistryRoot root, const char* subKey, const char* valueName,
                    const char* value) {
    std::string folder, file;
    if (!valueName || !value || !GetConfigFolder(&folder) || !GetRegistryFile(&file)) return false;
    if (!CreateFolders(folder.c_str())) return false;
    return WritePrivateProfileString(Section(root, subKey).c_str(), valueName, value, file.c_str());
}

bool GetProgramFilesFolder(std::string* folder) {
    if (RegReadString(RegistryRoot::kLocalMachine, "", "ProgramFilesDir", folder) &&
        !folder->empty())
        return true;
    *folder = "\\usr";
    return true;
}

// ---- Folders ------------------------------------------------------------------------------

bool GetHomeFolder(std::string* folder) {
    std::string os;
    if (!OsHome(&os)) {
        SetLastError("no home folder");
        return false;
    }
    return ToInternal(os, folder);
}

bool GetDocumentsFolder(std::string* folder) {
    return SpecialFolder("XDG_DOCUMENTS_DIR", "Documents", folder);
}

bool GetDesktopFolder(std::string* folder) {
    return SpecialFolder("XDG_DESKTOP_DIR", "Desktop", folder);
}

// ---- The program ----------------------------------------------------------------------------

std::string GetProgramPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string internal;
    if (!FromOsPath(std::string(buf, static_cast<size_t>(n)), &internal)) return "";
    return internal;
}

void SetCommandLine(int argc, const char* const* argv) {
    std::vector<std::string>& args = Args();
    args.clear();
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        std::string a = argv[i], internal;
        const bool path = LooksLikeOsPath(a);
        if (!(path ? FromOsPath(a, &internal) : Utf8ToCp932Exact(a, &internal))) internal = MarkedArgument(a, path);
        // The command line has no way to carry a double quote or a line break inside a name (the
        // quote opens or closes a quoted part, the line ends it), which file names here may hold:
        // such a name reads '?' there too and stays one name instead of another file's. They are
        // below 0x40, never a trail byte.
        for (char& c : internal)
            if (c == '"' || c == '\n' || c == '\r') c = '?';
        args.push_back(internal);
    }
}

const std::vector<std::string>& GetCommandLineArgs() { return Args(); }

std::string GetCommandLineText() {
    std::string text;
    for (const std::string& a : Args()) {
        if (!text.empty()) text += ' ';
        bool quote = a.empty() || a.find_first_of(" \t") != std::string::npos;
        if (quote) text += '"';
        text += a;
        if (quote) text += '"';
    }
    return text;
}

void WriteStandardError(const char* text) {
    if (!text) return;
    const std::string utf8 = Cp932ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

// ---- Memory -----------------------------------------------------------------------------------

namespace {
std::function<bool(MemoryStatus*)> g_memoryStatusSource;
}  // namespace

void SetMemoryStatusSource(std::function<bool(MemoryStatus*)> source) { g_memoryStatusSource = std::move(source); }

namespace {

// A figure of /proc/self/status in bytes ("VmSize:   123 kB"), 0 when it is not there.
std::uint64_t StatusBytes(const char* key) {
    std::uint64_t value = 0;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        const std::size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0 && line[n] == ':') value = std::strtoull(line + n + 1, nullptr, 10) << 10;
        std::fclose(f);
    }
    return value;
}

// What is left under a limit of the process, UINT64_MAX without one.
std::uint64_t UnderLimit(int resource, const char* usedKey) {
    struct rlimit r;
    if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    const std::uint64_t used = StatusBytes(usedKey);
    return r.rlim_cur > used ? r.rlim_cur - used : 0;
}

// A cgroup v2 file of the group's folder as a number; false for "max" or a file not there.
bool GroupFigure(const std::string& folder, const char* name, std::uint64_t* value) {
    FILE* f = std::fopen((folder + "/" + name).c_str(), "re");
    if (!f) return false;
    char text[64] = {};
    const bool read = std::fgets(text, sizeof text, f) != nullptr;
    std::fclose(f);
    if (!read || std::strncmp(text, "max", 3) == 0) return false;
    char* end = nullptr;
    *value = std::strtoull(text, &end, 10);
    return end != text;
}

// What the memory limits of the process's control group and its parents leave.
std::uint64_t UnderGroupLimits() {
    std::string group;
    if (FILE* f = std::fopen("/proc/self/cgroup", "re")) {
        char line[4096];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "0::", 3) == 0) {
                group = line + 3;
                while (!group.empty() && (group.back() == '\n' || group.back() == '/')) group.pop_back();
            }
        std::fclose(f);
    }
    std::uint64_t room = UINT64_MAX;
    for (std::string folder = "/sys/fs/cgroup" + group;;) {
        std::uint64_t max = 0, current = 0;
        if (GroupFigure(folder, "memory.max", &max) && GroupFigure(folder, "memory.current", &current))
            room = std::min(room, max > current ? max - current : 0);
        if (folder == "/sys/fs/cgroup") break;
        folder.erase(folder.rfind('/'));
    }
    return room;
}

}  // namespace

std::uint64_t ProcessMemoryRoom() {
    return std::min({UnderLimit(RLIMIT_AS, "VmSize"), UnderLimit(RLIMIT_DATA, "VmData"), UnderGroupLimits()});
}

bool GetMemoryStatus(MemoryStatus* status) {
    if (g_memoryStatusSource) return g_memoryStatusSource(status);
    std::string info;
    if (FILE* f = std::fopen("/proc/meminfo", "re")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) info.append(buf, n);
        std::fclose(f);
    }
    uint64_t total = MeminfoValue(info, "MemTotal");
    if (total == UINT64_MAX) return false;
    uint64_t avail = MeminfoValue(info, "MemAvailable");
    if (avail == UINT64_MAX) {
        uint64_t parts[] = {MeminfoValue(info, "MemFree"), MeminfoValue(info, "Buffers"),
                            MeminfoValue(info, "Cached")};
        avail = 0;
        for (uint64_t p : parts)
            if (p != UINT64_MAX) avail += p;
    }
    uint64_t swapTotal = MeminfoValue(info, "SwapTotal"), swapFree = MeminfoValue(info, "SwapFree");
    if (swapTotal == UINT64_MAX) swapTotal = 0;
    if (swapFree == UINT64_MAX) swapFree = 0;

    MemoryStatus s;
    s.totalPhys = total;
    s.availPhys = avail < total ? avail : total;
    s.memoryLoad = total ? static_cast<unsigned>((total - s.availPhys) * 100 / total) : 0;
    s.totalPageFile = total + swapTotal;
    s.availPageFile = s.availPhys + swapFree;
    // 47 bits of user address space on x86-64.
    s.totalVirtual = (uint64_t{1} << 47) - 4096;
    uint64_t used = 0;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmSize:", 7) == 0) used = std::strtoull(line + 7, nullptr, 10) * 1024;
        std::fclose(f);
    }
    s.availVirtual = used < s.totalVirtual ? s.totalVirtual - used : 0;
    *status = s;
    return true;
}

// ---- Opening with the desktop -------------------------------------------------------------------

bool ShellOpen(const char* target) {
    if (!target || !*target) {
        SetLastError("nothing to open");
        return false;
    }
    std::string_view t(target);
    std::string arg;
    bool isPath = true;
    if (t.size() >= 5 && CompareNoCaseN(target, "file:", 5) == 0) {
        t.remove_prefix(5);
        // "file://..." is a URI already; "file:\folder\x.htm" names an internal path.
        if (t.substr(0, 2) == "//") {
            arg = Cp932ToUtf8(target);
            isPath = false;
        }
    } else if (HasUrlScheme(t)) {
        arg = Cp932ToUtf8(t);
        isPath = false;
    }
    if (isPath) {
        std::string os;
        if (!ResolveExisting(t, &os)) return false;
        // Absolute, so a name starting with '-' is never taken for an option.
        char* real = realpath(os.c_str(), nullptr);
        arg = real ? real : os;
        std::free(real);
    }
    const std::string program = OpenerProgram();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid;
    int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        SetLastError("cannot start " + program + ": " + std::strerror(err));
        return false;
    }
    // Reap the opener when it ends, without holding up the caller.
    std::thread([pid] {
        int st;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void SetShellOpenProgram(const char* program) {
    OpenerProgram() = program ? program : "xdg-open";
}

}  // namespace plat
