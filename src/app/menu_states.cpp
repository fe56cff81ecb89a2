/*
 * Turns the run state, the data globals and the window flags into ticks and greyed items, sent to
 * the sink in one pass. Enable is called only with false, so the rules can take an item away but
 * not give it back: the default enabling has to run first each time. The rules may overlap, as
 * greying an item twice is the same as greying it once.
 */
#include "app/menu_states.h"

#include <cstddef>

#include "model/map_setting.h"
#include "model/settings.h"
#include "resources/command_ids.h"
#include "services/run_state.h"
#include "sim/disruption_generation.h"
#include "model/operation.h"

namespace {

constexpr int kGreyWhenStarted[] = {ID_FILE_CHANGE_DATA_FOLDER, ID_DIA_EDIT_SELECT_DIA, ID_DIA_DELETE_DIA,
                                    ID_DIA_ASSIGN_PER_UNIT,     ID_DIA_ASSIGN_SERIAL,   ID_DIA_SIMULATION_START_TIME,
                                    ID_DIA_VELOCITY_TYPE,       ID_WINDOW_PASSENGER_EDIT, ID_WINDOW_STATION_DIALOG,
                                    ID_SIMULATION_USE_INTERLOCKING};
constexpr int kGreyBeforeStart[] = {
    ID_FILE_WRITE_RUNNING_DATA,     ID_FILE_WRITE_AS_RUNNING_DATA,     ID_SIMULATION_INITIALIZE_STATE,
    ID_DIA_VIEW_SELECT_DIA,         ID_ACCIDENT_MANUAL_SETTING,        ID_ACCIDENT_IMMEDIATELY,
    ID_ACCIDENT_SIGNAL_BREAKDOWN,   ID_ACCIDENT_EMERGENCY_MEASURES,    ID_ACCIDENT_RAIL_FRACTION,
    ID_ACCIDENT_POINT_BREAKDOWN,    ID_ACCIDENT_TRAIN_BREAKDOWN_STOP,  ID_ACCIDENT_TRAIN_BREAKDOWN_LIMIT,
    ID_ACCIDENT_ABNORMAL_NOISE,     ID_ACCIDENT_STRONG_WIND,           ID_ACCIDENT_HEAVY_RAIN,
    ID_ACCIDENT_PASSENGER_INCREASE, ID_ACCIDENT_RESTORE_ALL};
// Applied on top of kGreyWhenStarted, not instead of it, so only the further items stand here.
constexpr int kGreyWhileEditingStarted[] = {
    ID_FILE_SELECT_SYSTEM_MAP,     ID_FILE_OPEN_USER_DIA, ID_FILE_WRITE_USER_DIA, ID_FILE_WRITE_AS_USER_DIA,
    ID_SIMULATION_START,           ID_SIMULATION_FAST_SIMULATION, ID_SIMULATION_STOP, ID_SIMULATION_ROLLBACK,
    ID_SIMULATION_INITIALIZE_STATE};

template <std::size_t N>
void Grey(MenuStateSink& sink, const int (&ids)[N]) {
    for (int id : ids) sink.Enable(id, false);
}

}  // namespace

void ApplyMainMenuRules(MenuStateSink& sink, const MenuRuleInputs& in) {
    sink.Check(ID_SIMULATION_START, g_simRunning != 0);
    sink.Check(ID_SIMULATION_STOP, g_simRunning == 0);
    // Ticked while the clock is behind the target; once the two are equal the tick goes.
    sink.Check(ID_SIMULATION_FAST_SIMULATION, g_simTime < g_fastSimTarget);
    if (g_simStarted) {
        Grey(sink, kGreyWhenStarted);
        if (g_passengerOff) sink.Enable(ID_SIMULATION_PASSENGER_OPTION, false);
        // Before a start kGreyBeforeStart covers this item already, so the edit window needs
        // asking about only here.
        if (in.diaEditOpen) sink.Enable(ID_DIA_VIEW_SELECT_DIA, false);
    } else {
        Grey(sink, kGreyBeforeStart);
    }
    if (g_dataModified) sink.Enable(ID_FILE_CHANGE_DATA_FOLDER, false);
    for (int level = 0; level < 4; ++level)
        sink.Check(kAccidentFrequencyCommandIds[level], g_accidentFrequencyLevel == level);
    // Level 2 ticks entry 2 and unticks 1 and 3; entry 0 is not used here. At a level outside 1 to
    // 3 no duration item gets a Check call.
    if (g_accidentRepairLevel >= 1 && g_accidentRepairLevel <= 3)
        for (int level = 1; level <= 3; ++level)
            sink.Check(kAccidentDurationCommandIds[level], g_accidentRepairLevel == level);
    // Has an effect after a start, when kGreyBeforeStart does not apply: the item then needs
    // g_passengerOff clear and at least one of the three g_sp flags set.
    if (g_passengerOff || (!g_spGraph && !g_spHour && !g_spTrain))
        sink.Enable(ID_ACCIDENT_PASSENGER_INCREASE, false);
    if (g_simStarted && in.diaEditOpen) Grey(sink, kGreyWhileEditingStarted);
    sink.Check(ID_SIMULATION_USE_INTERLOCKING, g_mapSetting.UseInterlocking != 0);
    sink.Check(ID_OPTION_COMPACT_TITLE_BAR, in.toolWindow);
    sink.Check(ID_OPTION_CHECK_INTERNET_CONNECTION, in.inetCheck);
    sink.Check(ID_WINDOW_BOARD, in.boardOpen);
    sink.Check(ID_WINDOW_TRAIN_INFO, in.trainInfoOpen);
}
