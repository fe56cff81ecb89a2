// Allocating the record tables with the sizes of a dia file header's [StructSize] group.
//
// A file may ask for up to kMaxStructSize records of every kind, and the station arrays grow with
// the square of the station count, so what a header asks for is weighed against the free memory
// before anything is freed or allocated: the kernel would otherwise end the program while the
// tables are being filled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "storage/dia_header.h"

namespace storage {

// Bytes the tables of these sizes may take: the records, and what every record owns (the
// per-station arrays of stations and trains, sized by the station table; the disruption
// schedules), with the allocator's overhead per block. The station slots are counted as all in
// use, as the rows of a file may make them, though each gets its arrays only then. A negative
// size stands for a table that is not there.
std::uint64_t TableBytes(const StructSizes& sizes);

// The sizes of the tables now held, -1 for a table that is not allocated.
StructSizes HeldTableSizes();

// True when the tables of these sizes fit in the free physical memory and in what the process's
// limits leave, counting what freeing the tables now held gives back; false with a message for
// the user in *error otherwise, naming the [StructSize] key that asks for the most. Without a
// memory status there is nothing to go by and the answer is true.
bool TablesFitInMemory(const StructSizes& sizes, std::string* error);

// True when need bytes more fit in the free physical memory; false with the needed and the free
// figures, a line for a message, in *figures otherwise. Without a memory status: true.
bool BytesFitInMemory(std::uint64_t need, std::string* figures);

// Bytes growing one table from size from to size to asks for, its records and what they own (the
// trains' station arrays as long as the station table now held).
std::uint64_t GrowthBytes(int StructSizes::*table, int from, int to);

// The [StructSize] table whose records beyond those in use take the most memory (the station
// arrays of the stations and trains included): its key, its size, the records in use and the
// bytes the rest take. False when every table is used to its size.
struct UnusedTable {
    const char* key = "";
    int size = 0;
    int used = 0;
    std::uint64_t bytes = 0;
};
bool LargestUnusedTable(UnusedTable* out);

// Replaces what the process's own limits (address space, data, control group) are taken to
// leave, for tests; an empty source reads them from the system again.
void SetProcessRoomSource(std::function<std::uint64_t()> source);

// Frees every table the header sizes, counts 0 (the program's end, and before a new allocation).
void FreeTables();

// Frees every table, then allocates each with its size (counts 0; the disruption lists' counts
// are their sizes). False when the allocator gives out (reported to window): every table is then
// freed.
bool AllocateTables(const StructSizes& sizes, void* window);

}  // namespace storage
