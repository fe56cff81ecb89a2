// Small helpers the parts of the dia-edit controller share.
#pragma once

#include <string>

struct DEvent;
class BusyLock;

namespace diaedit {

// The text cut to at most maxBytes bytes on a character boundary (CP932).
std::string CutToField(const std::string& text, int maxBytes);
// Copies src into a field of size bytes, cut on a character boundary.
void CopyField(char* dst, int size, const char* src);
// A dia slot in use with an event list.
bool InUse(int d);
// Index of e in d's list, -1 when it is not an entry of it.
int IndexOf(int d, const DEvent* e);
bool IsStopKind(int kind);   // departure or operational stop
bool IsTimedKind(int kind);  // 1 to 5 and 7
int RailTarget(int rail);
int Twin(int rail);  // 0 none
// The standard stop time of the rail for the keys.
int StandardStop(int rail, int dType, int velocity);
// The busy lock to hold for the owner's kind around a box or dialog: the program's lock when it
// is free and the owner has a kind, else none (a held lock stays with its holder).
BusyLock* LockFor(int ownerKind);

}  // namespace diaedit
