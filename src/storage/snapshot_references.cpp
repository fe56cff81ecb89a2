// The reference check walks the snapshot in the layout of its file, so that every row it checks
// is the row the reader took from the same line.
#include "storage/snapshot_references.h"

#include <string>

#include "platform/text/cp932.h"
#include "services/shell_settings.h"
#include "storage/sections.h"
#include "storage/snapshot_layout.h"

namespace {

using snapshot_text::SnapshotRow;
using storage::Column;
using storage::ColumnType;

class ReferenceCheck {
public:
    static constexpr bool kReads = false;
    static constexpr bool kKeepsText = false;

    ReferenceCheck(storage::ReadContext& problems, const SnapshotOrigin& origin)
        : problems_(problems), origin_(origin) {}

    // ---- the layout's Io: only the rows the reader noted count ----
    int FileLimit() const { return 0; }
    bool Value(int&) { return true; }
    void Blank() {}
    bool Section(const char*, int&, int) { return true; }
    bool Count(int&, int) { return true; }
    template <class Entry>
    bool Entries(const SnapshotRow&, int, Entry) {
        return true;
    }
    template <class R>
    bool Row(const SnapshotRow& kind, R& record, int index) {
        const int row = rows_++;
        if (Sound(kind, &record)) return true;
        const std::string where = plat::Format(g_englishUi ? "%s line %d %s" : "%s %d行目 %s", origin_.file.c_str(),
                                               LineOf(row), kind.section);
        storage::ValidateColumnRefs(problems_, where.c_str(), index, kind.columns, &record);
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

private:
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
    int rows_ = 0;
    std::size_t break_ = 0;
};

}  // namespace

void CheckSnapshotReferences(Snapshot* s, void* owner) {
    if (!s || !s->origin) return;
    storage::ReadContext problems(owner, kCurrentDataVersion);
    ReferenceCheck check(problems, *s->origin);
    snapshot_text::SnapshotLayout(check, *s);
    storage::ReportReadProblems(problems);
}
