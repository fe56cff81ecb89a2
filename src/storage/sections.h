// The table sections of a dia data text: everything after the header. One framework serves every
// section, and two drivers use it: WriteSectionedDiaFile writes the whole text, ReadDiaTables reads
// the split section files back into the record tables and runs the end-of-read checks.
//
// How a section plugs in
// ----------------------
// 1. Describe the rows once, as a table of Columns. Each column names its field, the writer's
//    printf conversion, and the data versions it belongs to: Since(v, default) for a column that
//    rows of version v and later have, Until(v) for one that only older rows have, ReadFrom(v,
//    default) for one every row has but whose value older rows do not carry. The same table drives
//    the writer (WriteColumns writes the columns rows of the current version have) and the reader
//    (ReadColumns finds each column's field for the file's version and stores it, or the default),
//    so the two can never drift apart:
//
//        const Column kRowColumns[] = {
//            IntCol<&Row::originX>("originX", "%3d"),
//            IntCol<&Row::shiftY>("shiftY", "%5d").NoComma(),
//        };
//
//    A column holding the index of a record of another table carries .Ref(kRailRef) (links that
//    may be negative use a signed RefTarget). Once every section is read (and also when a read
//    stops at a failed section, since the user may go on with what was read), the driver calls
//    every section's validate function; ValidateIndexedRefs / ValidateColumnRefs check the Ref
//    columns against their tables, and a value with no record is reported and cleared to 0.
//    All problems of one read are shown in one box ("ファイル読み込み警告").
// 2. Give the section a SectionDef: its slot (the SectionId of its file, or one of the extra
//    slots below), the first data version whose files have it, and its functions. A table
//    indexed by record number only fills an IndexedTable and uses WriteIndexedTable,
//    ReadIndexedTable and ValidateIndexedRefs; a section with a row form of its own (point2,
//    platform, signal, the series tables ...) writes through WriteContext and reads through
//    ReadContext directly. Every index a reader takes from the file is checked before it is used;
//    a bad row goes to ReadContext::RowProblem and is skipped.
// 3. Register the section: one RegisterSection(def) call per section, inside the family's
//    Register...Sections function; the family function is listed once in
//    RegisterSectionFamilies (sections_driver.cpp). The order of writing and reading is the
//    drivers' (kWriteOrder and kReadOrder there), not the family's.
//
// Conversions of older data versions attach to a registered section without touching it:
// SetOlderReader (replaces the section's reader below a version, also where older files have no
// such section), AddRowFixup (runs after every stored row of an IndexedTable) and
// AddSectionFixup (runs after the section, read or not).
//
// Texts in rows: the row form has no quoting, so the writer never lets a text end its field or
// its line: a ',' is written as the full-width comma "，", CR and LF as a space, a lead byte
// without its trail byte is dropped, and the text is cut (never inside a character) to what the
// reader can store. Writing, reading and writing again therefore gives the same bytes. Ini
// sections (sound.ini) keep commas; their keys and values are made safe by SoundKey and the
// sound writer.
//
// Paths are the program's form (CP932, '\'); texts are CP932.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/settings.h"
#include "storage/dia_header.h"

struct Snapshot;
struct Train;
struct Unit;
struct Diagram;
struct AccidentBetween;
struct AccidentRail;
struct AccidentPoint;
struct AccidentUnit;
struct AccidentStation;

namespace storage {

// ---- slots -----------------------------------------------------------------------------------

// The slots of the section table: every SectionId (kSecRail .. kSecStack) names its file section;
// the values below name the sections without a path entry and the read steps that run between
// sections.
enum SectionSlot : int {
    kSlotSeriesAccelerationTables = kSectionCount,  // table_acceleration_<i>.csv, one per series
    kSlotSeriesCurveLimitTables,                     // table_curve_limit_<i>.csv
    kSlotDoorSounds,                                 // read step: the default door sounds
    kSlotRailNames,                                  // read step: completing the rail names
    kSlotCount
};

constexpr int kAnyVersion = INT_MIN;
constexpr int kNoVersion = INT_MAX;

// ---- columns ---------------------------------------------------------------------------------

enum class ColumnType : unsigned char { Int, Double, Text };

// What an index column refers to: valid values are 0 (none) .. limit(); a signed target also
// admits the negative values down to -limit() (rail links that are not open).
struct RefTarget {
    const char* table;  // record type, for messages
    int (*limit)();
    bool isSigned;
};

struct Column {
    const char* name;  // field name, for messages
    ColumnType type;
    const char* format;  // the writer's conversion ("%3d", "%05d", "%4ld", "%5.3lf", "%s")
    bool comma;          // the field is followed by ','
    int since;           // first data version whose rows have the column
    int until;           // first data version whose rows no longer have it
    int readFrom;        // first version whose value is taken; older rows give the default
    int intDefault;
    double doubleDefault;
    const char* textDefault;
    const RefTarget* ref;
    int (*getInt)(const void* record);
    void (*setInt)(void* record, int value);
    double (*getDouble)(const void* record);
    void (*setDouble)(void* record, double value);
    char* (*text)(void* record);
    unsigned textSize;  // bytes of the text field, terminator included

