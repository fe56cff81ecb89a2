// System services: the registry values the program keeps, the user's folders, the program's own
// path and command line, memory status and opening things with the desktop. Every path here is an
// internal path (CP932, '\'; see fs/path.h), folders without a trailing '\'.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// ---- Registry values ----------------------------------------------------------------------
// Kept in the ini file "registry.ini" of the user's config folder ($XDG_CONFIG_HOME, else
// ~/.config, then "velmora"): one section per key, named "<root>\<sub key>" with root
// HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE (just the root for an empty sub key).

enum class RegistryRoot { kCurrentUser, kLocalMachine };

// False (value emptied) when the value is not there.
bool RegReadString(RegistryRoot root, const char* subKey, const char* valueName,
                   std::string* value);
// Creates the config folder when needed.
bool RegWriteString(RegistryRoot root, const char* subKey, const char* valueName,
                    const char* value);
// The config folder ("...\velmora") and the registry file in it; false when there is no home.
bool GetConfigFolder(std::string* folder);
bool GetRegistryFile(std::string* path);

// The folder where installed programs live: the machine value ProgramFilesDir (root
// HKEY_LOCAL_MACHINE, no sub key) when set, else "\usr". A program under it is taken to be
// installed (its own folder is then not the place for user files).
bool GetProgramFilesFolder(std::string* folder);

// ---- Folders ------------------------------------------------------------------------------
// $HOME, else the password database.
bool GetHomeFolder(std::string* folder);
// XDG_DOCUMENTS_DIR / XDG_DESKTOP_DIR of user-dirs.dirs in the config home when that folder
// exists, else ~/Documents / ~/Desktop when it exists, else the home folder. False only when the
// folder cannot be named in CP932 or there is no home.
bool GetDocumentsFolder(std::string* folder);
bool GetDesktopFolder(std::string* folder);

// ---- The program ----------------------------------------------------------------------------
// Full path of the running program ("" when unknown).
std::string GetProgramPath();

// Stores the arguments at start (argv[0] is the program and not kept). Arguments are converted to
// CP932; one that looks like an OS path (it holds a '/' other than a leading switch slash, as in
// "/home/u/a.kqb" or "data/a.kqb", but not "/f" or "/mReset") becomes an internal path, so the
// program's switch parser does not read its slashes as switches. An argument CP932 cannot hold
// stays one name, its characters that cannot be held (and in a path a backslash) written '?'.
void SetCommandLine(int argc, const char* const* argv);
const std::vector<std::string>& GetCommandLineArgs();
// The arguments as one text, each with blanks (or empty) in double quotes, joined by blanks.
std::string GetCommandLineText();
// Writes a text of the program (CP932) to standard error in the terminal's form, UTF-8, at once.
void WriteStandardError(const char* text);
// The value of a variable of the process's environment, as the system gives it; "" when unset.
std::string Env(const char* name);

// ---- Memory -----------------------------------------------------------------------------------
// Large tables read in scattered order run faster on huge pages, which the C library gives its
// heap only when told so as the process starts (its tunable glibc.malloc.hugetlb). UseHugePageHeap
// starts the program again in place, once, with that tunable added to GLIBC_TUNABLES; it returns
// at once where the tunable is there already (any value: 0 keeps the heap as it is), under a
// memory checker, or where the program cannot be started again. Started again, it sets
// GLIBC_TUNABLES back as it was, so that the programs it starts run as they would. Called first
// thing in main.
void UseHugePageHeap(char** argv);
// GLIBC_TUNABLES with the tunable added to `current` (may be null); false when it names it already.
bool HugePageTunables(const char* current, std::string* value);
struct MemoryStatus {
    unsigned memoryLoad = 0;          // percent of physical memory in use
    uint64_t totalPhys = 0;
    uint64_t availPhys = 0;
    uint64_t totalPageFile = 0;       // physical memory plus swap
    uint64_t availPageFile = 0;
    uint64_t totalVirtual = 0;        // the process's address space
    uint64_t availVirtual = 0;
};
bool GetMemoryStatus(MemoryStatus* status);
// Replaces where GetMemoryStatus takes its figures from (tests give a machine of their own); an
// empty source restores /proc.
void SetMemoryStatusSource(std::function<bool(MemoryStatus*)> source);

// What the process's own limits leave it (address space, data size, its control group's memory
// and those of the groups above), UINT64_MAX without any: past them the allocator gives out (or
// the kernel ends the process) long before the machine's memory is used up.
std::uint64_t ProcessMemoryRoom();

// ---- Opening with the desktop -------------------------------------------------------------------
// Opens a file, folder or URL in the user's desktop application. target is an internal path, a
// "file:" prefix followed by one, or a URL with a scheme ("https://..."). The opener gets the
// target as one argument (never through a shell). False when the path does not exist or the
// opener cannot be started.
bool ShellOpen(const char* target);
// The opener program (default "xdg-open"; found on PATH unless it holds a '/'). Null restores it.
void SetShellOpenProgram(const char* program);

}  // namespace plat
