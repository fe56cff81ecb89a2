#include "platform/sys/profile.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/fs/file.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {

enum class Kind { kOther, kSection, kKey };

struct Line {
    std::string text;  // the line as it stands in the file, without its line break
    Kind kind = Kind::kOther;
    std::string name;  // section or key name, trimmed
    std::string value; // key value, trimmed
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Blanks are below 0x40, so they are never trail bytes and trimming bytes is safe.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

Line Classify(std::string text) {
    Line line;
    std::string_view t = Trim(text);
    if (!t.empty() && t[0] == '[') {
        std::string body(t.substr(1));
        // ']' can be a trail byte, so search by character.
        if (const char* close = FindLastChar(body.c_str(), ']')) {
            line.kind = Kind::kSection;
            line.name = std::string(Trim(std::string_view(body.c_str(), close - body.c_str())));
        }
    } else if (!t.empty() && t[0] != ';') {
        size_t eq = t.find('=');  // '=' (0x3D) is never a trail byte
        if (eq != std::string_view::npos) {
            line.kind = Kind::kKey;
            line.name = std::string(Trim(t.substr(0, eq)));
            line.value = std::string(Trim(t.substr(eq + 1)));
        }
    }
    line.text = std::move(text);
    return line;
}

struct Profile {
    bool unreadable = false;  // there, but could not be read: must not be written over
    std::vector<Line> lines;
};

std::atomic<unsigned long long> g_fileReads{0};
std::mutex g_readsMutex;
std::map<std::string, unsigned long long> g_readsByFile;  // by file-system path

Profile Load(const char* path) {
    Profile p;
    if (!path) return p;
    // A missing file is no failure here: its keys take their defaults.
    std::string lastError = LastError();
    std::string os, bytes;
    if (!ResolveExisting(path, &os)) {
        SetLastError(std::move(lastError));
        return p;
    }
    ++g_fileReads;
    {
        std::lock_guard<std::mutex> lock(g_readsMutex);
        ++g_readsByFile[os];
    }
    if (!ReadFileBytes(path, &bytes)) {
        p.unreadable = true;
        return p;
    }
    size_t i = 0;
    while (i < bytes.size()) {
        size_t j = bytes.find('\n', i);
        size_t end = j == std::string::npos ? bytes.size() : j;
        size_t len = end - i;
        if (len > 0 && bytes[end - 1] == '\r') --len;
        p.lines.push_back(Classify(bytes.substr(i, len)));
        i = j == std::string::npos ? bytes.size() : j + 1;
    }
    return p;
}

bool Save(const Profile& p, const char* path) {
    std::string data;
    for (const Line& l : p.lines) {
        data += l.text;
        data += "\r\n";
    }
    // Settings are written key by key; the rename keeps each write whole, a disk flush per key
    // would only make shut-down slow.
    return AtomicWriteFile(path, data, false);
}

bool Matches(const std::string& name, const char* wanted) {
    std::string w(Trim(wanted));
    return CompareNoCase(name.c_str(), w.c_str()) == 0;
}

// Index of the first matching section header, or npos.
size_t FindSection(const Profile& p, const char* section) {
    for (size_t i = 0; i < p.lines.size(); ++i)
        if (p.lines[i].kind == Kind::kSection && Matches(p.lines[i].name, section)) return i;
    return std::string::npos;
}

// One past the last line of the section that starts at header.
size_t SectionEnd(const Profile& p, size_t header) {
    size_t i = header + 1;
    while (i < p.lines.size() && p.lines[i].kind != Kind::kSection) ++i;
    return i;
}

size_t FindKey(const Profile& p, size_t header, const char* key) {
    size_t end = SectionEnd(p, header);
    for (size_t i = header + 1; i < end; ++i)
        if (p.lines[i].kind == Kind::kKey && Matches(p.lines[i].name, key)) return i;
    return std::string::npos;
}

// The lookups below take a finder: Section(name) gives the line of the first matching section
// header, Key(header, name) the first matching key line of that section (npos when missing).
// The file functions scan the lines; ProfileFile answers from its index, with the same result.
struct ScanFinder {
    const Profile& p;
    size_t Section(const char* name) const { return FindSection(p, name); }
    size_t Key(size_t header, const char* name) const { return FindKey(p, header, name); }
};

template <class Finder>
bool FindValue(const Profile& p, const Finder& find, const char* section, const char* key,
               std::string* value) {
    size_t s = find.Section(section);
    if (s == std::string::npos) return false;
    size_t k = find.Key(s, key);
    if (k == std::string::npos) return false;
    std::string_view v = p.lines[k].value;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    *value = std::string(v);
    return true;
}

unsigned CopyList(const std::vector<std::string>& items, char* out, unsigned size) {
    if (!out || size == 0) return 0;
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    size_t pos = 0;
    for (const std::string& item : items) {
        if (pos + item.size() + 2 <= size) {
            std::memcpy(out + pos, item.data(), item.size());
            pos += item.size();
            out[pos++] = '\0';
            continue;
        }
        // pos may be size - 1: the NUL of the last whole item is then the first of the two.
        size_t n = TruncateLength(item, pos + 2 <= size ? size - 2 - pos : 0);
        std::memcpy(out + pos, item.data(), n);
        std::memset(out + pos + n, 0, size - pos - n);
        return size - 2;
    }
    out[pos] = '\0';
    return static_cast<unsigned>(pos);
}

bool HasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

// What the reading would change of a value: the blanks at its ends (a folder "data " names
// another folder) and a pair of matching quotes around it.
bool ReadingChanges(std::string_view v) {
    if (v.empty()) return false;
    if (IsBlank(v.front()) || IsBlank(v.back())) return true;
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

std::string DefaultText(const char* dflt) {
    std::string_view d = dflt ? dflt : "";
    while (!d.empty() && IsBlank(d.back())) d.remove_suffix(1);
    return std::string(d);
}

std::vector<std::string> SectionNames(const Profile& p) {
    std::vector<std::string> names;
    for (const Line& l : p.lines)
        if (l.kind == Kind::kSection) names.push_back(l.name);
    return names;
}

template <class Finder>
unsigned GetString(const Profile& p, const Finder& find, const char* section, const char* key,
                   const char* dflt, char* out, unsigned size) {
    if (!out || size == 0) return 0;
    if (!section) return CopyList(SectionNames(p), out, size);
    if (!key) {
        std::vector<std::string> keys;
        size_t s = find.Section(section);
        if (s != std::string::npos) {
            size_t end = SectionEnd(p, s);
            for (size_t i = s + 1; i < end; ++i)
                if (p.lines[i].kind == Kind::kKey) keys.push_back(p.lines[i].name);
        }
        return CopyList(keys, out, size);
    }
    std::string value;
    if (!FindValue(p, find, section, key, &value)) value = DefaultText(dflt);
    return static_cast<unsigned>(CopyText(out, size, std::string_view(value)));
}

template <class Finder>
int GetInt(const Profile& p, const Finder& find, const char* section, const char* key, int dflt) {
    if (!section || !key) return dflt;
    std::string value;
    if (!FindValue(p, find, section, key, &value)) return dflt;
    std::string_view v = Trim(value);
    if (v.empty()) return dflt;
    bool negative = false;
    if (v[0] == '-' || v[0] == '+') {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    // Wraps like the 32-bit conversion it stands in for.
    uint32_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10u + static_cast<uint32_t>(c - '0');
    }
    if (negative) n = 0u - n;
    return static_cast<int32_t>(n);
}

template <class Finder>
std::string GetText(const Profile& p, const Finder& find, const char* section, const char* key,
                    const char* dflt) {
    std::string value;
    if (section && key && FindValue(p, find, section, key, &value)) return value;
    return DefaultText(dflt);
}

// Names as the comparison sees them: up to the first NUL, single-byte letters folded.
std::string FoldedName(const std::string& name) {
    std::string folded(name.c_str());
    ToLowerAscii(folded);
    return folded;
}

}  // namespace

// ---- A file read once ---------------------------------------------------------------------------

struct ProfileFile::Data {
    Profile profile;
    // Folded section name -> header line of its first section; folded key name -> first key line,
    // per header line of such a first section. Later sections of the same name are never looked in.
    std::unordered_map<std::string, size_t> sections;
    std::unordered_map<size_t, std::unordered_map<std::string, size_t>> keys;

