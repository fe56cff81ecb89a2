// velmora-dia: the dia data file without the program's windows.
//
//   velmora-dia unpack IN OUT          packed form (.kqb .kqe .kqw) -> sectioned text (OUT must
//                                      not be IN, by any name); a file cut short (no end code)
//                                      gives the text up to the cut and fails
//   velmora-dia pack IN OUT            sectioned text -> packed form
//   velmora-dia check [options] FILE   load as the program does, with the load-time checks
//   velmora-dia resave [options] IN OUT
//                                      load, then save in the form of OUT's extension
//                                      (.kqp text, .kqb .kqe .kqw packed)
//   velmora-dia import-windia [options] IN.dia OUT
//                                      import a WinDIA timetable as the File menu does, then
//                                      save it in the form of OUT's extension
//   velmora-dia export-windia [options] IN OUT.dia
//                                      load, then write the diagrams the diagram window shows
//                                      as a WinDIA timetable (every target when the file's
//                                      diagram window shows none)
//   velmora-dia run [options] [--until H:MM:SS] [--norand] [--seed N] [--accidents LEVEL] FILE
//                                      load, start the simulation and run its seconds back to
//                                      back up to the time (default: the end of the operating
//                                      day, 27:00:00); then a summary of the run, with the
//                                      passenger totals when passengers are on
// Options of check, resave, the WinDIA commands and run:
//   --data DIR    data folder: series, pictures and sounds are looked up there
//   --ignore      answer Ignore to the Abort/Retry/Ignore warnings (default: Abort, which fails
//                 the load as the program's default button would)
//   --no-repairs  answer No to the repair questions (default: their default button)
//   --norand      (run) no randomness: two runs of a file give the same records
//   --seed N      (run) the random helpers start from seed N, so a run with randomness repeats
//   --accidents LEVEL
//                 (run) random disruptions: 0 none (default), 1 low, 2 middle, 3 high frequency
//
// Paths are the system's (UTF-8). Every message box is printed with the answer it got, then the
// message list; the exit status is 0 on success, 1 when the load or the save failed (or a run
// stopped with a simulation error or left a train stuck), 2 for a wrong command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core_init.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "model/random.h"
#include "model/time_texts.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/run_folder.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "sim/day_run.h"
#include "sim/disruption_generation.h"
#include "sim/passenger_flow.h"
#include "sim/simulation_control.h"
#include "storage/accident_sections.h"
#include "storage/crew_texts.h"
#include "storage/dia_io.h"
#include "storage/load_checks.h"
#include "storage/packing.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "storage/snapshot.h"
#include "storage/timetable_sections.h"
#include "storage/windia.h"
#include "storage/train_sections.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: velmora-dia unpack IN OUT\n"
                 "       velmora-dia pack IN OUT\n"
                 "       velmora-dia check [--data DIR] [--ignore] [--no-repairs] FILE\n"
                 "       velmora-dia resave [--data DIR] [--ignore] [--no-repairs] IN OUT\n"
                 "       velmora-dia import-windia [--data DIR] [--ignore] [--no-repairs] IN.dia OUT\n"
                 "       velmora-dia export-windia [--data DIR] [--ignore] [--no-repairs] IN OUT.dia\n"
                 "       velmora-dia run [--data DIR] [--ignore] [--no-repairs] [--until H:MM:SS] [--norand] [--seed N]\n"
                 "                       [--accidents 0-3] FILE\n");
    return 2;
}

std::string Shown(const char* cp932) { return plat::Cp932ToUtf8(cp932 ? cp932 : ""); }

// A system path in the program's form; false (reported) when CP932 cannot hold it.
bool Internal(const std::string& os, std::string* internal) {
    if (plat::FromOsPath(os, internal)) return true;
    std::fprintf(stderr, "velmora-dia: %s: %s\n", os.c_str(), Shown(plat::LastError().c_str()).c_str());
    return false;
}

