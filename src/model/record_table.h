// Record tables: every kind of map or dia element lives in one global 1-based table.
// Record 0 is a scratch record, 0 as a reference means none, live records are 1..count,
// count < capacity, capacity = requested size + 1.
//
// count < capacity holds for every table: allocation and growth make room past the index they
// are asked for, whoever sets a count sets it to an index it has room for (the loaders refuse a
// row at or above the capacity, a snapshot grows a table before it sets its count, appending
// grows first), and deletion only lowers it. So the count alone bounds an index: IsLiveIndex is
// the one check of a table, and each kind names it for its own (IsRailIndex, IsUnitIndex, ...).
//
// One template serves every heap table. A kind supplies its record operations through a traits
// type with three static functions:
//   static void Init(K& r);                 // set one record to its empty state (allocating owned arrays if the kind has them)
//   static void Copy(K& dst, const K& src); // copy one record (deep where the kind says so); dst is always
//                                           // an initialised record, so Copy takes care of dst's own arrays
//   static void Release(K& r);              // release the record's owned data (no-op for plain kinds)
// and optionally a fourth:
//   static void Move(K& dst, K& src);       // hand src's owned data to dst (an initialised record);
//                                           // src must stay safe to Release (pointers cleared)
// Growth and deletion use Move when the kind has it (owned arrays change hands without a copy,
// e.g. event lists that follow their record); otherwise they Copy and then Release the source.
// The named functions of each kind (AllocRailTable, GrowRailTable, ...) are thin wrappers.
#pragma once

#include "services/ptr_int_pair.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace model {

namespace detail {

template <class Ops, class K, class = void>
struct HasMove : std::false_type {};
template <class Ops, class K>
struct HasMove<Ops, K, std::void_t<decltype(Ops::Move(std::declval<K&>(), std::declval<K&>()))>>
    : std::true_type {};

}  // namespace detail

template <class K, class Ops>
struct TableOps {
    // Frees an existing table, then creates capacity n + 1 initialised records. count is untouched.
    static void Alloc(K*& base, int& capacity, int n) {
        if (base) Free(base, capacity);
        if (n < 0) n = 0;
        capacity = n + 1;
        base = new K[static_cast<std::size_t>(capacity)];
        for (int i = 0; i < capacity; ++i) Ops::Init(base[i]);
    }

    // Releases every record's owned data (0..capacity-1) and the array. count and capacity keep
    // their values; the table is allocated again before any other use.
    static void Free(K*& base, int capacity) {
        if (!base) return;
        for (int i = 0; i < capacity; ++i) Ops::Release(base[i]);
        delete[] base;
        base = nullptr;
    }

    // Makes room for index n keeping records 1..capacity-1; exact growth; record 0 fresh.
    // A table that is not allocated is allocated. Every old record is moved (or copied and
    // released), so a kind keeps exactly one owner of every array.
    static void Grow(K*& base, int& capacity, int n) {
        if (n < 0) n = 0;
        if (base && capacity >= n + 1) return;
        K* fresh = new K[static_cast<std::size_t>(n) + 1];
        Ops::Init(fresh[0]);
        int keep = base ? capacity : 0;
        for (int j = 1; j < keep; ++j) {
            Ops::Init(fresh[j]);
            Transfer(fresh[j], base[j]);
        }
        for (int j = keep > 1 ? keep : 1; j <= n; ++j) Ops::Init(fresh[j]);
        if (base) Free(base, capacity);
        base = fresh;
        capacity = n + 1;
    }

    // Removes record i (1..count): later records move down by one. renumber(from, to) is called
    // for each moved record so the other tables can change references from -> to. References
    // equal to i are the caller's business. Deleting at count (or beyond) only lowers the count;
    // an empty table stays empty (a count below 0 would make the next append write record 0).
    template <class Renumber>
    static void DeleteAt(K* base, int& count, int i, Renumber renumber) {
        if (count <= 0) return;
        if (i >= count) {
            --count;
            return;
        }
        for (int j = i; j < count; ++j) {
            Ops::Release(base[j]);
            Ops::Init(base[j]);
            Transfer(base[j], base[j + 1]);
            renumber(j + 1, j);
        }
        Ops::Release(base[count]);
        Ops::Init(base[count]);
        --count;
    }

    // DeleteAt for a kind that nothing refers to.
    static void DeleteAt(K* base, int& count, int i) {
        DeleteAt(base, count, i, [](int, int) {});
    }

private:
    // dst is an initialised record. The source is released by the caller afterwards (Free in
    // growth, the next step of a deletion), so a Copy leaves it whole and a Move leaves it empty.
    static void Transfer(K& dst, K& src) {
        if constexpr (detail::HasMove<Ops, K>::value) {
            Ops::Move(dst, src);
        } else {
            Ops::Copy(dst, src);
        }
    }
};

// Whether i names a live record of a table: 1..count of an allocated one.
template <class K>
constexpr bool IsLiveIndex(const K* base, int count, int i) {
    return base != nullptr && i >= 1 && i <= count;
}

// The same for a fixed array of records numbered 1..count (series, dia patterns, display
// targets): its count comes from files too, so the array's own size bounds the index as well.
template <class K, std::size_t N>
constexpr bool IsLiveArrayIndex(const K (&)[N], int count, int i) {
    return i >= 1 && i <= count && i < static_cast<int>(N);
}

// Traits for plain records without owned data: value-initialise, assign, nothing to release.
template <class K>
struct PlainOps {
    static void Init(K& r) { r = K{}; }
    static void Copy(K& dst, const K& src) { dst = src; }
    static void Release(K&) {}
};


}  // namespace model