    void Index() {
        const std::vector<Line>& lines = profile.lines;
        std::unordered_map<std::string, size_t>* current = nullptr;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (l.kind == Kind::kSection) {
                current = nullptr;
                if (sections.emplace(FoldedName(l.name), i).second) current = &keys[i];
            } else if (l.kind == Kind::kKey && current) {
                current->emplace(FoldedName(l.name), i);  // the first of a name stays
            }
        }
    }
};

namespace {

struct IndexFinder {
    const ProfileFile::Data& d;
    size_t Section(const char* name) const {
        auto it = d.sections.find(FoldedName(std::string(Trim(name))));
        return it == d.sections.end() ? std::string::npos : it->second;
    }
    size_t Key(size_t header, const char* name) const {
        auto section = d.keys.find(header);
        if (section == d.keys.end()) return std::string::npos;
        auto it = section->second.find(FoldedName(std::string(Trim(name))));
        return it == section->second.end() ? std::string::npos : it->second;
    }
};

// Files with a read pass open, by their file-system path: the parse is made at the first read
// and dropped by every write to the file.
struct PassEntry {
    int passes = 0;
    std::shared_ptr<const ProfileFile::Data> data;
};
std::mutex g_passMutex;
std::map<std::string, PassEntry> g_passes;

bool OsPath(const char* path, std::string* os) {
    std::string lastError = LastError();
    if (path && ResolveExisting(path, os)) return true;
    SetLastError(std::move(lastError));
    return false;
}

// The parse of a file in a read pass, made now if the pass has none; null outside a pass.
std::shared_ptr<const ProfileFile::Data> PassData(const char* path) {
    std::lock_guard<std::mutex> lock(g_passMutex);
    if (g_passes.empty()) return nullptr;
    std::string os;
    if (!OsPath(path, &os)) return nullptr;
    auto it = g_passes.find(os);
    if (it == g_passes.end()) return nullptr;
    if (!it->second.data) {
        auto data = std::make_shared<ProfileFile::Data>();
        data->profile = Load(path);
        data->Index();
        it->second.data = std::move(data);
    }
    return it->second.data;
}

void DropPassData(const char* path) {
    std::lock_guard<std::mutex> lock(g_passMutex);
    if (g_passes.empty()) return;
    std::string os;
    if (!OsPath(path, &os)) return;
    auto it = g_passes.find(os);
    if (it != g_passes.end()) it->second.data.reset();
}

// Runs f(profile, finder) on the file: on the pass's parse in a read pass, else on a fresh read.
template <class F>
auto WithProfile(const char* path, F f) {
    if (auto d = PassData(path)) return f(d->profile, IndexFinder{*d});
    const Profile p = Load(path);
    return f(p, ScanFinder{p});
}

bool WriteString(const char* section, const char* key, const char* value, const char* path);

}  // namespace

