#include "app/key_handler.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/passenger_setting.h"
#include "model/point.h"
#include "model/route_lever.h"
#include "model/settings.h"
#include "model/random.h"
#include "platform/sys/message_box.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"
#include "services/busy_lock.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "services/window_title.h"
#include "sim/passenger_routes.h"
#include "sim/point_control.h"
#include "sim/signal_aspects.h"
#include "sim/simulation_control.h"
#include "sim/sound_output.h"
#include "storage/dia_io.h"
#include "storage/map_name.h"
#include "storage/rollback.h"

KeyCommandHooks g_keyCommandHooks;

namespace {

void AddMessage(const char* text) {
    if (g_messageList) g_messageList->AddMessage(text);
}

void ClearBuffer() { g_commandBuffer[0] = '\0'; }

bool BufferIs(const char* text) { return plat::EqualNoCase(g_commandBuffer, text); }

// The character a key types. Letters arrive as capitals, digits of the top row as digits; a key
// whose code is no printable character (Caps Lock, Num Lock, the kana and IME keys) types 0.
char TypedChar(unsigned key, bool shift) {
    if (key >= vkey::kNumpad0 && key <= vkey::kNumpad9) return static_cast<char>('0' + (key - vkey::kNumpad0));
    switch (key) {
        case vkey::kMultiply: return '*';
        case vkey::kAdd: return '+';
        case vkey::kSubtract: return '-';
        case vkey::kDecimal: return '.';
        case vkey::kDivide: return '/';
        case 0xBA: return shift ? '*' : ':';
        case 0xBB: return shift ? '+' : ';';
        case 0xBC: return shift ? '<' : ',';
        case 0xBD: return shift ? '=' : '-';
        case 0xBE: return shift ? '>' : '.';
        case 0xBF: return shift ? '?' : '/';
        case 0xC0: return shift ? '`' : '@';
        case 0xDB: return shift ? '{' : '[';
        case 0xDC: return shift ? '|' : '\\';
        case 0xDD: return shift ? '}' : ']';
        case 0xDE: return shift ? '~' : '^';
        case 0xE2: return shift ? '_' : '\\';
        default:
            // Such a code would put a control character or a lone lead byte into the typed text,
            // which shows as garbage and spoils the point key typed after it.
            return key >= 0x21 && key <= 0x7E ? static_cast<char>(key) : '\0';
    }
}

bool IsIgnoredKey(unsigned key) {
    return key == 0 || key == vkey::kShift || key == vkey::kControl || key == vkey::kPause ||
           (key >= vkey::kLeft && key <= vkey::kDown) || key == vkey::kInsert ||
           (key >= vkey::kF1 && key <= vkey::kF12);
}

const char* const kModeMessages[] = {
    "ポイントが手動制御に設定されました。", "ポイントが復位制御に設定されました。",
    "ポイントが要求制御に設定されました。", "ポイントが通知制御に設定されました。",
    "ポイントが順序制御に設定されました。", "ポイントが併用制御に設定されました。",
};

// Every point whose key is the typed text. The text is compared as it was typed: the buffer is
// emptied at the first match, and a point without a key never matches.
void TypedPointKey(ViewManager& vm, HeldKeys held) {
    if (!g_commandBuffer[0]) return;
    const std::string typed = g_commandBuffer;
    for (int p = 1; p <= g_pointCount; ++p) {
        Point& point = g_points[p];
        if (!point.key[0] || !plat::EqualNoCase(point.key, typed.c_str())) continue;
        ClearBuffer();
        if (held.ctrl) {
            if (g_mapSetting.UseInterlocking) continue;
            point.controlMode = point.controlMode >= 0 && point.controlMode < 5 ? point.controlMode + 1 : 0;
            point.savedMode = point.controlMode;
            MarkDataModified(0);  // before a start the mode is saved with the map
            AddMessage(kModeMessages[point.controlMode]);
        } else if (DiaEditWindowBase* edit = vm.diaEditWindow()) {
            edit->SwitchPoint(p);
            edit->Redraw();
            vm.RedrawDisplayWindows();
        } else if (!g_mapSetting.UseInterlocking) {
            OperatePoint(p, held.shift ? -1 : 1, 0, 0);
        }
    }
}

void PanelShortcut(ViewManager& vm) {
    for (int i = 0; i < kDisplayWindowSlots; ++i) {
        if (!BufferIs(plat::Format("\\%x", i).c_str())) continue;
        ClearBuffer();
        if (DisplayWindowBase* w = vm.displayWindow(i)) SetWindowForeground(w->WindowHandle());
        return;
    }
}

void NotAvailable(void* window) {
    plat::MessageBox(window, "この機能はまだ組み込まれていません。", "未対応", plat::MB_OK);
}

void RunRollbackDialog(ViewManager& vm, void* window) {
    // A rollback replaces the running tables: not beneath another window's dialog.
    if (g_busyLock && !g_busyLock->CheckNotBusy(window)) return;
    // Nor beneath a run's dia edit, whose cancel would take the line back to the edit's start.
    if (storage::RefusedDuringRunEdit(vm, window)) return;
    if (!g_keyCommandHooks.rollbackDialog) {
        NotAvailable(window);
        return;
    }
    int result = 0;
    const FollowedBeforeRollback before(vm);
    {
        SteppingHold stepping;
        if (g_busyLock) g_busyLock->Begin(vm.LockKind(window));
        result = g_keyCommandHooks.rollbackDialog(window);
        if (g_busyLock) g_busyLock->End();
    }
    // As after the menu's rollback: with the clock stopped nothing else would show the restore.
    if (result == plat::IDOK) ShowRestoredRollback(vm, before);
}

}  // namespace

