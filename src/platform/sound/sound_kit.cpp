/*
 * Loads shared libraries from the program's own folder and binds one sound kit through the
 * function table it fills in. The caller gets a copy of that table in which the two entries that
 * take file names are replaced by wrappers, which resolve program paths to OS paths and then call
 * the kit's own entries kept in g_kit. One kit can be bound at a time, and FreeSoundKit must
 * release it before another can be loaded.
 */
#include "platform/sound/sound_kit.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "platform/fs/path.h"

namespace plat {
namespace {

EZS_FunctionTable g_kit{};  // the kit's own table, reached by the path-converting entries
void* g_kitModule = nullptr;

// Empty when path is null or cannot be converted; both wrappers treat that as a failed load.
std::string KitPath(const char* path) {
    std::string os;
    if (path) ResolveExisting(path, &os);  // a missing file keeps the plain conversion
    return os;
}

int LoadWaveProgramPath(int slot, const char* path) {
    const std::string os = KitPath(path);
    if (os.empty()) {
        g_kit.DeleteWave(slot);  // as any failed load does
        return 0;
    }
    return g_kit.LoadWave(slot, os.c_str());
}

int OpenStreamProgramPath(const char* path, int bufferMs) {
    const std::string os = KitPath(path);
    if (os.empty()) {
        // As any failed open does: the stream before is gone, so that playing the stream next
        // cannot start the last file again.
        g_kit.CloseStream();
        return 0;
    }
    return g_kit.OpenStream(os.c_str(), bufferMs);
}

// The table is refused unless each entry tested here is set, so callers need not check them before
// a call.
bool Complete(const EZS_FunctionTable& t) {
    return t.GetVersion && t.Init && t.Release && t.LoadWave && t.DeleteWave && t.DeleteWaveAll &&
           t.OpenStream && t.CloseStream && t.Play && t.Pause && t.Stop && t.PlayStream &&
           t.PauseStream && t.StopStream && t.GetPan && t.SetPan && t.GetFrequency &&
           t.SetFrequency && t.GetVolume && t.SetVolume && t.GetDSoundVol && t.SetDSoundVol &&
           t.GetTimePos && t.SetTimePos && t.GetWaveTime && t.SetGlobalFocus;
}

}  // namespace

std::string ProgramFolder() {
    std::vector<char> buf(4096);
    // readlink adds no terminating NUL, so the length comes from n. A completely filled buffer may
    // hold a cut-off path and is treated as a failure.
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0 || size_t(n) >= buf.size()) return ".";
    std::string exe(buf.data(), size_t(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : exe.substr(0, slash);
}

// "Sound.DLL" becomes "sound.so", "kit" becomes "kit.so", and "kit.so" stays. Separators, colons,
// spaces and bytes outside printable ASCII give an empty result, so the name cannot lead out of
// the program's folder.
std::string ModuleFileName(const char* name) {
    if (!name || !*name) return {};
    std::string file;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x21 || c > 0x7E || c == '/' || c == '\\' || c == ':') return {};
        file += char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (file == "." || file == "..") return {};
    auto endsWith = [&](const std::string& tail) {
        return file.size() > tail.size() &&
               file.compare(file.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith(".so")) return file;
    if (endsWith(".dll")) file.resize(file.size() - 4);
    return file + ".so";
}

void* LoadModule(const char* name) {
    const std::string file = ModuleFileName(name);
    if (file.empty()) return nullptr;
    // The full path keeps dlopen from searching the system's library folders. RTLD_NOW makes
    // unresolved functions fail here rather than at their first call.
    return dlopen((ProgramFolder() + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetModuleProc(void* module, const char* symbol) {
    return module && symbol ? dlsym(module, symbol) : nullptr;
}

void FreeModule(void* module) {
    if (module) dlclose(module);
}

void* LoadSoundKit(const char* name, EZS_FunctionTable* table) {
    if (!table || g_kitModule) return nullptr;
    void* module = LoadModule(name);
    using GetFunction = int (*)(EZS_FunctionTable*);
    auto get = reinterpret_cast<GetFunction>(GetModuleProc(module, "EZS_GetFunction"));
    EZS_FunctionTable kit{};
    // A failed load arrives here too, since GetModuleProc returns null for a null module and
    // FreeModule ignores one. *table is untouched on failure.
    if (!get || !get(&kit) || !Complete(kit)) {
        FreeModule(module);
        return nullptr;
    }
    // g_kit keeps the unwrapped entries; if it held the wrappers, they would call themselves
    // without end.
    g_kit = kit;
    g_kitModule = module;
    *table = kit;
    table->LoadWave = &LoadWaveProgramPath;
    table->OpenStream = &OpenStreamProgramPath;
    return module;
}

void FreeSoundKit(void* module) {
    if (!module) return;
    if (module == g_kitModule) {
        // Release has to run while the library is still mapped, so it comes before FreeModule. The
        // caller's copy of the table must not be used after this.
        g_kit.Release();
        g_kit = EZS_FunctionTable{};
        g_kitModule = nullptr;
    }
    FreeModule(module);
}

}  // namespace plat