    constexpr Column NoComma() const {
        Column c = *this;
        c.comma = false;
        return c;
    }
    constexpr Column Since(int version, int dflt = 0) const {
        Column c = *this;
        c.since = version;
        c.intDefault = dflt;
        return c;
    }
    constexpr Column SinceDouble(int version, double dflt) const {
        Column c = *this;
        c.since = version;
        c.doubleDefault = dflt;
        return c;
    }
    constexpr Column SinceText(int version, const char* dflt = "") const {
        Column c = *this;
        c.since = version;
        c.textDefault = dflt;
        return c;
    }
    constexpr Column Until(int version) const {
        Column c = *this;
        c.until = version;
        return c;
    }
    constexpr Column ReadFrom(int version, int dflt = 0) const {
        Column c = *this;
        c.readFrom = version;
        c.intDefault = dflt;
        return c;
    }
    constexpr Column Default(int dflt) const {
        Column c = *this;
        c.intDefault = dflt;
        return c;
    }
    constexpr Column Ref(const RefTarget& target) const {
        Column c = *this;
        c.ref = &target;
        return c;
    }

    bool InRows(int version) const { return version >= since && version < until; }
    bool Taken(int version) const { return InRows(version) && version >= readFrom; }
};

namespace detail {

template <class T>
struct MemberOf;
template <class R, class F>
struct MemberOf<F R::*> {
    using Record = R;
    using Field = F;
};
template <auto M>
using RecordOf = typename MemberOf<decltype(M)>::Record;

template <auto M>
int GetInt(const void* r) { return static_cast<const RecordOf<M>*>(r)->*M; }
template <auto M>
void SetInt(void* r, int v) { static_cast<RecordOf<M>*>(r)->*M = v; }
template <auto M, int I>
int GetIntAt(const void* r) { return (static_cast<const RecordOf<M>*>(r)->*M)[I]; }
template <auto M, int I>
void SetIntAt(void* r, int v) { (static_cast<RecordOf<M>*>(r)->*M)[I] = v; }
template <auto M>
double GetDouble(const void* r) { return static_cast<const RecordOf<M>*>(r)->*M; }
template <auto M>
void SetDouble(void* r, double v) { static_cast<RecordOf<M>*>(r)->*M = v; }
template <auto M>
char* TextOf(void* r) { return static_cast<RecordOf<M>*>(r)->*M; }

constexpr Column Base(const char* name, ColumnType type, const char* format) {
    return Column{name,    type,    format,  true,    kAnyVersion, kNoVersion, kAnyVersion, 0, 0.0, "",
                  nullptr, nullptr, nullptr, nullptr, nullptr,     nullptr,    0};
}

}  // namespace detail

// An int field: IntCol<&Rail::station>("station", "%3d").
template <auto M>
constexpr Column IntCol(const char* name, const char* format) {
    static_assert(std::is_same<typename detail::MemberOf<decltype(M)>::Field, int>::value, "an int field");
    Column c = detail::Base(name, ColumnType::Int, format);
    c.getInt = &detail::GetInt<M>;
    c.setInt = &detail::SetInt<M>;
    return c;
}

// Element I of an int array field: IntAtCol<&Target::axisPosition, 3>("axisPosition[3]", "%4d").
template <auto M, int I>
constexpr Column IntAtCol(const char* name, const char* format) {
    using F = typename detail::MemberOf<decltype(M)>::Field;
    static_assert(std::is_array<F>::value && I >= 0 && I < static_cast<int>(std::extent<F>::value),
                  "an element of an int array field");
    Column c = detail::Base(name, ColumnType::Int, format);
    c.getInt = &detail::GetIntAt<M, I>;
    c.setInt = &detail::SetIntAt<M, I>;
    return c;
}

template <auto M>
constexpr Column DoubleCol(const char* name, const char* format) {
    static_assert(std::is_same<typename detail::MemberOf<decltype(M)>::Field, double>::value, "a double field");
    Column c = detail::Base(name, ColumnType::Double, format);
    c.getDouble = &detail::GetDouble<M>;
    c.setDouble = &detail::SetDouble<M>;
    return c;
}

// A fixed text field (char[N]), written with "%s".
template <auto M>
constexpr Column TextCol(const char* name) {
    using F = typename detail::MemberOf<decltype(M)>::Field;
    static_assert(std::is_array<F>::value && std::is_same<typename std::remove_extent<F>::type, char>::value,
                  "a char array field");
    Column c = detail::Base(name, ColumnType::Text, "%s");
    c.text = &detail::TextOf<M>;
    c.textSize = static_cast<unsigned>(sizeof(F));
    return c;
}

// An int column computed from the record (a colour byte, the hours of a time ...). set may be
// null for a column the reader only consumes in a fixup.
constexpr Column CustomIntCol(const char* name, const char* format, int (*get)(const void*),
                              void (*set)(void*, int)) {
    Column c = detail::Base(name, ColumnType::Int, format);
    c.getInt = get;
    c.setInt = set;
    return c;
}

// A column the rows have but nothing keeps: read and dropped; written as its default while the
// current version's rows have it.
constexpr Column IgnoredCol(const char* name, const char* format = "%d") {
    return detail::Base(name, ColumnType::Int, format);
}

struct ColumnList {
    const Column* data = nullptr;
    int size = 0;
    constexpr ColumnList() = default;
    constexpr ColumnList(const Column* d, int n) : data(d), size(n) {}
    template <std::size_t N>
    constexpr ColumnList(const Column (&cols)[N]) : data(cols), size(static_cast<int>(N)) {}
};

// ---- writing ---------------------------------------------------------------------------------

// The timetable a save writes: the current tables, the copy taken at the start of a simulation,
// or the recorded runs of a dia-format log.
struct TimetableSource {
    const Train* trains = nullptr;
    int trainCount = 0;
    const Unit* units = nullptr;
    int unitCount = 0;
    const Diagram* diagrams = nullptr;
    int diagramCount = 0;
    int patternCount = 0;  // d_pattern rows 1..patternCount
    // The disruption lists, records 1..count: after a start the planned ones as they were before
    // it, which a restore of all or a recovery during the run has not cut short.
    const AccidentBetween* accidentBetweens = nullptr;
    int accidentBetweenCount = 0;
    const AccidentRail* accidentRails = nullptr;
    int accidentRailCount = 0;
    const AccidentPoint* accidentPoints = nullptr;
    int accidentPointCount = 0;
    const AccidentUnit* accidentUnits = nullptr;
    int accidentUnitCount = 0;
    const AccidentStation* accidentStations = nullptr;
    int accidentStationCount = 0;
};

class WriteContext {
public:
    WriteContext(std::FILE* file, void* window, bool log, const Snapshot* snapshot)
        : file(file), window(window), log(log), snapshot(snapshot) {}
    ~WriteContext() { Flush(); }
    WriteContext(const WriteContext&) = delete;
    WriteContext& operator=(const WriteContext&) = delete;

