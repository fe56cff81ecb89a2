#pragma once

// Index in first..last-1 of the smallest a[i], the lowest one on ties; first when the range is
// empty or every value is the int maximum.
int IndexOfMin(int first, int last, const int* a);