unsigned GetPrivateProfileString(const char* section, const char* key, const char* dflt,
                                 char* out, unsigned size, const char* path) {
    if (!out || size == 0) return 0;
    return WithProfile(path, [&](const Profile& p, const auto& find) {
        return GetString(p, find, section, key, dflt, out, size);
    });
}

int GetPrivateProfileInt(const char* section, const char* key, int dflt, const char* path) {
    if (!section || !key) return dflt;
    return WithProfile(path, [&](const Profile& p, const auto& find) {
        return GetInt(p, find, section, key, dflt);
    });
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* path) {
    // A write reads the file, changes a line and puts the file back whole: one at a time in the
    // process, so that a write from another thread (the rollback writer's crash-backup key) loses
    // no other key.
    static std::mutex writes;
    std::lock_guard<std::mutex> lock(writes);
    const bool written = WriteString(section, key, value, path);
    DropPassData(path);
    return written;
}

namespace {

bool WriteString(const char* section, const char* key, const char* value, const char* path) {
    if (!section || !path) {
        SetLastError("profile write without a section or file");
        return false;
    }
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
        SetLastError(std::string("profile text holds a line break: [") + section + "]");
        return false;
    }
    Profile p = Load(path);
    if (p.unreadable) return false;
    size_t s = FindSection(p, section);
    if (!key || !value) {
        if (s == std::string::npos) return true;
        if (!key) {
            p.lines.erase(p.lines.begin() + static_cast<ptrdiff_t>(s),
                          p.lines.begin() + static_cast<ptrdiff_t>(SectionEnd(p, s)));
        } else {
            size_t k = FindKey(p, s, key);
            if (k == std::string::npos) return true;
            p.lines.erase(p.lines.begin() + static_cast<ptrdiff_t>(k));
        }
        return Save(p, path);
    }
    if (s == std::string::npos) {
        p.lines.push_back(Classify("[" + std::string(Trim(section)) + "]"));
        p.lines.push_back(Classify(std::string(Trim(key)) + "=" + StoredValue(value)));
        return Save(p, path);
    }
    size_t k = FindKey(p, s, key);
    if (k != std::string::npos) {
        p.lines[k] = Classify(p.lines[k].name + "=" + StoredValue(value));
        return Save(p, path);
    }
    // After the last line of the section that is not blank.
    size_t at = SectionEnd(p, s);
    while (at > s + 1 && Trim(p.lines[at - 1].text).empty()) --at;
    p.lines.insert(p.lines.begin() + static_cast<ptrdiff_t>(at),
                   Classify(std::string(Trim(key)) + "=" + StoredValue(value)));
    return Save(p, path);
}

}  // namespace

