// Registration of every resource table with the window layer. Call it once the resource language
// is settled (SetResourceLanguage), and again after it changes: the toolbars follow the language
// of the call, the other tables hold both languages. Inline, so that the resource library itself
// needs nothing of the layer's code.
#pragma once

#include "platform/ui/resource.h"
#include "resources/resource_tables.h"

namespace res {

inline void RegisterResources() {
    for (const MenuTable& t : AllMenuTables()) plat::RegisterMenus(t.items, t.count);
    const ToolbarTable toolbars = Toolbars(plat::GetResourceLanguage());
    plat::RegisterToolbars(toolbars.items, toolbars.count);
    for (const DialogTable& t : AllDialogTables()) plat::RegisterDialogs(t.items, t.count);
    const StringTable strings = Strings();
    plat::RegisterStrings(strings.items, strings.count);
}

}  // namespace res
