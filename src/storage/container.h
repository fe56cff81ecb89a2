// Sectioned text: one text that holds several small files. A line "#name" starts the section
// (file) "name"; every following line up to the next such line is its content, byte for byte.
// Text before the first section line belongs to no section; a line "#" alone ends the text.
//
// Paths are the program's form (CP932, '\' separators); the temp folder ends with '\'.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace storage {

constexpr int kPathSize = 256;  // paths and section names: 255 bytes and the terminator

// One section of a sectioned text, pointing into the scanned buffer.
struct SectionSpan {
    std::string name;          // as written after '#', line break removed
    std::size_t begin = 0;     // content: text[begin, end)
    std::size_t end = 0;
};

// Splits an in-memory text ('\n' line breaks) into its sections. Stops at a line "#" alone
// (endedByEmptyName) or at the end of the text; a name line cut off by the end makes no section.
struct SectionScan {
    std::vector<SectionSpan> sections;
    bool endedByEmptyName = false;
};
void ScanSections(const char* text, std::size_t size, SectionScan& out);

// Text after the last '.' of a name, "" when it has none.
std::string SectionExtension(const std::string& name);

// Whether a section name may become a file of the temp folder: not empty, no folder part ('\'
// outside double-byte characters, '/'), no drive (':'), no control bytes, not only dots, well-
// formed CP932, and folder + name within 255 bytes. The reason of a refusal goes to *why.
bool IsPlainSectionName(const std::string& name, std::size_t folderLength, const char** why = nullptr);

// Writes "#name\n" for the part of sectionPath after its last '\' (all of it when it has none)
// and shows the name as progress in the main window caption. Returns 1.
int WriteSectionMarker(std::FILE* file, const char* sectionPath);

// Progress caption shown by WriteSectionMarker; the application sets it (null: nothing shown).
using CaptionHook = void (*)(const char* text);
void SetSectionCaptionHook(CaptionHook hook);

// Writes every section of the sectioned text file sourcePath into its own file of the temp
// folder (overwriting), and stores in headerPath[kPathSize] the path of the section whose name
// has the extension headerExt (compared exactly; the last one wins).
//
// Section files a previous split may have left (the names dia files and train sound files use,
// and every name the last split in this program wrote) are removed first, so a load never reads
// another file's sections. A section name that is not a plain file name is refused.
// Returns 1 on success; 0 after a reported failure (open, create, close, refused name) or when
// headerExt is not empty and no such section was found.
int SplitSectionedFile(const char* sourcePath, char* headerPath, const char* headerExt, void* parent);

// The same into a given folder (ends with '\'); SplitSectionedFile uses the temp folder.
int SplitSectionedFileInto(const char* folder, const char* sourcePath, char* headerPath,
                           const char* headerExt, void* parent);

}  // namespace storage
