/*
 * Keeps the five tables of disruptions (sections between stations, rails, points, units and
 * stations) and the template texts for their messages. The record types are handled alike: plain
 * words plus a schedule and a text block that each record owns. AccidentOps tells the shared table
 * code how to create, copy, move and release such a record, and the public functions are typed
 * entries to it. Deleting can move a record to another slot, so the delete functions also correct
 * the indices stored in other records. Templates are built separately, and their placeholders are
 * filled in by FillAccidentTexts.
 */
#include "model/accident.h"

#include <cstring>
#include <string>

#include "model/record_table.h"
#include "platform/text/cp932.h"

// Each table is a pointer, the number of records in use and the number of slots allocated. Records
// are counted from 1, and a betweenLink of 0 means the rail belongs to no section disruption.
AccidentBetween* g_accidentBetweens = nullptr;
int g_accidentBetweenCount = 0;
int g_accidentBetweenCapacity = 0;
AccidentRail* g_accidentRails = nullptr;
int g_accidentRailCount = 0;
int g_accidentRailCapacity = 0;
AccidentPoint* g_accidentPoints = nullptr;
int g_accidentPointCount = 0;
int g_accidentPointCapacity = 0;
AccidentUnit* g_accidentUnits = nullptr;
int g_accidentUnitCount = 0;
int g_accidentUnitCapacity = 0;
AccidentStation* g_accidentStations = nullptr;
int g_accidentStationCount = 0;
int g_accidentStationCapacity = 0;

int g_accidentMax = 10;

// Null until BuildAccidentTemplates has run, and again after FreeAccidentTemplates.
AccidentTexts* g_accidentTemplates = nullptr;

namespace {

// Copies at most size - 1 bytes of src, never ending inside a double-byte character.
void CopyCut(char* dst, std::size_t size, const char* src, std::size_t len) {
    if (size == 0) return;
    std::size_t n = 0;
    while (n < len) {
        // A double-byte character is taken whole or not at all. With size 4 and a source of one
        // single-byte and two double-byte characters, n goes 1, 3, and the next step would reach
        // 5, over the limit of 3; three bytes and the zero are written. A lead byte at the very
        // end counts as one byte, so the read stays within len.
        std::size_t step = (plat::IsLeadByte(static_cast<unsigned char>(src[n])) && n + 1 < len) ? 2 : 1;
        if (n + step > size - 1) break;
        n += step;
    }
    std::memmove(dst, src, n);
    dst[n] = '\0';
}

void SetText(char* dst, const char* src) { CopyCut(dst, kAccidentTextSize, src, std::strlen(src)); }

// Table traits: a fresh record owns a cleared schedule and no texts.
template <class K>
struct AccidentOps {
    // Overwrites the pointers without deleting them, so it is meant only for a slot that owns
    // nothing yet. ResetRecord is the counterpart for a record already in use.
    static void Init(K& r) {
        std::memset(&r, 0, sizeof r);
        r.schedule = new AccidentSchedule{};
        r.texts = nullptr;
    }
    static void Copy(K& dst, const K& src);
    // Growth and deletion hand the schedule and texts over instead of copying them.
    static void Move(K& dst, K& src) {
        // The blocks of dst go first, since the assignment would lose their pointers. Clearing the
        // pointers in src afterwards leaves each block with one owner, so releasing src later does
        // not delete it twice. dst and src must be different records.
        Release(dst);
        dst = src;
        src.schedule = nullptr;
        src.texts = nullptr;
    }
    // The pointers are set to null after the delete, so releasing the same record again does
    // nothing.
    static void Release(K& r) {
        delete r.schedule;
        r.schedule = nullptr;
        delete r.texts;
        r.texts = nullptr;
    }
};

// Copies the integer words, the schedule contents and the texts; dst keeps its own blocks.
template <class K>
void CopyRecord(K* dst, const K* src) {
    // The whole-record assignment would replace these pointers with those of src, leaking the
    // blocks of dst and leaving two owners for the others. They are kept aside and put back.
    AccidentSchedule* schedule = dst->schedule;
    AccidentTexts* texts = dst->texts;
    *dst = *src;
    dst->schedule = schedule;
    dst->texts = texts;
    // dst ends up with a schedule in any case: a missing one is created, and it is cleared when
    // src has none to copy.
    if (!dst->schedule) dst->schedule = new AccidentSchedule{};
    if (src->schedule)
        CopyAccidentSchedule(dst->schedule, src->schedule);
    else
        InitAccidentSchedule(dst->schedule);
    // Takes the address of the pointer because the block may be created here, or deleted when src
    // has no texts.
    SetAccidentTexts(&dst->texts, src->texts);
}

template <class K>
void AccidentOps<K>::Copy(K& dst, const K& src) {
    CopyRecord(&dst, &src);
}

// Resets an existing record: words 0, schedule cleared, texts emptied.
template <class K>
void ResetRecord(K* r) {
    // Unlike Init this keeps the blocks the record owns, so they have to survive the memset. A
    // text block stays allocated with its strings emptied, and a missing schedule stays missing.
    AccidentSchedule* schedule = r->schedule;
    AccidentTexts* texts = r->texts;
    std::memset(r, 0, sizeof *r);
    r->schedule = schedule;
    r->texts = texts;
    if (r->schedule) InitAccidentSchedule(r->schedule);
    ClearAccidentTexts(r->texts);
}

template <class K>
using AccidentTable = model::TableOps<K, AccidentOps<K>>;

}  // namespace

