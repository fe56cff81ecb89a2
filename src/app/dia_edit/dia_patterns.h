// The record of a new dia pattern made from a dia: its own dia, base time and the two names.
#pragma once

struct DPattern;

namespace diaedit {

// Fills p for the copy c of the edited dia: own dia c, no next pattern, no interval, the base
// time of c's first entry, the short name "<type> <destination>" and the name
// "<type> <first station>→<destination> <series>" (without the series for a dia without a unit),
// each cut to its field on a character boundary.
void FillNewPattern(DPattern* p, int copy, int edited);

}  // namespace diaedit
