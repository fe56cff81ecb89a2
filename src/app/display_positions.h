// Display coordinates of every drawn element of the track panel from its map coordinates: the
// panel row's origin and shift added (unless rows are being paused), the display scale applied,
// and the small downward shifts that keep the two directions of a track apart.
#pragma once

// value x the display scale (4096 = 1.0), shifted right by 12.
int ScaleX(int value);
int ScaleY(int value);

// Rails, station drawings, point labels, jumps, route levers and route buttons.
void SetDisplayPositions();