    // The fields of a row are gathered here and reach the file in pieces: a writer that writes to
    // file itself does so right after Marker (which hands on what was gathered) or calls Flush.
    std::FILE* const file;
    void* const window;          // owner of message boxes
    const bool log;              // dia-format log: the recorded runs are the timetable
    const Snapshot* const snapshot;  // null: no stack section
    TimetableSource timetable;

    // "#name\n" for the section's file name (and the progress caption). A writer that writes
    // the section of another slot as well (diagram.csv with d_event.csv) registers that slot
    // with write = null; the driver writes an empty section only for slots nobody registered
    // and nobody wrote.
    void Marker(int sectionId);
    void MarkerName(const char* name);
    bool Written(int sectionId) const {
        return sectionId >= 0 && sectionId < kSectionCount && written_[sectionId];
    }

    // One field: the value in the conversion, then ',' when comma.
    void Int(const char* format, int value, bool comma = true);
    void Double(const char* format, double value, bool comma = true);
    // A text field, made safe for the row form (see the top of this file); size is the field's
    // size in the record (the reader keeps at most size - 1 bytes).
    void Text(const char* text, unsigned size, bool comma = true);
    void EndRow() { Put('\n'); }
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Hands what was gathered on to file.
    void Flush();

private:
    static constexpr std::size_t kGathered = 1 << 16;
    // Room for n more bytes (n at most a text field and its comma).
    char* Room(std::size_t n) {
        if (used_ + n > kGathered) Flush();
        return buf_ + used_;
    }
    void Put(char c) { *Room(1) = c, ++used_; }