unsigned GetPrivateProfileSection(const char* section, char* out, unsigned size, const char* path) {
    std::vector<std::string> items;
    for (const auto& kv : ReadProfileSection(section, path)) items.push_back(kv.first + "=" + kv.second);
    return CopyList(items, out, size);
}

unsigned GetPrivateProfileSectionNames(char* out, unsigned size, const char* path) {
    return CopyList(ReadProfileSectionNames(path), out, size);
}

std::string ReadProfileString(const char* section, const char* key, const char* dflt,
                              const char* path) {
    if (!section || !key) return DefaultText(dflt);
    return WithProfile(path, [&](const Profile& p, const auto& find) {
        return GetText(p, find, section, key, dflt);
    });
}

std::vector<std::string> ReadProfileSectionNames(const char* path) {
    return WithProfile(path, [](const Profile& p, const auto&) { return SectionNames(p); });
}

std::vector<std::pair<std::string, std::string>> ReadProfileSection(const char* section,
                                                                    const char* path) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!section) return out;
    WithProfile(path, [&](const Profile& p, const auto& find) {
        size_t s = find.Section(section);
        if (s == std::string::npos) return 0;
        size_t end = SectionEnd(p, s);
        for (size_t i = s + 1; i < end; ++i)
            if (p.lines[i].kind == Kind::kKey) out.emplace_back(p.lines[i].name, p.lines[i].value);
        return 0;
    });
    return out;
}

ProfileFile::ProfileFile() : data_(std::make_unique<Data>()) {}

ProfileFile::ProfileFile(const char* path) : ProfileFile() {
    data_->profile = Load(path);
    data_->Index();
}

ProfileFile::~ProfileFile() = default;
ProfileFile::ProfileFile(ProfileFile&&) noexcept = default;
ProfileFile& ProfileFile::operator=(ProfileFile&&) noexcept = default;

unsigned ProfileFile::GetString(const char* section, const char* key, const char* dflt, char* out,
                                unsigned size) const {
    return plat::GetString(data_->profile, IndexFinder{*data_}, section, key, dflt, out, size);
}

int ProfileFile::GetInt(const char* section, const char* key, int dflt) const {
    return plat::GetInt(data_->profile, IndexFinder{*data_}, section, key, dflt);
}

std::string ProfileFile::Text(const char* section, const char* key, const char* dflt) const {
    return GetText(data_->profile, IndexFinder{*data_}, section, key, dflt);
}

unsigned long long ProfileFileReads() { return g_fileReads; }

unsigned long long ProfileFileReads(const char* path) {
    std::string os;
    if (!OsPath(path, &os)) return 0;
    std::lock_guard<std::mutex> lock(g_readsMutex);
    auto it = g_readsByFile.find(os);
    return it == g_readsByFile.end() ? 0 : it->second;
}

ProfileReadPass::ProfileReadPass(const char* path) {
    std::lock_guard<std::mutex> lock(g_passMutex);
    if (!OsPath(path, &osPath_)) {
        osPath_.clear();
        return;
    }
    ++g_passes[osPath_].passes;
}

ProfileReadPass::~ProfileReadPass() {
    if (osPath_.empty()) return;
    std::lock_guard<std::mutex> lock(g_passMutex);
    auto it = g_passes.find(osPath_);
    if (it != g_passes.end() && --it->second.passes <= 0) g_passes.erase(it);
}

std::string StoredValue(const char* value) {
    // Such a value goes in double quotes, which the reading takes off again.
    std::string_view v(value ? value : "");
    if (ReadingChanges(v)) return "\"" + std::string(v) + "\"";
    return std::string(v);
}

std::string GivenValue(const std::string& stored) {
    const bool quoted = stored.size() >= 2 && stored.front() == '"' && stored.back() == '"' &&
                        ReadingChanges(std::string_view(stored).substr(1, stored.size() - 2));
    return quoted ? stored.substr(1, stored.size() - 2) : stored;
}

}  // namespace plat
