// ダイヤ > 信号設定, the start checks and the signal conversion: the map's signalling settings
// (signal version, margin, deceleration, route distances, yard, running characteristics,
// electrification management). OK writes the record; Cancel leaves it as it was.
#pragma once
#include <string_view>

#include "platform/ui/dialog.h"

struct MapSetting;

// A decimal text in hundredths, truncated toward zero, read from the digits themselves so that
// "2.30" is 230 (through a double it would be 229.999... and truncate to 229). Leading blanks, a
// sign and an exponent ("25e-1" is 250) are taken as strtod takes them; text that is not a number
// is 0; a value that does not fit an int is held at the int's limits.
int ParseHundredths(std::string_view text);

class SafetyDeviceDialog : public plat::Dialog {
public:
    SafetyDeviceDialog(plat::Window* parent, MapSetting* setting);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;

private:
    void ApplyDependentStates();
    int ReadInt(int id) const;
    void Refuse(const char* text);

    MapSetting* setting_;
};
