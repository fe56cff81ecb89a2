// Which dias the dia selection dialog offers, in which order, and the stop rows it shows for one:
// the candidates by purpose (mode 1 to 7), the trainset and direction filters, the sort by key
// and the train-number search.
#pragma once

#include <string>
#include <vector>

struct Diagram;
struct DEvent;

struct DiaSelection {
    const Diagram* table = nullptr;  // the live or the initial dias
    int count = 0;
    int mode = 0;
    int train = 0;
    int referenceDia = 0;  // a live dia
    int direction = 0;     // wanted direction (mode 6)
    const DEvent* referenceEvents = nullptr;
    int unitFilter = 0;       // modes 1 and 4
    int directionFilter = 0;  // modes 1, 4 and 5
    bool firstTrainsOnly = false;  // mode 6
    bool sorted = true;  // false: in table order (mode 2 after a deletion)
    std::string search;

    // The candidates in their order (before the search).
    std::vector<int> Candidates() const;
    // What the drop list shows: the candidates, those whose train number is the search text first,
    // then those that contain it. Mode 6 with first trains only falls back to every departure when
    // no first train departs there.
    std::vector<int> Shown() const;
};

// The text of a shown dia in the drop list.
std::string DiaChoiceText(const Diagram& d);

// One row of the stop list and the dia it belongs to.
struct DiaStopRow {
    std::string text;
    int dia;
};
// The stops of dia d of the table and of the dias following it, at most 1023 rows.
std::vector<DiaStopRow> DiaStopRows(const Diagram* table, int count, int d);