// Whether OUT names the file IN, however it is spelt: through links (symbolic or hard), another
// form of the path, or the case-insensitive lookup that opening for writing also uses.
bool SameFile(const std::string& in, const std::string& out) {
    std::string osIn, osOut;
    if (!plat::ResolveExisting(in, &osIn) || !plat::ResolveForWrite(out, &osOut)) return false;
    std::error_code ec;
    return std::filesystem::equivalent(osIn, osOut, ec);
}

const char* AnswerName(int id) {
    switch (id) {
    case plat::IDOK: return "OK";
    case plat::IDCANCEL: return "Cancel";
    case plat::IDABORT: return "Abort";
    case plat::IDRETRY: return "Retry";
    case plat::IDIGNORE: return "Ignore";
    case plat::IDYES: return "Yes";
    case plat::IDNO: return "No";
    default: return "-";
    }
}

struct Options {
    std::string dataFolder;  // program form, ends with '\'; empty: none
    bool ignore = false;
    bool noRepairs = false;
    int until = -1;  // run: the target time, -1 = the end of the operating day
    bool noRandom = false;
    long long seed = -1;  // run: the random helpers' seed; -1 = from the clock
    int accidents = -1;   // run: the random disruption level, -1 = none given
    std::vector<std::string> files;  // program form
};

// Every box printed and answered without a window. Retry is never given: it would ask for
// another file.
void AnswerBoxes(const Options& options) {
    plat::SetMessageBoxHandler([options](void*, const char* text, const char* caption, unsigned type) {
        int answer = plat::DefaultMessageBoxResult(type);
        const unsigned buttons = type & plat::MB_TYPEMASK;
        if (buttons == plat::MB_ABORTRETRYIGNORE) answer = options.ignore ? plat::IDIGNORE : plat::IDABORT;
        if (buttons == plat::MB_RETRYCANCEL) answer = plat::IDCANCEL;
        if (buttons == plat::MB_YESNO && options.noRepairs) answer = plat::IDNO;
        std::string body = Shown(text);
        while (!body.empty() && body.back() == '\n') body.pop_back();
        for (std::size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 1))
            body.insert(at + 1, "    ");
        std::printf("box [%s] %s -> %s\n", Shown(caption).c_str(), body.c_str(), AnswerName(answer));
        return answer;
    });
}

// The program's data folder layout under dir.
void SetDataFolders(const std::string& dir) {
    const struct {
        int slot;
        const char* sub;
    } kSlots[] = {
        {kFolderSystemMap, "system_map\\"}, {kFolderDataKqb, "dia_data\\"},     {kFolderDataKqm, "map_data\\"},
        {kFolderDataKqw, "kqw_data\\"},     {kFolderDataSeries, "series_data\\"}, {kFolderDataLog, "log_data\\"},
        {kFolderExportWdia, "export_dia\\"}, {kFolderImage, "image\\"},        {kFolderImage16, "image16\\"},
        {kFolderSignalImage, "signal_image\\"}, {kFolderCrewMsg, "crew_msg\\"}, {kFolderSound, "sound"},
        {kFolderSoundOpen, "sound\\open\\"}, {kFolderSoundClose, "sound\\close\\"}, {kFolderSoundAtc, "sound\\atc\\"},
        {kFolderSoundStation, "sound\\station\\"}, {kFolderSoundPoint, "sound\\point\\"},
        {kFolderSoundWarning, "sound\\warning\\"}, {kFolderTable, "table"},
        {kFolderAcceleration, "table\\acceleration"}, {kFolderCurveLimit, "table\\curve_limit"},
        {kFolderExportHtml, "export_html"},
    };
    for (const auto& s : kSlots) plat::CopyText(g_folderTable[s.slot], kFolderPathSize, dir + s.sub);
}

// Around an applied running state a check and a re-save only keep the file's timetable as the
// initial data, so that a save writes it and not the running copy; the rest of the start (its
// checks and boxes) is the run command's.
void KeepTimetableOnStart() {
    storage::g_diaFileHooks.startSimulation = [](void*) {
        if (g_simStarted) return;
        SaveInitialData();
        g_simStarted = 1;
    };
    storage::g_diaFileHooks.stopSimulation = nullptr;
}

