// The check of a running state read from a file (a rollback file, the stack section of executed
// data): every index it holds against its table, once the live tables have the sizes the restore
// gives them and before any record goes live.
#pragma once

#include "storage/snapshot.h"

// A value that names no record of its table (the rules of the dia sections' references) is set
// to 0 in s, a train's running value outside its range is held to it (snapshot_ranges.h); all of
// them, with what the reader noted of the texts it cut, are shown in one box on owner, each with
// the file and line it came from. Needs s->origin.
void CheckSnapshotReferences(Snapshot* s, void* owner);
