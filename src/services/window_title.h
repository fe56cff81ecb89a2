// The main window's caption, the program's status line: clock, title, map and dia names, the
// edited mark, the safety device or the passenger model, the speed and the run totals of signal
// stops and delay; the typed point key while one is typed; progress texts of long jobs.
#pragma once

#include <functional>
#include <string>

// Values the caption shows whose owners live elsewhere (the loader, the passenger settings, the
// rollback stack, the typed-command handler); each owner installs its reader. An unset reader
// reads 0 or "". Whether a simulation was started comes from g_simStarted (sim/run_state.h).
struct CaptionSources {
    std::function<const char*()> diaName;     // name of the open dia file
    std::function<int()> passengerModel;      // 0 conventional, else route search
    std::function<int()> passengerModelShown; // non-zero: the model replaces the safety device
    std::function<int()> signalStopSeconds;   // passenger trains standing outside signals
    std::function<int()> terminalDelaySeconds;  // delays at the terminal (whole minutes x 60)
    std::function<const char*()> commandBuffer;  // the typed command text (unset: g_commandBuffer)
};
extern CaptionSources g_captionSources;

class WindowTitle {
public:
    // Takes the product title and the short name in the language of g_englishUi.
    explicit WindowTitle(void* mainWindow);

    std::string GetProductTitle() const { return productTitle_; }
    const std::string& shortName() const { return shortName_; }

    // Sets the caption to the text as it is (progress of long jobs until the next Update).
    void SetCaption(const char* text);
    // Composes the caption from the current state and sets it.
    void Update(int speedFactor, const char* pointKey);
    // The caption Update would set.
    std::string Compose(int speedFactor, const char* pointKey) const;

    const std::string& caption() const { return caption_; }  // the one set last

private:
    void* mainWindow_;
    std::string productTitle_;
    std::string shortName_;
    std::string caption_;
};

// The program's one caption, set by the main window; null while there is none.
extern WindowTitle* g_windowTitle;

// Update(1, typed command text) of g_windowTitle; nothing while there is none.
void ShowCommandBuffer();
