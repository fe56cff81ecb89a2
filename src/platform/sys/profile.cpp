#include "platform/sys/profile.h"

#include <cstdint>
#include <cstring>
#include <string_view>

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

bool FindValue(const Profile& p, const char* section, const char* key, std::string* value) {
    size_t s = FindSection(p, section);
    if (s == std::string::npos) return false;
    size_t k = FindKey(p, s, key);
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
        size_t n = TruncateLength(item, size - 2 - pos);
        std::memcpy(out + pos, item.data(), n);
        std::memset(out + pos + n, 0, size - pos - n);
        return size - 2;
    }
    out[pos] = '\0';
    return static_cast<unsigned>(pos);
}

bool HasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

}  // namespace

unsigned GetPrivateProfileString(const char* section, const char* key, const char* dflt,
                                 char* out, unsigned size, const char* path) {
    if (!out || size == 0) return 0;
    if (!section) return CopyList(ReadProfileSectionNames(path), out, size);
    Profile p = Load(path);
    if (!key) {
        std::vector<std::string> keys;
        size_t s = FindSection(p, section);
        if (s != std::string::npos) {
            size_t end = SectionEnd(p, s);
            for (size_t i = s + 1; i < end; ++i)
                if (p.lines[i].kind == Kind::kKey) keys.push_back(p.lines[i].name);
        }
        return CopyList(keys, out, size);
    }
    std::string value;
    if (!FindValue(p, section, key, &value)) {
        std::string_view d = dflt ? dflt : "";
        while (!d.empty() && IsBlank(d.back())) d.remove_suffix(1);
        value = std::string(d);
    }
    return static_cast<unsigned>(CopyText(out, size, std::string_view(value)));
}

int GetPrivateProfileInt(const char* section, const char* key, int dflt, const char* path) {
    if (!section || !key) return dflt;
    std::string value;
    if (!FindValue(Load(path), section, key, &value)) return dflt;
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

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* path) {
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
        p.lines.push_back(Classify(std::string(Trim(key)) + "=" + value));
        return Save(p, path);
    }
    size_t k = FindKey(p, s, key);
    if (k != std::string::npos) {
        p.lines[k] = Classify(p.lines[k].name + "=" + value);
        return Save(p, path);
    }
    // After the last line of the section that is not blank.
    size_t at = SectionEnd(p, s);
    while (at > s + 1 && Trim(p.lines[at - 1].text).empty()) --at;
    p.lines.insert(p.lines.begin() + static_cast<ptrdiff_t>(at),
                   Classify(std::string(Trim(key)) + "=" + value));
    return Save(p, path);
}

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
    std::string value;
    if (section && key && FindValue(Load(path), section, key, &value)) return value;
    std::string_view d = dflt ? dflt : "";
    while (!d.empty() && IsBlank(d.back())) d.remove_suffix(1);
    return std::string(d);
}

std::vector<std::string> ReadProfileSectionNames(const char* path) {
    std::vector<std::string> names;
    for (const Line& l : Load(path).lines)
        if (l.kind == Kind::kSection) names.push_back(l.name);
    return names;
}

std::vector<std::pair<std::string, std::string>> ReadProfileSection(const char* section,
                                                                    const char* path) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!section) return out;
    Profile p = Load(path);
    size_t s = FindSection(p, section);
    if (s == std::string::npos) return out;
    size_t end = SectionEnd(p, s);
    for (size_t i = s + 1; i < end; ++i)
        if (p.lines[i].kind == Kind::kKey) out.emplace_back(p.lines[i].name, p.lines[i].value);
    return out;
}

}  // namespace plat
