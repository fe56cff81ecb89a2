// Reading the snapshot text: the layout with a reader that takes each row's fields in column
// order for the file's data version, straight out of a large buffer, and notes where the rows
// stood for the reference check of the restore.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "model/csv.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/shell_settings.h"
#include "storage/snapshot_layout.h"

namespace {

using snapshot_text::SnapshotRow;
using storage::Column;
using storage::ColumnList;
using storage::ColumnType;

// atoi's reading (blanks, sign, digits) of the text from at, clamped to the int range; at is
// left on the first character it did not take.
int ParseInt(const char*& at, const char* end) {
    const char* p = at;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    // Eighteen digits after the leading zeros fit 64 bits; more can only end beyond the int range.
    constexpr unsigned long long kBeyond = 2147483648ULL;
    unsigned long long v = 0;
    while (p < end && *p == '0') ++p;
    const char* stop = end - p > 18 ? p + 18 : end;
    for (; p < stop && digit(*p); ++p) v = v * 10 + static_cast<unsigned>(*p - '0');
    if (p < end && digit(*p)) {
        v = kBeyond;
        while (p < end && digit(*p)) ++p;
    }
    at = p;
    if (v > kBeyond) v = kBeyond;
    const long long r = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return r > INT_MAX ? INT_MAX : static_cast<int>(r);
}

int ToInt(std::string_view f) {
    const char* at = f.data();
    return ParseInt(at, f.data() + f.size());
}

// The fields of one line, taken in turn. A field ends at a ',' or at the end of the line; a
// field past the last one reads as empty (0, 0.0 and "").
class Fields {
public:
    explicit Fields(std::string_view line) : at_(line.data()), end_(line.data() + line.size()) {}
    std::string_view Next() {
        if (at_ >= end_) return {};
        const char* comma = static_cast<const char*>(std::memchr(at_, ',', static_cast<std::size_t>(end_ - at_)));
        const char* stop = comma ? comma : end_;
        std::string_view f(at_, static_cast<std::size_t>(stop - at_));
        at_ = comma ? comma + 1 : end_;
        return f;
    }
    // The next field as ToInt reads it, parsed in passing: most fields are nothing but digits.
    // A line lies in the reader's buffer before its line break, which ends a run of digits: the
    // usual field, up to nine digits and maybe a '-', is taken without a bound check.
    int NextInt() {
        const char* p = at_;
        if (p >= end_) return 0;
        const bool negative = *p == '-';
        const char* q = p + (negative ? 1 : 0);
        const char* first = q;
        unsigned d = static_cast<unsigned char>(*q) - '0';
        if (d < 10) {
            // Wraps for runs longer than the int range, which go the long way below.
            unsigned v = d;
            while ((d = static_cast<unsigned char>(*++q) - '0') < 10) v = v * 10 + d;
            if (q - first <= 9 && (q == end_ || *q == ',')) {
                at_ = q == end_ ? end_ : q + 1;
                return negative ? -static_cast<int>(v) : static_cast<int>(v);
            }
        }
        const int v = ParseInt(p, end_);
        while (p < end_ && *p != ',') ++p;
        at_ = p < end_ ? p + 1 : end_;
        return v;
    }
    void Skip() { Next(); }
    // What the line holds after the fields taken.
    std::string_view Rest() const { return std::string_view(at_, static_cast<std::size_t>(end_ - at_)); }

private:
    const char* at_;
    const char* end_;
};

double ToDouble(std::string_view f) {
    if (f.empty()) return 0.0;  // a field missing from a row cut short has no characters at all
    char small[64];
    if (f.size() < sizeof small) {
        std::memcpy(small, f.data(), f.size());
        small[f.size()] = '\0';
        return std::atof(small);
    }
    return std::atof(std::string(f).c_str());
}

// Fields of a line: one per ','; the piece after the last ',' counts when it is not empty.
int FieldCount(std::string_view line) {
    int n = 0;
    for (char c : line) n += c == ',';
    return n + (!line.empty() && line.back() != ',');
}

// The bytes a text field of the file may hold: a field keeps at most 255, a record's text one
// byte less than its size.
std::size_t TextLimit(unsigned textSize) {
    const std::size_t field = kCsvFieldSize - 1;
    return textSize == 0 ? 0 : (textSize - 1 < field ? textSize - 1 : field);
}

// Whether the text ends in a lead byte without its trail byte (a name cut inside a character).
bool EndsInLoneLeadByte(std::string_view v) {
    if (v.empty() || !plat::IsLeadByte(static_cast<unsigned char>(v.back()))) return false;
    std::size_t i = 0, last = 0;
    while (i < v.size()) {
        last = i;
        i += plat::IsLeadByte(static_cast<unsigned char>(v[i])) && i + 1 < v.size() ? 2 : 1;
    }
    return last == v.size() - 1;
}

// Fields the rows of the current version have.
int CurrentWidth(ColumnList columns) {
    int n = 0;
    for (int i = 0; i < columns.size; ++i) n += columns.data[i].InRows(kCurrentDataVersion);
    return n;
}

class RowReader {
public:
    static constexpr bool kReads = true;
    static constexpr bool kKeepsText = false;

