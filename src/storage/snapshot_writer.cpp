// Writing the snapshot text: the layout with a writer that prints the columns of the current
// data version in their conversions, and the text it keeps for the next write of the same run.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/fs/file.h"
#include "storage/snapshot_arrays.h"
#include "storage/snapshot_layout.h"

namespace {

using snapshot_text::BlockKey;
using snapshot_text::kTextBlocks;
using snapshot_text::SnapshotRow;
using snapshot_text::TextBlock;
using storage::Column;
using storage::ColumnType;

// The text of one block and the key it was made from (the key's words and piece sizes, then its
// bytes).
struct KeptBlock {
    std::string key;
    std::string text;
    unsigned long long serial = 0;  // of the text: a text made anew has a serial of its own
    bool kept = false;
};

// A long kept text as a write put it in a file: where, and which (by its serial).
struct PlacedText {
    std::uint64_t at;
    std::size_t size;
    unsigned long long serial;
};

// The long kept texts of a file a write went to, as it was saved.
struct SavedFile {
    plat::FileStamp stamp;
    std::vector<PlacedText> texts;  // by place
};

// The text of a run of records in chunks of kChunk records: a chunk whose records are the same
// as last time gives its text again (so a table with a few changed rows, or run records with
// new ones at the end, is written anew only where it changed).
struct KeptRecords {
    static constexpr int kChunk = 1;
    std::string records;                // the records' bytes
    std::vector<std::uint32_t> ends;    // chunk c's text ends at ends[c]
    std::vector<char> text;             // [0, textSize) is the text (it may be a writer's buffer)
    std::size_t textSize = 0;
    std::size_t recordSize = 0;
    bool kept = false;
};

// A double as printf wrote it last time in its conversion (the trains' figures are the same from
// one point to the next): by its bits, in a table of kSlots places.
struct KeptDouble {
    static constexpr int kSlots = 256;
    std::uint64_t bits = 0;
    const char* format = nullptr;  // null: the place is empty
    std::uint8_t size = 0;
    char text[47];
};

}  // namespace

struct SnapshotTextCache::Kept {
    unsigned long long lastWrite = 0;  // the serial of its last write (see SnapshotTextMarks)
    bool crlf = false;
    std::string decimalPoint = ".";  // of the locale the doubles were written in
    std::vector<KeptDouble> doubles = std::vector<KeptDouble>(KeptDouble::kSlots);
    std::vector<char> buffer;  // where the text is made
    std::vector<KeptBlock> blocks[kTextBlocks];
    std::vector<KeptRecords> records[kTextBlocks];

    unsigned long long textSerial = 0;  // the last serial given to a kept block's text
    // The files saved after a write of this cache, the last ones at the end; the file of the last
    // write (no inode: it went to no plain file) and the long kept texts it put there; the texts
    // the file being written held as saved.
    std::vector<SavedFile> savedFiles;
    plat::FileStamp writtenFile;
    std::vector<PlacedText> writtenTexts;
    std::vector<PlacedText> heldTexts;
    unsigned long long leftInPlace = 0;

    void Forget() {
        for (auto& b : blocks) b.clear();
        for (auto& r : records) r.clear();
        for (auto& d : doubles) d.format = nullptr;
    }
};

SnapshotTextCache::SnapshotTextCache() : kept_(new Kept) {}
SnapshotTextCache::~SnapshotTextCache() = default;

namespace {
constexpr std::size_t kSavedFiles = 256;  // the files remembered at most (a stack of trains' points)
}  // namespace

void SnapshotTextCache::FileSaved(const plat::FileStamp& saved) {
    Kept& k = *kept_;
    const bool same = k.writtenFile.inode != 0 && saved.device == k.writtenFile.device && saved.inode == k.writtenFile.inode;
    k.writtenFile = plat::FileStamp();
    if (!same) return;
    auto& files = k.savedFiles;
    for (auto it = files.begin(); it != files.end(); ++it)
        if (it->stamp.device == saved.device && it->stamp.inode == saved.inode) {
            files.erase(it);
            break;
        }
    if (k.writtenTexts.empty()) return;
    if (files.size() >= kSavedFiles) files.erase(files.begin());
    files.push_back(SavedFile{saved, {}});
    files.back().texts.swap(k.writtenTexts);
}

unsigned long long SnapshotTextCache::BytesLeftInPlace() const { return kept_->leftInPlace; }