// ---- schedules and texts ----

void InitAccidentSchedule(AccidentSchedule* s) {
    if (s) *s = AccidentSchedule{};
}

void CopyAccidentSchedule(AccidentSchedule* dst, const AccidentSchedule* src) {
    if (dst && src) *dst = *src;
}

// Makes *dst a separate copy of src. A null src means no texts, so the block is deleted and the
// pointer cleared; otherwise a block is allocated when there is none. After the call the caller
// owns *dst.
void SetAccidentTexts(AccidentTexts** dst, const AccidentTexts* src) {
    if (!dst) return;
    if (!src) {
        delete *dst;
        *dst = nullptr;
        return;
    }
    if (*dst == src) return;
    if (!*dst) *dst = new AccidentTexts;
    for (int t = 0; t < kAccidentTextCount; ++t) SetText((*dst)->text[t], src->text[t]);
}

void ClearAccidentTexts(AccidentTexts* block) {
    if (!block) return;
    for (int t = 0; t < kAccidentTextCount; ++t) block->text[t][0] = '\0';
}

void ReplaceAccidentPlaceholder(char* text, std::size_t size, const char* placeholder, const char* value) {
    if (!text || size == 0 || !placeholder || !*placeholder) return;
    if (!value) value = "";
    const std::size_t plen = std::strlen(placeholder);
    std::string out;
    const char* p = text;
    bool changed = false;
    // Matches only at character boundaries, so a trail byte never starts a match.
    while (*p) {
        // The inserted value goes only to the output and is not scanned again, so a value that
        // contains the placeholder cannot make this loop run on.
        if (std::strncmp(p, placeholder, plen) == 0) {
            out += value;
            p += plen;
            changed = true;
            continue;
        }
        // A lead byte directly before the terminator is copied alone; a step of 2 would carry p
        // past the end of the text.
        std::size_t step = (plat::IsLeadByte(static_cast<unsigned char>(*p)) && p[1]) ? 2 : 1;
        out.append(p, step);
        p += step;
    }
    if (changed) CopyCut(text, size, out.data(), out.size());
}

void FillAccidentTexts(AccidentTexts* block, const char* placeholder, const char* value) {
    if (!block) return;
    for (int t = 0; t < kAccidentTextCount; ++t)
        ReplaceAccidentPlaceholder(block->text[t], kAccidentTextSize, placeholder, value);
}

// ---- templates ----

