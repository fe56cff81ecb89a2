/*
 * Fills the passenger settings with their defaults, once for the global instance during static
 * initialization and again whenever a caller asks for them.
 */
#include "model/passenger_setting.h"

#include <cstring>

#include "platform/text/cp932.h"

namespace {

PassengerSetting Defaults() {
    PassengerSetting s;
    DefaultPassengerSetting(&s);
    return s;
}

}  // namespace

PassengerSetting g_passengerSetting = Defaults();

void DefaultPassengerSetting(PassengerSetting* s) {
    // Zero also selects the conventional model, turns the route search debugging off and clears
    // the working values.
    std::memset(s, 0, sizeof *s);
    static const struct {
        int transfer, reverse, rate;
        const char* name;
    } kTypes[kPassengerGroups] = {{0, 600, 50, "最短時間"},
                                  {300, 600, 20, "乗り換え回避－低"},
                                  {600, 600, 20, "乗り換え回避－中"},
                                  {1200, 600, 10, "乗り換え回避－高"}};
    for (int g = 0; g < kPassengerGroups; ++g) {
        s->transferCost[g] = kTypes[g].transfer;
        s->reverseCost[g] = kTypes[g].reverse;
        s->behaviorRate[g] = kTypes[g].rate;
        plat::CopyText(s->behaviorName[g], kTypes[g].name);
    }
}