void ShowRestoredRollback(ViewManager& vm, const FollowedBeforeRollback& before) {
    before.followed.RestoreMapped(before.byUnit);
    UpdateSignals();
    if (g_messageList) {
        g_messageList->Clear();
        g_messageList->AddMessage("ロールバックデータを復元しました。");
    }
    ShowCommandBuffer();
    vm.RedrawAllViews();
    vm.UpdateDisplayWindowStates();
}

namespace {

void RandomTest() {
    long long sum = 0;
    for (int i = 0; i < 1000; ++i) {
        const int v = RandomSpread(3600, 50);
        sum += v;
        AddMessage(plat::Format("%d:%d(%d)", i, v, v * 100 / 3600).c_str());
    }
    AddMessage(plat::Format("%lld(%lld)", sum, sum / 1000).c_str());
}

// An entry of kind 8 before the place of every arrival of the edited dia.
void InsertAdjustments(ViewManager& vm) {
    DiaEditWindowBase* edit = vm.diaEditWindow();
    if (!edit) return;
    const int dia = edit->GetDia();
    if (!IsDiagramIndex(dia) || !g_diagrams[dia].events) return;
    Diagram* d = &g_diagrams[dia];
    bool any = false;
    // By index: an insertion may move the list.
    for (int i = 0; i < d->eventCapacity && d->events[i].kind != DEV_END;) {
        if (d->events[i].kind != DEV_ARRIVAL) {
            ++i;
            continue;
        }
        DEvent* first = FindFirstEventOfRailGroup(&d->events[i], d);
        if (!first) break;
        DEvent* inserted = InsertDEventAt(d, first);
        if (!inserted) break;
        inserted->kind = DEV_ADJUSTMENT;
        any = true;
        const int arrival = i + 1;
        if (arrival + 1 >= d->eventCapacity || d->events[arrival + 1].kind == DEV_END) break;
        i = arrival + 2;
    }
    if (any) MarkDataModified(0);
    vm.RedrawAllViews();
}

void SetKeikyuStops() {
    for (int l = 107; l <= 110; ++l)
        if (IsRouteLeverIndex(l)) g_routeLevers[l].stationStop = 1;
    MarkDataModified(1);  // the levers are saved with the map
}

void MemoryMessages() {
    plat::MemoryStatus m;
    if (!plat::GetMemoryStatus(&m)) return;
    auto mb = [](uint64_t v) { return static_cast<int>(v >> 20); };
    AddMessage(plat::Format("dwTotalPhys=%d dwAvailPhys=%d", mb(m.totalPhys), mb(m.availPhys)).c_str());
    AddMessage(plat::Format("dwTotalPageFile=%d dwAvailPageFile=%d", mb(m.totalPageFile), mb(m.availPageFile)).c_str());
    AddMessage(plat::Format("dwTotalVirtual=%d dwAvailVirtual=%d", mb(m.totalVirtual), mb(m.availVirtual)).c_str());
}

// The split dia text and the temporary text are opened in the user's text editor (the desktop's
// opener, given the path as one argument).
void OpenInEditor(const char* path) {
    if (path && *path) plat::ShellOpen(path);
}

struct TypedCommand {
    const char* text;
    bool clears;
    void (*run)(ViewManager& vm, void* window);
};

const TypedCommand kCommands[] = {
    {"/load", true, [](ViewManager& vm, void* w) { vm.OpenDiaData(0, w); }},
    {"/save", true, [](ViewManager& vm, void* w) { vm.SaveDiaDataAs(nullptr, w); }},
    {"/char", true,
     [](ViewManager&, void*) {
         g_mapSetting.UseCharacteristic = 1;
         MarkDataModified(1);  // saved in the dia header
     }},
    {"/jtoe", true,
     [](ViewManager& vm, void* w) {
         // The names are saved with the data, and every window shows them.
         if (storage::TranslateMapNames(w, g_dataFolder) > 0) MarkDataModified(1);
         vm.RedrawAllViews();
     }},
    {"/dijkstra", true,
     [](ViewManager& vm, void*) {
         if (g_passengerSetting.model == 0)
             g_passengerSetting.model = g_passengerSetting.debugRouteSearch = 1;
         else
             g_passengerSetting.model = 0;
         // The two models keep different route tables: after a start the new model's are found
         // from now, or no passenger would find a leg in them.
         ResumePassengerRoutes(&vm);
     }},
    {"/stack", false, [](ViewManager& vm, void* w) { RunRollbackDialog(vm, w); }},
    {"/rand", false, [](ViewManager&, void*) { RandomTest(); }},
    {"/datc", true, [](ViewManager&, void*) { g_mapSetting.SafetyDevice = 2; }},
    {"/norand", true,
     [](ViewManager&, void*) {
         g_useRandom = !g_useRandom;
         AddMessage(g_useRandom ? "UseRand=TRUE" : "UseRand=FALSE");
     }},
    {"/adjust", false, [](ViewManager& vm, void*) { InsertAdjustments(vm); }},
    {"/keikyu", true, [](ViewManager&, void*) { SetKeikyuStops(); }},
    {"/point", true,
     [](ViewManager&, void*) {
         for (int p = 1; p <= g_pointCount; ++p) g_points[p].controlMode = g_points[p].savedMode = 5;
     }},
    {"/memory", false, [](ViewManager&, void*) { MemoryMessages(); }},
    {"/signal", true, [](ViewManager&, void*) {}},
    {"/target", true, [](ViewManager&, void*) {}},
    {"/bve", true,
     [](ViewManager&, void*) {
         if (!g_soundManager) return;
         g_soundManager->StartDirectSound();
         g_soundManager->SetDetailedSound(1);
         g_soundManager->LoadBveSoundSet();
     }},
    {"/ezs", true, [](ViewManager&, void*) {
         if (g_soundManager) g_soundManager->StartDirectSound();
     }},
    {"/sound_test_1", false, [](ViewManager&, void*) { plat::MessageBeep(0); }},
    {"/sound_test_2", false, [](ViewManager&, void*) { plat::MessageBeep(plat::MB_ICONHAND); }},
    {"/sound_test_3", false, [](ViewManager&, void*) { plat::MessageBeep(plat::MB_ICONQUESTION); }},
    {"/sound_test_4", false, [](ViewManager&, void*) { plat::MessageBeep(plat::MB_ICONEXCLAMATION); }},
    {"/sound_test_5", false, [](ViewManager&, void*) { plat::MessageBeep(plat::MB_ICONASTERISK); }},
    {"/version", true,
     [](ViewManager&, void* w) {
         const std::string text = plat::Format("data_version=%d map_version=%d SignalVersion=%d", g_dataVersion,
                                               g_mapCode, g_mapSetting.SignalVersion);
         plat::MessageBox(w, text.c_str(), "データバージョン情報", plat::MB_OK);
     }},
    {"/check_kqd", true, [](ViewManager&, void*) { OpenInEditor(g_sectionPaths[kSecHeader]); }},
    {"/check_kqp", true, [](ViewManager&, void*) { OpenInEditor(g_tempTextPath); }},
};

void TypedCommands(ViewManager& vm, void* window) {
    for (const TypedCommand& c : kCommands) {
        if (!BufferIs(c.text)) continue;
        if (c.clears) ClearBuffer();
        c.run(vm, window);
        return;
    }
}

}  // namespace