namespace {

// Holds pointers to literals only. SetTemplate copies them into the fixed-size texts, cutting at
// kAccidentTextSize.
struct TemplateRow {
    const char* title;
    const char* start;
    const char* status;
    const char* expected;
    const char* end;
};

const char* const kExpectedRecovery = "<見込時刻>の復旧見込です。";

// The six kinds of the between-station templates 0..23.
const char* const kSectionTitles[6] = {
    "運転見合わせ　<駅間>",
    "運転見合わせ　大雨　<駅間>",
    "運転見合わせ　強風　<駅間>",
    "速度規制　<制限速度>km/h　<駅間>",
    "速度規制　大雨　<制限速度>km/h　<駅間>",
    "速度規制　強風　<制限速度>km/h　<駅間>",
};
// The four section arrays share one index: 0 to 2 are suspensions and 3 to 5 speed limits, each in
// the order no cause, heavy rain, strong wind. An entry added or moved in one has to be added or
// moved in the others. These texts also serve as start texts, except in the third group of
// templates.
const char* const kSectionStatus[6] = {
    "<駅間>間で運転見合わせです。",
    "<駅間>間で大雨による運転見合わせです。",
    "<駅間>間で強風による運転見合わせです。",
    "<駅間>間で<制限速度>km/hの速度規制です。",
    "<駅間>間で大雨による<制限速度>km/hの速度規制です。",
    "<駅間>間で強風による<制限速度>km/hの速度規制です。",
};
const char* const kSectionEnd[6] = {
    "<駅間>間で運転見合わせが解除されました。",
    "<駅間>間で大雨による運転見合わせが解除されました。",
    "<駅間>間で強風による運転見合わせが解除されました。",
    "<駅間>間で速度規制が解除されました。",
    "<駅間>間で大雨による速度規制が解除されました。",
    "<駅間>間で強風による速度規制が解除されました。",
};
const char* const kSectionChanged[6] = {
    "<駅間>間は運転見合わせに変わりました。",
    "<駅間>間は大雨による運転見合わせに変わりました。",
    "<駅間>間は強風による運転見合わせに変わりました。",
    "<駅間>間は<制限速度>km/hの速度規制に変わりました。",
    "<駅間>間は大雨による<制限速度>km/hの速度規制に変わりました。",
    "<駅間>間は強風による<制限速度>km/hの速度規制に変わりました。",
};

// Templates 24..35.
const TemplateRow kOtherTemplates[12] = {
    {"信号機故障　<区画名称上下>", "<区画名称上下>で信号機故障が発生しました。", "<区画名称上下>が信号機故障です。",
     kExpectedRecovery, "<区画名称上下>の信号機故障が復旧しました。"},
    {"非常停止装置　<駅名>", "<駅名>で非常停止装置が扱われました。", "<駅名>（<区画名称>）で非常停止です。",
     kExpectedRecovery, "<駅名>の非常停止装置が復位しました。"},
    {"線路破断　<区画名称上下>", "<区画名称上下>で線路破断が発生しました。", "<区画名称上下>が線路破断です。",
     kExpectedRecovery, "<区画名称上下>の線路破断が復旧しました。"},
    {"速度規制　<区画名称上下>", "<区画名称上下>で<制限速度>km/hの速度規制です。",
     "<区画名称上下>で<制限速度>km/hの速度規制です。", kExpectedRecovery,
     "<区画名称上下>の速度規制が解除されました。"},
    {"ポイント故障　<ポイントキー>", "<ポイントキー>でポイント故障が発生しました。", "<ポイントキー>がポイント故障です。",
     kExpectedRecovery, "<ポイントキー>のポイント故障が復旧しました。"},
    {"車両故障　<編成名>", "<編成情報>で車両故障が発生しました。", "<編成情報>が車両故障です。", kExpectedRecovery,
     "<編成情報>編成の車両故障が復旧しました。"},
    {"車両故障　<編成名>　<制限速度>km/h", "<編成情報>で車両故障が発生しました。",
     "<編成情報>が車両故障です。<制限速度>km/hまでしか出せません。車庫に収容して下さい。", kExpectedRecovery,
     "<編成情報>編成の車両故障が復旧しました。"},
    {"異音感知　<編成名>", "<編成情報>で異音を感知しました。", "<編成情報>が異音感知です。", "", ""},
    {"車両故障　<編成名>", "<編成情報>の異音の原因を確認しました。当該編成は車両故障です", "<編成情報>が車両故障です。",
     kExpectedRecovery, "<編成情報>の車両故障が復旧しました。"},
    {"車両故障　<編成名>　<制限速度>km/h", "<編成情報>の異音の原因を確認しました。当該編成は車両故障です",
     "<編成情報>が車両故障です。<制限速度>km/hまでしか出せません。車庫に収容して下さい。", kExpectedRecovery,
     "<編成情報>の車両故障が復旧しました。"},
    {"異音感知　<編成名>", "<編成情報>で異音を感知しました。", "<編成情報>が異音感知です。", kExpectedRecovery,
     "<編成情報>の異音の安全確認が終了しました。"},
    {"旅客急増　<駅名>", "<駅名>で旅客急増が発生しました。", "<駅名>が旅客急増です。", "<見込時刻>の終了見込です。",
     "<駅名>の旅客急増が終了しました。"},
};

void SetTemplate(AccidentTexts& t, const TemplateRow& row) {
    SetText(t.text[kAccidentTitle], row.title);
    SetText(t.text[kAccidentStartText], row.start);
    SetText(t.text[kAccidentStatusText], row.status);
    SetText(t.text[kAccidentExpectedText], row.expected);
    SetText(t.text[kAccidentEndText], row.end);
}

}  // namespace