void PrintMessages(const MessageList& list) {
    for (int back = kMessageLines - 1; back >= 0; --back) {
        const char* m = list.GetMessage(back);
        if (m && *m && std::strcmp(m, "　") != 0) std::printf("message %s\n", Shown(m).c_str());
    }
}

void PrintSummary() {
    std::printf("loaded [%s] version %d: %d rails, %d points, %d stations, %d diagrams, %d trains, %d units%s\n",
                Shown(g_mapName).c_str(), g_dataVersion, g_railCount, g_pointCount, g_stationCount, g_diagramCount,
                g_trainCount, g_unitCount, g_simStarted ? ", running state applied" : "");
}

int Load(ViewManager& vm, const std::string& file) {
    const int loaded = vm.OpenDataFile(file.c_str(), nullptr, nullptr, nullptr);
    if (g_messageList) PrintMessages(*g_messageList);
    if (loaded) PrintSummary();
    return loaded;
}

std::string ShownPath(const std::string& path) {
    std::string shown;
    if (!plat::ToOsPath(path, &shown)) shown = Shown(path.c_str());
    return shown;
}

// Saves the loaded data in the form of out's extension (.kqp text, else packed).
int SaveAs(ViewManager& vm, const std::string& out) {
    const std::string ext = plat::PathExtension(out);
    const bool text = plat::EqualNoCase(ext.c_str(), ".kqp");
    // The running state goes out again when the file came with one.
    Snapshot* running = nullptr;
    if (g_simStarted) {
        running = NewSnapshot(1);
        CaptureSnapshot(running);
    }
    const std::string textPath = text ? out : std::string(g_folderTable[kFolderSystemTemp]) + "resave.kqp";
    const int saved = vm.SaveDiaData(textPath.c_str(), text ? nullptr : out.c_str(), 0, running, nullptr);
    const bool withState = running != nullptr;
    DestroySnapshot(running);
    if (saved) std::printf("saved %s%s\n", ShownPath(out).c_str(), withState ? " with the running state" : "");
    return saved;
}

int Resave(ViewManager& vm, const std::string& in, const std::string& out) { return Load(vm, in) && SaveAs(vm, out); }

int ImportWinDiaCommand(ViewManager& vm, const std::string& in, const std::string& out) {
    storage::WinDiaImportReport report;
    const int imported = storage::ImportWinDiaFile(in.c_str(), nullptr, &report);
    PrintMessages(*g_messageList);
    if (imported) PrintSummary();
    std::printf("imported %d stations, %d trains", report.stations, report.trains);
    if (report.badKinds) std::printf(", %d trains of an unknown kind", report.badKinds);
    if (report.cutTexts) std::printf(", %d texts cut", report.cutTexts);
    std::printf("\n");
    return imported && SaveAs(vm, out);
}

int ExportWinDiaCommand(ViewManager& vm, const std::string& in, const std::string& out) {
    if (!Load(vm, in)) return 0;
    // Without a diagram window that chose its stations, every target is shown, in table order.
    bool shown = false;
    for (int t = 1; t <= g_targetCount; ++t) shown = shown || g_targets[t].viewWords[0] != 0;
    if (!shown)
        for (int t = 1; t <= g_targetCount; ++t) g_targets[t].viewWords[0] = t;
    if (!storage::WriteWinDiaFile(out.c_str(), nullptr)) return 0;
    std::printf("written %s\n", ShownPath(out).c_str());
    return 1;
}

const char* StateName(int state) {
    static const char* const kNames[] = {"乗降中", "併合待", "併合中", "分割中", "方転中", "発車待", "信号待",
                                         "進路待", "電化違", "抑止中", "通知待", "発車音", "ドア閉", "-",
                                         "加速中", "走行中", "減速中", "ＡＴＳ／ＡＴＣ", "非常止"};
    return state >= 0 && state <= 18 ? kNames[state] : "-";
}

