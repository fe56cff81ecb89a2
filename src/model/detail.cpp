/*
 * Holds the detail stretches in one heap array whose record 0 stays out of use, so index 0 can
 * mean "not found". Put and Assign go through Grow, which may replace the array, so pointers from
 * At last only until the next growing call. RemoveAt closes gaps, so indices after a removed
 * record shift down.
 */
#include "model/detail.h"

#include <cstddef>

DetailTable* g_detailTable = nullptr;

DetailTable::DetailTable(int n) : records(nullptr), count(0), capacity(0) {
    if (n < 0) n = 0;
    capacity = n + 1;
    records = new Detail[static_cast<std::size_t>(capacity)]();
}

DetailTable::~DetailTable() { Free(); }

void DetailTable::Free() {
    delete[] records;
    records = nullptr;
    count = 0;
    capacity = 0;
}

// Never shrinks. The new array has exactly n + 1 records, so a full table is reallocated on the
// next Put.
void DetailTable::Grow(int n) {
    if (n < 0) n = 0;
    if (records && capacity >= n + 1) return;
    Detail* fresh = new Detail[static_cast<std::size_t>(n) + 1]();
    for (int i = 0; records && i < capacity; ++i) fresh[i] = records[i];
    delete[] records;
    records = fresh;
    capacity = n + 1;
}

void DetailTable::Assign(PtrIntPair source) {
    const Detail* src = static_cast<const Detail*>(source.First());
    int n = source.Second();
    if (n < 0) n = 0;
    // Given its own array there is nothing to copy, and Grow could free the source. Only the count
    // changes, held below the capacity: capacity 5 and n 9 give 4.
    if (src == records) {
        count = n < capacity ? n : capacity - 1;
        return;
    }
    Grow(n);
    count = n;
    for (int i = 0; i <= n; ++i) records[i] = src ? src[i] : Detail{};
}

void DetailTable::Put(const Detail& d) {
    int i = count + 1;
    Detail copy = d;  // d may be a record of this table, which Grow moves
    Grow(i);
    records[i] = copy;
    count = i;
}

void DetailTable::RemoveRecord(Detail* p) {
    if (!records || p < records || p >= records + capacity) return;
    RemoveAt(static_cast<int>(p - records));
}

// Searches from after + 1, so passing the previous result back walks through a rail's stretches
// until 0 comes.
int DetailTable::Find(int rail, int after) const {
    if (after < 0) after = 0;
    for (int i = after + 1; i <= count && i < capacity; ++i)
        if (records[i].rail == rail) return i;
    return 0;
}

Detail* DetailTable::At(int i) {
    if (!records || i < 0 || i >= capacity) return nullptr;
    return &records[i];
}

void DetailTable::RemoveAt(int i) {
    if (count <= 0 || i < 1) return;
    if (i >= count) {
        --count;
        return;
    }
    // With count 4 and i 2, records 3 and 4 move to 2 and 3, then slot 4 is blanked.
    for (int j = i; j < count; ++j) records[j] = records[j + 1];
    records[count] = Detail{};
    --count;
}

void RecreateDetailTable(int n) {
    delete g_detailTable;
    g_detailTable = new DetailTable(n);
}

void DestroyDetailTable() {
    delete g_detailTable;
    g_detailTable = nullptr;
}

static_assert(offsetof(DetailTable, records) == offsetof(PtrIntPair, first) &&
                  offsetof(DetailTable, count) == offsetof(PtrIntPair, second),
              "a DetailTable begins with the two words of a PtrIntPair");
