// Crew announcement texts: the 52 texts the board window's ticker chooses from, kept in ini form
// (the crew_msg.ini section of every dia file, or a crew message file of its own).
#pragma once

#include <cstdio>

namespace storage {

constexpr int kCrewMessageCount = 52;
constexpr int kCrewMessageSize = 256;  // 255 bytes and the terminator

// One key of the table: index = position in g_crewMessages.
struct CrewMessageKey {
    const char* section;
    const char* key;
};

// The table in index order (sections are contiguous in it).
const CrewMessageKey& CrewMessageKeyAt(int index);

}  // namespace storage

// Empty text = no announcement.
extern char g_crewMessages[storage::kCrewMessageCount][storage::kCrewMessageSize];

namespace storage {

// Reads every key of the table from the ini file at path (internal form); a missing file or key
// empties the text. The parent window is not used.
void LoadCrewMessages(const char* path, void* parent);

// Writes the table as ini text into the open file: per section "[section]", one "key=text" line
// per key, then an empty line. A line break in a text is written as a blank (the text must stay
// on its key line); a text that the ini reader would change (surrounding blanks, one pair of
// surrounding quotes) is put in quotes, which the reader removes again.
void WriteCrewMessages(std::FILE* file);

}  // namespace storage

namespace storage {

// Registers the crew_msg.ini section of the dia data file (written with WriteCrewMessages, read
// with LoadCrewMessages from its section file).
void RegisterCrewSection();

}  // namespace storage
