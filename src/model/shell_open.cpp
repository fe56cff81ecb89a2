/*
 * Builds a "file:" target and passes it to the platform layer; null parts count as empty, and no
 * separator is put between folder and name.
 */
#include "model/shell_open.h"

#include <string>

#include "platform/sys/system.h"

int ShellOpenPath(const char* folder, const char* name) {
    std::string target = std::string("file:") + (folder ? folder : "") + (name ? name : "");
    return plat::ShellOpen(target.c_str()) ? 1 : 0;
}

int ShellOpenFile(const char* path) {
    std::string target = std::string("file:") + (path ? path : "");
    return plat::ShellOpen(target.c_str()) ? 1 : 0;
}