namespace {

unsigned long long g_cachedWrites = 0;  // serials of the writes with a cache

// "0000" to "9999", four digits for each number below 10000.
struct DigitGroups {
    char text[4 * 10000];
};
constexpr DigitGroups MakeDigitGroups() {
    DigitGroups g{};
    for (int i = 0; i < 10000; ++i) {
        g.text[4 * i] = static_cast<char>('0' + i / 1000);
        g.text[4 * i + 1] = static_cast<char>('0' + i / 100 % 10);
        g.text[4 * i + 2] = static_cast<char>('0' + i / 10 % 10);
        g.text[4 * i + 3] = static_cast<char>('0' + i % 10);
    }
    return g;
}
constexpr DigitGroups kDigitGroups = MakeDigitGroups();

// The most an int and its comma take, and a little more: a group of digits is stored as four
// bytes from where its digits start in the table, and what lies past them is written over by
// the comma and the next field.
constexpr std::size_t kIntCommaRoom = 16;

// "%d" and its comma at out (room for kIntCommaRoom bytes); returns the end.
__attribute__((always_inline)) inline char* PutIntComma(char* out, int v) {
    unsigned m = v < 0 ? 0U - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    if (v < 0) *out++ = '-';
    const char* digits = kDigitGroups.text;
    if (m < 10) {
        out[0] = static_cast<char>('0' + m);
        out[1] = ',';
        return out + 2;
    }
    if (m < 100) {
        std::memcpy(out, digits + 4 * m + 2, 2);
        out[2] = ',';
        return out + 3;
    }
    if (m < 10000) {
        const int n = m < 1000 ? 3 : 4;
        std::memcpy(out, digits + 4 * m + 4 - n, 4);
        out[n] = ',';
        return out + n + 1;
    }
    if (m < 100000000) {
        const unsigned high = m / 10000;
        const int n = high < 10 ? 1 : high < 100 ? 2 : high < 1000 ? 3 : 4;
        std::memcpy(out, digits + 4 * high + 4 - n, 4);
        std::memcpy(out + n, digits + 4 * (m - high * 10000), 4);
        out[n + 4] = ',';
        return out + n + 5;
    }
    const unsigned high = m / 100000000;  // 1 to 42
    const unsigned rest = m - high * 100000000;
    const unsigned middle = rest / 10000;
    const int n = high < 10 ? 1 : 2;
    std::memcpy(out, digits + 4 * high + 4 - n, 4);
    std::memcpy(out + n, digits + 4 * middle, 4);
    std::memcpy(out + n + 4, digits + 4 * (rest - middle * 10000), 4);
    out[n + 8] = ',';
    return out + n + 9;
}

// Record k of two runs of records R, byte for byte: a small record word by word in line.
template <class R>
bool SameRecord(const char* a, const char* b, int k) {
    const std::size_t at = sizeof(R) * static_cast<std::size_t>(k);
    if constexpr (sizeof(R) % 8 == 0 && sizeof(R) <= 64) {
        std::uint64_t diff = 0;
        for (std::size_t i = 0; i < sizeof(R); i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + at + i, 8);
            std::memcpy(&y, b + at + i, 8);
            diff |= x ^ y;
        }
        return diff == 0;
    } else {
        return std::memcmp(a + at, b + at, sizeof(R)) == 0;
    }
}

// The records made of ints alone whose rows are those ints (the columns are checked once before
// a row is written from them so): the row kind they are written in.
template <class R>
struct IntRecord {
    static constexpr bool kIntRow = false;
    static constexpr const SnapshotRow* kRow = nullptr;
};
template <class R, const SnapshotRow* Row>
struct IntRecordOf {
    static_assert(std::is_trivially_copyable<R>::value && sizeof(R) % sizeof(int) == 0, "ints alone");
    static constexpr bool kIntRow = true;
    static constexpr const SnapshotRow* kRow = Row;
};
template <>
struct IntRecord<SnapshotRailWords> : IntRecordOf<SnapshotRailWords, &snapshot_text::kRailRow> {};
template <>
struct IntRecord<SnapshotPRailWords> : IntRecordOf<SnapshotPRailWords, &snapshot_text::kPRailRow> {};
template <>
struct IntRecord<PointOrder> : IntRecordOf<PointOrder, &snapshot_text::kPointOrderRow> {};
template <>
struct IntRecord<RunRecord> : IntRecordOf<RunRecord, &snapshot_text::kRunRecordRow> {};

template <class T>
T& Slot(std::vector<T>& v, int slot) {
    if (static_cast<std::size_t>(slot) >= v.size()) v.resize(static_cast<std::size_t>(slot) + 1);
    return v[static_cast<std::size_t>(slot)];
}

// The head of a key: its words and the sizes of its pieces.
struct KeyHead {
    static constexpr std::size_t kMax =
        sizeof(int) * (1 + BlockKey::kMaxWords) + sizeof(std::size_t) * BlockKey::kMaxPieces;
    char bytes[kMax];
    std::size_t size = 0;

