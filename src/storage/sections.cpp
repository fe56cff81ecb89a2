/*
 * Writes and reads the sections of a data file as comma-separated rows, driven by column tables
 * that say which fields a version has and how each is stored. On writing, WriteContext collects
 * fields in a buffer and flushes it before anything goes to the file directly. On reading,
 * ReadContext opens a section, Next loads one line and finds its fields, and the getters serve
 * that line until the next one; problems are collected for a later report. ReadIndexedTable and
 * WriteIndexedTable run whole tables this way, and a registry keeps the section definitions and
 * version conversions by slot.
 */
#include "storage/sections.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "model/csv.h"
#include "services/shell_settings.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "storage/container.h"
#include "storage/table_alloc.h"

namespace storage {

namespace {

const char kReadError[] = "ファイル読み込みエラー";

// The second byte of a two-byte CP932 character lies in 0x40 to 0x7E or 0x80 to 0xFC; 0x7F is left
// out.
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
    // Makes a text fit for one field: line ends become blanks and commas become full-width ones,
    // which would otherwise split the row. The limit counts output bytes and cuts between
    // characters: "A,B" with maxBytes 3 gives A and the two-byte comma, and B no longer fits.
    std::string out;
    if (!text) return out;
    // The array may lack a terminator, so the search for it stops at size.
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
    // A section id outside the list writes no marker at all.
    if (sectionId >= 0 && sectionId < kSectionCount) MarkerName(kSectionFileNames[sectionId]);
}

void WriteContext::MarkerName(const char* name) {
    // The buffered bytes still belong to the section before, so they must reach the file ahead of
    // the marker.
    Flush();
    WriteSectionMarker(file, name);
    // The section is noted as written by its name, ignoring case. A name outside the list gets its
    // marker but is not noted.
    for (int i = 0; i < kSectionCount; ++i)
        if (plat::EqualNoCase(name, kSectionFileNames[i])) written_[i] = true;
}

void WriteContext::Flush() {
    // Has to run before any direct output to the file; otherwise that output would overtake the
    // fields still waiting in the buffer.
    if (used_ > 0) std::fwrite(buf_, 1, used_, file);
    used_ = 0;
}

namespace {

// The int conversions of the column tables ("%d", "%3d", "%05d", "%4ld") as printf writes them,
// without printf's parsing of the format on every field. At most 121 bytes (a width of two
// digits); 0 for any other conversion.
std::size_t FormatInt(const char* format, long value, char* out) {
    const char* p = format;
    if (*p++ != '%') return 0;
    const bool zeros = *p == '0';
    if (zeros) ++p;
    int width = 0;
    // Widths stop at two digits, which bounds the output; a third digit returns 0 and leaves the
    // work to fprintf.
    for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
        if (++digits > 2) return 0;
        else width = width * 10 + (*p - '0');
    if (*p == 'l') ++p;
    if (*p++ != 'd' || *p != '\0') return 0;
    char digits[24];
    int n = 0;
    // The negation is done in unsigned arithmetic because the lowest long has no positive
    // counterpart.
    unsigned long u = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // The digits come out lowest first and are reversed when copied. The loop runs at least once,
    // so 0 gives one digit.
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    // The sign counts towards the width, and zeros go after it while blanks go before it: -42
    // gives "-0042" with "%05d" and "  -42" with "%5d".
    const int used = n + (value < 0 ? 1 : 0);
    const int pad = width > used ? width - used : 0;
    char* o = out;
    if (!zeros)
        for (int i = 0; i < pad; ++i) *o++ = ' ';
    if (value < 0) *o++ = '-';
    if (zeros)
        for (int i = 0; i < pad; ++i) *o++ = '0';
    while (n > 0) *o++ = digits[--n];
    return static_cast<std::size_t>(o - out);
}

}  // namespace

void WriteContext::Int(const char* format, int value, bool comma) {
    // 128 bytes cover the longest result of FormatInt. The bytes count as written once used_ moves
    // past them, so a result of 0 leaves the buffer unchanged.
    char* out = Room(128);
    if (std::size_t n = FormatInt(format, value, out)) {
        used_ += n;
    } else {
        Flush();
        if (std::strchr(format, 'l')) std::fprintf(file, format, static_cast<long>(value));  // "%4ld" takes a long
        else std::fprintf(file, format, value);
    }
    if (comma) Put(',');
}

void WriteContext::Double(const char* format, double value, bool comma) {
    Flush();
    std::fprintf(file, format, value);
    if (comma) Put(',');
}

void WriteContext::Text(const char* text, unsigned size, bool comma) {
    // One byte is left for the terminator the reader needs: a field of 32 bytes keeps 31. For size
    // 0 the subtraction wraps around, which the next line corrects.
    std::size_t keep = (size < static_cast<unsigned>(kCsvFieldSize) ? size : kCsvFieldSize) - 1;
    if (size == 0) keep = 0;
    const std::string safe = SafeFieldText(text, size, keep);
    std::memcpy(Room(safe.size()), safe.data(), safe.size());
    used_ += safe.size();
    if (comma) Put(',');
}

void WriteContext::Printf(const char* format, ...) {
    // The text goes out as formatted, without the replacing of commas and line ends that Text
    // does.
    Flush();
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
}

void WriteColumns(WriteContext& ctx, ColumnList columns, const void* record) {
    for (int i = 0; i < columns.size; ++i) {
        const Column& c = columns.data[i];
        // A column that the current version does not have writes nothing, not even its comma,
        // since the reader does not count a field for it either.
        if (!c.InRows(kCurrentDataVersion)) continue;
        switch (c.type) {
        case ColumnType::Int:
            // A column without a getter still writes its default, so the columns after it keep
            // their places.
            ctx.Int(c.format, c.getInt ? c.getInt(record) : c.intDefault, c.comma);
            break;
        case ColumnType::Double:
            ctx.Double(c.format, c.getDouble ? c.getDouble(record) : c.doubleDefault, c.comma);
            break;
        case ColumnType::Text:
            // One accessor serves reading and writing and takes a non-const record; here its text
            // is just read.
            ctx.Text(c.text ? c.text(const_cast<void*>(record)) : c.textDefault, c.text ? c.textSize : kCsvFieldSize,
                     c.comma);
            break;
        }
    }
}

// ---- reading ---------------------------------------------------------------------------------

struct ReadContext::Buffers {
    // Eight bytes more than a line: its fields are found eight bytes at a time.
    char line[kCsvLineSize + 8];
    // Field k of the current line: line[start[k], start[k] + length[k]), as SplitCsvLine keeps it.
    int start[kCsvMaxFields];
    int length[kCsvMaxFields];
    int fields = 0;
    // Each field has its own buffer, so texts of different fields can be held side by side. Asking
    // for the same field again overwrites its text.
    char texts[kCsvMaxFields][kCsvFieldSize];
};

// The line starts out empty, so the getters give 0 or "" before the first call of Next.
ReadContext::ReadContext(void* window, int version)
    : window(window), version(version), buf_(new Buffers()) {
    ClearLine();
}

ReadContext::~ReadContext() = default;

bool ReadContext::Open(int sectionId) {
    if (sectionId < 0 || sectionId >= kSectionCount) return false;
    const char* path = g_sectionPaths[sectionId];
    // When the section has no path, the standard file name is shown in its place.
    return OpenPath(path, path[0] ? NameOfPath(path).c_str() : kSectionFileNames[sectionId]);
}

void ReadContext::ClearLine() {
    // With no fields counted, the number getters return 0 and Text returns "", so nothing of an
    // earlier row can leak into the next.
    buf_->line[0] = '\0';
    buf_->fields = 0;
}

bool ReadContext::OpenPath(const char* path, const char* shownName) {
    // A section left open is closed first, which also brings up the message if its reading had
    // failed.
    if (open_) Close();
    section_ = shownName ? shownName : NameOfPath(path);
    path_ = path;
    lineNumber_ = 0;
    ClearLine();
    next_ = 0;
    // A section the split of this load wrote is taken as it was written; any other file is read
    // whole at once. Lines are then found with memchr instead of being read a byte at a time.
    plat::TextFileResult read = plat::kTextRead;
    // An empty path is neither looked up nor read; it goes straight to the message for a file that
    // did not open.
    if (!path[0] || !KeptSections::Find(path, &content_)) {
        read = path[0] ? plat::ReadTextFile(path, &text_) : plat::kTextNotOpened;
        content_ = text_;
    }
    if (read == plat::kTextNotOpened) {
        content_ = {};
        plat::MessageBox(window, plat::Format("読み込みファイル'%s'は開けませんでした。\n",
                                              plat::PathForDisplay(path).c_str()).c_str(), kReadError,
                         plat::MB_OK);
        return false;
    }
    open_ = true;
    // A read that failed after opening does not stop here. The rows that arrived can still be
    // read, and Close reports the failure and returns false.
    readFailed_ = read != plat::kTextRead;
    return true;
}

bool ReadContext::Close() {
    // Closing a context that is not open counts as success.
    if (!open_) return true;
    open_ = false;
    content_ = {};
    text_.clear();  // keeps its room for the next section
    next_ = 0;
    ClearLine();
    if (readFailed_) {
        plat::MessageBox(window, plat::Format("ファイル'%s'は閉じられませんでした。\n",
                                              plat::PathForDisplay(path_).c_str()).c_str(),
                         kReadError, plat::MB_OK);
        return false;
    }
    return true;
}

bool ReadContext::Next() {
    // Cleared before the end is tested, so after a false return the last row's fields are gone.
    ClearLine();
    if (!open_ || next_ >= content_.size()) return false;
    const char* const p = content_.data() + next_;
    const std::size_t rest = content_.size() - next_;
    const char* const nl = static_cast<const char*>(std::memchr(p, '\n', rest));
    if (!nl) {
        next_ = content_.size();  // a last line without a newline is not read
        return false;
    }
    bool cut = false;
    const std::size_t n = static_cast<std::size_t>(nl - p);
    // At most kCsvLineSize - 1 bytes are kept, which leaves room for the terminator set below.
    const std::size_t kept = CsvLineKept(p, n, true, kCsvLineSize - 1, &cut);
    std::memcpy(buf_->line, p, kept);
    buf_->line[kept] = '\0';
    // Must be reset before FindFields, which records the first field it has to cut.
    cutField_ = -1;
    FindFields();
    // Moves past the whole line and its newline, even when a part was cut off. The line number is
    // raised before the checks below because RowProblem prints it.
    next_ += n + 1;
    ++lineNumber_;
    if (cut)
        RowProblem(plat::Format(Bi("行が%dバイトを超えています。超えた部分は読み込みません。",
                                   "the line is longer than %d bytes; the rest of it is not read."),
                                kCsvLineSize - 1));
    // The split stops at a NUL byte; only the line's end is a row's end.
    const char* nul = static_cast<const char*>(std::memchr(p, '\0', kept));
    // The search for a CR ends at the NUL, since nothing after it is read.
    const std::size_t used = nul ? static_cast<std::size_t>(nul - p) : kept;
    if (nul)
        RowProblem(plat::Format(Bi("%d バイト目にNULがあります。そこから後は読み込みません。",
                                   "the line holds a NUL byte at byte %d; the rest of it is not read."),
                                static_cast<int>(used) + 1));
    if (const char* cr = static_cast<const char*>(std::memchr(p, '\r', used)))
        RowProblem(plat::Format(Bi("%d バイト目にCR（改行）があります。その後ろも次の行ではなく、この行として読み込みます。",
                                   "the line holds a CR at byte %d; what follows it is read as part of this line, not as "
                                   "a row of its own."),
                                static_cast<int>(cr - p) + 1));
    // Fields count from 0 in the code and from 1 in the message.
    if (cutField_ >= 0)
        RowProblem(plat::Format(Bi("%d番目の欄が%dバイトを超えています。超えた部分は読み込みません。",
                                   "field %d is longer than %d bytes; the rest of it is not read."),
                                cutField_ + 1, kCsvFieldSize - 1));
    return true;
}

namespace {

// A high bit in every byte of v that is 0, and in no other (no borrow runs between the bytes).
std::uint64_t ZeroBytes(std::uint64_t v) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    // Adding 0x7F to the low seven bits sets the high bit unless they are all 0, and or-ing v in
    // covers bytes whose own high bit is set. So 0x00 ends as 0x80 and 0x2C as 0x00. A sum is at
    // most 0xFE, so nothing carries into the next byte.
    return ~(((v & kLow7) + kLow7) | v | kLow7);
}

}  // namespace

