#include "storage/sections.h"

#include <cstdarg>
#include <cstring>

#include "services/shell_settings.h"
#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "storage/container.h"

namespace storage {

namespace {

const char kReadError[] = "ファイル読み込みエラー";

bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Problems kept for the report; the rest are only counted.
constexpr int kProblemsKept = 12;

// Section name of a path: the part after its last '\'.
std::string NameOfPath(const char* path) {
    const char* slash = plat::FindLastBackslash(path);
    return slash ? slash + 1 : path;
}

}  // namespace

// ---- writing ---------------------------------------------------------------------------------

std::string SafeFieldText(const char* text, std::size_t size, std::size_t maxBytes, bool keepCommas) {
    std::string out;
    if (!text) return out;
    const std::size_t n = strnlen(text, size);
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (plat::IsLeadByte(c)) {
            if (i + 1 < n && IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
                if (out.size() + 2 > maxBytes) break;
                out.append(text + i, 2);
            }
            // A lead byte without its trail byte would swallow the separator after it.
            i += i + 1 < n && IsTrailByte(static_cast<unsigned char>(text[i + 1])) ? 2 : 1;
            continue;
        }
        ++i;
        if (c == '\r' || c == '\n') {
            if (out.size() + 1 > maxBytes) break;
            out += ' ';
        } else if (c == ',' && !keepCommas) {
            if (out.size() + 2 > maxBytes) break;
            out += "，";
        } else {
            if (out.size() + 1 > maxBytes) break;
            out += static_cast<char>(c);
        }
    }
    return out;
}

void WriteContext::Marker(int sectionId) {
    if (sectionId >= 0 && sectionId < kSectionCount) MarkerName(kSectionFileNames[sectionId]);
}

void WriteContext::MarkerName(const char* name) {
    WriteSectionMarker(file, name);
    for (int i = 0; i < kSectionCount; ++i)
        if (plat::EqualNoCase(name, kSectionFileNames[i])) written_[i] = true;
}

void WriteContext::Int(const char* format, int value, bool comma) {
    // "%4ld" and the like take a long.
    if (std::strchr(format, 'l')) std::fprintf(file, format, static_cast<long>(value));
    else std::fprintf(file, format, value);
    if (comma) std::fputc(',', file);
}

void WriteContext::Double(const char* format, double value, bool comma) {
    std::fprintf(file, format, value);
    if (comma) std::fputc(',', file);
}

void WriteContext::Text(const char* text, unsigned size, bool comma) {
    std::size_t keep = (size < static_cast<unsigned>(kCsvFieldSize) ? size : kCsvFieldSize) - 1;
    if (size == 0) keep = 0;
    std::string safe = SafeFieldText(text, size, keep);
    std::fputs(safe.c_str(), file);
    if (comma) std::fputc(',', file);
}

void WriteContext::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
}

void WriteColumns(WriteContext& ctx, ColumnList columns, const void* record) {
    for (int i = 0; i < columns.size; ++i) {
        const Column& c = columns.data[i];
        if (!c.InRows(kCurrentDataVersion)) continue;
        switch (c.type) {
        case ColumnType::Int:
            ctx.Int(c.format, c.getInt ? c.getInt(record) : c.intDefault, c.comma);
            break;
        case ColumnType::Double:
            ctx.Double(c.format, c.getDouble ? c.getDouble(record) : c.doubleDefault, c.comma);
            break;
        case ColumnType::Text:
            ctx.Text(c.text ? c.text(const_cast<void*>(record)) : c.textDefault, c.text ? c.textSize : kCsvFieldSize,
                     c.comma);
            break;
        }
    }
}

// ---- reading ---------------------------------------------------------------------------------

struct ReadContext::Buffers {
    char line[kCsvLineSize];
    int ints[kCsvMaxFields];
    double doubles[kCsvMaxFields];
    char texts[kCsvMaxFields][kCsvFieldSize];
};

ReadContext::ReadContext(void* window, int version)
    : window(window), version(version), buf_(new Buffers) {
    buf_->line[0] = '\0';
}

ReadContext::~ReadContext() {
    if (file_) std::fclose(file_);
}

bool ReadContext::Open(int sectionId) {
    if (sectionId < 0 || sectionId >= kSectionCount) return false;
    const char* path = g_sectionPaths[sectionId];
    return OpenPath(path, path[0] ? NameOfPath(path).c_str() : kSectionFileNames[sectionId]);
}

bool ReadContext::OpenPath(const char* path, const char* shownName) {
    if (file_) Close();
    section_ = shownName ? shownName : NameOfPath(path);
    path_ = path;
    lineNumber_ = 0;
    fields_ = 0;
    buf_->line[0] = '\0';
    file_ = path[0] ? plat::FOpen(path, "r") : nullptr;
    if (!file_) {
        plat::MessageBox(window, plat::Format("読み込みファイル'%s'は開けませんでした。\n", path).c_str(), kReadError,
                         plat::MB_OK);
        return false;
    }
    return true;
}

