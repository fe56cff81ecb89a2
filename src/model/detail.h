// Detail stretches of a rail (own speed limit, gradient, curve radius) and the one table object
// that holds them.
#pragma once

#include "model/record_table.h"

struct Detail {
    int rail;
    int start;  // metres along the rail, inclusive
    int end;    // metres, exclusive
    int speedLimit;
    int gradient;
    int curveRadius;
};

// Records 1..count are live; record 0 holds no stretch. The first two words are the records and
// the count, laid out as a PtrIntPair.
class DetailTable {
public:
    explicit DetailTable(int n);
    ~DetailTable();
    DetailTable(const DetailTable&) = delete;
    DetailTable& operator=(const DetailTable&) = delete;

    void Free();
    void Assign(PtrIntPair source);  // source = (Detail records, count)
    void Put(const Detail& d);
    void RemoveRecord(Detail* p);
    int Find(int rail, int after) const;
    Detail* At(int i);
    void Grow(int n);
    void RemoveAt(int i);

    int Count() const { return count; }
    int Capacity() const { return capacity; }
    PtrIntPair AsPair() const { return PtrIntPair(records, count); }

    Detail* records;
    int count;
    int capacity;
};

// The single table; null until the main window (or new data, or a load) creates it.
extern DetailTable* g_detailTable;

// Replaces g_detailTable by a new, empty table of n + 1 records.
void RecreateDetailTable(int n);
void DestroyDetailTable();