    bool written_[kSectionCount] = {};
    std::size_t used_ = 0;
    char buf_[kGathered];
};

// The text a row field carries: ',' -> "，", CR/LF -> ' ', lone lead bytes dropped, cut to
// maxBytes without splitting a character. With keepCommas only the line breaks and lone lead
// bytes are changed (ini values).
std::string SafeFieldText(const char* text, std::size_t size, std::size_t maxBytes, bool keepCommas = false);

// Writes the columns rows of the current data version have, in table order.
void WriteColumns(WriteContext& ctx, ColumnList columns, const void* record);

// ---- reading ---------------------------------------------------------------------------------

class ReadContext {
public:
    ReadContext(void* window, int version);
    ~ReadContext();
    ReadContext(const ReadContext&) = delete;
    ReadContext& operator=(const ReadContext&) = delete;

    void* const window;
    const int version;  // g_dataVersion of the file

    // Opens the section file g_sectionPaths[sectionId] (text mode) and reads it whole; a failure
    // to open is shown ("読み込みファイル'%s'は開けませんでした。\n", "ファイル読み込みエラー") and
    // gives false.
    bool Open(int sectionId);
    bool OpenPath(const char* path, const char* shownName);
    // Closes the open section; a failure to read or close its file is shown and gives false.
    bool Close();
    bool IsOpen() const { return open_; }
    // The text of the open section (line breaks as '\n'), for a reader of its own that does not
    // use Next.
    std::string_view Content() const { return content_; }

    // The next complete line, split into fields; false at the end of the section (a last line
    // without a newline is not read). Empty lines are returned like any other. A line longer than
    // 4095 bytes keeps its first 4095 (whole characters) and is reported as a row problem, as
    // are a field cut to 255 bytes, a NUL byte (which ends the line) and a CR inside the line
    // (which does not end it).
    bool Next();
    const char* Line() const;
    int LineNumber() const { return lineNumber_; }
    // Counts the lines of a character reader that does not use Next.
    void SetLineNumber(int n) { lineNumber_ = n; }
    // Fields of the current line, as SplitCsvLine cuts them (at most 1024; a NUL byte ends the
    // line); a field past the last one reads as 0, 0.0 and "". Values are taken from the line
    // when asked for.
    int Fields() const;
    int Int(int k) const;
    double Double(int k) const;
    const char* Text(int k) const;
    // True for a field past the last one, or one of blanks only.
    bool FieldBlank(int k) const;

    // Name of the open section, as the messages show it ("rail.csv").
    const std::string& SectionName() const { return section_; }
    void SetSectionName(const std::string& name) { section_ = name; }

    // A row that was not stored, or a value that was changed: "<section> <line>行目: text".
    void RowProblem(const std::string& text);
    // A value found wrong after the read: "<section> レコード<record>: text".
    void RecordProblem(const char* section, int record, const std::string& text);
    // A problem at a line of a section read without Next: "<section> <line>行目: text".
    void LineProblem(const char* section, int line, const std::string& text);
    const std::vector<std::string>& Problems() const { return problems_; }
    int ProblemCount() const { return problemCount_; }

    // The running state of executed data (the stack section), handed to the opener.
    Snapshot* loadedSnapshot = nullptr;

private:
    void AddProblem(std::string text);

    void ClearLine();
    void FindFields();  // where the fields of the current line lie

