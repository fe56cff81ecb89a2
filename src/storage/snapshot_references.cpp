// The reference check walks the snapshot in the layout of its file, so that every row it checks
// is the row the reader took from the same line; the running values of the rows are held to
// their ranges on the way.
#include "storage/snapshot_references.h"

#include <string>
#include <type_traits>

#include "platform/text/cp932.h"
#include "services/shell_settings.h"
#include "storage/sections.h"
#include "storage/snapshot_layout.h"
#include "storage/snapshot_ranges.h"

namespace {

using snapshot_text::SnapshotRow;
using storage::Column;
using storage::ColumnType;

class ReferenceCheck {
public:
    static constexpr bool kReads = false;
    static constexpr bool kKeepsText = false;

    ReferenceCheck(storage::ReadContext& problems, const SnapshotOrigin& origin, const Snapshot& s)
        : problems_(problems), origin_(origin), snapshot_(s) {}

    // ---- the layout's Io: only the rows the reader noted count ----
    int FileLimit() const { return 0; }
    bool Value(int&) { return true; }
    void Blank() {}
    bool Section(const char*, int&, int) { return true; }
    bool Count(int&, int) { return true; }
    // A train's riders, on the line the reader noted for them.
    template <class Entry>
    bool Entries(const SnapshotRow& kind, int n, Entry entry) {
        if constexpr (std::is_same_v<decltype(entry(1)), snapshot_text::TrainEntry>) {
            const int train = lastTrain_;
            const auto& lines = origin_.trainEntryLines;
            const int line = train >= 0 && static_cast<std::size_t>(train) < lines.size() ? lines[train] : 0;
            HoldTrainPassengers(snapshot_, *entry(1).train, n, Reporter(Where(line, kind.section), train));
        }
        return true;
    }
    template <class R>
    bool Row(const SnapshotRow& kind, R& record, int index) {
        const int row = rows_++;
        if (!Sound(kind, &record))
            storage::ValidateColumnRefs(problems_, Where(LineOf(row), kind.section).c_str(), index, kind.columns, &record);
        if constexpr (std::is_same_v<R, Train>) {
            // After the references of the row: the head rail names a rail of the map.
            lastTrain_ = index;
            HoldTrainRunningValues(snapshot_, record, Reporter(Where(LineOf(row), kind.section), index));
        }
        return true;
    }
    // The rows are the entries after the header the reader put first; the header repeats the
    // first place.
    bool Events(Diagram& d, int index) {
        for (int k = 1; d.events && k < d.eventCapacity; ++k) Row(snapshot_text::kEventRow, d.events[k], index);
        if (d.events && d.eventCapacity > 1 && d.events[0].kind == DEV_HEADER) d.events[0].rail = d.events[1].rail;
        return true;
    }
    bool Orders(Point& p, int index) {
        for (int k = 0; p.orderList && k < p.orderCapacity; ++k) Row(snapshot_text::kPointOrderRow, p.orderList[k], index);
        return true;
    }

    // What the reader changed, with the problems of the restore.
    void ReportNotes() {
        for (const SnapshotOrigin::Note& n : origin_.notes)
            problems_.RecordProblem(Where(n.line, n.section).c_str(), n.record, n.text);
    }

private:
    std::string Where(int line, const char* section) const {
        return plat::Format(g_englishUi ? "%s line %d %s" : "%s %d行目 %s", origin_.file.c_str(), line, section);
    }
    HeldReport Reporter(std::string where, int record) {
        return [this, where = std::move(where), record](const HeldValue& v) {
            problems_.RecordProblem(
                where.c_str(), record,
                plat::Format(Bi("%sの%dは%dから%dまでの範囲にないため%dにしました。", "%s %d is outside %d to %d; set to %d."),
                             v.field.c_str(), v.value, v.low, v.high, v.held));
        };
    }
    static bool Sound(const SnapshotRow& kind, const void* record) {
        for (int i = 0; i < kind.columns.size; ++i) {
            const Column& c = kind.columns.data[i];
            if (c.ref && c.type == ColumnType::Int && c.getInt && !storage::RefIsValid(*c.ref, c.getInt(record)))
                return false;
        }
        return true;
    }
    int LineOf(int row) {
        const auto& breaks = origin_.breaks;
        while (break_ + 1 < breaks.size() && breaks[break_ + 1].row <= row) ++break_;
        return breaks.empty() ? 0 : row + breaks[break_].offset;
    }

    storage::ReadContext& problems_;
    const SnapshotOrigin& origin_;
    const Snapshot& snapshot_;
    int rows_ = 0;
    int lastTrain_ = -1;
    std::size_t break_ = 0;
};

}  // namespace

void CheckSnapshotReferences(Snapshot* s, void* owner) {
    if (!s || !s->origin) return;
    storage::ReadContext problems(owner, kCurrentDataVersion);
    ReferenceCheck check(problems, *s->origin, *s);
    check.ReportNotes();
    s->origin->notes.clear();  // the texts stand as cut: a second restore has nothing to say of them
    snapshot_text::SnapshotLayout(check, *s);
    storage::ReportReadProblems(problems);
}