// Fills all templates. Of the first 24, i / 6 is the group and i % 6 the kind, so 15 is group 2,
// kind 3: the start text says that the section changed to a speed limit, and there is no end text.
// Group 1 only loses its end text, while groups 0 and 3 get the same texts. A second call writes
// over the existing array instead of allocating again.
void BuildAccidentTemplates() {
    if (!g_accidentTemplates) g_accidentTemplates = new AccidentTexts[kAccidentTemplateCount];
    for (int i = 0; i < 24; ++i) {
        const int group = i / 6;
        const int k = i % 6;
        TemplateRow row{kSectionTitles[k], kSectionStatus[k], kSectionStatus[k], kExpectedRecovery, kSectionEnd[k]};
        if (group == 1) row.end = "";
        if (group == 2) {
            row.start = kSectionChanged[k];
            row.end = "";
        }
        SetTemplate(g_accidentTemplates[i], row);
    }
    // Fills 24 to 35, so kAccidentTemplateCount must be at least 36.
    for (int i = 0; i < 12; ++i) SetTemplate(g_accidentTemplates[24 + i], kOtherTemplates[i]);
}

void FreeAccidentTemplates() {
    delete[] g_accidentTemplates;
    // Clearing the pointer lets BuildAccidentTemplates allocate afresh.
    g_accidentTemplates = nullptr;
}

// ---- 32-byte lists ----

void AllocAccidentSectionList(AccidentBetween*& list, int& capacity, int n) {
    AccidentTable<AccidentBetween>::Alloc(list, capacity, n);
}
void AllocAccidentSectionList(AccidentRail*& list, int& capacity, int n) {
    AccidentTable<AccidentRail>::Alloc(list, capacity, n);
}
void FreeAccidentSectionList(AccidentBetween*& list, int capacity) { AccidentTable<AccidentBetween>::Free(list, capacity); }
void FreeAccidentSectionList(AccidentRail*& list, int capacity) { AccidentTable<AccidentRail>::Free(list, capacity); }
void GrowAccidentSectionList(AccidentBetween*& list, int& capacity, int n) {
    AccidentTable<AccidentBetween>::Grow(list, capacity, n);
}
void GrowAccidentSectionList(AccidentRail*& list, int& capacity, int n) {
    AccidentTable<AccidentRail>::Grow(list, capacity, n);
}
// Null pointers and a copy onto itself are ignored. dst gets its own schedule and texts, so either
// record can be changed or deleted without touching the other.
void CopyAccidentSection(AccidentBetween* dst, const AccidentBetween* src) {
    if (dst && src && dst != src) CopyRecord(dst, src);
}
void CopyAccidentSection(AccidentRail* dst, const AccidentRail* src) {
    if (dst && src && dst != src) CopyRecord(dst, src);
}
// For a record already set up by the table code: it clears the schedule and texts through their
// pointers, so those must be null or valid.
void InitAccidentSection(AccidentBetween* r) {
    if (r) ResetRecord(r);
}
void InitAccidentSection(AccidentRail* r) {
    if (r) ResetRecord(r);
}

