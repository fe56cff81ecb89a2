// The data generation snapshots are marked with: a snapshot comes back only into the data it was
// taken from.
#include "storage/snapshot.h"

namespace {
unsigned g_dataStamp = 1;
}  // namespace

unsigned CurrentSnapshotDataStamp() { return g_dataStamp; }

void AdvanceSnapshotDataStamp() {
    ++g_dataStamp;
    if (g_dataStamp == 0) g_dataStamp = 1;
}
