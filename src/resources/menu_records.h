// Short names for the records of the menu tables (resource.h), for the table sources only.
#pragma once

#include "platform/ui/resource.h"
#include "platform/ui/ui_types.h"

namespace res::menu_records {

constexpr plat::MenuRecordKind POPUP = plat::MR_POPUP;
constexpr plat::MenuRecordKind ITEM = plat::MR_ITEM;
constexpr plat::MenuRecordKind SEP = plat::MR_SEPARATOR;
constexpr plat::MenuRecordKind END = plat::MR_END;
constexpr unsigned JA = plat::LANG_ID_JAPANESE;
constexpr unsigned EN = plat::LANG_ID_ENGLISH;

}  // namespace res::menu_records
