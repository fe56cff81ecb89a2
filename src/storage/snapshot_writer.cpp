// Writing the snapshot text: the layout with a writer that prints the columns of the current
// data version in their conversions.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "storage/snapshot_layout.h"

namespace {

using snapshot_text::SnapshotRow;
using storage::Column;
using storage::ColumnType;

// Rows are built in memory and handed to the stream in large pieces. With crlf the stream is
// binary and the rows end in CR LF here, which spares the text-mode conversion byte by byte.
class RowWriter {
public:
    static constexpr bool kReads = false;

    RowWriter(std::FILE* f, bool crlf) : file_(f), crlf_(crlf) {}
    ~RowWriter() { Flush(); }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // ---- the layout's Io ----
    int FileLimit() const { return 0; }
    bool Value(int& v) {
        IntComma(v);
        End();
        return true;
    }
    void Blank() { End(); }
    bool Section(const char* name, int& count, int) {
        Append(name, std::strlen(name));
        Append(",", 1);
        End();
        return Value(count);
    }
    bool Count(int& n, int) { return Value(n); }
    template <class R>
    bool Row(const SnapshotRow& kind, R& record, int) {
        Fields(kind, &record);
        End();
        return true;
    }
    template <class Entry>
    bool Entries(const SnapshotRow& kind, int n, Entry entry) {
        for (int k = 1; k <= n; ++k) {
            auto e = entry(k);
            Fields(kind, &e);
        }
        End();
        return true;
    }
    // Header entries are left out; a list always closes with its End entry.
    bool Events(Diagram& d, int index) {
        bool closed = false;
        for (int k = 0; d.events && k < d.eventCapacity && !closed; ++k) {
            DEvent& e = d.events[k];
            if (e.kind == DEV_HEADER) continue;
            Row(snapshot_text::kEventRow, e, index);
            closed = e.kind == DEV_END;
        }
        if (!closed) {
            const DEvent* last = d.events && d.eventCapacity > 0 ? &d.events[d.eventCapacity - 1] : nullptr;
            DEvent end{last ? last->rail : 0, last ? last->time : 0, DEV_END};
            Row(snapshot_text::kEventRow, end, index);
        }
        return true;
    }
    // Up to and with the closing entry; a point without a list writes the closing entry alone.
    bool Orders(Point& p, int index) {
        bool closed = false;
        for (int k = 0; p.orderList && k < p.orderCapacity && !closed; ++k) {
            Row(snapshot_text::kPointOrderRow, p.orderList[k], index);
            closed = p.orderList[k].diagram == 0;
        }
        if (!closed) {
            PointOrder end{};
            Row(snapshot_text::kPointOrderRow, end, index);
        }
        return true;
    }

    bool Flush() {
        if (used_ > 0) {
            if (std::fwrite(buffer_, 1, used_, file_) != used_) ok_ = false;
            used_ = 0;
        }
        return ok_;
    }
    bool ok() const { return ok_ && !std::ferror(file_); }

private:
    static constexpr std::size_t kSize = 1 << 16;

    void Fields(const SnapshotRow& kind, void* record) {
        if (kind.plainInts && kind.Whole(kCurrentDataVersion)) {
            for (int i = 0; i < kind.columns.size; ++i) {
                const Column& c = kind.columns.data[i];
                if (c.type == ColumnType::Int)
                    IntComma(c.getInt ? c.getInt(record) : c.intDefault);
                else
                    Field(c, record);
            }
            return;
        }
        for (int i = 0; i < kind.columns.size; ++i) {
            const Column& c = kind.columns.data[i];
            if (c.InRows(kCurrentDataVersion)) Field(c, record);
        }
    }
    static bool PlainInt(const char* format) { return format[0] == '%' && format[1] == 'd' && format[2] == '\0'; }
    // One field in its column's conversion, and its comma.
    void Field(const Column& c, void* record) {
        switch (c.type) {
        case ColumnType::Int:
            if (c.comma && PlainInt(c.format)) {
                IntComma(c.getInt ? c.getInt(record) : c.intDefault);
                return;
            }
            Int(c.getInt ? c.getInt(record) : c.intDefault, c.format);
            break;
        case ColumnType::Double:
            Double(c.getDouble ? c.getDouble(record) : c.doubleDefault, c.format);
            break;
        case ColumnType::Text:
            if (c.text)
                Text(c.text(record), c.textSize);
            else
                Text(c.textDefault, std::strlen(c.textDefault) + 1);
            break;
        }
        if (!c.comma) return;
        Room(1);
        buffer_[used_++] = ',';
    }
    // "%d" and its comma straight into the buffer, two digits at a time from the last.
    void IntComma(int v) {
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        Room(16);
        char* out = buffer_ + used_;
        unsigned m = v < 0 ? 0U - static_cast<unsigned>(v) : static_cast<unsigned>(v);
        if (v < 0) *out++ = '-';
        const int digits = m < 10 ? 1 : m < 100 ? 2 : m < 1000 ? 3 : m < 10000 ? 4 : m < 100000 ? 5
                         : m < 1000000 ? 6 : m < 10000000 ? 7 : m < 100000000 ? 8 : m < 1000000000 ? 9 : 10;
        char* p = out + digits;
        *p = ',';
        while (m >= 100) {
            const unsigned pair = (m % 100) * 2;
            m /= 100;
            *--p = kPairs[pair + 1];
            *--p = kPairs[pair];
        }
        if (m >= 10) {
            *--p = kPairs[m * 2 + 1];
            *--p = kPairs[m * 2];
        } else {
            *--p = static_cast<char>('0' + m);
        }
        used_ = static_cast<std::size_t>(out + digits + 1 - buffer_);
    }
    // An int in another conversion, through printf.
    void Int(int v, const char* format) {
        char tmp[64];
        const int n = std::snprintf(tmp, sizeof tmp, format, v);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof tmp) Append(tmp, static_cast<std::size_t>(n));
    }
    void Double(double v, const char* format) {
        char tmp[400];
        const int n = std::snprintf(tmp, sizeof tmp, format, v);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof tmp) Append(tmp, static_cast<std::size_t>(n));
        else Append("0.000000", 8);
    }
    // A fixed text field, in the safe row form of the dia sections (a ',' or a line break could
    // not end the field otherwise); never past the field, at most what the reader keeps.
    void Text(const char* s, std::size_t size) {
        const std::string safe = storage::SafeFieldText(s, size, size - 1);
        Append(safe.data(), safe.size());
    }
    void End() {
        Room(2);
        if (crlf_) buffer_[used_++] = '\r';
        buffer_[used_++] = '\n';
    }
    void Room(std::size_t n) {
        if (used_ + n > kSize) Flush();
    }
    void Append(const char* s, std::size_t n) {
        if (n > kSize) {
            Flush();
            if (std::fwrite(s, 1, n, file_) != n) ok_ = false;
            return;
        }
        Room(n);
        std::memcpy(buffer_ + used_, s, n);
        used_ += n;
    }

    std::FILE* file_;
    const bool crlf_;
    std::size_t used_ = 0;
    bool ok_ = true;
    char buffer_[kSize];
};

}  // namespace

int WriteSnapshotFile(std::FILE* file, const Snapshot* s, bool crlfEnds) {
    if (!file || !s) return 0;
    auto w = std::make_unique<RowWriter>(file, crlfEnds);
    // The layout walks what it writes through the same references the reader fills; the writer
    // only takes values from them.
    snapshot_text::SnapshotLayout(*w, *const_cast<Snapshot*>(s));
    return w->Flush() && w->ok() ? 1 : 0;
}
