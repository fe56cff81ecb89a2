/*
 * Saves and loads the five lists of disruption records as CSV, one row per record. A column table
 * describes each record type, and the templates for writing, reading and checking all work from
 * it, while ListOf ties the type to its global array and section number. Rows come either from the
 * section reader or from a plain stream, and ReadList treats both alike. Loading fills arrays that
 * already exist, and records are counted from 1 throughout. RegisterAccidentSections hands the
 * finished sections over.
 */
#include "storage/accident_sections.h"

#include <memory>

#include "model/accident.h"
#include "model/csv.h"
#include "services/shell_settings.h"
#include "platform/text/cp932.h"
#include "storage/data_versions.h"
#include "storage/map_sections.h"
#include "storage/train_sections.h"

namespace storage {

namespace {

// ---- columns ---------------------------------------------------------------------------------

template <class R, int AccidentSchedule::*F>
int ScheduleTime(const void* r) {
    // The field is a template argument, so each column gets a plain function that fits the untyped
    // Column record. A record without a schedule reads as 0 in all four times.
    const AccidentSchedule* s = static_cast<const R*>(r)->schedule;
    return s ? s->*F : 0;
}
template <class R, int AccidentSchedule::*F>
void SetScheduleTime(void* r, int v) {
    // Taken by reference so that a newly made schedule is stored in the record; its other times
    // start at 0.
    AccidentSchedule*& s = static_cast<R*>(r)->schedule;
    if (!s) s = new AccidentSchedule{};
    s->*F = v;
}

// Written for a record without a text block: five empty texts.
char* NoText() {
    // One buffer shared by all records without texts. The accessor hands out a writable pointer,
    // so the buffer is emptied at each call in case something was written to it.
    static char empty[kAccidentTextSize];
    empty[0] = '\0';
    return empty;
}
template <class R, int K>
char* TextOf(void* r) {
    // Fine for writing a file, but a text stored through this pointer without a block would be
    // lost. ReadList therefore makes the block before it stores a row.
    AccidentTexts* t = static_cast<R*>(r)->texts;
    return t ? t->text[K] : NoText();
}

template <class R, int AccidentSchedule::*F>
constexpr Column ScheduleCol(const char* name) {
    return CustomIntCol(name, "%d", &ScheduleTime<R, F>, &SetScheduleTime<R, F>);
}

template <class R, int K>
constexpr Column TextsCol(const char* name) {
    // textSize is the limit StoreRow copies by, so it must match the size of the texts in the
    // block.
    Column c = detail::Base(name, ColumnType::Text, "%s");
    c.text = &TextOf<R, K>;
    c.textSize = kAccidentTextSize;
    return c;
}

// The nine columns each of the five tables ends with: four times, then five texts. Fields are
// matched by position and not by name, so changing the order here changes the file format of all
// five lists.
#define ACCIDENT_SCHEDULE_AND_TEXTS(R)                                                             \
    ScheduleCol<R, &AccidentSchedule::start>("start"),                                             \
        ScheduleCol<R, &AccidentSchedule::intermediate>("intermediate"),                           \
        ScheduleCol<R, &AccidentSchedule::expected>("expected"),                                   \
        ScheduleCol<R, &AccidentSchedule::end>("end"), TextsCol<R, kAccidentTitle>("title"),       \
        TextsCol<R, kAccidentStartText>("startText"), TextsCol<R, kAccidentStatusText>("statusText"), \
        TextsCol<R, kAccidentExpectedText>("expectedText"), TextsCol<R, kAccidentEndText>("endText")

// These give the highest record number a link may hold, and 0 while the array does not exist. They
// are functions so that the count is read when a link is checked, not when the tables are set up.
int BetweenLimit() { return g_accidentBetweens ? g_accidentBetweenCount : 0; }
int RailListLimit() { return g_accidentRails ? g_accidentRailCount : 0; }
int PointListLimit() { return g_accidentPoints ? g_accidentPointCount : 0; }
int UnitListLimit() { return g_accidentUnits ? g_accidentUnitCount : 0; }
int StationListLimit() { return g_accidentStations ? g_accidentStationCount : 0; }

}  // namespace

// Targets for links to records of these lists. They are not to be mixed up with kRailRef,
// kPointRef, kUnitRef and kStationRef below, which the tables use for the rail, point, unit or
// station a record is about.
const RefTarget kBetweenListRef = {"AccidentBetween", &BetweenLimit, false};
const RefTarget kRailListRef = {"AccidentRail", &RailListLimit, false};
const RefTarget kPointListRef = {"AccidentPoint", &PointListLimit, false};
const RefTarget kUnitListRef = {"AccidentUnit", &UnitListLimit, false};
const RefTarget kStationListRef = {"AccidentStation", &StationListLimit, false};

namespace {

// The place in the table is the field number in the row: counting from 0, speedLimit is field 3,
// and the shared columns start at field 6, which makes 15 fields in all.
const Column kBetween[] = {
    IntCol<&AccidentBetween::targetA>("targetA", "%d").Ref(kTargetRef),
    IntCol<&AccidentBetween::targetB>("targetB", "%d").Ref(kTargetRef),
    IntCol<&AccidentBetween::reserved>("reserved", "%d"),
    IntCol<&AccidentBetween::speedLimit>("speedLimit", "%d"),
    IntCol<&AccidentBetween::groupLink>("groupLink", "%d").Ref(kBetweenListRef),
    IntCol<&AccidentBetween::origin>("origin", "%d"),
    ACCIDENT_SCHEDULE_AND_TEXTS(AccidentBetween),
};

// groupLink leads to another record of this same list, betweenLink across to the list of
// AccidentBetween records; each has its own limit.
const Column kRail[] = {
    IntCol<&AccidentRail::rail>("rail", "%d").Ref(kRailRef),
    IntCol<&AccidentRail::stopFlag>("stopFlag", "%d"),
    IntCol<&AccidentRail::speedLimit>("speedLimit", "%d"),
    IntCol<&AccidentRail::groupLink>("groupLink", "%d").Ref(kRailListRef),
    IntCol<&AccidentRail::betweenLink>("betweenLink", "%d").Ref(kBetweenListRef),
    IntCol<&AccidentRail::origin>("origin", "%d"),
    ACCIDENT_SCHEDULE_AND_TEXTS(AccidentRail),
};

// Only three columns of its own, so start is field 3 here and field 6 in a rail row. A row read
// with another list's table would land in the wrong fields.
const Column kPoint[] = {
    IntCol<&AccidentPoint::point>("point", "%d").Ref(kPointRef),
    IntCol<&AccidentPoint::groupLink>("groupLink", "%d").Ref(kPointListRef),
    IntCol<&AccidentPoint::origin>("origin", "%d"),
    ACCIDENT_SCHEDULE_AND_TEXTS(AccidentPoint),
};

const Column kUnit[] = {
    IntCol<&AccidentUnit::unit>("unit", "%d").Ref(kUnitRef),
    IntCol<&AccidentUnit::speedLimit>("speedLimit", "%d"),
    IntCol<&AccidentUnit::groupLink>("groupLink", "%d").Ref(kUnitListRef),
    IntCol<&AccidentUnit::origin>("origin", "%d"),
    ACCIDENT_SCHEDULE_AND_TEXTS(AccidentUnit),
};

const Column kStation[] = {
    IntCol<&AccidentStation::station>("station", "%d").Ref(kStationRef),
    IntCol<&AccidentStation::surgeFactor>("surgeFactor", "%d"),
    IntCol<&AccidentStation::groupLink>("groupLink", "%d").Ref(kStationListRef),
    IntCol<&AccidentStation::origin>("origin", "%d"),
    ACCIDENT_SCHEDULE_AND_TEXTS(AccidentStation),
};

#undef ACCIDENT_SCHEDULE_AND_TEXTS

// There is no general body, so a new record type without its own version does not build.
template <class R>
ColumnList ColumnsOf();
template <>
ColumnList ColumnsOf<AccidentBetween>() { return kBetween; }
template <>
ColumnList ColumnsOf<AccidentRail>() { return kRail; }
template <>
ColumnList ColumnsOf<AccidentPoint>() { return kPoint; }
template <>
ColumnList ColumnsOf<AccidentUnit>() { return kUnit; }
template <>
ColumnList ColumnsOf<AccidentStation>() { return kStation; }

// ---- writing ---------------------------------------------------------------------------------

template <class R>
void WriteList(std::FILE* file, const R* list, int count) {
    // Without a list nothing is written, whatever the count says.
    if (!list) return;
    // Made from the file alone, so the same code serves a section and a plain stream.
    WriteContext ctx(file, nullptr, false, nullptr);
    // count is the last index, not the array size: count 3 writes list[1] to list[3], and list[0]
    // is left out.
    for (int n = 1; n <= count; ++n) {
        WriteColumns(ctx, ColumnsOf<R>(), &list[n]);
        ctx.EndRow();
    }
}

// ---- reading ---------------------------------------------------------------------------------

// Rows of an open stream, split as the section reader splits them.
class StreamRows {
public:
    // The buffers hold every field at full size and therefore live on the heap, not on the
    // caller's stack. The file is only borrowed and is not closed here.
    explicit StreamRows(std::FILE* file) : file_(file), buf_(new Buffers) {}
    bool Next() {
        // Reset before reading, so after the last row Int and Text give 0 and "" and not the
        // fields of the row before.
        fields_ = 0;
        int commas = 0;
        if (!file_ || !ReadCsvLine(file_, buf_->line, &commas, kCsvLineSize)) return false;
        SplitCsvLine(buf_->line, buf_->ints, nullptr, buf_->texts, kCsvMaxFields);
        // Fields are one more than commas: 14 commas make 15 fields. The cap keeps the count
        // within the arrays.
        fields_ = commas + 1 < kCsvMaxFields ? commas + 1 : kCsvMaxFields;
        return true;
    }
    // A row shorter than the table gives 0 for the missing numbers, not what an earlier, longer
    // row left in the buffer.
    int Int(int k) const { return k >= 0 && k < fields_ ? buf_->ints[k] : 0; }
    const char* Text(int k) const { return k >= 0 && k < fields_ ? buf_->texts[k] : ""; }

private:
    struct Buffers {
        char line[kCsvLineSize];
        int ints[kCsvMaxFields];
        char texts[kCsvMaxFields][kCsvFieldSize];
    };
    std::FILE* file_;
    std::unique_ptr<Buffers> buf_;
    int fields_ = 0;
};

// The section reader's rows.
class ContextRows {
public:
    // Offers the same three calls as StreamRows, which is all ReadList needs. It keeps a
    // reference, so the context must outlive it.
    explicit ContextRows(ReadContext& ctx) : ctx_(ctx) {}
    bool Next() { return ctx_.Next(); }
    int Int(int k) const { return ctx_.Int(k); }
    const char* Text(int k) const { return ctx_.Text(k); }

private:
    ReadContext& ctx_;
};

// Every column of the row in table order (the rows have no version-dependent columns).
template <class Rows>
void StoreRow(const Rows& rows, ColumnList columns, void* record) {
    // k is both the column and the field number. A column that cannot be stored still uses up its
    // field, so those after it stay in step.
    for (int k = 0; k < columns.size; ++k) {
        const Column& c = columns.data[k];
        if (c.type == ColumnType::Text) {
            // Cut to the column's size, so a long text in the file cannot run over the record.
            if (c.text) plat::CopyText(c.text(record), c.textSize, rows.Text(k));
        } else if (c.setInt) {
            c.setInt(record, rows.Int(k));
        }
    }
}

template <class R, class Rows>
int ReadList(Rows& rows, R* list, int count) {
    if (!list) return 0;
    int n = 0;
    // The room is tested before the next row is fetched, so a full list leaves the following row
    // unread. ReadSection depends on this to count the surplus.
    while (n < count && rows.Next()) {
        // The index is raised first, so the first row goes to list[1] and n ends as the number of
        // rows stored.
        R& r = list[++n];
        // Blocks the record already has are reused and their fields overwritten; only missing ones
        // are made.
        if (!r.schedule) r.schedule = new AccidentSchedule{};
        if (!r.texts) r.texts = new AccidentTexts{};
        StoreRow(rows, ColumnsOf<R>(), &r);
    }
    return n;
}

// ---- the sections ----------------------------------------------------------------------------

template <class R>
struct ListOf;
// The array, count and capacity are asked for through functions because the globals behind them
// can change from one load to the next. Without an array the capacity is 0, which makes Room 0.
template <>
struct ListOf<AccidentBetween> {
    static constexpr int kSection = kSecAccidentBetween;
    static AccidentBetween* List() { return g_accidentBetweens; }
    static int Count() { return g_accidentBetweenCount; }
    static int Capacity() { return g_accidentBetweens ? g_accidentBetweenCapacity : 0; }
};
template <>
struct ListOf<AccidentRail> {
    static constexpr int kSection = kSecAccidentRail;
    static AccidentRail* List() { return g_accidentRails; }
    static int Count() { return g_accidentRailCount; }
    static int Capacity() { return g_accidentRails ? g_accidentRailCapacity : 0; }
};
template <>
struct ListOf<AccidentPoint> {
    static constexpr int kSection = kSecAccidentPoint;
    static AccidentPoint* List() { return g_accidentPoints; }
    static int Count() { return g_accidentPointCount; }
    static int Capacity() { return g_accidentPoints ? g_accidentPointCapacity : 0; }
};
template <>
struct ListOf<AccidentUnit> {
    static constexpr int kSection = kSecAccidentUnit;
    static AccidentUnit* List() { return g_accidentUnits; }
    static int Count() { return g_accidentUnitCount; }
    static int Capacity() { return g_accidentUnits ? g_accidentUnitCapacity : 0; }
};
template <>
struct ListOf<AccidentStation> {
    static constexpr int kSection = kSecAccidentStation;
    static AccidentStation* List() { return g_accidentStations; }
    static int Count() { return g_accidentStationCount; }
    static int Capacity() { return g_accidentStations ? g_accidentStationCapacity : 0; }
};

// The records a list can hold from 1 on.
template <class R>
int Room() {
    // Slot 0 takes up one place of the capacity. With capacity 10 the last index is 9, so count 12
    // gives 9 and count 4 stays 4; with no array the last index is -1 and the result 0.
    int c = ListOf<R>::Count();
    int top = ListOf<R>::Capacity() - 1;
    if (c > top) c = top;
    return c < 0 ? 0 : c;
}

// The list a file holds: the timetable source's (after a start the one from before it).
void SourceList(const TimetableSource& t, const AccidentBetween** list, int* count) {
    *list = t.accidentBetweens, *count = t.accidentBetweenCount;
}
// The type of the list pointer WriteSection passes picks the overload, so a new record type needs
// one of its own here.
void SourceList(const TimetableSource& t, const AccidentRail** list, int* count) {
    *list = t.accidentRails, *count = t.accidentRailCount;
}
void SourceList(const TimetableSource& t, const AccidentPoint** list, int* count) {
    *list = t.accidentPoints, *count = t.accidentPointCount;
}
void SourceList(const TimetableSource& t, const AccidentUnit** list, int* count) {
    *list = t.accidentUnits, *count = t.accidentUnitCount;
}
void SourceList(const TimetableSource& t, const AccidentStation** list, int* count) {
    *list = t.accidentStations, *count = t.accidentStationCount;
}

template <class R>
bool WriteSection(WriteContext& ctx) {
    // The marker is written even when the list is missing or empty, so the section is still there,
    // just without rows.
    ctx.Marker(ListOf<R>::kSection);
    const R* list = nullptr;
    int count = 0;
    // Saving takes the list from the context's timetable source, whereas loading fills the global
    // array given by ListOf.
    SourceList(ctx.timetable, &list, &count);
    WriteList(ctx.file, list, list ? count : 0);
    return true;
}

template <class R>
bool ReadSection(ReadContext& ctx) {
    // Without the section nothing is touched: the list keeps what it holds and the caller gets
    // false.
    if (!ctx.Open(ListOf<R>::kSection)) return false;
    ContextRows rows(ctx);
    const int count = Room<R>();
    ReadList(rows, ListOf<R>::List(), count);
    // The list was sized from [StructSize]; rows past it have no record to go to.
    int extra = 0;
    while (ctx.Next()) ++extra;
    // With room for 2 and 5 rows in the section, ReadList takes 2 and the loop counts 3, so the
    // message names 2 and 3. Both wordings must take the count first and the surplus second. The
    // surplus does not by itself make the read fail; the result comes from Close.
    if (extra > 0)
        ctx.RowProblem(plat::Format(Bi("[StructSize]の件数%dを超える%d行は読み込みません。",
                                       "rows beyond the [StructSize] count %d are not read (%d rows)."),
                                    count, extra));
    return ctx.Close();
}

template <class R>
void ValidateList(ReadContext& ctx) {
    const char* name = kSectionFileNames[ListOf<R>::kSection];
    R* list = ListOf<R>::List();
    // The same bound as for reading, so the check never goes past the array even if the count is
    // larger.
    const int n = Room<R>();
    for (int i = 1; list && i <= n; ++i) ValidateColumnRefs(ctx, name, i, ColumnsOf<R>(), &list[i]);
}

template <class R>
SectionDef AccidentSection() {
    // The slot and the three callbacks all come from R, so they cannot be mixed between lists;
    // readFrom is the same for all five.
    SectionDef s;
    s.slot = ListOf<R>::kSection;
    s.readFrom = kVersionDisruptions;
    s.write = &WriteSection<R>;
    s.read = &ReadSection<R>;
    s.validate = &ValidateList<R>;
    return s;
}

}  // namespace

// For plain streams: rows only, with no section marker before them. The type of the list picks the
// overload, and the file stays open for the caller.
void WriteTrackAccidentList(std::FILE* file, const AccidentBetween* list, int count) { WriteList(file, list, count); }
void WriteTrackAccidentList(std::FILE* file, const AccidentRail* list, int count) { WriteList(file, list, count); }
void WritePointAccidentList(std::FILE* file, const AccidentPoint* list, int count) { WriteList(file, list, count); }
void WriteUnitAccidentList(std::FILE* file, const AccidentUnit* list, int count) { WriteList(file, list, count); }
void WriteStationAccidentList(std::FILE* file, const AccidentStation* list, int count) {
    WriteList(file, list, count);
}

// The list needs count + 1 records, since filling starts at index 1. The result is the number of
// rows stored; rows beyond count stay unread in the stream and are not reported.
int ReadTrackAccidentList(std::FILE* file, AccidentBetween* list, int count) {
    StreamRows rows(file);
    return ReadList(rows, list, count);
}
int ReadTrackAccidentList(std::FILE* file, AccidentRail* list, int count) {
    StreamRows rows(file);
    return ReadList(rows, list, count);
}
int ReadPointAccidentList(std::FILE* file, AccidentPoint* list, int count) {
    StreamRows rows(file);
    return ReadList(rows, list, count);
}
int ReadUnitAccidentList(std::FILE* file, AccidentUnit* list, int count) {
    StreamRows rows(file);
    return ReadList(rows, list, count);
}
// Told apart from the overload above by its list type alone: this one fills station records and
// uses the station columns.
int ReadUnitAccidentList(std::FILE* file, AccidentStation* list, int count) {
    StreamRows rows(file);
    return ReadList(rows, list, count);
}

// Runs the same check as the sections' validate callbacks, over all five lists in one call.
void ValidateAccidentLists(ReadContext& ctx) {
    ValidateList<AccidentBetween>(ctx);
    ValidateList<AccidentRail>(ctx);
    ValidateList<AccidentPoint>(ctx);
    ValidateList<AccidentUnit>(ctx);
    ValidateList<AccidentStation>(ctx);
}

// The very tables the sections read and write by, made available outside the unnamed namespace, so
// their users follow the file format.
const ColumnList kAccidentBetweenColumns = kBetween;
const ColumnList kAccidentRailColumns = kRail;
const ColumnList kAccidentPointColumns = kPoint;
const ColumnList kAccidentUnitColumns = kUnit;
const ColumnList kAccidentStationColumns = kStation;

// The section definitions are built here and nowhere else, so the write and read callbacks can be
// reached only after this call.
void RegisterAccidentSections() {
    RegisterSection(AccidentSection<AccidentBetween>());
    RegisterSection(AccidentSection<AccidentRail>());
    RegisterSection(AccidentSection<AccidentPoint>());
    RegisterSection(AccidentSection<AccidentUnit>());
    RegisterSection(AccidentSection<AccidentStation>());
}

}  // namespace storage