    RowReader(std::FILE* f, std::uint64_t fileSize, int version)
        : file_(f), fileSize_(fileSize), version_(version) {}
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // ---- the layout's Io ----
    // Tables sized by the file: every record takes at least a line.
    int FileLimit() const {
        const std::uint64_t lines = fileSize_ / 2;
        return lines > static_cast<std::uint64_t>(INT_MAX - 1) ? INT_MAX - 1 : static_cast<int>(lines);
    }
    bool Value(int& v) {
        if (!Next()) return false;
        v = ToInt(Fields(line_).Next());
        return true;
    }
    void Blank() {}
    // The name line (with or without its comma) must name the section the layout expects.
    bool Section(const char* name, int& count, int limit) {
        if (!Next() || Fields(line_).Next() != name) return false;
        return Count(count, limit);
    }
    bool Count(int& n, int limit) {
        if (!Next()) return false;
        n = ToInt(Fields(line_).Next());
        return n >= 0 && n <= limit;
    }
    template <class R>
    bool Row(const SnapshotRow& kind, R& record, int index) {
        if (!Next()) return false;
        NoteRow();
        if (&kind == &snapshot_text::kTrainRow) lastTrain_ = index;
        int version = version_;
        if (kind.widthGivesLayout && version < kCurrentDataVersion &&
            FieldCount(line_) >= CurrentWidth(kind.columns))
            version = kCurrentDataVersion;
        Fields fields(line_);
        Store(kind, &record, version, fields, index);
        NoteLongRest(kind, fields, index);
        if (kind.older && version_ < kCurrentDataVersion) kind.older(&record, index);
        return true;
    }
    // The line of a train's riders is kept for the check of the restore.
    template <class Entry>
    bool Entries(const SnapshotRow& kind, int n, Entry entry) {
        if (!Next()) return false;
        const int train = &kind == &snapshot_text::kTrainEntryRow ? lastTrain_ : -1;
        if (train >= 0) {
            if (entryLines_.size() <= static_cast<std::size_t>(train)) entryLines_.resize(static_cast<std::size_t>(train) + 1);
            entryLines_[static_cast<std::size_t>(train)] = lineNumber_;
        }
        Fields fields(line_);
        for (int k = 1; k <= n; ++k) {
            auto e = entry(k);
            Store(kind, &e, version_, fields, train);
        }
        NoteLongRest(kind, fields, train);
        return true;
    }
    // Every list read back starts with its header entry, in the place of the first event.
    bool Events(Diagram& d, int index) {
        events_.assign(1, DEvent{0, 0, DEV_HEADER});
        for (;;) {
            DEvent e{};
            if (!Row(snapshot_text::kEventRow, e, index)) return false;
            events_.push_back(e);
            if (e.kind == DEV_END) break;
        }
        events_[0].rail = events_[1].rail;
        events_[0].time = events_[1].time;
        snapshot_parts::SetEvents(d, events_.data(), static_cast<int>(events_.size()));
        return true;
    }
    // Up to and with the closing entry; the point's words set the cursor after.
    bool Orders(Point& p, int index) {
        orders_.clear();
        for (;;) {
            PointOrder o{};
            if (!Row(snapshot_text::kPointOrderRow, o, index)) return false;
            orders_.push_back(o);
            if (o.diagram == 0) break;
        }
        snapshot_parts::SetOrders(p, orders_.data(), static_cast<int>(orders_.size()), 0);
        return true;
    }