    explicit KeyHead(const BlockKey& key) {
        Put(&key.wordCount, sizeof key.wordCount);
        Put(key.words, sizeof(int) * static_cast<std::size_t>(key.wordCount));
        for (int i = 0; i < key.pieceCount; ++i) Put(&key.pieces[i].size, sizeof(std::size_t));
    }
    void Put(const void* p, std::size_t n) {
        std::memcpy(bytes + size, p, n);
        size += n;
    }
};

bool SameKey(const BlockKey& key, const std::string& kept) {
    if (key.wordCount == 0 && key.pieceCount == 1) {
        // One piece (a record's bytes): the head is the word count and the piece's size.
        const BlockKey::Piece& p = key.pieces[0];
        constexpr std::size_t kHead = sizeof key.wordCount + sizeof p.size;
        if (kept.size() != kHead + p.size) return false;
        char head[kHead];
        std::memcpy(head, &key.wordCount, sizeof key.wordCount);
        std::memcpy(head + sizeof key.wordCount, &p.size, sizeof p.size);
        return std::memcmp(kept.data(), head, kHead) == 0 && (p.size == 0 || std::memcmp(kept.data() + kHead, p.data, p.size) == 0);
    }
    const KeyHead head(key);
    std::size_t total = head.size;
    for (int i = 0; i < key.pieceCount; ++i) total += key.pieces[i].size;
    if (kept.size() != total || std::memcmp(kept.data(), head.bytes, head.size) != 0) return false;
    std::size_t at = head.size;
    for (int i = 0; i < key.pieceCount; ++i) {
        const BlockKey::Piece& p = key.pieces[i];
        if (p.size && std::memcmp(kept.data() + at, p.data, p.size) != 0) return false;
        at += p.size;
    }
    return true;
}

void StoreKey(const BlockKey& key, std::string* kept) {
    const KeyHead head(key);
    kept->assign(head.bytes, head.size);
    for (int i = 0; i < key.pieceCount; ++i)
        if (key.pieces[i].size) kept->append(static_cast<const char*>(key.pieces[i].data), key.pieces[i].size);
}

// The rows are made in memory (the cache's buffer, or one of the writer's own) and handed to the
// stream in pieces of about kPiece bytes, small enough to stay in the processor's cache until
// the stream copies them; a block being kept stays whole in the buffer until it is done, and kept
// text of a piece or more between blocks goes to the stream from where it is kept. With
// crlf the stream is binary and the rows end in CR LF here, which spares the text-mode
// conversion byte by byte.
class RowWriter {
    struct Piece;

public:
    static constexpr bool kReads = false;
    static constexpr bool kKeepsText = true;