// Records start and length of each field without changing the line: "12,,7" gives starts 0, 3, 4
// and lengths 2, 0, 1. An empty line gives one empty field.
void ReadContext::FindFields() {
    // The line buffer holds eight bytes past its terminator: the line is looked at eight bytes at
    // a time, its commas and its end (the first NUL: where SplitCsvLine stops) all at once.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lowest bytes come first");
    constexpr std::uint64_t kCommas = 0x2C2C2C2C2C2C2C2CULL;
    Buffers& b = *buf_;
    const char* const line = b.line;
    int k = 0, start = 0;
    auto close = [&](int end, bool last) {
        std::size_t len = static_cast<std::size_t>(end - start);
        // A CR is dropped just at the end of the last field; anywhere else it stays part of its
        // field.
        if (last && len > 0 && line[end - 1] == '\r') --len;
        b.start[k] = start;
        // A field is cut only past 255 bytes.
        b.length[k] = static_cast<int>(len < kCsvFieldSize ? len : CsvFieldLength(line + start, len));
        if (len >= kCsvFieldSize && cutField_ < 0) cutField_ = k;
        ++k;
        start = end + 1;
    };
    // Ends without a length check because Next has put a NUL within the first kCsvLineSize bytes;
    // the eight spare bytes take the last load.
    for (int w = 0;; w += 8) {
        std::uint64_t x;
        std::memcpy(&x, line + w, sizeof x);
        const std::uint64_t zeros = ZeroBytes(x);
        std::uint64_t commas = ZeroBytes(x ^ kCommas);
        // Isolates the lowest zero mark and masks all bits below it. The bytes behind the NUL can
        // be left over from a longer line before, and their commas must not count.
        if (zeros) commas &= (zeros & (0 - zeros)) - 1;  // only the commas before the end
        for (; commas; commas &= commas - 1) {
            // Each mark is the high bit of its byte, so dividing by 8 gives the byte: a mark at
            // bit 23 is byte 2.
            close(w + (__builtin_ctzll(commas) >> 3), false);
            // Further fields are ignored once the arrays are full. This test also leaves room for
            // the last field closed below.
            if (k == kCsvMaxFields) {
                b.fields = k;
                return;
            }
        }
        if (zeros) {
            close(w + (__builtin_ctzll(zeros) >> 3), true);
            b.fields = k;
            return;
        }
    }
}

