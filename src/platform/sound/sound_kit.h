// Run-time libraries and the sound kit. A library is named as the program names it on Windows
// ("EZSOUND.DLL"); it is looked for only in the program's own folder, as the lower-case name with
// ".dll" replaced by ".so" ("ezsound.so"); a name ending in ".so" is taken as it is.
#pragma once
#include <string>

// The kit's table and entry points; plain C, no SDL.
#include "../../../soundkit/ezsound.h"

namespace plat {

// Folder of the running program (OS path, no trailing '/').
std::string ProgramFolder();
// The file name a module name maps to; empty for a name with a path, or not plain ASCII.
std::string ModuleFileName(const char* name);

// Like LoadLibrary, GetProcAddress, FreeLibrary; null when the library or symbol is missing.
void* LoadModule(const char* name);
void* GetModuleProc(void* module, const char* symbol);
void FreeModule(void* module);

// Loads the kit and fills *table through its EZS_GetFunction. In the filled table LoadWave and
// OpenStream take program paths (CP932, '\' separators, case-insensitive lookup) and convert
// them for the kit, which takes OS paths; every other entry goes straight to the kit. Returns the
// module, or null (table untouched) when the library, EZS_GetFunction or an entry is missing.
// One kit is loaded at a time.
void* LoadSoundKit(const char* name, EZS_FunctionTable* table);
// Releases the kit if the caller has not (its audio thread must stop before it is unmapped) and
// unloads it.
void FreeSoundKit(void* module);

}  // namespace plat