// Passengers of the run: appeared at the stations, boarded a train, arrived, and the mean time
// from appearing to arriving (waiting and riding seconds over the passengers that appeared).
void PrintPassengerTotals() {
    long long generated = 0, arrived = 0;
    for (int s = 1; IsStationIndex(s); ++s) {
        generated += g_stations[s].generatedTotal;
        arrived += g_stations[s].alightedTotal;
    }
    std::printf("passengers generated: %lld\n", generated);
    std::printf("passengers carried: %lld\n", g_passengerCounts.boarded);
    std::printf("passengers arrived: %lld\n", arrived);
    std::printf("mean travel time: %lld s\n", generated ? g_passengerCounts.passengerSeconds / generated : 0LL);
}

// Loads the file, runs its day and prints the summary. 1 when the run reached its time with no
// train stuck.
int Run(ViewManager& vm, const Options& options) {
    if (!Load(vm, options.files[0])) return 0;
    const int target = options.until >= 0 ? options.until : kEndOfOperatingDay;
    const auto began = std::chrono::steady_clock::now();
    ResetPassengerCounts();
    const DayRunResult r = RunDay(vm, target);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    std::printf("run from %s to %s%s\n", Shown(FormatClock(r.startTime, 1).c_str()).c_str(),
                Shown(FormatClock(r.startTime + r.simulatedSeconds, 1).c_str()).c_str(),
                !r.started ? ", not started" : r.stopped ? ", stopped by a simulation error" : "");
    if (!r.started) {
        // What refused the start is in the message list; a clock before 0:00 refuses it as the
        // end of a fast run, which says nothing of the cause.
        if (r.startTime < 0)
            std::printf("not started: the start time %s lies before 0:00 (the header's [%s] group)\n",
                        Shown(FormatClock(r.startTime, 1).c_str()).c_str(), Shown("開始時刻").c_str());
        if (g_messageList) PrintMessages(*g_messageList);
    }
    std::printf("simulated seconds: %d\n", r.simulatedSeconds);
    std::printf("trains: %d\n", r.trains);
    std::printf("stuck trains: %d\n", static_cast<int>(r.stuck.size()));
    for (const StuckTrain& s : r.stuck)
        std::printf("  stuck %s at %s, %s since %s\n", Shown(s.number.c_str()).c_str(), Shown(s.place.c_str()).c_str(),
                    Shown(StateName(s.state)).c_str(), Shown(FormatClock(s.since, 1).c_str()).c_str());
    std::printf("finished dias: %d/%d\n", r.finishedDias, r.dias);
    std::printf("max delay: %d s\n", r.maxDelay);
    std::printf("disruptions started: %lld\n", r.accidentsStarted);
    std::printf("disruptions ended: %lld\n", r.accidentsEnded);
    if (!g_passengerOff) PrintPassengerTotals();
    std::printf("wall time: %lld ms\n", static_cast<long long>(ms));
    const double seconds = ms > 0 ? ms / 1000.0 : 0.001;
    std::printf("train updates per second: %lld\n", static_cast<long long>(static_cast<double>(r.trainUpdates) / seconds));
    return r.started && !r.stopped && r.stuck.empty();
}

}  // namespace