bool ReadContext::Close() {
    if (!file_) return true;
    int rc = std::fclose(file_);
    file_ = nullptr;
    if (rc != 0) {
        plat::MessageBox(window, plat::Format("ファイル'%s'は閉じられませんでした。\n", path_.c_str()).c_str(),
                         kReadError, plat::MB_OK);
        return false;
    }
    return true;
}

bool ReadContext::Next() {
    fields_ = 0;
    if (!file_) return false;
    int commas = 0;
    if (!ReadCsvLine(file_, buf_->line, &commas, kCsvLineSize)) return false;
    ++lineNumber_;
    SplitCsvLine(buf_->line, buf_->ints, buf_->doubles, buf_->texts, kCsvMaxFields);
    fields_ = commas + 1 < kCsvMaxFields ? commas + 1 : kCsvMaxFields;
    return true;
}

const char* ReadContext::Line() const { return buf_->line; }

int ReadContext::Int(int k) const { return k >= 0 && k < fields_ ? buf_->ints[k] : 0; }

double ReadContext::Double(int k) const { return k >= 0 && k < fields_ ? buf_->doubles[k] : 0.0; }

const char* ReadContext::Text(int k) const { return k >= 0 && k < fields_ ? buf_->texts[k] : ""; }

void ReadContext::AddProblem(std::string text) {
    if (problemCount_ < kProblemsKept) problems_.push_back(std::move(text));
    ++problemCount_;
}

void ReadContext::RowProblem(const std::string& text) {
    AddProblem(plat::Format(Bi("%s %d行目: %s", "%s line %d: %s"), section_.c_str(), lineNumber_, text.c_str()));
}

void ReadContext::RecordProblem(const char* section, int record, const std::string& text) {
    AddProblem(plat::Format(Bi("%s レコード%d: %s", "%s record %d: %s"), section, record, text.c_str()));
}

namespace {

void StoreColumn(const ReadContext& ctx, const Column& c, void* record, int field, bool taken) {
    switch (c.type) {
    case ColumnType::Int:
        if (c.setInt) c.setInt(record, taken ? ctx.Int(field) : c.intDefault);
        break;
    case ColumnType::Double:
        if (c.setDouble) c.setDouble(record, taken ? ctx.Double(field) : c.doubleDefault);
        break;
    case ColumnType::Text:
        if (c.text) plat::CopyText(c.text(record), c.textSize, taken ? ctx.Text(field) : c.textDefault);
        break;
    }
}

}  // namespace

void ReadColumns(const ReadContext& ctx, ColumnList columns, void* record, int first) {
    int field = first;
    for (int i = 0; i < columns.size; ++i) {
        const Column& c = columns.data[i];
        bool inRows = c.InRows(ctx.version);
        StoreColumn(ctx, c, record, field, inRows && c.Taken(ctx.version));
        if (inRows) ++field;
    }
}

int ColumnInt(const ReadContext& ctx, ColumnList columns, int index, int first) {
    int field = first;
    for (int i = 0; i < columns.size && i <= index; ++i) {
        const Column& c = columns.data[i];
        bool inRows = c.InRows(ctx.version);
        if (i == index) return inRows && c.Taken(ctx.version) ? ctx.Int(field) : c.intDefault;
        if (inRows) ++field;
    }
    return 0;
}

bool RefIsValid(const RefTarget& target, int value) {
    int limit = target.limit ? target.limit() : 0;
    if (limit < 0) limit = 0;
    if (value >= 0) return value <= limit;
    // -INT_MIN does not exist; no table is that large anyway.
    return target.isSigned && value != INT_MIN && -value <= limit;
}

void ValidateColumnRefs(ReadContext& ctx, const char* section, int record, ColumnList columns, void* rec) {
    for (int i = 0; i < columns.size; ++i) {
        const Column& c = columns.data[i];
        if (!c.ref || c.type != ColumnType::Int || !c.getInt || !c.setInt) continue;
        int v = c.getInt(rec);
        if (RefIsValid(*c.ref, v)) continue;
        ctx.RecordProblem(section, record,
                          plat::Format(Bi("%sの%dに当たる%sがないため0にしました。", "%s %d names no %s; set to 0."),
                                       c.name, v, c.ref->table));
        c.setInt(rec, 0);
    }
}

// ---- tables indexed by record number ---------------------------------------------------------

bool WriteIndexedTable(WriteContext& ctx, const IndexedTable& t) {
    ctx.Marker(t.section);
    int count = t.writeCount ? t.writeCount(ctx) : (t.count ? *t.count : 0);
    if (!t.writeRecord) {
        int cap = t.capacity ? t.capacity() : 0;
        if (count > cap - 1) count = cap - 1;
    }
    for (int i = t.firstWritten; i <= count; ++i) {
        const void* r = t.writeRecord ? t.writeRecord(ctx, i) : t.record(i);
        if (!r) continue;
        ctx.Int(t.indexFormat, i);
        WriteColumns(ctx, t.columns, r);
        ctx.EndRow();
    }
    return true;
}