// An index out of range is ignored. Links are corrected in two steps: rails naming the deleted
// record are detached first, then the callback re-aims links to a record that changes slot. If
// record 7 moves to 3, every groupLink of 7 in this table and every betweenLink of 7 in the rails
// becomes 3. Detaching must come first, or a link of 3 could mean either the old or the new
// record.
void DeleteAccidentBetweenAt(int i) {
    if (!IsAccidentBetweenIndex(i)) return;
    // Rails of the deleted disruption would otherwise name whichever record moves into slot i.
    for (int r = 0; g_accidentRails && r < g_accidentRailCapacity; ++r)
        if (g_accidentRails[r].betweenLink == i) g_accidentRails[r].betweenLink = 0;
    AccidentTable<AccidentBetween>::DeleteAt(g_accidentBetweens, g_accidentBetweenCount, i, [](int from, int to) {
        for (int b = 1; b <= g_accidentBetweenCount; ++b)
            if (g_accidentBetweens[b].groupLink == from) g_accidentBetweens[b].groupLink = to;
        for (int r = 0; g_accidentRails && r < g_accidentRailCapacity; ++r)
            if (g_accidentRails[r].betweenLink == from) g_accidentRails[r].betweenLink = to;
    });
}

// Deleting a rail also deletes the section disruption it belongs to; the other rails of that
// disruption remain, with betweenLink 0.
void DeleteAccidentRailAt(int i) {
    if (!IsAccidentRailIndex(i)) return;
    // Read before anything is deleted, because DeleteAccidentBetweenAt sets this rail's link to 0.
    // That call moves no rails, so i still names the same rail below.
    const int between = g_accidentRails[i].betweenLink;
    if (between > 0) DeleteAccidentBetweenAt(between);
    AccidentTable<AccidentRail>::DeleteAt(g_accidentRails, g_accidentRailCount, i, [](int from, int to) {
        for (int r = 1; r <= g_accidentRailCount; ++r)
            if (g_accidentRails[r].groupLink == from) g_accidentRails[r].groupLink = to;
    });
}

// ---- 20-byte list ----

void AllocAccidentPointList(AccidentPoint*& list, int& capacity, int n) { AccidentTable<AccidentPoint>::Alloc(list, capacity, n); }
void FreeAccidentPointList(AccidentPoint*& list, int capacity) { AccidentTable<AccidentPoint>::Free(list, capacity); }
void GrowAccidentPointList(AccidentPoint*& list, int& capacity, int n) { AccidentTable<AccidentPoint>::Grow(list, capacity, n); }
void CopyAccidentPoint(AccidentPoint* dst, const AccidentPoint* src) {
    if (dst && src && dst != src) CopyRecord(dst, src);
}
void InitAccidentPoint(AccidentPoint* r) {
    if (r) ResetRecord(r);
}

// Only groupLink within the points table has to follow a moved record; the unit and station
// deletions below work the same way.
void DeleteAccidentPointAt(int i) {
    if (!IsAccidentPointIndex(i)) return;
    AccidentTable<AccidentPoint>::DeleteAt(g_accidentPoints, g_accidentPointCount, i, [](int from, int to) {
        for (int r = 1; r <= g_accidentPointCount; ++r)
            if (g_accidentPoints[r].groupLink == from) g_accidentPoints[r].groupLink = to;
    });
}

// ---- 24-byte lists ----