int main(int argc, char** argv) {
    plat::UseHugePageHeap(argv);
    InitCore();
    if (argc < 2) return Usage();
    const std::string command = argv[1];

    Options options;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc) {
            std::string dir;
            if (!Internal(argv[++i], &dir)) return 2;
            if (!plat::EndsWithBackslash(dir)) dir += '\\';
            options.dataFolder = dir;
        } else if (a == "--ignore") {
            options.ignore = true;
        } else if (a == "--no-repairs") {
            options.noRepairs = true;
        } else if (a == "--until" && i + 1 < argc) {
            options.until = ParseDayTime(argv[++i]);
            if (options.until < 0) return Usage();
        } else if (a == "--norand") {
            options.noRandom = true;
        } else if (a == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            options.seed = std::strtoll(argv[++i], &end, 10);
            if (!end || *end || options.seed < 0 || options.seed > 0xFFFFFFFFLL) return Usage();
        } else if (a == "--accidents" && i + 1 < argc) {
            const std::string level = argv[++i];
            if (level.size() != 1 || level[0] < '0' || level[0] > '3') return Usage();
            options.accidents = level[0] - '0';
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return Usage();
        } else {
            std::string path;
            if (!Internal(a, &path)) return 2;
            options.files.push_back(path);
        }
    }
    const bool packing = command == "unpack" || command == "pack";
    const bool windia = command == "import-windia" || command == "export-windia";
    if ((packing || windia || command == "resave") && options.files.size() != 2) return Usage();
    if ((command == "check" || command == "run") && options.files.size() != 1) return Usage();
    if (!packing && !windia && command != "check" && command != "resave" && command != "run") return Usage();
    if (packing && (!options.dataFolder.empty() || options.ignore || options.noRepairs)) return Usage();
    if (command != "run" && (options.until >= 0 || options.noRandom || options.seed >= 0 || options.accidents >= 0))
        return Usage();
    if (options.noRandom) g_useRandom = 0;
    if (options.seed >= 0) model::SeedRandom(static_cast<unsigned>(options.seed));
    if (options.accidents >= 0) g_accidentFrequencyLevel = options.accidents;

    // Unpacking writes its output as it reads: into its own input it would empty it first.
    if (command == "unpack" && SameFile(options.files[0], options.files[1])) {
        std::fprintf(stderr, "velmora-dia: unpack: IN and OUT are the same file\n");
        return 2;
    }

    AnswerBoxes(options);
    if (command == "unpack") {
        bool ended = false;
        if (!storage::UnpackNibbleText(options.files[0].c_str(), options.files[1].c_str(), nullptr, nullptr, &ended))
            return 1;
        if (ended) return 0;
        // Every packed file is written with its end code: the text of one cut short is kept for a
        // look at what it held, but it is no whole file (the program refuses to open it).
        std::fprintf(stderr, "velmora-dia: unpack: %s is cut short (it has no end code); OUT holds the text up to the cut\n",
                     options.files[0].c_str());
        return 1;
    }
    if (command == "pack")
        return storage::PackNibbleText(options.files[0].c_str(), options.files[1].c_str(), nullptr) ? 0 : 1;

    // The split sections go to a folder of this run; folders of killed runs are cleared first.
    plat::RunFolder temp("velmora-dia");
    if (!temp.ok()) {
        std::fprintf(stderr, "velmora-dia: no temp folder\n");
        return 1;
    }
    if (!options.dataFolder.empty()) SetDataFolders(options.dataFolder);
    plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, temp.internal());
    g_systemMapIniFile[0] = '\0';  // a check records nothing in the data folder

    storage::RegisterMissingSections();
    storage::InstallLoadChecks();

    MessageList messages;
    g_messageList = &messages;
    BuildAccidentTemplates();
    RollbackStack stack;
    InitRollbackStack(&stack);
    g_rollbackStack = &stack;
    ViewManager vm(nullptr, nullptr, nullptr);
    if (command == "run") {
        InstallHeadlessSimulationHooks(vm);
    } else {
        InstallInitialDataHooks();
        KeepTimetableOnStart();
    }
    int ok;
    if (command == "run") ok = Run(vm, options);
    else if (command == "check") ok = Load(vm, options.files[0]);
    else if (command == "import-windia") ok = ImportWinDiaCommand(vm, options.files[0], options.files[1]);
    else if (command == "export-windia") ok = ExportWinDiaCommand(vm, options.files[0], options.files[1]);
    else ok = Resave(vm, options.files[0], options.files[1]);
    std::fflush(stdout);

    RemoveHeadlessSimulationHooks();
    storage::g_diaTableHooks = storage::DiaTableHooks{};
    g_messageList = nullptr;
    FreeAccidentTemplates();
    g_rollbackStack = nullptr;
    FreeRollbackStack(&stack);
    return ok ? 0 : 1;
}