int ReadContext::Fields() const { return buf_->fields; }

const char* ReadContext::Line() const { return buf_->line; }

int ReadContext::Int(int k) const {
    // A field the row does not have reads as 0, the same as a written 0; FieldBlank tells the two
    // apart.
    if (k < 0 || k >= buf_->fields) return 0;
    return CsvFieldInt(buf_->line + buf_->start[k], static_cast<std::size_t>(buf_->length[k]));
}

double ReadContext::Double(int k) const {
    if (k < 0 || k >= buf_->fields) return 0.0;
    return CsvFieldDouble(buf_->line + buf_->start[k], static_cast<std::size_t>(buf_->length[k]));
}

const char* ReadContext::Text(int k) const {
    if (k < 0 || k >= buf_->fields) return "";
    char* out = buf_->texts[k];
    std::memcpy(out, buf_->line + buf_->start[k], static_cast<std::size_t>(buf_->length[k]));
    out[buf_->length[k]] = '\0';
    return out;
}

bool ReadContext::FieldBlank(int k) const {
    // A field past the end of the row counts as blank, like one of just spaces and tabs.
    if (k < 0 || k >= buf_->fields) return true;
    const char* p = buf_->line + buf_->start[k];
    for (const char* e = p + buf_->length[k]; p < e; ++p)
        if (*p != ' ' && *p != '\t') return false;
    return true;
}

