// The profile (ini file) functions with the behaviour the program's settings files rely on.
//
// Files are bytes: CP932 texts stay as they are. Section and key names match without regard to
// ASCII case (trail bytes never fold) and with surrounding blanks ignored; the first matching
// section, and in it the first matching key, is used. Lines starting with ';' are comments.
// Paths are internal paths (CP932, '\'). Writes keep every other line of the file as it was, end
// lines with CR LF, create a missing file (never its folder) and replace the file through a
// temporary file.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plat {

// Copies the value of key into out[size] and returns the bytes copied. The value has its blanks
// trimmed and one pair of matching surrounding quotes (' or ") removed. A missing key or file
// gives dflt (null counts as "", trailing blanks trimmed). A value too long for out is cut on a
// character boundary.
// A null key lists the section's key names, a null section the file's section names, each
// terminated by NUL, the list by a second NUL; a list too long is cut and gets the two NULs at
// the end of out, and the result is then size - 2.
unsigned GetPrivateProfileString(const char* section, const char* key, const char* dflt,
                                 char* out, unsigned size, const char* path);

// The value as an integer: optional blanks and sign, then decimal digits as far as they go
// ("12abc" is 12, "abc" is 0). A missing key or an empty value gives dflt.
int GetPrivateProfileInt(const char* section, const char* key, int dflt, const char* path);

// Sets key = value in section, adding the section or key at its end when missing; a value with a
// blank at an end or in a pair of matching quotes, which the reading above would trim or take
// off, is written in double quotes, so it reads back as it was given. A null value deletes the key, a null key the whole section. Section, key or value holding a line break are
// refused (they would break the file apart). False on failure (see LastError).
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* path);

// The "key=value" lines of a section (trimmed; no quote removal), each NUL-terminated, then a
// second NUL; cut like the lists above. Returns the bytes stored without the final NUL.
unsigned GetPrivateProfileSection(const char* section, char* out, unsigned size, const char* path);
unsigned GetPrivateProfileSectionNames(char* out, unsigned size, const char* path);

// The same for callers that prefer strings.
std::string ReadProfileString(const char* section, const char* key, const char* dflt,
                              const char* path);
std::vector<std::string> ReadProfileSectionNames(const char* path);
std::vector<std::pair<std::string, std::string>> ReadProfileSection(const char* section,
                                                                    const char* path);
// The text WritePrivateProfileString writes after "key=" for value (without line breaks): a value
// the reading would change, one with a blank at an end or in a pair of matching quotes, goes
// inside double quotes, so that it reads back as it was given.
std::string StoredValue(const char* value);
// A value as ReadProfileSection gives it (exactly as written), as it was given to
// WritePrivateProfileString: the quotes the writer puts around a value are taken off; any other
// value stays as it is.
std::string GivenValue(const std::string& stored);

// An ini file read once, for callers that look many keys up in one file. Every lookup answers as
// the function of the same name above would on the file as it was read; later changes to the
// file are not seen. A missing or unreadable file holds nothing (every lookup gives its default).
class ProfileFile {
public:
    ProfileFile();  // no file
    explicit ProfileFile(const char* path);
    ~ProfileFile();
    ProfileFile(ProfileFile&&) noexcept;
    ProfileFile& operator=(ProfileFile&&) noexcept;

    unsigned GetString(const char* section, const char* key, const char* dflt, char* out,
                       unsigned size) const;                             // GetPrivateProfileString
    int GetInt(const char* section, const char* key, int dflt) const;    // GetPrivateProfileInt
    std::string Text(const char* section, const char* key, const char* dflt) const;  // ReadProfileString

    struct Data;

private:
    std::unique_ptr<Data> data_;
};

// While a read pass of a file lives, the functions above read that file from disk once and answer
// every later lookup from that reading, as they would on the file; a write to the file through
// WritePrivateProfileString drops the reading, so the next lookup reads the file again. Changes
// made to the file in other ways are not seen while the pass lives. Passes of one file may nest.
// A file missing when the pass begins is read as before, at every lookup.
class ProfileReadPass {
public:
    explicit ProfileReadPass(const char* path);
    ~ProfileReadPass();
    ProfileReadPass(const ProfileReadPass&) = delete;
    ProfileReadPass& operator=(const ProfileReadPass&) = delete;

private:
    std::string osPath_;
};

// How many times an ini file has been read from disk by the functions above (a ProfileFile reads
// once), so that callers can show they read a file once.
unsigned long long ProfileFileReads();
// The same for one file (0 for a file that is not there).
unsigned long long ProfileFileReads(const char* path);

}  // namespace plat
