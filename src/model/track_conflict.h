// Platform tracks occupied by two diagrams at once (番線重複), the pattern-changed reminder, the
// automatic destination of a diagram and the train type and destination texts of the views.
#pragma once

struct Diagram;

// The conflicts found for one diagram: a head node of its own, then one node per conflict with
// the other diagram and its rail at the shared track. Owned by its creator.
struct TrackConflictList {
    int rail = 0;
    int diagram = 0;
    TrackConflictList* next = nullptr;

    static TrackConflictList* Init();
    static void Append(int rail, int diagram, TrackConflictList* list);
    // Frees every node after the head.
    static void Clear(TrackConflictList* list);
    // Clear, then the head itself.
    static void Destroy(TrackConflictList* list);
    // Nodes after the head.
    static int Count(const TrackConflictList* list);
};

// The automatic duplicate-track check ([Setting] UseDuplicate); on unless switched off.
extern int g_useDuplicateCheck;

// Refills list with the tracks d shares in time with other diagrams and posts each to the message
// list. 1 when there is no conflict (or the check is off), 0 otherwise with the text for the
// caller's box in g_checkText (dia_check.h). Never changes a diagram.
int CheckTrackConflicts(int d, TrackConflictList* list);
int WarnPatternChanged(int d, TrackConflictList* list);

int AutoSetDestination(int d);
int UpdateDestination(int d);

// out holds outSize bytes. mode 1 one-letter name, 2 short name, 3 name; blank appends " ".
void FormatTrainTypeName(char* out, int outSize, int d, int mode, int blank);
void FormatDestinationName(char* out, int outSize, int d, int mode, int blank);
// The same for a diagram record of any table (a plan or recorded copy of a run).
void FormatDestinationNameOf(char* out, int outSize, const Diagram& dg, int mode, int blank);
