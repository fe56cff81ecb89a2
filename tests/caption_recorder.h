// Records the captions the core shows while it lives: a caption object for a stand-in main
// window whose caption changes are noted. Restores what it replaced.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/window_ops.h"
#include "services/window_title.h"

class CaptionRecorder {
public:
    // Each caption goes to `sink` when one is given, else to `captions`.
    explicit CaptionRecorder(std::function<void(const std::string&)> sink = {})
        : title_(&window_), savedTitle_(g_windowTitle), sink_(std::move(sink)) {
        WindowOps ops;
        ops.setCaption = [this](void*, const char* text) {
            const std::string caption = text ? text : "";
            if (sink_) sink_(caption);
            else captions.push_back(caption);
        };
        savedOps_ = SetWindowOps(std::move(ops));
        g_windowTitle = &title_;
    }
    ~CaptionRecorder() {
        g_windowTitle = savedTitle_;
        SetWindowOps(std::move(savedOps_));
    }
    CaptionRecorder(const CaptionRecorder&) = delete;
    CaptionRecorder& operator=(const CaptionRecorder&) = delete;

    std::vector<std::string> captions;

private:
    int window_ = 0;
    WindowTitle title_;
    WindowTitle* savedTitle_;
    std::function<void(const std::string&)> sink_;
    WindowOps savedOps_;
};
