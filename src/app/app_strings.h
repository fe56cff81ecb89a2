// The entries of the program's string table that the shell itself loads.
#pragma once

#include "resources/resource_ids.h"

constexpr int kStringProductTitle = IDS_PRODUCT_TITLE;
constexpr int kStringShortName = IDS_SHORT_NAME;

// The text of entry id in the language (non-zero = English); "" when there is no such entry.
const char* AppStringText(int id, int english);
