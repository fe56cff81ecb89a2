// Line styles and fonts: the user-adjustable pen of every drawn item and the font of every
// window, with their records in the settings ini. Creating the font and the font dialog are in
// views/common/line_style_ui.h (they need the window layer).
#pragma once
#include <cstdint>
#include <cstdio>

#include "model/line_style.h"  // LineStyle, CopyLineStyle

// Nonzero when the system locale is English (set at start-up); the font records then use the
// key FaceNameEnglish and the face "MS Gothic".
extern int g_systemEnglish;

struct FontSpec {
    int32_t PointSize = 9;
    int32_t Height = -12;  // device units; recomputed from PointSize before the font is made
    int32_t Weight = 400;
    int32_t Italic = 0;
    int32_t Underline = 0;
    int32_t StrikeOut = 0;
    char FaceName[32] = "ＭＳ ゴシック";
};

// The window font of all windows (section DefaultFont of the settings ini).
extern FontSpec g_defaultFont;

// The defaults of a font record for the system's language.
FontSpec DefaultFontSpec();

// Reads every key of the section, each defaulting to the style's current value (a missing
// section leaves the style as it is).
void LoadLineStyle(const char* section, LineStyle* style, const char* iniFile);
// Section "%sLine%02d" of the prefix and each style's id.
void LoadLineStyles(const char* prefix, LineStyle* styles, int count, const char* iniFile);
void SaveLineStyle(const char* section, const LineStyle& style, const char* iniFile);
void SaveLineStyles(const char* prefix, const LineStyle* styles, int count, const char* iniFile);

// Reads the seven keys with the defaults of DefaultFontSpec.
void LoadFontSpec(const char* section, FontSpec* font, const char* iniFile);
void SaveFontSpec(const char* section, const FontSpec& font, const char* iniFile);
// The seven "key=value" lines, for the dia data file's view sections.
void WriteFontSpecLines(std::FILE* file, const FontSpec& font);
