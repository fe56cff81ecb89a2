// The write time the shipped series information files bear. The sample lines record it for their
// series, and the series catalogue knows a held series by its file's time: a file dated otherwise
// would stand beside the series as a second, unheld one.
#pragma once

namespace assets {

constexpr int kSeriesFileTime[6] = {2024, 4, 1, 9, 0, 0};  // year, month, day, hour, minute, second

}  // namespace assets
