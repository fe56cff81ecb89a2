// The two dialogs on template 107: the simulation start time or one event's time (StartTimeDialog), and the time of a
// disruption added by hand (AccidentTimeDialog).
#pragma once
#include <string>

#include "dialogs/time_fields.h"
#include "platform/ui/dialog.h"

struct DEvent;

// Base of both: reads the fields on OK, refuses a time outside 0..28:00:00 and hands an accepted
// one to Accept.
class TimeFieldsDialog : public plat::Dialog {
public:
    explicit TimeFieldsDialog(plat::Window* parent);
    void OnOK() override;

protected:
    virtual void Accept(int seconds) = 0;
};

class StartTimeDialog : public TimeFieldsDialog {
public:
    explicit StartTimeDialog(plat::Window* parent);
    void SetStartTimeMode(int flag) { startTimeMode_ = flag; }
    void SetEvent(DEvent* event) { event_ = event; }
    bool OnInitDialog() override;

protected:
    void Accept(int seconds) override;

private:
    DEvent* event_ = nullptr;
    int startTimeMode_ = 0;
};

class AccidentTimeDialog : public TimeFieldsDialog {
public:
    AccidentTimeDialog(plat::Window* parent, int seconds, const char* title, const char* label);
    bool OnInitDialog() override;
    int GetTime() const { return time_; }

protected:
    void Accept(int seconds) override { time_ = seconds; }

private:
    std::string title_, label_;
    int time_;
};
