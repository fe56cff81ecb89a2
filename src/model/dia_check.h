// Checks of the timetable against the track: the consist must fit where it stops and turns, its
// series must suit the electrification of every rail it uses, and a diagram must not pass the
// same station twice. Each stops at the first problem and reports it.
#pragma once

struct DEvent;

// Text for the caller's box after a check that found a problem (the passes-twice check, the
// track-conflict check). Filled by the check, read by whoever shows it.
constexpr int kCheckTextSize = 2048;
extern char g_checkText[kCheckTextSize];

// Name of electrification kind 0..6; "" for any other value.
const char* ElectrificationName(int kind);

// Sum of the series lengths of d's unit and of every unit coupled behind it (metres).
int ConsistLength(int d);

// With a window the report is a box on it ("編成長エラー", OK); without, a line in the message list.
int CheckUnitLengthAtEvent(const DEvent* e, int d, void* window);
int CheckUnitLengthAtTurnaround(const DEvent* e, int d, void* window);
int CheckDiagramUnitLengths(int d, void* window);
int CheckAllUnitLengths(int train, void* window);

// series: index into g_series. An index or a rail out of its table is not tested (fits).
int SeriesFitsElectrification(int series, int rail);
int RailAcceptsSeries(int train, int rail);
// Both texts receive textSize bytes at most (256 in the callers).
int CheckDiagramElectrification(int d, char* shortText, char* longText, int textSize = 256);

// With showBox the text is also shown on owner ("ダイヤ重複エラー", OK).
int CheckDiagramPassesTwice(int d, int showBox, void* owner = nullptr);
