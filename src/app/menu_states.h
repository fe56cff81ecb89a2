// The enabling and ticking of the main menu each time one of its popups opens: what may be done
// before and after a start, while the dia edit window is open, and which options are on.
#pragma once

// Where the rules put their results (the main menu; a test's record).
class MenuStateSink {
public:
    virtual ~MenuStateSink() = default;
    virtual void Check(int command, bool checked) = 0;
    virtual void Enable(int command, bool enabled) = 0;
};

// What the rules read besides the run-state and data globals.
struct MenuRuleInputs {
    bool diaEditOpen = false;
    bool boardOpen = false;
    bool trainInfoOpen = false;
    bool toolWindow = false;
    bool inetCheck = false;
};

// After the frame's default enabling (every handled item available): the ticks and greys of the
// rules in their order. Only items the rules name are touched.
void ApplyMainMenuRules(MenuStateSink& sink, const MenuRuleInputs& in);
