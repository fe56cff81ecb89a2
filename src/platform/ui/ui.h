// The window layer in one include: application, windows, menus, dialogs, drawing, printing,
// clipboard and the standard dialogs. Qt-free; message boxes are platform/sys/message_box.h.
#pragma once
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/print.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/window.h"