void ReadContext::AddProblem(std::string text) {
    // The count goes on past the kept texts: 15 problems leave 12 texts and a count of 15.
    if (problemCount_ < kProblemsKept) problems_.push_back(std::move(text));
    ++problemCount_;
}

void ReadContext::RowProblem(const std::string& text) {
    AddProblem(plat::Format(Bi("%s %d行目: %s", "%s line %d: %s"), section_.c_str(), lineNumber_, text.c_str()));
}

void ReadContext::LineProblem(const char* section, int line, const std::string& text) {
    AddProblem(plat::Format(Bi("%s %d行目: %s", "%s line %d: %s"), section, line, text.c_str()));
}

void ReadContext::RecordProblem(const char* section, int record, const std::string& text) {
    AddProblem(plat::Format(Bi("%s レコード%d: %s", "%s record %d: %s"), section, record, text.c_str()));
}

namespace {

// A column that is not taken from the row gets its default. Without a setter or text accessor
// nothing is stored, though the caller still steps past its field.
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

const Column* ReadColumnsQuietly(const ReadContext& ctx, ColumnList columns, void* record, int first) {
    const Column* missing = nullptr;
    int field = first;
    for (int i = 0; i < columns.size; ++i) {
        const Column& c = columns.data[i];
        // Being in the rows and being taken are separate: a column in the rows moves the field on
        // even if its value is dropped. With first = 1 and three columns, the second absent in
        // this version, the first reads field 1, the third field 2, and the second gets its
        // default.
        bool inRows = c.InRows(ctx.version);
        const bool taken = inRows && c.Taken(ctx.version);
        StoreColumn(ctx, c, record, field, taken);
        // Remembers the first blank number. Blank texts are ordinary values and are not counted as
        // missing.
        if (taken && !missing && c.type != ColumnType::Text && ctx.FieldBlank(field)) missing = &c;
        if (inRows) ++field;
    }
    return missing;
}

const Column* ReadColumns(ReadContext& ctx, ColumnList columns, void* record, int first) {
    const Column* missing = ReadColumnsQuietly(ctx, columns, record, first);
    // One report per row, for the first missing number; the others are read as 0 as well, without
    // a message of their own.
    if (missing)
        ctx.RowProblem(plat::Format(Bi("%sの欄がありません。0として読み込みます。", "the %s field is missing; it is read as 0."),
                                    missing->name));
    return missing;
}

int ColumnInt(const ReadContext& ctx, ColumnList columns, int index, int first) {
    // Counts fields the same way as ReadColumnsQuietly, so one value can be looked at without
    // storing the row. An index outside the list gives 0.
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
    // The limit is asked for at the time of the check, so the table referred to must be filled by
    // then. Without a limit function just 0 passes.
    int limit = target.limit ? target.limit() : 0;
    if (limit < 0) limit = 0;
    // 0 passes for every target. With a limit of 20, the value 20 passes and 21 does not; -20
    // passes if the target is signed.
    if (value >= 0) return value <= limit;
    // -INT_MIN does not exist; no table is that large anyway.
    return target.isSigned && value != INT_MIN && -value <= limit;
}

void ValidateColumnRefs(ReadContext& ctx, const char* section, int record, ColumnList columns, void* rec) {
    for (int i = 0; i < columns.size; ++i) {
        const Column& c = columns.data[i];
        // A reference can be checked and reset just for an int column that has both a getter and a
        // setter.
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
    // A count function goes before the table's own counter; with neither, the count is 0.
    int count = t.writeCount ? t.writeCount(ctx) : (t.count ? *t.count : 0);
    if (!t.writeRecord) {
        int cap = t.capacity ? t.capacity() : 0;
        // Records come straight from the table here, so the last index must stay below the
        // capacity: count 50 with capacity 40 writes up to 39. With writeRecord that function
        // supplies the records and no such limit applies.
        if (count > cap - 1) count = cap - 1;
    }
    for (int i = t.firstWritten; i <= count; ++i) {
        const void* r = t.writeRecord ? t.writeRecord(ctx, i) : t.record(i);
        // A missing record leaves out its row. The others keep their numbers, because each row
        // carries its own index.
        if (!r) continue;
        ctx.Int(t.indexFormat, i);
        WriteColumns(ctx, t.columns, r);
        ctx.EndRow();
    }
    return true;
}

namespace {

// What a slot needs for data of other versions. olderBelow has an effect once a reader is set.
struct Conversions {
    int olderBelow = kAnyVersion;
    OlderReader older = nullptr;
    std::vector<RowFixup> rowFixups;
    std::vector<SectionFixup> sectionFixups;
};

// Conversions are kept apart from the definitions, so they can be added before the section is
// registered and survive its replacement.
struct Registry {
    SectionDef defs[kSlotCount];
    bool present[kSlotCount] = {};
    Conversions conversions[kSlotCount];
};

Registry& TheRegistry() {
    // Built at the first call, so registering works even from static initialisers in other source
    // files.
    static Registry r;
    return r;
}

bool ValidSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

}  // namespace

bool ReadIndexedTable(ReadContext& ctx, const IndexedTable& t, int slot) {
    // Returns before the counter is reset, so a section that does not open leaves the table as it
    // was.
    if (!ctx.Open(t.section)) return false;
    *t.count = 0;
    if (t.beforeRead) t.beforeRead(ctx);
    const std::vector<RowFixup>* fixups = ValidSlot(slot) ? &TheRegistry().conversions[slot].rowFixups : nullptr;
    while (ctx.Next()) {
        if (ctx.Line()[0] == '\0') continue;  // no writer writes an empty row
        // The first field is the record number, which is why the columns are read from field 1 on.
        const int i = ctx.Int(0);
        if (i == 0 && t.skipZero) continue;
        int cap = t.capacity();
        // With capacity 100, a fixed table takes numbers up to 99; one that can grow to 500 takes
        // up to 500.
        if (i < 0 || (i >= cap && (!t.grow || i > t.growLimit))) {
            int top = t.grow ? t.growLimit : cap - 1;
            ctx.RowProblem(plat::Format(Bi("レコード番号%dは範囲外です（%d～%d）。この行は読み込みません。",
                                           "record number %d is out of range (%d to %d); the row is skipped."),
                                        i, t.skipZero ? 1 : 0, top < 0 ? 0 : top));
            continue;
        }
        // Asked before any growth, so a refused row does not enlarge the table.
        if (t.accept && !t.accept(ctx, i)) continue;
        if (i >= cap) {
            std::string figures;
            // The memory is checked before growing, and a number that would need too much costs
            // just this row.
            if (t.growBytes && !BytesFitInMemory(t.growBytes(i), &figures)) {
                while (!figures.empty() && figures.back() == '\n') figures.pop_back();
                ctx.RowProblem(plat::Format(Bi("レコード番号%dまでのテーブルを確保するメモリがありません%s。この行は読み込みません。",
                                               "there is not enough memory for a table up to record number %d %s; the row is skipped."),
                                            i, figures.c_str()));
                continue;
            }
            t.grow(i);
        }
        // Fetched after the growth, since growing may move the records.
        void* r = t.record(i);
        if (!r) continue;
        ReadColumns(ctx, t.columns, r, 1);
        // Runs on the filled record, ahead of the registered fixups, which follow in the order
        // they were added. A fixup must not add or remove row fixups of this slot, because the
        // list is being walked.
        if (t.afterRow) t.afterRow(ctx, i, r);
        if (fixups)
            for (RowFixup f : *fixups) f(ctx, i, r);
        // The count is the highest number stored, not the number of rows: rows 1, 7 and 2 give 7.
        if (i > *t.count) *t.count = i;
    }
    // After a failed read the rows stay in the table, but afterRead is not run.
    if (!ctx.Close()) return false;
    if (t.afterRead) t.afterRead(ctx);
    return true;
}

void ValidateIndexedRefs(ReadContext& ctx, const IndexedTable& t) {
    const char* name = t.section >= 0 && t.section < kSectionCount ? kSectionFileNames[t.section] : "";
    int cap = t.capacity();
    // Starts at 1, so record 0 is not checked.
    for (int i = 1; i <= *t.count && i < cap; ++i) {
        void* r = t.record(i);
        if (r) ValidateColumnRefs(ctx, name, i, t.columns, r);
    }
}

// ---- registry --------------------------------------------------------------------------------

bool RegisterSection(const SectionDef& def) {
    if (!ValidSlot(def.slot)) return false;
    Registry& r = TheRegistry();
    // Tells the caller that the slot was already taken. The new definition replaces the old one
    // either way.
    bool replaced = r.present[def.slot];
    r.defs[def.slot] = def;
    r.present[def.slot] = true;
    return replaced;
}

const SectionDef* FindSection(int slot) {
    if (!ValidSlot(slot)) return nullptr;
    Registry& r = TheRegistry();
    // The pointer leads into the registry itself, so registering or unregistering the slot changes
    // what it shows.
    return r.present[slot] ? &r.defs[slot] : nullptr;
}

void UnregisterSection(int slot) {
    if (!ValidSlot(slot)) return;
    Registry& r = TheRegistry();
    r.present[slot] = false;
    r.defs[slot] = SectionDef{};
    // The conversions go too, so a later registration of the slot starts without older reader or
    // fixups.
    r.conversions[slot] = Conversions{};
}

void SetOlderReader(int slot, int below, OlderReader reader) {
    if (!ValidSlot(slot)) return;
    Conversions& c = TheRegistry().conversions[slot];
    // A slot holds one older reader; a later call replaces the earlier one.
    c.olderBelow = below;
    c.older = reader;
}

void AddRowFixup(int slot, RowFixup fixup) {
    // Null is ignored. The same function added twice runs twice.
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
            // Takes away one entry, the first that matches. The erase invalidates the iterator, so
            // the loop has to end here.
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
    // The bound itself is excluded: with olderBelow 5, version 4 gets the older reader and version
    // 5 gets null.
    return c.older && version < c.olderBelow ? c.older : nullptr;
}

void RunSectionFixups(ReadContext& ctx, int slot) {
    if (!ValidSlot(slot)) return;
    // Runs them in the order they were added. A fixup must not change this slot's section fixups,
    // as that would invalidate the loop.
    for (SectionFixup f : TheRegistry().conversions[slot].sectionFixups) f(ctx);
}

}  // namespace storage
