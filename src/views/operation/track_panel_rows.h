// Breaks of the unfolded line: where one panel row may end and the next begin.
#pragma once

// c is a break: a rail end lies exactly at c and no rail or station box strictly spans it.
bool IsBreak(int c);
// The first break after x, or limit (limit when x > limit); the last break before x, or limit.
int NextBreak(int x, int limit);
int PrevBreak(int x, int limit);
// The largest and smallest x of rail ends, station box edges, point labels and jump ends.
int MaxLayoutX();
int MinLayoutX();