    bool open_ = false;
    bool readFailed_ = false;     // reading or closing the file failed: reported by Close
    std::string text_;            // the open section as read from its file
    std::string_view content_;    // the open section: text_, or as the split kept it
    std::size_t next_ = 0;        // where its next line starts
    std::string path_;
    std::string section_;
    int lineNumber_ = 0;
    int cutField_ = -1;  // the first field of the current line cut to 255 bytes, -1 for none
    struct Buffers;
    std::unique_ptr<Buffers> buf_;
    std::vector<std::string> problems_;  // the first ones, as shown
    int problemCount_ = 0;
};

// Stores the columns of the current line, for ctx.version, into record: column k's field is
// found by counting the columns earlier rows of that version have, from field `first` on.
// Columns the version has not taken get their default.
// A number column whose field the row lacks (or leaves empty) reads as its default of 0 and is
// reported as a row problem. Returns the first such column, null when the row has them all.
const Column* ReadColumns(ReadContext& ctx, ColumnList columns, void* record, int first = 1);
// As ReadColumns, without the report: for a reader that deals with a missing field itself.
const Column* ReadColumnsQuietly(const ReadContext& ctx, ColumnList columns, void* record, int first = 1);
// The value column `index` of the table gets from the current line (its default when the
// version does not take it): lets a reader check a value before it stores the row.
int ColumnInt(const ReadContext& ctx, ColumnList columns, int index, int first = 1);

// Checks every ref column of one record; a bad value is reported (section, record) and set to 0.
void ValidateColumnRefs(ReadContext& ctx, const char* section, int record, ColumnList columns, void* rec);
// Whether value is a valid reference to target.
bool RefIsValid(const RefTarget& target, int value);

// ---- tables indexed by record number ---------------------------------------------------------

// The size a table that grows to the indexes read takes for index i: rows beyond its [StructSize]
// size come one by one, so it grows in steps (not one record at a time, which is quadratic).
inline int StepGrowth(int i, int capacity) { return std::min(std::max(i, capacity + capacity / 2), kMaxStructSize); }

struct IndexedTable {
    int section;              // SectionId of the file
    const char* indexFormat;  // conversion of the record index (column 0)
    ColumnList columns;       // columns 1 ..
    int firstWritten;         // first record the writer writes (0 or 1)
    bool skipZero;            // the reader drops rows with index 0
    int* count;               // the table's count: 0 before the section, then the largest index
    int (*capacity)();        // records the table holds; a stored index must be below it
    void* (*record)(int i);   // record i, 0 <= i < capacity
    // Tables that grow to the indexes read (null: the size allocated from [StructSize] holds).
    void (*grow)(int i) = nullptr;
    int growLimit = 0;  // largest index a growing table takes
    // Bytes grow(i) asks for (null: not weighed); a row whose growth does not fit in memory is
    // reported and skipped.
    std::uint64_t (*growBytes)(int i) = nullptr;
    // Optional steps of the reader: before the first row; a check before a row is stored
    // (false: the row is skipped; it reports why); after each stored row; after the section.
    void (*beforeRead)(ReadContext&) = nullptr;
    bool (*accept)(ReadContext&, int index) = nullptr;
    void (*afterRow)(ReadContext&, int index, void* record) = nullptr;
    void (*afterRead)(ReadContext&) = nullptr;
    // Optional source of the writer (the timetable of a save): records and count to write.
    const void* (*writeRecord)(const WriteContext&, int i) = nullptr;
    int (*writeCount)(const WriteContext&) = nullptr;
};

// Marker, then rows firstWritten..count: the index, then the columns.
bool WriteIndexedTable(WriteContext& ctx, const IndexedTable& table);
// Opens the section, reads every row into its record (index checked against the table), closes.
bool ReadIndexedTable(ReadContext& ctx, const IndexedTable& table, int slot);
// ValidateColumnRefs for records 1..count.
void ValidateIndexedRefs(ReadContext& ctx, const IndexedTable& table);

// ---- registry --------------------------------------------------------------------------------

struct SectionDef {
    int slot = -1;
    int readFrom = kAnyVersion;  // first data version whose files have the section
    bool (*write)(WriteContext&) = nullptr;  // null: nothing written in this slot
    bool (*read)(ReadContext&) = nullptr;    // null: nothing read; false ends the read (reported)
    void (*validate)(ReadContext&) = nullptr;  // after every section: check the references
};

// The drivers of an indexed table as section functions, and the two ways to make a SectionDef.
template <const IndexedTable& T>
bool WriteTable(WriteContext& ctx) {
    return WriteIndexedTable(ctx, T);
}
template <const IndexedTable& T, int Slot>
bool ReadTable(ReadContext& ctx) {
    return ReadIndexedTable(ctx, T, Slot);
}
template <const IndexedTable& T>
void ValidateTable(ReadContext& ctx) {
    ValidateIndexedRefs(ctx, T);
}
inline SectionDef CustomSection(int slot, int readFrom, bool (*write)(WriteContext&), bool (*read)(ReadContext&),
                              void (*validate)(ReadContext&)) {
    SectionDef s;
    s.slot = slot;
    s.readFrom = readFrom;
    s.write = write;
    s.read = read;
    s.validate = validate;
    return s;
}
template <const IndexedTable& T, int Slot>
SectionDef IndexedSection(int readFrom) {
    return CustomSection(Slot, readFrom, &WriteTable<T>, &ReadTable<T, Slot>, &ValidateTable<T>);
}

// Adds the section of its slot; true when it replaced an earlier one.
bool RegisterSection(const SectionDef& def);
const SectionDef* FindSection(int slot);
// Removes a slot's def and its conversions (tests that stand a section in).
void UnregisterSection(int slot);

using OlderReader = bool (*)(ReadContext&);
using RowFixup = void (*)(ReadContext&, int index, void* record);
using SectionFixup = void (*)(ReadContext&);
// Below version `below`, the slot is read by `reader` instead of its own reader.
void SetOlderReader(int slot, int below, OlderReader reader);
void AddRowFixup(int slot, RowFixup fixup);
void AddSectionFixup(int slot, SectionFixup fixup);
void RemoveRowFixup(int slot, RowFixup fixup);
void RemoveSectionFixup(int slot, SectionFixup fixup);
// What the read driver asks: the older reader for a version (null: the slot's own reader), and
// running a slot's section fixups. ReadIndexedTable runs the row fixups of the slot it is given.
OlderReader OlderReaderFor(int slot, int version);
void RunSectionFixups(ReadContext& ctx, int slot);

// Registers every family once (the drivers call it; tests may too).
void EnsureSectionsRegistered();
// The same, and again each family whose sections someone unregistered since (tests do between
// cases).
void RegisterMissingSections();

// ---- sound.ini -------------------------------------------------------------------------------

constexpr int kSoundNameSize = 256;
// The default door sounds (group ドア開 key open, group ドア閉 key close).
extern char g_doorOpenSound[kSoundNameSize];
extern char g_doorCloseSound[kSoundNameSize];

// Looks a name up in the sound.ini section (g_sectionPaths[kSecSound]): dflt when the section,
// the group or the key is missing. out holds size bytes.
void ReadSoundEntry(const char* group, const char* key, const char* dflt, char* out, unsigned size);
// The key under which a name is written to an ini group, or "" when the name cannot be a key
// (empty, or starting with '[' or ';', or holding '='). A name starting with '#' gets a leading
// blank, so its line never starts a section of the dia text.
std::string SoundKey(const char* name, std::size_t size);

void RegisterSoundSection();

// ---- drivers ---------------------------------------------------------------------------------

// What the drivers need of the view manager and of the layers above; every member may be
// empty (the step is then left out).
struct DiaTableHooks {
    // Writing.
    std::function<bool(TimetableSource*)> initialTimetable;  // after a start: the initial copy
    // Reading, before the tables are allocated.
    std::function<void()> destroyInitialData;
    // End-of-read steps of other owners.
    std::function<bool()> extensionEnabled;
    std::function<void(void* window)> repairOldMap;
    std::function<void()> mergeDuplicateSeries;
    std::function<void()> initRunRecords;
    std::function<void(unsigned message)> postToMainWindow;
    std::function<void()> upgradeSeriesData;
    std::function<void()> recalcTrainPerformance;
    std::function<int(void* window)> convertSignalAspects;
    std::function<void()> clearCurrentFilePaths;
    std::function<void()> syncUnitDiagrams;
    std::function<void(void* window)> deleteTemporaryDias;
    std::function<void()> fixDiagramRouteLists;
    std::function<void(void* window)> autoMeasureAllDias;
    std::function<void()> rebuildJumps;
    std::function<void()> deriveJumpLabels;
};
extern DiaTableHooks g_diaTableHooks;

// Writes the whole dia text to path (text mode, through a temporary file): header, every
// section in file order, the stack section with a snapshot. 1 success, 0 failure (reported).
int WriteSectionedDiaFile(const char* path, int logFlag, const Snapshot* snapshot, void* window);
// The same, leaving the text written in *keptText (when not null) for the packing; durable false
// leaves out flushing the file to the disk (a temporary text that is packed at once).
int WriteSectionedDiaFile(const char* path, int logFlag, const Snapshot* snapshot, void* window,
                          std::string* keptText, bool durable);

// Reads every table section named by the header already read (g_dataVersion, g_sectionPaths),
// allocating the tables from [StructSize], then runs the end-of-read checks. 1 success, 0
// failure (reported; the tables read so far stay).
int ReadDiaTables(void* window);

// The running state the last read found (null: none); the caller takes it over.
Snapshot* TakeLoadedSnapshot();

// The steps of ReadDiaTables, for the callers that need one alone.
bool AllocateTablesFromStructSize(const char* headerPath, void* window);
void RunPostReadChecks(ReadContext& ctx);
void ReportReadProblems(const ReadContext& ctx);

}  // namespace storage
