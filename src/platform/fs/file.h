// Files and folders on internal paths (CP932, '\'; see path.h). Existing files are found without
// regard to ASCII case. Failures return false / null and set LastError().
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/path.h"
#include "platform/sys/time.h"

namespace plat {

// fopen with the Windows meaning of the mode: without 'b' the stream is in text mode, so reading
// turns CR LF into LF and writing turns LF into CR LF. "r", "r+" find the file case-insensitively;
// "w", "a" match existing folders (and an existing file) the same way. In text mode ftell counts
// the translated bytes only approximately; fseek to a position taken from the file works.
// This writes in place: use AtomicFile to save a file. Files are read only when they are plain
// files, and never written when they are pipes or sockets: those are refused at once, never
// waited for.
FILE* FOpen(const char* path, const char* mode);

// Reads a text file line by line; lines come without their LF or CR LF. A last line without a
// newline is delivered too, with *hadNewline false.
class LineReader {
public:
    LineReader() = default;
    explicit LineReader(const char* path) { Open(path); }
    ~LineReader() { Close(); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool Open(const char* path);
    bool IsOpen() const { return file_ != nullptr; }
    bool ReadLine(std::string* line, bool* hadNewline = nullptr);
    void Close();

private:
    FILE* file_ = nullptr;
    char* buffer_ = nullptr;
    size_t capacity_ = 0;
};

// A stream that appends everything written to it to *text (bytes as they are: no line-break
// change). *text must outlive the stream; fclose ends it.
FILE* OpenStringWriter(std::string* text);

bool ReadFileBytes(const char* path, std::string* bytes);
// The whole file as a text-mode stream reads it (CR LF -> LF). Failures: kTextNotOpened when the
// file cannot be opened, kTextNotRead when reading or closing it failed (text then holds what was
// read).
enum TextFileResult { kTextRead, kTextNotOpened, kTextNotRead };
TextFileResult ReadTextFile(const char* path, std::string* text);
bool ReadTextLines(const char* path, std::vector<std::string>* lines);
// Every line of the open stream to each, without its newline (the last one also when no newline
// ends it). A NUL byte (a damaged file) ends the text of its line, never the line itself, so the
// line after it is not joined to it. False on a read error.
bool ForEachLine(FILE* f, const std::function<void(const std::string& line)>& each);

// Saving: the data goes to a temporary file in the target's folder which then replaces the target
// by rename, so a failed save leaves the old file as it was. A replaced file keeps its mode; a
// symbolic link is followed and its target replaced. Only a plain file is replaced: a pipe,
// device or socket in the target's place (or linked from it) is refused and stays. durable also
// flushes the data to the disk before the rename. The temporary files a save that never ended
// (a killed program) left beside the same target are removed by the next save of it.
bool AtomicWriteFile(const char* path, std::string_view bytes, bool durable = true);
// Each line followed by CR LF.
bool AtomicWriteLines(const char* path, const std::vector<std::string>& lines,
                      bool durable = true);

// The same for writers that stream through a FILE*: Open, write, Commit. Without Commit (or
// after a write error) the temporary file is removed and the target left alone.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { Abort(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    FILE* Open(const char* path, bool textMode = true);
    FILE* file() const { return file_; }
    bool Commit(bool durable = true);
    void Abort();

private:
    FILE* file_ = nullptr;
    int lock_ = -1;  // holds the temporary's lock until its rename
    std::string temp_;
    std::string target_;
};

// A directory entry, as a folder search reports it.
struct FileEntry {
    std::string name;        // CP932, the name as stored on disk
    bool isFolder = false;
    bool isRegular = false;  // a plain file: no folder, pipe, device or socket (links followed)
    uint64_t size = 0;
    int64_t writeTime = 0;   // last write, nanoseconds since 1970-01-01 UTC
    LocalTime LocalWriteTime() const { return ToLocalTime(writeTime); }
};

// Windows wildcard match of one name: '*' any run of characters, '?' one character (a double-byte
// character counts once), ASCII case ignored, "x.*" also matches "x" (so "*.*" matches every
// name) and a pattern ending in '.' matches names without a dot.
bool MatchWildcard(const char* pattern, const char* name);

// Entries matching the last component of pattern (wildcards allowed there; "." and ".." never
// listed), sorted by name without regard to case. Without wildcards, the entry itself. A pattern
// ending in '\' matches nothing. Names CP932 cannot hold are left out.
std::vector<FileEntry> FindFiles(const char* pattern);
// Whether some match of pattern is a file (wantFile) or a folder (wantFolder).
bool PathExists(const char* pattern, bool wantFile, bool wantFolder);
bool GetFileEntry(const char* path, FileEntry* entry);

// What tells one written file from any other written under its name later: the file itself
// (device and number), its size and last write. Taken of an open file or of a path (links followed).
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t writeTime = 0;
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && writeTime == o.writeTime;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
bool GetFileStamp(const char* path, FileStamp* stamp);
bool GetFileStamp(FILE* f, FileStamp* stamp);
bool IsFile(const char* path);
bool IsFolder(const char* path);

// Writing beside a stream straight to its file, by the file's descriptor (long texts from where
// they are kept): the descriptor of a binary stream on a plain file once what the stream holds is
// flushed, or -1 (a text-mode stream, a string writer, a pipe, a failed flush).
int PlainFileDescriptor(FILE* f);
// Where the descriptor's next write goes; false when that is not known or not where it stands
// (the file is open for appending).
bool DescriptorWritePlace(int fd, uint64_t* place);
// Passes over n bytes, leaving what the file holds there.
bool SkipBytes(int fd, uint64_t n);
// Bytes to write: data[0, size).
struct ByteRun {
    const char* data;
    size_t size;
};
// The runs in their order, in as few calls as the system takes; false on a write error.
bool WriteRuns(int fd, const ByteRun* runs, size_t count);
// After writes by the descriptor: the stream goes on where they ended.
bool SeekStreamToDescriptor(FILE* f, int fd);

bool CreateFolder(const char* path);   // one level; false when it exists already
bool CreateFolders(const char* path);  // every missing level; true when it ends up a folder
bool RemoveFolder(const char* path);   // empty folders only
bool DeleteFile(const char* path);     // files only

// True when a write to path (a save or a copy, which follow links as said above) would land
// outside folder because a symbolic link on the way leads out of it: one of path's folders, or
// path itself when it links to an existing entry. False when it stays inside, and when path's
// folder does not exist (such a write fails by itself).
bool WriteLeavesFolder(const char* path, const char* folder);

// Copies a plain file with its contents, mode and last-write time; any other source (a pipe
// among them) fails at once. With failIfExists an existing target is an error; otherwise it is
// replaced (through a temporary file, so a failed copy leaves it).
bool CopyFile(const char* from, const char* to, bool failIfExists);
// Moves or renames a file or folder. An existing target is an error unless replaceExisting (files
// only). A change of case only ("a.txt" -> "A.txt") renames. Files also move across file systems.
bool MoveFile(const char* from, const char* to, bool replaceExisting = false);

bool GetLastWriteTime(const char* path, LocalTime* time);
bool SetLastWriteTime(const char* path, int64_t unixNanoseconds);

}  // namespace plat
