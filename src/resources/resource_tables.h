// The resource tables of the program, as the window layer registers them (resource.h). Every
// table is static data; the layer keeps pointers into it.
#pragma once

#include <array>
#include <cstddef>

#include "platform/ui/resource.h"

namespace res {

template <class T>
struct Table {
    const T* items = nullptr;
    std::size_t count = 0;
};

using MenuTable = Table<plat::MenuResource>;
using ToolbarTable = Table<plat::ToolbarResource>;
using DialogTable = Table<plat::DialogResource>;
using StringTable = Table<plat::StringResource>;

MenuTable MainWindowMenus();    // 101
MenuTable OperationViewMenus(); // 185, 132, 134, 123, 189, 120, 121
MenuTable TimetableViewMenus(); // 125, 119, 138
MenuTable DialogMenus();        // 178

inline std::array<MenuTable, 4> AllMenuTables() {
    return {MainWindowMenus(), OperationViewMenus(), TimetableViewMenus(), DialogMenus()};
}

// The toolbars (111, 112, 113) with their texts in the language (a LANG_ID_*): the layer keeps
// one toolbar per id, so the language is chosen when they are registered.
ToolbarTable Toolbars(unsigned language);

DialogTable Dialogs();  // 150, 151, 160, 191, 192, 193
DialogTable DiaDialogs();  // 107, 148, 152, 155, 156, 163, 167, 170, 179, 180
DialogTable DiaEditDialogTemplates();  // 118, 119, 158, 186
DialogTable DiagramDialogTemplates();  // 175, 181
DialogTable TimetableDialogTemplates();  // 183
DialogTable SeriesDialogTemplates();  // 157
DialogTable PatternDialogTemplates();  // 110, 143, 145, 162
DialogTable TargetDialogTemplates();  // 142, 177, 182, 187, 190
StringTable Strings();  // both languages

inline std::array<DialogTable, 8> AllDialogTables() {
    return {Dialogs(),
            DiaDialogs(),
            DiaEditDialogTemplates(),
            DiagramDialogTemplates(),
            TimetableDialogTemplates(),
            SeriesDialogTemplates(),
            PatternDialogTemplates(),
            TargetDialogTemplates()};
}

}  // namespace res
