/*
 * Moves pen styles and fonts between memory and ini sections through the profile calls of plat,
 * one key for each field. Line styles fall back on what the style already holds and fonts on
 * DefaultFontSpec, so a missing key still leaves a usable value. A colour is one packed integer in
 * memory but three decimal keys in the file, split on saving and joined on loading.
 * g_systemEnglish chooses both the default face and the key it is stored under, so it must be set
 * before a font is read or written.
 */
#include "app/line_style.h"

#include <string>

#include "platform/sys/profile.h"
#include "platform/text/cp932.h"

// Defined weakly so that the start-up code, which owns the flag, may define it itself.
__attribute__((weak)) int g_systemEnglish = 0;

// Holds the member initialisers of FontSpec until ReadMainSettings fills it from the settings ini.
FontSpec g_defaultFont;

namespace {

// Each language keeps its face under a key of its own, so one settings file used under both keeps
// two choices side by side.
const char* FaceKey() { return g_systemEnglish ? "FaceNameEnglish" : "FaceName"; }

int ReadInt(const char* section, const char* key, int dflt, const char* ini) {
    return plat::GetPrivateProfileInt(section, key, dflt, ini);
}

void WriteInt(const char* section, const char* key, int value, const char* ini) {
    plat::WritePrivateProfileString(section, key, std::to_string(value).c_str(), ini);
}

// Red lies in the lowest byte: 255, 128, 0 gives 0x000080FF. A part outside 0 to 255 wraps without
// spilling into its neighbour: 256 becomes 0 and -1 becomes 255.
uint32_t MakeColour(int r, int g, int b) {
    // As the original colour macro: each part keeps its low byte.
    return static_cast<uint32_t>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

}  // namespace

FontSpec DefaultFontSpec() {
    FontSpec f;
    plat::CopyText(f.FaceName, g_systemEnglish ? "MS Gothic" : "ＭＳ ゴシック");
    return f;
}

void LoadLineStyle(const char* section, LineStyle* style, const char* iniFile) {
    style->ForLine = ReadInt(section, "ForLine", style->ForLine, iniFile);
    style->nPenStyle = ReadInt(section, "nPenStyle", style->nPenStyle, iniFile);
    style->nPointWidth = ReadInt(section, "nPointWidth", style->nPointWidth, iniFile);
    // Each channel gets its own default from the packed colour: a section that holds just
    // ColorRValue changes red and keeps green and blue.
    int r = ReadInt(section, "ColorRValue", static_cast<int>(style->colour & 0xFF), iniFile);
    int g = ReadInt(section, "ColorGValue", static_cast<int>((style->colour >> 8) & 0xFF), iniFile);
    int b = ReadInt(section, "ColorBValue", static_cast<int>((style->colour >> 16) & 0xFF), iniFile);
    style->colour = MakeColour(r, g, b);
    // The default is copied first, because the call below writes into ItemName and would otherwise
    // read its default from the buffer it is filling.
    std::string current = style->ItemName;
    plat::GetPrivateProfileString(section, "ItemName", current.c_str(), style->ItemName,
                                  sizeof style->ItemName, iniFile);
}

void LoadLineStyles(const char* prefix, LineStyle* styles, int count, const char* iniFile) {
    for (int i = 0; i < count; ++i) {
        char section[300];
        // Prefix MainWindow and id 7 give MainWindowLine07. The id names the section and not the
        // array index, so the array can be reordered without mixing up saved styles.
        plat::FormatText(section, sizeof section, "%sLine%02d", prefix, styles[i].id);
        LoadLineStyle(section, &styles[i], iniFile);
    }
}

void SaveLineStyle(const char* section, const LineStyle& style, const char* iniFile) {
    WriteInt(section, "ForLine", style.ForLine, iniFile);
    WriteInt(section, "nPenStyle", style.nPenStyle, iniFile);
    WriteInt(section, "nPointWidth", style.nPointWidth, iniFile);
    WriteInt(section, "ColorRValue", static_cast<int>(style.colour & 0xFF), iniFile);
    WriteInt(section, "ColorGValue", static_cast<int>((style.colour >> 8) & 0xFF), iniFile);
    WriteInt(section, "ColorBValue", static_cast<int>((style.colour >> 16) & 0xFF), iniFile);
    plat::WritePrivateProfileString(section, "ItemName", style.ItemName, iniFile);
}

void SaveLineStyles(const char* prefix, const LineStyle* styles, int count, const char* iniFile) {
    for (int i = 0; i < count; ++i) {
        char section[300];
        // Must build the same name as LoadLineStyles, or the saved styles are not found again.
        plat::FormatText(section, sizeof section, "%sLine%02d", prefix, styles[i].id);
        SaveLineStyle(section, styles[i], iniFile);
    }
}

void LoadFontSpec(const char* section, FontSpec* font, const char* iniFile) {
    // Unlike LoadLineStyle, the defaults come from a fresh record: what font held before is lost
    // even when the section is missing.
    FontSpec d = DefaultFontSpec();
    plat::GetPrivateProfileString(section, FaceKey(), d.FaceName, font->FaceName, sizeof font->FaceName, iniFile);
    font->PointSize = ReadInt(section, "PointSize", d.PointSize, iniFile);
    font->Height = ReadInt(section, "Height", d.Height, iniFile);
    font->Weight = ReadInt(section, "Weight", d.Weight, iniFile);
    font->Italic = ReadInt(section, "Italic", d.Italic, iniFile);
    font->Underline = ReadInt(section, "Underline", d.Underline, iniFile);
    font->StrikeOut = ReadInt(section, "StrikeOut", d.StrikeOut, iniFile);
}

void SaveFontSpec(const char* section, const FontSpec& font, const char* iniFile) {
    plat::WritePrivateProfileString(section, FaceKey(), font.FaceName, iniFile);
    WriteInt(section, "PointSize", font.PointSize, iniFile);
    WriteInt(section, "Height", font.Height, iniFile);
    WriteInt(section, "Weight", font.Weight, iniFile);
    WriteInt(section, "Italic", font.Italic, iniFile);
    WriteInt(section, "Underline", font.Underline, iniFile);
    WriteInt(section, "StrikeOut", font.StrikeOut, iniFile);
}

void WriteFontSpecLines(std::FILE* file, const FontSpec& font) {
    // Without a file nothing is written. No section header is written either, so the lines fall
    // into the section the file is in at that point.
    if (!file) return;
    std::fprintf(file, "%s=%s\n", FaceKey(), font.FaceName);
    std::fprintf(file, "PointSize=%d\n", font.PointSize);
    std::fprintf(file, "Height=%d\n", font.Height);
    std::fprintf(file, "Weight=%d\n", font.Weight);
    std::fprintf(file, "Italic=%d\n", font.Italic);
    std::fprintf(file, "Underline=%d\n", font.Underline);
    std::fprintf(file, "StrikeOut=%d\n", font.StrikeOut);
}
