// The relay-interlocking panel mode: start levers and destination buttons at the entries and exits
// of the station yards and at the stopping tracks, derived from the track map when the mode is
// switched on.
#pragma once

// Levers and buttons made afresh from the rails (the counts are reset first); askRequest answers
// whether the levers should work on request (else they return to normal after each train). One
// that stands on the same rail as before keeps its route after a stop and its shown marks.
void DeriveInterlockingLevers(bool (*askRequest)(void* context), void* context);

// The routes set from the panel given up as the mode is switched off: no lever is worked without
// the panel, so nothing could cancel them, and their locks would hold the points against the
// dispatcher's hand. The levers and buttons themselves stay.
void ReleasePanelRoutes();
