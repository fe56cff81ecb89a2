// The board window (乗車ウインドウ): rides one train, shows it from the driver's seat with the
// crew announcement scrolling along the bottom, gives it the dispatcher's orders and runs a
// train off its timetable by hand.
#pragma once

#include <string>

#include "services/ptr_int_pair.h"
#include "sim/train_texts.h"  // MenuHolder
#include "views/common/child_window.h"

namespace plat {
class Menu;
}

namespace views {

// ---- the announcement ticker ----

constexpr int kTickerTextSize = 4096;

// Replaces every occurrence of pattern in text, going on after each inserted replacement (a
// replacement that holds the pattern is inserted once); the result is cut at size - 1 bytes on
// a character boundary.
void ReplaceAll(char* text, std::size_t size, const char* pattern, const char* replacement);

// What a text announces: its template and the stop of the train it was composed at (-1: none).
// The same situation composed again with other counts (a delay) does not interrupt itself.
struct TickerSituation {
    int slot = -1, diagram = 0, event = -1;
    bool operator==(const TickerSituation& o) const {
        return slot == o.slot && diagram == o.diagram && event == o.event;
    }
    bool operator!=(const TickerSituation& o) const { return !(*this == o); }
};

struct TickerState {
    std::string shown;     // scrolling now
    std::string composed;  // composed at the last tick
    bool replaceNow = false;
    int x = 0;  // pixel offset of the shown text
    bool wasStanding = true;
    TickerSituation shownSituation, composedSituation;
};

// The crew slot of a group of twelve (base 0, 12 or 29) by station scale (3 major, 2 manned,
// 1 unmanned), delay and crew; -1 for a scale that names no template.
int CrewSlot(int base, int scale, int delay, int crew);
// One tick's composition for the train at time now: the text (placeholders filled) in
// state.composed and the replace flag; the ticker moves 20 pixels left. A train off its
// timetable gets an empty text that replaces the shown one at once, and the ticker stays.
void ComposeAnnouncement(TickerState& state, int train, int now);
// The drawing's rule: a composed text that must interrupt replaces the shown one at once when it
// tells of another situation, any other one when the shown text has scrolled past the left edge
// (shownWidth: its width).
void AdvanceTicker(TickerState& state, int clientWidth, int shownWidth);

// ---- orders and manual running ----

// The departure offset order of N minutes (negative: early): the same order again cancels it.
void SetDepartureOffset(int train, int minutes);
// A train order of the 指令 menu (suspend .. early departure); true when the id is one and the
// train exists. The dia-edit orders are not among them.
bool ApplyTrainOrder(int train, int command);
// ←方向運転 (1) and →方向運転 (2) for a train off its timetable; true when it was acted on.
bool ManualRun(int train, int direction);
// 停止: the train leaves its timetable; a standing train waits.
bool ManualStop(int train);

// The menu rules of the board for the followed train (0: none); popup removes what the menu bar
// greys. The view flags and the font size check their items.
struct BoardViewFlags {
    int meter = 1, picture = 1, diaGram = 1, explanation = 1, fontSize = 3;
};
void ApplyBoardMenuRules(MenuHolder& menu, int train, bool popup, const BoardViewFlags& flags);

// A menu of the window layer as the rules change it.
class LayerMenuHolder : public MenuHolder {
public:
    explicit LayerMenuHolder(plat::Menu& menu) : menu_(menu) {}
    void CheckItem(int command, bool checked) override;
    void GreyItem(int command) override;
    void RemoveItem(int command) override;
    void SetItemText(int command, const char* text) override;

private:
    plat::Menu& menu_;
};

// Font size 1..5 as pixels (10 .. 18); any other value 14.
int BoardFontHeight(int size);

class BoardWindow : public OperationFrame<BoardWindowBase> {
public:
    // Wide enough for the longest track name with its time or state beside the margin the
    // centred meter leaves, and for the whole menu bar; the English names run longer.
    static constexpr IniRect kRect{"BoardWindow", 700, 40, 1030, 450};
    static constexpr int kEnglishRight = 1170;
    // The default rectangle in the interface's language.
    static IniRect DefaultRect();
    static constexpr unsigned kTimerId = 13;
    BoardWindow(plat::Window* mainWindow, ViewManager* vm);
    ~BoardWindow() override;

    int GetTrain() override;
    void SetTrain(int train) override;
    void SetDiaEditLinks(DiaEditControllerBase* controller, DiaEditWindowBase* diaEdit) override;
    void SaveSettings() override;
    void DeleteWindowRef() override;

    void OnClose() override;
    void OnTimer(unsigned id) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnRButtonDown(unsigned flags, plat::Point p) override;
    void OnInitMenuPopup(plat::Menu& popup, unsigned index, bool systemMenu) override;
    bool OnCommand(unsigned id, int code) override;

    void SetFontSize(int size);
    const TickerState& ticker() const { return ticker_; }
    const BoardViewFlags& viewFlags() const { return flags_; }
    int storedTrain() const { return train_; }

protected:
    void Draw(plat::DC& dc) override;
    void Resized() override;

private:
    void DrawBoard(plat::DC& dc);
    int DrawMeter(plat::DC& dc, int cx, int y, int train);

    PtrIntPair* ref_ = nullptr;
    DiaEditControllerBase* controller_ = nullptr;
    DiaEditWindowBase* diaEdit_ = nullptr;
    int train_ = 1;
    bool drawingAllowed_ = true;
    TickerState ticker_;
    BoardViewFlags flags_;
    int fontHeight_ = 14;
};

// The factory of the view manager (ViewManager::Factories::boardWindow).
BoardWindowBase* CreateBoardWindow(void* mainWindow, ViewManager* vm);

}  // namespace views