namespace {

struct Conversions {
    int olderBelow = kAnyVersion;
    OlderReader older = nullptr;
    std::vector<RowFixup> rowFixups;
    std::vector<SectionFixup> sectionFixups;
};

struct Registry {
    SectionSpec specs[kSlotCount];
    bool present[kSlotCount] = {};
    Conversions conversions[kSlotCount];
};

Registry& TheRegistry() {
    static Registry r;
    return r;
}

bool ValidSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

}  // namespace

bool ReadIndexedTable(ReadContext& ctx, const IndexedTable& t, int slot) {
    if (!ctx.Open(t.section)) return false;
    *t.count = 0;
    if (t.beforeRead) t.beforeRead(ctx);
    const std::vector<RowFixup>* fixups = ValidSlot(slot) ? &TheRegistry().conversions[slot].rowFixups : nullptr;
    while (ctx.Next()) {
        if (ctx.Line()[0] == '\0') continue;  // no writer writes an empty row
        const int i = ctx.Int(0);
        if (i == 0 && t.skipZero) continue;
        int cap = t.capacity();
        if (i < 0 || (i >= cap && (!t.grow || i > t.growLimit))) {
            int top = t.grow ? t.growLimit : cap - 1;
            ctx.RowProblem(plat::Format(Bi("レコード番号%dは範囲外です（%d～%d）。この行は読み込みません。",
                                           "record number %d is out of range (%d to %d); the row is skipped."),
                                        i, t.skipZero ? 1 : 0, top < 0 ? 0 : top));
            continue;
        }
        if (t.accept && !t.accept(ctx, i)) continue;
        if (i >= cap) t.grow(i);
        void* r = t.record(i);
        if (!r) continue;
        ReadColumns(ctx, t.columns, r, 1);
        if (t.afterRow) t.afterRow(ctx, i, r);
        if (fixups)
            for (RowFixup f : *fixups) f(ctx, i, r);
        if (i > *t.count) *t.count = i;
    }
    if (!ctx.Close()) return false;
    if (t.afterRead) t.afterRead(ctx);
    return true;
}

void ValidateIndexedRefs(ReadContext& ctx, const IndexedTable& t) {
    const char* name = t.section >= 0 && t.section < kSectionCount ? kSectionFileNames[t.section] : "";
    int cap = t.capacity();
    for (int i = 1; i <= *t.count && i < cap; ++i) {
        void* r = t.record(i);
        if (r) ValidateColumnRefs(ctx, name, i, t.columns, r);
    }
}

// ---- registry --------------------------------------------------------------------------------

bool RegisterSection(const SectionSpec& spec) {
    if (!ValidSlot(spec.slot)) return false;
    Registry& r = TheRegistry();
    bool replaced = r.present[spec.slot];
    r.specs[spec.slot] = spec;
    r.present[spec.slot] = true;
    return replaced;
}

const SectionSpec* FindSection(int slot) {
    if (!ValidSlot(slot)) return nullptr;
    Registry& r = TheRegistry();
    return r.present[slot] ? &r.specs[slot] : nullptr;
}

void UnregisterSection(int slot) {
    if (!ValidSlot(slot)) return;
    Registry& r = TheRegistry();
    r.present[slot] = false;
    r.specs[slot] = SectionSpec{};
    r.conversions[slot] = Conversions{};
}

void SetOlderReader(int slot, int below, OlderReader reader) {
    if (!ValidSlot(slot)) return;
    Conversions& c = TheRegistry().conversions[slot];
    c.olderBelow = below;
    c.older = reader;
}

void AddRowFixup(int slot, RowFixup fixup) {
    if (ValidSlot(slot) && fixup) TheRegistry().conversions[slot].rowFixups.push_back(fixup);
}

void AddSectionFixup(int slot, SectionFixup fixup) {
    if (ValidSlot(slot) && fixup) TheRegistry().conversions[slot].sectionFixups.push_back(fixup);
}

void RemoveRowFixup(int slot, RowFixup fixup) {
    if (!ValidSlot(slot)) return;
    auto& v = TheRegistry().conversions[slot].rowFixups;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (*it == fixup) {
            v.erase(it);
            return;
        }
}

void RemoveSectionFixup(int slot, SectionFixup fixup) {
    if (!ValidSlot(slot)) return;
    auto& v = TheRegistry().conversions[slot].sectionFixups;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (*it == fixup) {
            v.erase(it);
            return;
        }
}

// Used by the read driver: the reader of a slot for a version, and its section fixups.
OlderReader OlderReaderFor(int slot, int version) {
    if (!ValidSlot(slot)) return nullptr;
    const Conversions& c = TheRegistry().conversions[slot];
    return c.older && version < c.olderBelow ? c.older : nullptr;
}

void RunSectionFixups(ReadContext& ctx, int slot) {
    if (!ValidSlot(slot)) return;
    for (SectionFixup f : TheRegistry().conversions[slot].sectionFixups) f(ctx);
}

}  // namespace storage
