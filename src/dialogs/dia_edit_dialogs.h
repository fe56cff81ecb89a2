// The dialogs the dia-edit controller runs, installed into it by the program.
#pragma once

#include <string>

class DiaEditController;

// settingsIni: the settings ini of the program (the dia settings dialog keeps a choice there).
void InstallDiaEditDialogs(DiaEditController& controller, const std::string& settingsIni);
