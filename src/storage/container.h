// Sectioned text: one text that holds several small files. A line "#name" starts the section
// (file) "name"; every following line up to the next such line is its content, byte for byte.
// Text before the first section line belongs to no section; a line "#" alone ends the text.
//
// Paths are the program's form (CP932, '\' separators); the temp folder ends with '\'.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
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

// Writes every section of the sectioned text file sourcePath into its own file of the temp
// folder (overwriting), and stores in headerPath[kPathSize] the path of the section whose name
// has the extension headerExt (compared exactly; the last one wins).
//
// Section files a previous split may have left (the names dia files and train sound files use,
// and every name the last split in this program wrote) are removed first, so a load never reads
// another file's sections. A section name that is not a plain file name, or that names the same
// file as an earlier section (names are compared without regard to case, as files are found), is
// refused before anything is written.
// Returns 1 on success; 0 after a reported failure: the source cannot be read, a refused name, a
// section file that cannot be created, written or closed (also when the header was already
// written: the sections after it are missing, and the file must not load as if whole), or, when
// headerExt is not empty, no such section.
int SplitSectionedFile(const char* sourcePath, char* headerPath, const char* headerExt, void* parent);

// The same into a given folder (ends with '\'); SplitSectionedFile uses the temp folder.
int SplitSectionedFileInto(const char* folder, const char* sourcePath, char* headerPath,
                           const char* headerExt, void* parent);

// The same into the temp folder for a sectioned text already in memory ('\n' line breaks) that
// was just written to textPath (never removed as a stale section); the messages name shownPath,
// the file the user opened.
int SplitSectionedText(std::string text, const char* textPath, const char* shownPath, char* headerPath,
                       const char* headerExt, void* parent);

// While one of these lives, every split keeps the text of the sections it wrote (the last
// split's), and Find gives a section file's text as it was written: a load's readers take their
// sections from memory instead of reading back the files just written. The files are written all
// the same. One load holds one for its split and its reading; nested ones hide the outer one.
class KeptSections {
public:
    KeptSections();
    ~KeptSections();
    KeptSections(const KeptSections&) = delete;
    KeptSections& operator=(const KeptSections&) = delete;

    // The text of the section file at path (letter case ignored, as files are found); false
    // when no split kept one there.
    static bool Find(const char* path, std::string_view* text);

    // What a split gives the one in use (none: nothing is kept): its text and where the
    // sections of folder lie in it.
    static void Keep(const std::string& folder, std::string text, const SectionScan& scan);

private:
    struct Entry {
        std::string path;
        std::size_t begin, end;
    };
    static KeptSections* current_;
    KeptSections* previous_;
    std::string text_;
    std::vector<Entry> sections_;
};

// Printable form of a name from a file for a message: control bytes shown as '?', at most 64
// bytes, never cut inside a character.
std::string ShownName(const std::string& name);

}  // namespace storage