    std::vector<SnapshotOrigin::Break> TakeBreaks() { return std::move(breaks_); }
    std::vector<SnapshotOrigin::Note> TakeNotes() { return std::move(notes_); }
    std::vector<int> TakeTrainEntryLines() { return std::move(entryLines_); }

private:
    // Column by column: a column the version's rows have takes the next field, or its default
    // when the version's value is not taken; one they lack takes its default alone. Rows with
    // every column (the current version's) take field after field without asking.
    void Store(const SnapshotRow& kind, void* record, int version, Fields& fields, int index) {
        if (kind.Whole(version))
            StoreColumns<true>(kind, record, version, fields, index);
        else
            StoreColumns<false>(kind, record, version, fields, index);
    }
    template <bool kWhole>
    void StoreColumns(const SnapshotRow& kind, void* record, int version, Fields& fields, int index) {
        const ColumnList columns = kind.columns;
        for (int i = 0; i < columns.size; ++i) {
            const Column& c = columns.data[i];
            const bool inRows = kWhole || c.InRows(version);
            const bool taken = kWhole || (inRows && c.Taken(version));
            if (inRows && !taken) fields.Skip();
            switch (c.type) {
            case ColumnType::Int: {
                const int v = taken ? fields.NextInt() : c.intDefault;
                if (c.setInt) c.setInt(record, v);
                break;
            }
            case ColumnType::Double: {
                const double v = taken ? ToDouble(fields.Next()) : c.doubleDefault;
                if (c.setDouble) c.setDouble(record, v);
                break;
            }
            case ColumnType::Text: {
                std::string_view v = taken ? fields.Next() : std::string_view(c.textDefault);
                if (taken && c.text) v = HeldText(kind, c, v, index);
                if (c.text) plat::CopyText(c.text(record), c.textSize, v);
                break;
            }
            }
        }
    }

    // A text is kept as far as its field holds it, and never with half a character at its end
    // (which would take the separator after it along when written again); either is noted.
    std::string_view HeldText(const SnapshotRow& kind, const Column& c, std::string_view v, int index) {
        const std::size_t limit = TextLimit(c.textSize);
        if (v.size() > limit) {
            v = v.substr(0, plat::TruncateLength(v, limit));
            Note(kind, index,
                 plat::Format(Bi("%sが%dバイトを超えているため、超えた部分は読み込みませんでした。",
                                 "%s is longer than %d bytes; the rest of it was not read."),
                              c.name, static_cast<int>(limit)));
        }
        if (EndsInLoneLeadByte(v)) {
            v.remove_suffix(1);
            Note(kind, index,
                 plat::Format(Bi("%sが文字の途中で終わっているため、最後の1バイトを除きました。",
                                 "%s ends inside a character; its last byte was dropped."),
                              c.name));
        }
        return v;
    }
    // Fields after those of the row are not read; one longer than a field may be is noted.
    void NoteLongRest(const SnapshotRow& kind, Fields& fields, int index) {
        if (fields.Rest().size() < kCsvFieldSize) return;
        for (std::string_view f = fields.Next(); !f.empty() || !fields.Rest().empty(); f = fields.Next())
            if (f.size() >= kCsvFieldSize) {
                Note(kind, index,
                     plat::Format(Bi("行の項目のあとに%dバイトを超える項目があります。この項目は読み込みませんでした。",
                                     "a field after those of the row is longer than %d bytes; it was not read."),
                                  kCsvFieldSize - 1));
                return;
            }
    }
    void Note(const SnapshotRow& kind, int index, std::string text) {
        notes_.push_back({lineNumber_, kind.section, index, std::move(text)});
    }