void HandleSharedKeyDown(ViewManager& vm, unsigned key, void* window, HeldKeys held) {
    if (IsFastSimulating()) {
        vm.FinishFastSimulation(window);
        return;
    }
    const int n = static_cast<int>(std::strlen(g_commandBuffer));
    const bool command = g_commandBuffer[0] == '/' || g_commandBuffer[0] == '\\';
    if ((n >= g_maxPointNameLength && !command) || n >= kMaxTypedCommand) ClearBuffer();

    if (key == vkey::kBack || key == vkey::kDelete) {
        if (const size_t len = std::strlen(g_commandBuffer)) g_commandBuffer[len - 1] = '\0';
    } else if (key == vkey::kTab) {
        if (DiaEditWindowBase* edit = vm.diaEditWindow()) edit->AutoMeasureAndSet();
    } else if (key == vkey::kReturn || key == vkey::kEscape) {
        ClearBuffer();
    } else if (key == vkey::kSpace) {
        if (g_simRunning)
            vm.StopSimulation(window);
        else
            vm.StartSimulation(window);
    } else if (const char c = IsIgnoredKey(key) ? '\0' : TypedChar(key, held.shift)) {
        const char typed[2] = {c, '\0'};
        plat::AppendText(g_commandBuffer, sizeof g_commandBuffer, typed);
        TypedPointKey(vm, held);
        PanelShortcut(vm);
        TypedCommands(vm, window);
    }
    ShowCommandBuffer();
    vm.RedrawDisplayWindows();
}