    // marks: what the capture of the snapshot found unchanged since the cache's last write (null:
    // the kept text is checked against the bytes of every block).
    RowWriter(std::FILE* file, bool crlf, SnapshotTextCache::Kept* kept, std::vector<char>& buffer,
              const SnapshotTextMarks* marks)
        : file_(file), crlf_(crlf), kept_(kept), buffer_(buffer) {
        if (kept_) {
            // Kept text goes to a plain file from where it is kept, beside the buffer's rows, by
            // the file's descriptor: what the stream holds goes first, and its place is set to
            // the end of the text when it is done.
            kept_->writtenFile = plat::FileStamp();
            kept_->writtenTexts.clear();
            kept_->heldTexts.clear();
            fd_ = plat::PlainFileDescriptor(file_);
            if (fd_ >= 0) StartPlacing();
        }
        if (kept_ && marks && marks->written && marks->written == kept_->lastWrite)
            allSame_ = true;
        else if (kept_ && marks && marks->base && marks->base == kept_->lastWrite)
            marks_ = marks;
        const char* point = std::localeconv()->decimal_point;
        if (kept_ && (kept_->crlf != crlf || kept_->decimalPoint != point)) {
            kept_->Forget();
            kept_->crlf = crlf;
            kept_->decimalPoint = point;
        }
    }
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
        if constexpr (std::is_same<R, SnapshotRailWords>::value) {
            if (&kind == IntRecord<R>::kRow && ColumnsAreTheInts<R>()) {
                Room(kIntCommaRoom * 8 + 2);
                char* out = buffer_.data() + used_;
                out = PutIntComma(out, record.nextRail);
                out = PutIntComma(out, record.prevRail);
                out = PutIntComma(out, record.aspect);
                out = PutIntComma(out, record.accident);
                out = PutIntComma(out, record.pathMark);
                out = PutIntComma(out, record.aspectSource);
                out = PutIntComma(out, record.occupant);
                out = PutIntComma(out, record.standardStopTime);
                EndIn(out);
                return true;
            }
        } else if constexpr (IntRecord<R>::kIntRow) {
            if (&kind == IntRecord<R>::kRow && ColumnsAreTheInts<R>()) {
                constexpr int n = sizeof(R) / sizeof(int);
                const char* words = reinterpret_cast<const char*>(&record);
                Room(kIntCommaRoom * n + 2);
                char* out = buffer_.data() + used_;
#pragma GCC unroll 8
                for (int i = 0; i < n; ++i) {
                    int v;
                    std::memcpy(&v, words + sizeof(int) * static_cast<std::size_t>(i), sizeof v);
                    out = PutIntComma(out, v);
                }
                EndIn(out);
                return true;
            }
        }
        Fields(kind, &record);
        End();
        return true;
    }
    // A row of a station's passenger arrays: entry k of the twelve arrays, taken from the arrays
    // themselves (found once per station) while the entry row's columns are those arrays in order.
    bool Row(const SnapshotRow& kind, snapshot_text::StationEntry& e, int) {
        if (&kind != &snapshot_text::kStationEntryRow || !EntryColumnsAreTheArrays()) {
            Fields(kind, &e);
            End();
            return true;
        }
        if (e.station != arraysOf_) {
            for (int a = 0; a < snapshot_parts::kStationArrays; ++a) arrays_[a] = snapshot_parts::StationArray(*e.station, a);
            arraysOf_ = e.station;
        }
        Room(kIntCommaRoom * snapshot_parts::kStationArrays + 2);
        char* out = buffer_.data() + used_;
        const bool inside = e.k >= 0 && e.k < e.slots;
        for (const int* values : arrays_) out = PutIntComma(out, inside && values ? values[e.k] : 0);
        EndIn(out);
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

    bool KeepsText() const { return kept_ != nullptr; }
    template <class Body>
    bool KeptBlock(TextBlock block, int slot, const BlockKey& key, Body body) {
        ::KeptBlock& b = Slot(kept_->blocks[static_cast<int>(block)], slot);
        if (b.kept && StillSame(block, slot, key, b.key)) {
            Give(block, slot, b.text);
            return true;
        }
        if (!LayAndKeep(b, body)) return false;
        StoreKey(key, &b.key);
        return true;
    }
    template <class Body>
    bool KeptMarkedBlock(TextBlock block, Body body) {
        ::KeptBlock& b = Slot(kept_->blocks[static_cast<int>(block)], 0);
        const bool same = allSame_ || (marks_ && block == TextBlock::kDiagramTable && marks_->sameDiagramTable);
        if (b.kept && same) {
            Give(block, 0, b.text);
            return true;
        }
        return LayAndKeep(b, body);
    }
    // Lays a block afresh and keeps its text for the next write.
    template <class Body>
    bool LayAndKeep(::KeptBlock& b, Body body) {
        const std::size_t start = used_;
        ++open_;
        const bool laid = body();
        --open_;
        if (!laid) return false;
        b.text.assign(buffer_.data() + start, used_ - start);
        b.serial = ++kept_->textSerial;
        b.kept = true;
        Pass();
        return true;
    }
    template <class R>
    bool KeptRecords(TextBlock block, int slot, const SnapshotRow& kind, R* records, int n) {
        constexpr int kChunk = ::KeptRecords::kChunk;
        ::KeptRecords& r = Slot(kept_->records[static_cast<int>(block)], slot);
        if (r.recordSize != sizeof(R)) r.kept = false;
        const char* bytes = reinterpret_cast<const char*>(records);
        const int keptCount = r.kept ? static_cast<int>(r.records.size() / sizeof(R)) : 0;
        const std::size_t size = sizeof(R) * static_cast<std::size_t>(n);
        if (keptCount == n && (n == 0 || std::memcmp(r.records.data(), bytes, size) == 0)) {
            if (fd_ >= 0 && open_ == 0 && r.textSize >= kNamedText) {
                Name(Piece{static_cast<int>(block), slot, 0, r.textSize, Piece::kRecords});
                return true;
            }
            Append(r.text.data(), r.textSize);
            Pass();
            return true;
        }
        int changedChunk = -1;  // the first chunk made anew
        std::uint32_t keptFrom = 0, keptTo = 0;  // kept text of the chunks since the last one made anew
        const int common = n < keptCount ? n : keptCount;
        // The kept records and their ends become this write's where they lie: a record made anew
        // is copied over its old bytes, and the ends of a run of records as they were move by what
        // the text before them grew or shrank (not at all while it kept its length).
        if (keptCount == 0) {
            r.records.clear();
            r.ends.clear();
        }
        r.ends.resize(static_cast<std::size_t>(n));
        std::uint32_t* ends = r.ends.data();
        char* keptBytes = &r.records[0];
        // The chunks of a start that did not change (the run records before the new ones) are
        // found in long strides, not one by one, then up to the first that changed.
        constexpr std::size_t kStride = 4096;
        const std::size_t chunkBytes = sizeof(R) * kChunk;
        const std::size_t whole = chunkBytes * static_cast<std::size_t>(common / kChunk);
        std::size_t same = 0;
        while (same + kStride <= whole && std::memcmp(keptBytes + same, bytes + same, kStride) == 0) same += kStride;
        int first = static_cast<int>(same / chunkBytes);
        while (first < common && SameRecord<R>(keptBytes, bytes, first)) ++first;
        const std::uint32_t sameText = first > 0 ? ends[first - 1] : 0;
        // Between blocks, the kept text of a long unchanged start goes to the file from where it
        // is kept, and only what comes after it is laid in the buffer and then copied to be kept
        // (records added to a run): while that start is most of a long text. Else a long text is
        // laid from the start of the buffer, which then becomes the kept text (and the kept text's
        // room the buffer) instead of being copied.
        const bool startNamed = fd_ >= 0 && open_ == 0 && sameText >= kNamedText &&
                                (r.textSize < kOwnText || 2 * static_cast<std::size_t>(sameText) > r.textSize);
        const bool becomesKept = !startNamed && fd_ >= 0 && open_ == 0 && r.textSize >= kOwnText;
        if (becomesKept) Flush();
        if (startNamed) Name(Piece{static_cast<int>(block), slot, 0, sameText, Piece::kRecords});
        // The text's bytes before the buffer's at start are the named start's (start stands where
        // the text would begin in the buffer: only differences with it are taken).
        const std::size_t start = used_ - (startNamed ? sameText : 0);
        ++open_;
        if (startNamed) keptFrom = sameText;
        // The end of the chunk before c in the text kept (its ends up to the first chunk made anew
        // are this write's too).
        std::uint32_t keptEnd = sameText;
        keptTo = keptEnd;
        // A chunk is one record: a run of records as they were is found first, and their ends
        // are the kept ones moved by what comes before the run's kept text.
        static_assert(kChunk == 1, "a chunk is a record");
        for (int c = first; c < n;) {
            if (c < common && SameRecord<R>(keptBytes, bytes, c)) {
                int e = c + 1;
                while (e < common && SameRecord<R>(keptBytes, bytes, e)) ++e;
                const std::uint32_t from = keptEnd;
                if (keptTo != from) {  // not after the last kept chunk: that text goes first
                    Append(r.text.data() + keptFrom, keptTo - keptFrom);
                    keptFrom = from;
                }
                const std::uint32_t moved = static_cast<std::uint32_t>(used_ - start) - keptFrom;
                keptEnd = keptTo = ends[e - 1];
                if (moved != 0)
                    for (int k = c; k < e; ++k) ends[k] += moved;
                c = e;
                continue;
            }
            Append(r.text.data() + keptFrom, keptTo - keptFrom);
            keptFrom = keptTo = 0;
            if (changedChunk < 0) changedChunk = c;
            if (c < common) {
                keptEnd = ends[c];
                std::memcpy(keptBytes + sizeof(R) * static_cast<std::size_t>(c), bytes + sizeof(R) * static_cast<std::size_t>(c),
                            sizeof(R));
            }
            Row(kind, records[c], 0);
            ends[c] = static_cast<std::uint32_t>(used_ - start);
            ++c;
        }
        Append(r.text.data() + keptFrom, keptTo - keptFrom);
        --open_;
        if (n < keptCount)
            r.records.resize(size);
        else if (n > keptCount)
            r.records.append(bytes + r.records.size(), size - r.records.size());
        // What is kept up to the first chunk made anew stays; the rest is this write's.
        const std::size_t keep = changedChunk < 0 ? static_cast<std::size_t>(n) : static_cast<std::size_t>(changedChunk);
        const std::size_t keepText = keep ? ends[keep - 1] : 0;
        r.recordSize = sizeof(R);
        r.kept = true;
        if (becomesKept) {
            r.text.swap(buffer_);
            r.textSize = used_;
            used_ = 0;
            pieceStart_ = 0;
            Name(Piece{static_cast<int>(block), slot, 0, r.textSize, Piece::kRecords});
            return true;
        }
        r.text.resize(keepText);
        r.text.insert(r.text.end(), buffer_.data() + start + keepText, buffer_.data() + used_);
        r.textSize = r.text.size();
        Pass();
        return true;
    }

    // Hands the rest to the stream; false when it reported a write error.
    bool Finish() {
        Flush();
        if (fd_ >= 0 && !plat::SeekStreamToDescriptor(file_, fd_)) ok_ = false;
        return ok_ && !std::ferror(file_);
    }

private:
    // The places of the long kept texts this write puts in the file, and those the file held as
    // the cache saw it saved, when it is still that file; none where the descriptor's writes
    // do not go where it stands (appending).
    void StartPlacing() {
        std::uint64_t at = 0;
        plat::FileStamp now;
        if (!plat::DescriptorWritePlace(fd_, &at) || !plat::GetFileStamp(file_, &now)) return;
        placing_ = true;
        filePlace_ = at;
        kept_->writtenFile = now;
        auto& files = kept_->savedFiles;
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (it->stamp.device != now.device || it->stamp.inode != now.inode) continue;
            // Written from now on: what it held stands no longer once this write began.
            if (it->stamp == now) kept_->heldTexts.swap(it->texts);
            files.erase(it);
            break;
        }
    }
    // Whether the file holds the kept text of serial, size bytes, where the next byte goes.
    bool HeldInPlace(unsigned long long serial, std::size_t size) {
        const std::vector<PlacedText>& held = kept_->heldTexts;
        while (heldAt_ < held.size() && held[heldAt_].at < filePlace_) ++heldAt_;
        return heldAt_ < held.size() && held[heldAt_].at == filePlace_ && held[heldAt_].size == size &&
               held[heldAt_].serial == serial;
    }

    // Whether a kept block is still right: the capture's marks tell it for the blocks it
    // compared, the bytes of the others are compared here.
    bool StillSame(TextBlock block, int slot, const BlockKey& key, const std::string& keptKey) const {
        if (allSame_) return true;
        const std::vector<unsigned char>* same = nullptr;
        if (marks_ && block == TextBlock::kDiagram) same = &marks_->sameDiagram;
        if (marks_ && block == TextBlock::kPointWays) same = &marks_->samePointWays;
        if (marks_ && block == TextBlock::kPointOrders) same = &marks_->samePointOrders;
        if (same && static_cast<std::size_t>(slot) < same->size()) return (*same)[static_cast<std::size_t>(slot)] != 0;
        return SameKey(key, keptKey);
    }

    void Fields(const SnapshotRow& kind, void* record) {
        if (kind.plainInts && kind.Whole(kCurrentDataVersion)) {
            // Room for every column as an int; a column of another type makes its own.
            const int n = kind.columns.size;
            Room(kIntCommaRoom * static_cast<std::size_t>(n));
            char* out = buffer_.data() + used_;
            for (int i = 0; i < n; ++i) {
                const Column& c = kind.columns.data[i];
                if (c.type == ColumnType::Int) {
                    out = PutIntComma(out, c.getInt ? c.getInt(record) : c.intDefault);
                    continue;
                }
                used_ = static_cast<std::size_t>(out - buffer_.data());
                Field(c, record);
                Room(kIntCommaRoom * static_cast<std::size_t>(n - i));
                out = buffer_.data() + used_;
            }
            used_ = static_cast<std::size_t>(out - buffer_.data());
            return;
        }
        for (int i = 0; i < kind.columns.size; ++i) {
            const Column& c = kind.columns.data[i];
            if (c.InRows(kCurrentDataVersion)) Field(c, record);
        }
    }
    // Whether the entry row's columns are the twelve station arrays in order, each "%d,", giving
    // entry k of its array, or 0 for an entry outside the slots or a missing array: tried once on
    // a station of its own.
    static bool EntryColumnsAreTheArrays() {
        static const bool same = [] {
            const SnapshotRow& kind = snapshot_text::kStationEntryRow;
            if (!kind.plainInts || !kind.Whole(kCurrentDataVersion) || kind.columns.size != snapshot_parts::kStationArrays)
                return false;
            static_assert(std::is_trivially_destructible<Station>::value, "the probe's arrays are its own");
            Station probe{};
            int values[snapshot_parts::kStationArrays][2];
            for (int a = 0; a < snapshot_parts::kStationArrays; ++a) {
                values[a][0] = -1 - a;
                values[a][1] = 1000 + a;
                snapshot_parts::StationArray(probe, a) = values[a];
            }
            for (int a = 0; a < snapshot_parts::kStationArrays; ++a) {
                const Column& c = kind.columns.data[a];
                if (c.type != ColumnType::Int || !c.getInt) return false;
                snapshot_text::StationEntry inside{&probe, 1, 2}, past{&probe, 2, 2}, before{&probe, -1, 2};
                if (c.getInt(&inside) != 1000 + a || c.getInt(&past) != 0 || c.getInt(&before) != 0) return false;
            }
            snapshot_parts::StationArray(probe, 0) = nullptr;
            snapshot_text::StationEntry missing{&probe, 1, 2};
            return kind.columns.data[0].getInt(&missing) == 0;
        }();
        return same;
    }
    // Whether the row of a record of ints has those ints for its columns, in order, each "%d,":
    // tried once on a record whose every int is its own.
    template <class R>
    static bool ColumnsAreTheInts() {
        static const bool same = [] {
            constexpr int n = sizeof(R) / sizeof(int);
            const SnapshotRow& kind = *IntRecord<R>::kRow;
            if (!kind.plainInts || !kind.Whole(kCurrentDataVersion) || kind.columns.size != n) return false;
            int words[n];
            for (int i = 0; i < n; ++i) words[i] = (i % 2 ? 1 : -1) * (1000 + 37 * i);
            R probe;
            std::memcpy(&probe, words, sizeof probe);
            for (int i = 0; i < n; ++i) {
                const Column& c = kind.columns.data[i];
                if (c.type != ColumnType::Int || !c.getInt || c.getInt(&probe) != words[i]) return false;
            }
            return true;
        }();
        return same;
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
    // "%d" and its comma straight into the buffer.
    void IntComma(int v) {
        Room(kIntCommaRoom);
        used_ = static_cast<std::size_t>(PutIntComma(buffer_.data() + used_, v) - buffer_.data());
    }
    // An int in another conversion, through printf.
    void Int(int v, const char* format) {
        char tmp[64];
        const int n = std::snprintf(tmp, sizeof tmp, format, v);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof tmp) Append(tmp, static_cast<std::size_t>(n));
    }
    void Double(double v, const char* format) {
        if (kept_) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            KeptDouble& d = kept_->doubles[(bits ^ bits >> 29 ^ bits >> 47) % KeptDouble::kSlots];
            if (d.format != format || d.bits != bits) {
                const int n = std::snprintf(d.text, sizeof d.text, format, v);
                if (n <= 0 || static_cast<std::size_t>(n) >= sizeof d.text) {
                    d.format = nullptr;
                    Printed(v, format);
                    return;
                }
                d.format = format;
                d.bits = bits;
                d.size = static_cast<std::uint8_t>(n);
            }
            Append(d.text, d.size);
            return;
        }
        Printed(v, format);
    }
    void Printed(double v, const char* format) {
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
        EndIn(buffer_.data() + used_);
    }
    // The line end after a row made at the end of the buffer up to out, in room that holds it.
    void EndIn(char* out) {
        if (crlf_) *out++ = '\r';
        *out++ = '\n';
        used_ = static_cast<std::size_t>(out - buffer_.data());
        Pass();
    }
    // Kept text between blocks: a long one goes to the stream as it is; with the file's
    // descriptor, one of a few hundred bytes is named in the list of what goes to the file
    // (block and slot: the kept block may move in its table before the list is written, its
    // text stays as it is until the next write).
    void Give(TextBlock block, int slot, const std::string& text) {
        if (fd_ >= 0 && open_ == 0 && text.size() >= kNamedText) {
            Name(Piece{static_cast<int>(block), slot, 0, text.size(), Piece::kBlock});
            return;
        }
        if (open_ == 0 && text.size() >= kPiece) {
            Flush();
            if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) ok_ = false;
            return;
        }
        Append(text.data(), text.size());
        Pass();
    }
    // Between blocks, a full piece goes to the stream.
    void Pass() {
        if (open_ == 0 && used_ >= kPiece) Flush();
    }
    void Flush() {
        if (fd_ >= 0) {
            EndBufferPiece();
            WritePieces();
            pieces_.clear();
            used_ = 0;
            pieceStart_ = 0;
            return;
        }
        if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_) ok_ = false;
        used_ = 0;
    }
    // The buffer's rows since the last piece make a piece of their own.
    void EndBufferPiece() {
        if (used_ > pieceStart_) pieces_.push_back(Piece{-1, 0, pieceStart_, used_ - pieceStart_, Piece::kBuffer});
        pieceStart_ = used_;
    }
    // Kept text named to go to the file in its place, after the buffer's rows before it.
    void Name(const Piece& p) {
        EndBufferPiece();
        pieces_.push_back(p);
        if (pieces_.size() >= kMaxPieces) Flush();
    }
    // The pieces in their order, as few calls as the system takes; a long kept text the file
    // holds in its place already is passed over.
    void WritePieces() {
        std::vector<plat::ByteRun>& io = ioList_;
        io.clear();
        for (const Piece& p : pieces_) {
            const std::size_t slot = static_cast<std::size_t>(p.slot);
            const char* data = p.source == Piece::kBuffer  ? buffer_.data() + p.from
                               : p.source == Piece::kBlock ? kept_->blocks[p.block][slot].text.data()
                                                           : kept_->records[p.block][slot].text.data();
            if (placing_ && p.source == Piece::kBlock && p.size >= kPlacedText) {
                const unsigned long long serial = kept_->blocks[p.block][slot].serial;
                kept_->writtenTexts.push_back(PlacedText{filePlace_, p.size, serial});
                if (HeldInPlace(serial, p.size)) {
                    WriteIo(io);
                    io.clear();
                    if (ok_ && !plat::SkipBytes(fd_, p.size)) ok_ = false;
                    kept_->leftInPlace += p.size;
                    filePlace_ += p.size;
                    continue;
                }
            }
            io.push_back(plat::ByteRun{data, p.size});
            filePlace_ += p.size;
        }
        WriteIo(io);
    }
    void WriteIo(const std::vector<plat::ByteRun>& io) {
        if (ok_ && !plat::WriteRuns(fd_, io.data(), io.size())) ok_ = false;
    }
    void Room(std::size_t n) {
        if (used_ + n <= buffer_.size()) return;
        std::size_t size = buffer_.size() < (1 << 16) ? (1 << 16) : buffer_.size() * 2;
        while (size < used_ + n) size *= 2;
        buffer_.resize(size);
    }
    void Append(const char* s, std::size_t n) {
        if (n == 0) return;  // an empty kept text has no storage to copy from
        Room(n);
        std::memcpy(buffer_.data() + used_, s, n);
        used_ += n;
    }

    static constexpr std::size_t kPiece = 1 << 16;
    static constexpr std::size_t kNamedText = 512;  // shorter kept text is copied into the buffer
    static constexpr std::size_t kOwnText = 1 << 14;  // a shorter table's text is copied to be kept
    static constexpr std::size_t kMaxPieces = 1024;
    static constexpr std::size_t kPlacedText = 1 << 15;  // a shorter kept text is written again

    // What goes to the file descriptor: the buffer's bytes [from, from + size), or the kept text
    // of a block's slot or of a run of records.
    struct Piece {
        enum Source : unsigned char { kBuffer, kBlock, kRecords };
        int block;
        int slot;
        std::size_t from;
        std::size_t size;
        Source source;
    };

    std::FILE* const file_;
    const bool crlf_;
    SnapshotTextCache::Kept* const kept_;
    const SnapshotTextMarks* marks_ = nullptr;
    bool allSame_ = false;  // the snapshot is as the cache's last write left it
    std::vector<char>& buffer_;  // [0, used_) is the text not handed on yet; its size only grows
    std::size_t used_ = 0;
    int open_ = 0;  // blocks being made, whose text must stay in the buffer
    const Station* arraysOf_ = nullptr;  // the station whose passenger arrays arrays_ holds
    const int* arrays_[snapshot_parts::kStationArrays] = {};
    bool ok_ = true;
    int fd_ = -1;  // the plain file's descriptor, when kept text is written from where it is kept
    std::vector<Piece> pieces_;
    std::vector<plat::ByteRun> ioList_;
    std::size_t pieceStart_ = 0;  // the buffer's bytes before it are in pieces_
    bool placing_ = false;  // the places of long kept texts are known (see StartPlacing)
    std::uint64_t filePlace_ = 0;  // where the next byte handed to the descriptor goes
    std::size_t heldAt_ = 0;  // the first of the file's held texts that may lie at filePlace_ or past it
};

}  // namespace

int WriteSnapshotFile(std::FILE* file, const Snapshot* s, bool crlfEnds, SnapshotTextCache* cache) {
    if (!file || !s) return 0;
    std::vector<char> own;
    SnapshotTextCache::Kept* kept = cache ? &cache->kept() : nullptr;
    // A snapshot read from a file is never marked: the reference check may still change it.
    const SnapshotTextMarks* marks = s->origin ? nullptr : s->textMarks;
    // The layout walks what it writes through the same references the reader fills; the writer
    // only takes values from them.
    Snapshot& written = *const_cast<Snapshot*>(s);
    bool ok;
    {
        RowWriter w(file, crlfEnds, kept, kept ? kept->buffer : own, marks);
        snapshot_text::SnapshotLayout(w, written);
        ok = w.Finish();
    }
    if (kept) {
        // Every block of the snapshot is now kept as it stands, whatever the stream reported.
        kept->lastWrite = ++g_cachedWrites;
        if (!written.textMarks) written.textMarks = new SnapshotTextMarks;
        written.textMarks->written = s->origin ? 0 : kept->lastWrite;
    }
    return ok ? 1 : 0;
}