    // Row k of the layout stands on line k + offset; a change of the offset is a break.
    void NoteRow() {
        const int offset = lineNumber_ - rows_;
        if (breaks_.empty() || breaks_.back().offset != offset) breaks_.push_back({rows_, offset});
        ++rows_;
    }

    // The next non-empty line. A last line cut off without its newline is no line.
    bool Next() {
        for (;;) {
            if (!NextLine(&line_)) return false;
            ++lineNumber_;
            if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
            if (!line_.empty()) return true;
        }
    }
    // Lines are taken from a large buffer in place; the buffer grows for a line longer than it.
    bool NextLine(std::string_view* line) {
        for (;;) {
            if (begin_ < end_) {
                const char* at = static_cast<const char*>(std::memchr(buffer_.data() + begin_, '\n', end_ - begin_));
                if (at) {
                    const std::size_t stop = static_cast<std::size_t>(at - buffer_.data());
                    *line = std::string_view(buffer_.data() + begin_, stop - begin_);
                    begin_ = stop + 1;
                    return true;
                }
            }
            if (eof_) return false;
            if (begin_ > 0) {
                std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
                end_ -= begin_;
                begin_ = 0;
            }
            if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
            const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
            if (got == 0) eof_ = true;
            end_ += got;
        }
    }

    std::FILE* file_;
    std::uint64_t fileSize_;
    const int version_;
    std::vector<char> buffer_ = std::vector<char>(1 << 20);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    std::string_view line_;
    int lineNumber_ = 0;
    int rows_ = 0;
    std::vector<SnapshotOrigin::Break> breaks_;
    std::vector<SnapshotOrigin::Note> notes_;
    int lastTrain_ = -1;            // the train whose row was read last
    std::vector<int> entryLines_;   // by train: the line of its riders, 0 for none
    std::vector<DEvent> events_;
    std::vector<PointOrder> orders_;
};

// The name of a path without its folder.
std::string FileNameOf(const char* path) {
    const char* slash = plat::FindLastBackslash(path);
    return slash ? slash + 1 : path;
}

}  // namespace

int ReadSnapshotFile(Snapshot* s, const char* path, void* owner, int dataVersion, std::string* failure) {
    if (!s || !path) return 0;
    // What the reader fills stands for no write of a text cache.
    if (s->textMarks) s->textMarks->written = 0;
    // Shown on the owner window; the caller gets the text as one line. A file that cannot be
    // opened or closed has the caption of the rollback files' errors, a damaged one its own.
    auto fail = [owner, path, failure](const char* format, const char* caption = "ファイル書き込みエラー") {
        const std::string text = plat::Format(format, plat::PathForDisplay(path).c_str());
        if (owner) plat::MessageBox(owner, text.c_str(), caption, plat::MB_OK);
        if (failure) *failure = text.substr(0, text.find('\n'));
        return 0;
    };
    std::FILE* f = plat::FOpen(path, "rb");
    if (!f) return fail("ファイル'%s'は開けませんでした。\n");
    plat::FileEntry entry;
    const std::uint64_t size = plat::GetFileEntry(path, &entry) ? entry.size : UINT64_MAX;
    bool ok = false;
    auto origin = std::make_unique<SnapshotOrigin>();
    try {
        auto reader = std::make_unique<RowReader>(f, size, dataVersion);
        ok = snapshot_text::SnapshotLayout(*reader, *s);
        origin->breaks = reader->TakeBreaks();
        origin->notes = reader->TakeNotes();
        origin->trainEntryLines = reader->TakeTrainEntryLines();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (std::fclose(f) != 0) return fail("ファイル'%s'は閉じられませんでした。\n");
    if (!ok)
        return fail("ファイル'%s'は、壊れているか、現在のデータのものではないため、読み込めませんでした。\n",
                    "ファイル読み込みエラー");
    s->dataStamp = CurrentSnapshotDataStamp();
    origin->file = FileNameOf(path);
    delete s->origin;
    s->origin = origin.release();
    return 1;
}