void AllocAccidentTargetList(AccidentUnit*& list, int& capacity, int n) { AccidentTable<AccidentUnit>::Alloc(list, capacity, n); }
void AllocAccidentTargetList(AccidentStation*& list, int& capacity, int n) {
    AccidentTable<AccidentStation>::Alloc(list, capacity, n);
}
void FreeAccidentTargetList(AccidentUnit*& list, int capacity) { AccidentTable<AccidentUnit>::Free(list, capacity); }
void FreeAccidentTargetList(AccidentStation*& list, int capacity) { AccidentTable<AccidentStation>::Free(list, capacity); }
void GrowAccidentTargetList(AccidentUnit*& list, int& capacity, int n) { AccidentTable<AccidentUnit>::Grow(list, capacity, n); }
void GrowAccidentTargetList(AccidentStation*& list, int& capacity, int n) {
    AccidentTable<AccidentStation>::Grow(list, capacity, n);
}
void CopyAccidentTarget(AccidentUnit* dst, const AccidentUnit* src) {
    if (dst && src && dst != src) CopyRecord(dst, src);
}
void CopyAccidentTarget(AccidentStation* dst, const AccidentStation* src) {
    if (dst && src && dst != src) CopyRecord(dst, src);
}
void InitAccidentTarget(AccidentUnit* r) {
    if (r) ResetRecord(r);
}
void InitAccidentTarget(AccidentStation* r) {
    if (r) ResetRecord(r);
}

void DeleteAccidentUnitAt(int i) {
    if (!IsAccidentUnitIndex(i)) return;
    AccidentTable<AccidentUnit>::DeleteAt(g_accidentUnits, g_accidentUnitCount, i, [](int from, int to) {
        for (int r = 1; r <= g_accidentUnitCount; ++r)
            if (g_accidentUnits[r].groupLink == from) g_accidentUnits[r].groupLink = to;
    });
}

void DeleteAccidentStationAt(int i) {
    if (!IsAccidentStationIndex(i)) return;
    AccidentTable<AccidentStation>::DeleteAt(g_accidentStations, g_accidentStationCount, i, [](int from, int to) {
        for (int r = 1; r <= g_accidentStationCount; ++r)
            if (g_accidentStations[r].groupLink == from) g_accidentStations[r].groupLink = to;
    });
}

// Releases the five tables but not the templates, which have FreeAccidentTemplates. The capacities
// are passed by value, so they and the counts keep their old numbers here; do not read them as a
// sign that records exist.
void FreeAllAccidentLists() {
    FreeAccidentSectionList(g_accidentBetweens, g_accidentBetweenCapacity);
    FreeAccidentSectionList(g_accidentRails, g_accidentRailCapacity);
    FreeAccidentPointList(g_accidentPoints, g_accidentPointCapacity);
    FreeAccidentTargetList(g_accidentUnits, g_accidentUnitCapacity);
    FreeAccidentTargetList(g_accidentStations, g_accidentStationCapacity);
}

// Allocates a table whose n records all count as in use from the start. A negative n is taken as
// 0, so -3 gives a count of 0 and a request for 0 records. The overloads below follow the same
// rule for the other record types.
void AllocAccidentList(AccidentBetween*& list, int& count, int& capacity, int n) {
    count = n < 0 ? 0 : n;
    AllocAccidentSectionList(list, capacity, count);
}
void AllocAccidentList(AccidentRail*& list, int& count, int& capacity, int n) {
    count = n < 0 ? 0 : n;
    AllocAccidentSectionList(list, capacity, count);
}
void AllocAccidentList(AccidentPoint*& list, int& count, int& capacity, int n) {
    count = n < 0 ? 0 : n;
    AllocAccidentPointList(list, capacity, count);
}
void AllocAccidentList(AccidentUnit*& list, int& count, int& capacity, int n) {
    count = n < 0 ? 0 : n;
    AllocAccidentTargetList(list, capacity, count);
}
void AllocAccidentList(AccidentStation*& list, int& count, int& capacity, int n) {
    count = n < 0 ? 0 : n;
    AllocAccidentTargetList(list, capacity, count);
}
