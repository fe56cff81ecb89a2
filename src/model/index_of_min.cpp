/*
 * Scans the range once; first stands as the answer when nothing is below INT_MAX.
 */
#include "model/index_of_min.h"

#include <climits>

int IndexOfMin(int first, int last, const int* a) {
    int best = first;
    int min = INT_MAX;
    for (int i = first; i < last; ++i) {
        if (a[i] < min) {
            min = a[i];
            best = i;
        }
    }
    return best;
}
