#include "platform/fs/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <mutex>

#include "platform/text/cp932.h"

namespace plat {
namespace {

bool Fail(const char* what, std::string_view path, int err) {
    std::string text = what;
    text += ": ";
    text += path;
    if (err) {
        text += " (";
        text += std::strerror(err);
        text += ")";
    }
    SetLastError(std::move(text));
    return false;
}

bool Fail(const char* what, std::string_view path) { return Fail(what, path, errno); }

mode_t DefaultFileMode() {
    static const mode_t mode = [] {
        mode_t mask = umask(022);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

int64_t Nanoseconds(const struct timespec& ts) {
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct timespec Timespec(int64_t ns) {
    struct timespec ts;
    int64_t sec = ns / 1000000000, rest = ns % 1000000000;
    if (rest < 0) {
        rest += 1000000000;
        --sec;
    }
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rest);
    return ts;
}

std::string OsFolderOf(const std::string& os) {
    size_t slash = os.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return os.substr(0, slash);
}

std::string OsNameOf(std::string os) {
    while (os.size() > 1 && os.back() == '/') os.pop_back();
    size_t slash = os.rfind('/');
    return slash == std::string::npos ? os : os.substr(slash + 1);
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// ---- Text-mode streams --------------------------------------------------------------------

constexpr size_t kTextBufferSize = 65536;

struct TextCookie {
    int fd = -1;
    bool pendingCr = false;  // a CR was read and the byte after it is not known yet
    size_t pos = 0, len = 0;
    char buf[kTextBufferSize];
    char stdioBuf[kTextBufferSize];  // the stream's own buffer: stdio's default is small
};

// Runs without a CR are copied whole; only a CR needs a look at the byte after it.
ssize_t TextRead(void* c, char* out, size_t size) {
    auto* t = static_cast<TextCookie*>(c);
    size_t n = 0;
    while (n < size) {
        if (t->pos == t->len) {
            if (n > 0 && !t->pendingCr) break;
            ssize_t r = read(t->fd, t->buf, sizeof t->buf);
            if (r < 0) {
                if (errno == EINTR) continue;
                return n > 0 ? static_cast<ssize_t>(n) : -1;
            }
            if (r == 0) {
                if (t->pendingCr) {
                    out[n++] = '\r';
                    t->pendingCr = false;
                }
                break;
            }
            t->pos = 0;
            t->len = static_cast<size_t>(r);
        }
        if (t->pendingCr) {
            t->pendingCr = false;
            if (t->buf[t->pos] == '\n') {
                ++t->pos;
                out[n++] = '\n';
            } else {
                out[n++] = '\r';  // a lone CR stays; the byte after it is taken next round
            }
            continue;
        }
        const char* from = t->buf + t->pos;
        const size_t avail = std::min(t->len - t->pos, size - n);
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', avail));
        const size_t run = cr ? static_cast<size_t>(cr - from) : avail;
        std::memcpy(out + n, from, run);
        n += run;
        t->pos += run;
        if (cr) {
            ++t->pos;
            t->pendingCr = true;
        }
    }
    return static_cast<ssize_t>(n);
}

// Gives back bytes read ahead, so that the fd position is where the reader stands.
void DropReadAhead(TextCookie* t) {
    off_t back = static_cast<off_t>(t->len - t->pos) + (t->pendingCr ? 1 : 0);
    if (back > 0) lseek(t->fd, -back, SEEK_CUR);
    t->pos = t->len = 0;
    t->pendingCr = false;
}

ssize_t TextWrite(void* c, const char* data, size_t size) {
    auto* t = static_cast<TextCookie*>(c);
    DropReadAhead(t);
    // The cookie's buffer is free while writing: LF becomes CR LF on the way through it.
    size_t o = 0;
    for (size_t i = 0; i < size;) {
        if (o + 2 > sizeof t->buf) {
            if (!WriteAll(t->fd, t->buf, o)) return 0;
            o = 0;
        }
        const size_t room = sizeof t->buf - o - 1;  // a CR LF pair always fits after the run
        const size_t want = std::min(size - i, room);
        const char* nl = static_cast<const char*>(std::memchr(data + i, '\n', want));
        const size_t run = nl ? static_cast<size_t>(nl - (data + i)) : want;
        std::memcpy(t->buf + o, data + i, run);
        o += run;
        i += run;
        if (nl) {
            t->buf[o++] = '\r';
            t->buf[o++] = '\n';
            ++i;
        }
    }
    if (o > 0 && !WriteAll(t->fd, t->buf, o)) return 0;
    return static_cast<ssize_t>(size);
}

int TextSeek(void* c, off64_t* offset, int whence) {
    auto* t = static_cast<TextCookie*>(c);
    DropReadAhead(t);
    off_t r = lseek(t->fd, static_cast<off_t>(*offset), whence);
    if (r < 0) return -1;
    *offset = r;
    return 0;
}

int TextClose(void* c) {
    auto* t = static_cast<TextCookie*>(c);
    int r = close(t->fd);
    delete t;
    return r;
}

struct OpenMode {
    int flags = 0;
    bool text = true;
    bool read = false;   // the file must exist
    const char* stdioMode = "r";
};

bool ParseMode(const char* mode, OpenMode* m) {
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        m->flags = plus ? O_RDWR : O_RDONLY;
        m->read = true;
        m->stdioMode = plus ? "r+" : "r";
        break;
    case 'w':
        m->flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        m->stdioMode = plus ? "w+" : "w";
        break;
    case 'a':
        m->flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        m->stdioMode = plus ? "a+" : "a";
        break;
    default:
        return false;
    }
    if (std::strchr(mode, 'x')) m->flags |= O_EXCL;
    m->flags |= O_CLOEXEC;
    m->text = std::strchr(mode, 'b') == nullptr;
    return true;
}

FILE* WrapFd(int fd, const OpenMode& m) {
    if (!m.text) return fdopen(fd, m.stdioMode);
    // Out of memory is a failed open like the others on this path, not an exception.
    auto* cookie = new (std::nothrow) TextCookie;
    if (!cookie) return nullptr;
    cookie->fd = fd;
    cookie_io_functions_t io{TextRead, TextWrite, TextSeek, TextClose};
    FILE* f = fopencookie(cookie, m.stdioMode, io);
    if (!f) {
        delete cookie;
        return nullptr;
    }
    setvbuf(f, cookie->stdioBuf, _IOFBF, sizeof cookie->stdioBuf);
    return f;
}

// ---- Temporary files for saving -----------------------------------------------------------

// A save writes ".<target name>.XXXXXX.saving" beside its target and holds a lock on it until the
// rename, so that the next save of the same target can tell the temporaries a killed save left
// (locked by nobody) from one another save is writing now and remove them.
constexpr char kTempSuffix[] = ".saving";
constexpr size_t kTempRandom = 6;  // mkostemps' XXXXXX
constexpr size_t kTempExtra = 1 + 1 + kTempRandom + sizeof kTempSuffix - 1;

// Saves of this process make and clear temporaries one at a time: between making a file and
// locking it, it must not look left over.
std::mutex& TempMutex() {
    static std::mutex* const m = new std::mutex;
    return *m;
}

// The part of the target's name its temporaries carry. A target name near the longest a folder
// entry may have (255 bytes, 85 characters of Japanese text) gives only its first part, cut before
// a UTF-8 sequence, so that such a file can be saved at all.
std::string TempBase(const std::string& os) {
    std::string base = OsNameOf(os);
    constexpr size_t kBaseMax = 255 - kTempExtra;
    if (base.size() > kBaseMax) {
        size_t n = kBaseMax;
        while (n > 0 && (static_cast<unsigned char>(base[n]) & 0xC0) == 0x80) --n;
        base.resize(n);
    }
    return base;
}

bool IsTempName(std::string_view name, const std::string& base) {
    const std::string_view suffix(kTempSuffix);
    if (name.size() != base.size() + kTempExtra || name[0] != '.' || name.substr(1, base.size()) != base ||
        name[1 + base.size()] != '.' || name.substr(name.size() - suffix.size()) != suffix)
        return false;
    for (char c : name.substr(2 + base.size(), kTempRandom))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Removes the temporaries of os that no live save holds: plain files of this user only.
void RemoveStaleTemps(const std::string& os) {
    const std::string base = TempBase(os);
    DIR* d = opendir(OsFolderOf(os).c_str());
    if (!d) return;
    const int dfd = dirfd(d);
    while (dirent* de = readdir(d)) {
        if (!IsTempName(de->d_name, base)) continue;
        const int fd = openat(dfd, de->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dfd, de->d_name, 0);
        close(fd);
    }
    closedir(d);
}

// Creates a temporary file beside os (an OS path), locked until *lock is closed; fd and path on
// success. The lock stays with *lock when fd is closed before the rename.
bool MakeTemp(const std::string& os, mode_t mode, int* fd, int* lock, std::string* temp) {
    std::lock_guard<std::mutex> hold(TempMutex());
    RemoveStaleTemps(os);
    std::string name = OsFolderOf(os) + "/." + TempBase(os) + "." + std::string(kTempRandom, 'X') + kTempSuffix;
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    int f = mkostemps(buf.data(), static_cast<int>(sizeof kTempSuffix - 1), O_CLOEXEC);
    if (f < 0) return false;
    const int l = fcntl(f, F_DUPFD_CLOEXEC, 0);
    if (l < 0 || flock(l, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (l >= 0) close(l);
        close(f);
        unlink(buf.data());
        errno = err;
        return false;
    }
    fchmod(f, mode);
    *fd = f;
    *lock = l;
    *temp = buf.data();
    return true;
}

// An entry that is no plain file, folder or link (a pipe, device or socket): a save or a move
// must not take its name.
bool IsOtherThanFile(const struct stat& st) {
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode);
}

// The file a save writes to: a symbolic link is followed so the link stays.
std::string SaveTarget(const std::string& os) {
    struct stat st;
    if (lstat(os.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(os.c_str(), nullptr)) {
            std::string r = real;
            std::free(real);
            return r;
        }
    }
    return os;
}

mode_t ModeFor(const std::string& os) {
    struct stat st;
    if (stat(os.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    return DefaultFileMode();
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link fails on an existing name too.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool CopyContents(int in, int out) {
    char buf[65536];
    for (;;) {
        ssize_t r = read(in, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return true;
        if (!WriteAll(out, buf, static_cast<size_t>(r))) return false;
    }
}

// Copies OS path from into OS path to (see CopyFile).
bool CopyOs(const std::string& from, const std::string& to, bool failIfExists,
            std::string_view shownTo) {
    // Non-blocking, so that a pipe is refused instead of waiting for a writer.
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return Fail("cannot open", from);
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return Fail("not a file", from, EISDIR);
    }
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
    std::string target = SaveTarget(to);
    int out, lock;
    std::string temp;
    if (!MakeTemp(target, st.st_mode & 07777, &out, &lock, &temp)) {
        int err = errno;
        close(in);
        return Fail("cannot write", shownTo, err);
    }
    bool ok = CopyContents(in, out);
    int err = errno;
    close(in);
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        utimensat(AT_FDCWD, temp.c_str(), times, 0);
        ok = failIfExists ? RenameNoReplace(temp, target) : rename(temp.c_str(), target.c_str()) == 0;
        err = errno;
    }
    if (!ok) unlink(temp.c_str());
    close(lock);
    if (!ok) return Fail(err == EEXIST ? "already exists" : "cannot write", shownTo, err);
    return true;
}

// OS path of p with its folders matched as on Windows but its last name exactly as written.
bool GivenOsPath(const char* p, std::string* out) {
    std::string folder = PathFolder(p), name;
    if (!ToOsPath(PathName(p), &name)) return false;
    if (folder.empty()) {
        *out = name;
        return true;
    }
    std::string f;
    if (!ResolveForWrite(folder, &f)) return false;
    if (f.empty() || f.back() != '/') f += '/';
    *out = f + name;
    return true;
}

bool HasWildcard(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

// Core of the wildcard match, walking characters; true when pattern matches the whole name.
bool Match(std::string_view p, std::string_view n) {
    auto charLen = [](std::string_view s, size_t i) -> size_t {
        return (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    };
    size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = ++pi;
            starN = ni;
            continue;
        }
        if (pi < p.size()) {
            size_t pl = charLen(p, pi), nl = charLen(n, ni);
            if (p[pi] == '?') {
                ++pi;
                ni += nl;
                continue;
            }
            if (pl == nl) {
                bool same = pl == 2 ? (p[pi] == n[ni] && p[pi + 1] == n[ni + 1])
                                    : CompareNoCaseN(&p[pi], &n[ni], 1) == 0;
                if (same) {
                    pi += pl;
                    ni += nl;
                    continue;
                }
            }
        }
        if (starP == std::string_view::npos) return false;
        starN += charLen(n, starN);
        ni = starN;
        pi = starP;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

bool FillEntry(const std::string& os, std::string name, FileEntry* e) {
    struct stat st;
    if (stat(os.c_str(), &st) != 0) return false;
    e->name = std::move(name);
    e->isFolder = S_ISDIR(st.st_mode);
    e->isRegular = S_ISREG(st.st_mode);
    e->size = e->isFolder ? 0 : static_cast<uint64_t>(st.st_size);
    e->writeTime = Nanoseconds(st.st_mtim);
    return true;
}

// Converts one OS name to CP932; false for names the program cannot hold.
bool NameFromOs(const std::string& os, std::string* name) {
    if (os.find('\\') != std::string::npos) return false;
    return Utf8ToCp932Exact(os, name);
}

}  // namespace

// ---- Opening --------------------------------------------------------------------------------

namespace {

// FOpen, with the file's status as it was opened.
FILE* OpenFile(const char* path, const char* mode, struct stat* status) {
    OpenMode m;
    if (!path || !mode || !ParseMode(mode, &m)) {
        SetLastError("bad open mode");
        return nullptr;
    }
    std::string os;
    bool found = m.read ? ResolveExisting(path, &os) : ResolveForWrite(path, &os);
    if (!found) return nullptr;
    // A file written in place is no pipe or socket: a pipe would wait for a reader for ever.
    // (Devices are written as asked: /dev/full stands in for a full disk.)
    struct stat there;
    if (!m.read && stat(os.c_str(), &there) == 0 && (S_ISFIFO(there.st_mode) || S_ISSOCK(there.st_mode))) {
        Fail("is a pipe", path, EINVAL);
        return nullptr;
    }
    // A file read is looked at before it is opened: even an open that does not wait lets a
    // writer waiting at a pipe go on.
    if (m.read && stat(os.c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISDIR(there.st_mode)) {
        Fail("is no plain file", path, EINVAL);
        return nullptr;
    }
    // A file is opened without waiting: a pipe would wait for a writer (or reader) for ever.
    int fd = open(os.c_str(), m.flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        Fail("cannot open", path);
        return nullptr;
    }
    struct stat& st = *status;
    st = {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        Fail("is a folder", path, EISDIR);
        return nullptr;
    }
    {
        // Files read are plain files only, as every file of the original platform's folders is:
        // a pipe, socket or device gives no end, or none at once.
        const int fl = fcntl(fd, F_GETFL);
        const bool plain = m.read ? S_ISREG(st.st_mode) : !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode);
        if (!plain || fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
            close(fd);
            Fail("is no plain file", path, EINVAL);
            return nullptr;
        }
    }
    FILE* f = WrapFd(fd, m);
    if (!f) {
        Fail("cannot open", path);
        close(fd);
    }
    return f;
}

}  // namespace

FILE* FOpen(const char* path, const char* mode) {
    struct stat st;
    return OpenFile(path, mode, &st);
}

bool LineReader::Open(const char* path) {
    Close();
    file_ = FOpen(path, "rb");
    return file_ != nullptr;
}

bool LineReader::ReadLine(std::string* line, bool* hadNewline) {
    if (!file_) return false;
    ssize_t n = getline(&buffer_, &capacity_, file_);
    if (n < 0) return false;
    size_t len = static_cast<size_t>(n);
    bool newline = len > 0 && buffer_[len - 1] == '\n';
    if (newline) {
        --len;
        if (len > 0 && buffer_[len - 1] == '\r') --len;
    }
    line->assign(buffer_, len);
    if (hadNewline) *hadNewline = newline;
    return true;
}

void LineReader::Close() {
    if (file_) fclose(file_);
    file_ = nullptr;
    std::free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
}

FILE* OpenStringWriter(std::string* text) {
    cookie_io_functions_t io{};
    io.write = [](void* c, const char* data, size_t size) -> ssize_t {
        static_cast<std::string*>(c)->append(data, size);
        return static_cast<ssize_t>(size);
    };
    return fopencookie(text, "w", io);
}

bool ReadFileBytes(const char* path, std::string* bytes) {
    FILE* f = FOpen(path, "rb");
    if (!f) return false;
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    if (!ok) return Fail("cannot read", path, EIO);
    *bytes = std::move(data);
    return true;
}

TextFileResult ReadTextFile(const char* path, std::string* text) {
    text->clear();
    struct stat st;
    // Read raw in one piece (a large fread goes straight to the file), then CR LF -> LF in
    // place, as the text-mode stream does it on the way.
    FILE* f = OpenFile(path, "rb", &st);
    if (!f) return kTextNotOpened;
    std::size_t got = 0;
    text->resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
    for (std::size_t n; (n = fread(&(*text)[got], 1, text->size() - got, f)) > 0;) {
        got += n;
        if (got == text->size()) text->resize(got * 2);  // the file grew meanwhile
    }
    bool ok = !ferror(f);
    if (fclose(f) != 0) ok = false;
    char* const p = &(*text)[0];
    std::size_t w = 0;
    for (std::size_t r = 0; r < got;) {
        const char* cr = static_cast<const char*>(std::memchr(p + r, '\r', got - r));
        const std::size_t run = (cr ? static_cast<std::size_t>(cr - p) : got) - r;
        if (w != r) std::memmove(p + w, p + r, run);
        w += run;
        r += run;
        if (!cr) break;
        if (r + 1 < got && p[r + 1] == '\n') ++r;  // the CR of CR LF
        else p[w++] = p[r++];                      // a lone CR stays
    }
    text->resize(w);
    if (!ok) {
        Fail("cannot read", path, EIO);
        return kTextNotRead;
    }
    return kTextRead;
}

bool ReadTextLines(const char* path, std::vector<std::string>* lines) {
    LineReader r;
    if (!r.Open(path)) return false;
    std::vector<std::string> out;
    std::string line;
    while (r.ReadLine(&line)) out.push_back(line);
    *lines = std::move(out);
    return true;
}

bool ForEachLine(FILE* f, const std::function<void(const std::string& line)>& each) {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    for (ssize_t n; (n = getline(&buffer, &capacity, f)) >= 0;) {
        std::size_t length = static_cast<std::size_t>(n);
        if (length > 0 && buffer[length - 1] == '\n') --length;
        each(std::string(buffer, strnlen(buffer, length)));
    }
    std::free(buffer);
    return !std::ferror(f);
}

// ---- Saving ---------------------------------------------------------------------------------

FILE* AtomicFile::Open(const char* path, bool textMode) {
    Abort();
    std::string os;
    if (!ResolveForWrite(path, &os)) return nullptr;
    std::string target = SaveTarget(os);
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            Fail("is a folder", path, EISDIR);
            return nullptr;
        }
        // A save puts a plain file in the target's place: a pipe or device there (or a link to
        // one) would be replaced by it.
        if (!S_ISREG(st.st_mode)) {
            Fail("is no plain file", path, EINVAL);
            return nullptr;
        }
        if (access(target.c_str(), W_OK) != 0) {
            Fail("cannot write", path);
            return nullptr;
        }
    }
    int fd, lock;
    std::string temp;
    if (!MakeTemp(target, ModeFor(target), &fd, &lock, &temp)) {
        Fail("cannot write", path);
        return nullptr;
    }
    OpenMode m;
    ParseMode(textMode ? "w" : "wb", &m);
    FILE* f = WrapFd(fd, m);
    if (!f) {
        Fail("cannot write", path);
        close(fd);
        unlink(temp.c_str());
        close(lock);
        return nullptr;
    }
    file_ = f;
    lock_ = lock;
    temp_ = std::move(temp);
    target_ = std::move(target);
    return file_;
}

bool AtomicFile::Commit(bool durable) {
    if (!file_) return false;
    bool ok = fflush(file_) == 0 && !ferror(file_);
    int err = errno;
    if (fclose(file_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    file_ = nullptr;
    if (ok && durable && fsync(lock_) != 0) {
        ok = false;
        err = errno;
    }
    // What took the target's name meanwhile is checked as at the open.
    struct stat st;
    if (ok && lstat(target_.c_str(), &st) == 0 && IsOtherThanFile(st)) {
        ok = false;
        err = EINVAL;
    }
    if (ok && rename(temp_.c_str(), target_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp_.c_str());
        Fail(err == EINVAL ? "is no plain file" : "cannot write", target_, err);
    }
    close(lock_);
    lock_ = -1;
    temp_.clear();
    target_.clear();
    return ok;
}

void AtomicFile::Abort() {
    if (!file_) return;
    fclose(file_);
    file_ = nullptr;
    unlink(temp_.c_str());
    close(lock_);
    lock_ = -1;
    temp_.clear();
    target_.clear();
}

bool AtomicWriteFile(const char* path, std::string_view bytes, bool durable) {
    AtomicFile f;
    FILE* out = f.Open(path, false);
    if (!out) return false;
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        Fail("cannot write", path);
        return false;
    }
    return f.Commit(durable);
}

bool AtomicWriteLines(const char* path, const std::vector<std::string>& lines, bool durable) {
    std::string data;
    for (const std::string& line : lines) {
        data += line;
        data += "\r\n";
    }
    return AtomicWriteFile(path, data, durable);
}

// ---- Searching ------------------------------------------------------------------------------

bool MatchWildcard(const char* pattern, const char* name) {
    std::string_view p(pattern), n(name);
    if (Match(p, n)) return true;
    if (p.size() >= 2 && p.substr(p.size() - 2) == ".*") return Match(p.substr(0, p.size() - 2), n);
    if (!p.empty() && p.back() == '.' && n.find('.') == std::string_view::npos)
        return Match(p.substr(0, p.size() - 1), n);
    return false;
}

bool GetFileEntry(const char* path, FileEntry* entry) {
    std::string os;
    if (!ResolveExisting(path, &os)) return false;
    std::string name;
    if (!NameFromOs(OsNameOf(os), &name)) return Fail("name cannot be held in CP932", path, 0);
    if (!FillEntry(os, std::move(name), entry)) return Fail("cannot read", path);
    return true;
}

namespace {
void StampOf(const struct stat& st, FileStamp* stamp) {
    stamp->device = static_cast<uint64_t>(st.st_dev);
    stamp->inode = static_cast<uint64_t>(st.st_ino);
    stamp->size = static_cast<uint64_t>(st.st_size);
    stamp->writeTime = Nanoseconds(st.st_mtim);
}
}  // namespace

bool GetFileStamp(const char* path, FileStamp* stamp) {
    std::string os;
    struct stat st;
    if (!ResolveExisting(path, &os)) return false;
    if (stat(os.c_str(), &st) != 0) return Fail("cannot read", path);
    StampOf(st, stamp);
    return true;
}

bool GetFileStamp(FILE* f, FileStamp* stamp) {
    struct stat st;
    if (!f || fstat(fileno(f), &st) != 0) return false;
    StampOf(st, stamp);
    return true;
}

int PlainFileDescriptor(FILE* f) {
    const int fd = f && std::fflush(f) == 0 ? fileno(f) : -1;
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fd : -1;
}

bool DescriptorWritePlace(int fd, uint64_t* place) {
    const int flags = fcntl(fd, F_GETFL);
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (flags < 0 || (flags & O_APPEND) || at < 0) return false;
    *place = static_cast<uint64_t>(at);
    return true;
}

bool SkipBytes(int fd, uint64_t n) { return lseek(fd, static_cast<off_t>(n), SEEK_CUR) >= 0; }

bool WriteRuns(int fd, const ByteRun* runs, size_t count) {
    constexpr size_t kAtOnce = 1024;  // the most a writev takes on Linux
    iovec io[kAtOnce];
    size_t next = 0, written = 0;  // the first run not written whole, and how much of it is
    while (next < count) {
        size_t n = 0;
        for (; n < kAtOnce && next + n < count; ++n) {
            const size_t from = n == 0 ? written : 0;
            io[n].iov_base = const_cast<char*>(runs[next + n].data) + from;
            io[n].iov_len = runs[next + n].size - from;
        }
        const ssize_t w = writev(fd, io, static_cast<int>(n));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        size_t done = written + static_cast<size_t>(w);
        while (next < count && done >= runs[next].size) done -= runs[next++].size;
        written = done;
    }
    return true;
}

bool SeekStreamToDescriptor(FILE* f, int fd) {
    const off_t end = lseek(fd, 0, SEEK_CUR);
    return end >= 0 && fseeko(f, end, SEEK_SET) == 0;
}

std::vector<FileEntry> FindFiles(const char* pattern) {
    std::vector<FileEntry> out;
    std::string folder = PathFolder(pattern), namePattern = PathName(pattern);
    if (namePattern.empty()) return out;
    if (!HasWildcard(namePattern)) {
        FileEntry e;
        if (GetFileEntry(pattern, &e)) out.push_back(std::move(e));
        return out;
    }
    std::string osFolder;
    if (folder.empty()) {
        osFolder = ".";
    } else if (!ResolveExisting(folder, &osFolder)) {
        return out;
    }
    DIR* d = opendir(osFolder.c_str());
    if (!d) {
        Fail("cannot read folder", folder);
        return out;
    }
    while (dirent* de = readdir(d)) {
        std::string osName = de->d_name;
        if (osName == "." || osName == "..") continue;
        std::string name;
        if (!NameFromOs(osName, &name)) {
            Fail("name cannot be held in CP932, left out", JoinPath(folder, Utf8ToCp932(osName)), 0);
            continue;
        }
        if (!MatchWildcard(namePattern.c_str(), name.c_str())) continue;
        FileEntry e;
        std::string full = osFolder == "/" ? "/" + osName : osFolder + "/" + osName;
        if (FillEntry(full, std::move(name), &e)) out.push_back(std::move(e));
    }
    closedir(d);
    std::sort(out.begin(), out.end(), [](const FileEntry& a, const FileEntry& b) {
        int c = CompareNoCase(a.name.c_str(), b.name.c_str());
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return out;
}

bool PathExists(const char* pattern, bool wantFile, bool wantFolder) {
    for (const FileEntry& e : FindFiles(pattern))
        if (e.isFolder ? wantFolder : wantFile) return true;
    return false;
}

bool IsFile(const char* path) {
    FileEntry e;
    return GetFileEntry(path, &e) && !e.isFolder;
}

bool IsFolder(const char* path) {
    FileEntry e;
    return GetFileEntry(path, &e) && e.isFolder;
}

// ---- Folders and files ----------------------------------------------------------------------

bool CreateFolder(const char* path) {
    std::string os;
    if (!ResolveForWrite(path, &os)) return false;
    if (mkdir(os.c_str(), 0777) != 0) return Fail("cannot create folder", path);
    return true;
}

bool CreateFolders(const char* path) {
    std::string_view p(path);
    for (size_t i = 0; i <= p.size();) {
        bool end = i == p.size();
        unsigned char c = end ? 0 : static_cast<unsigned char>(p[i]);
        if (!end && IsLeadByte(c) && i + 1 < p.size()) {
            i += 2;
            continue;
        }
        if ((end || c == '\\') && i > 0) {
            std::string prefix(p.substr(0, i));
            if (!IsFolder(prefix.c_str())) {
                if (IsFile(prefix.c_str())) return Fail("a file is in the way", prefix, ENOTDIR);
                if (!CreateFolder(prefix.c_str())) return false;
            }
        }
        ++i;
    }
    return true;
}

bool RemoveFolder(const char* path) {
    std::string os;
    if (!ResolveExisting(path, &os)) return false;
    if (rmdir(os.c_str()) != 0) return Fail("cannot remove folder", path);
    return true;
}

bool DeleteFile(const char* path) {
    std::string os;
    if (!ResolveExisting(path, &os)) return false;
    struct stat st;
    if (lstat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail("is a folder", path, EISDIR);
    if (unlink(os.c_str()) != 0) return Fail("cannot delete", path);
    return true;
}

bool WriteLeavesFolder(const char* path, const char* folder) {
    std::string os, osRoot;
    if (!ResolveForWrite(path, &os) || !ResolveExisting(folder, &osRoot)) return false;
    auto real = [](const std::string& p, std::string* out) {
        char* r = realpath(p.c_str(), nullptr);
        if (!r) return false;
        *out = r;
        std::free(r);
        return true;
    };
    std::string root, dir;
    if (!real(osRoot, &root) || !real(OsFolderOf(os), &dir)) return false;
    const std::string target = SaveTarget((dir == "/" ? dir : dir + "/") + OsNameOf(os));
    if (root == "/") return false;
    return target.compare(0, root.size() + 1, root + "/") != 0;
}

bool CopyFile(const char* from, const char* to, bool failIfExists) {
    std::string src, dst;
    if (!ResolveExisting(from, &src) || !ResolveForWrite(to, &dst)) return false;
    struct stat st;
    bool exists = stat(dst.c_str(), &st) == 0;
    if (exists && SameFile(src, dst)) return Fail("cannot copy a file onto itself", to, 0);
    if (exists && failIfExists) return Fail("already exists", to, EEXIST);
    if (exists && S_ISDIR(st.st_mode)) return Fail("is a folder", to, EISDIR);
    if (exists && !S_ISREG(st.st_mode)) return Fail("is no plain file", to, EINVAL);
    if (exists && access(dst.c_str(), W_OK) != 0) return Fail("cannot write", to);
    return CopyOs(src, dst, failIfExists, to);
}

bool MoveFile(const char* from, const char* to, bool replaceExisting) {
    std::string src, dst;
    if (!ResolveExisting(from, &src) || !ResolveForWrite(to, &dst)) return false;
    struct stat st;
    if (lstat(dst.c_str(), &st) == 0) {
        if (SameFile(src, dst)) {
            // The target names the source itself: a change of case, or nothing to do.
            std::string given;
            if (!GivenOsPath(to, &given)) return false;
            if (given == src) return true;
            if (rename(src.c_str(), given.c_str()) != 0) return Fail("cannot move", from);
            return true;
        }
        if (!replaceExisting) return Fail("already exists", to, EEXIST);
        if (S_ISDIR(st.st_mode)) return Fail("is a folder", to, EISDIR);
        if (IsOtherThanFile(st)) return Fail("is no plain file", to, EINVAL);
        if (rename(src.c_str(), dst.c_str()) == 0) return true;
    } else if (RenameNoReplace(src, dst)) {
        return true;
    }
    if (errno != EXDEV) return Fail("cannot move", from);
    struct stat ss;
    if (stat(src.c_str(), &ss) != 0 || !S_ISREG(ss.st_mode))
        return Fail("cannot move a folder to another file system", from, EXDEV);
    if (!CopyOs(src, dst, !replaceExisting, to)) return false;
    if (unlink(src.c_str()) != 0) return Fail("copied but cannot remove", from);
    return true;
}

bool GetLastWriteTime(const char* path, LocalTime* time) {
    FileEntry e;
    if (!GetFileEntry(path, &e)) return false;
    *time = e.LocalWriteTime();
    return true;
}

bool SetLastWriteTime(const char* path, int64_t ns) {
    std::string os;
    if (!ResolveExisting(path, &os)) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = Timespec(ns);
    if (utimensat(AT_FDCWD, os.c_str(), times, 0) != 0) return Fail("cannot set time", path);
    return true;
}

}  // namespace plat
