// The operational message log shown by the message window: a ring of the last 256 messages and
// a status block, built on demand, of the active disruptions and the trains that need attention.
#pragma once

#include <cstddef>

constexpr int kMessageLines = 256;
constexpr int kMessageTextSize = 256;

// Text measurement of the message window's font. The window layer installs its own; until then
// every byte is one unit wide and a line one unit high.
struct MessageMeasure {
    int (*textWidth)(const void* dc, const char* text, int length);
    int (*textHeight)(const void* dc);
};
void SetMessageMeasure(const MessageMeasure& measure);
const MessageMeasure& GetMessageMeasure();

class MessageWindowBase;

// Stand-ins for the simulation's train text and coupling check in the status block (tests set
// them to keep their lines short). Each hook may be left null: the simulation's own is used.
struct MessageListHooks {
    // "%s停車中の%s（%s %s）" and its kin (TrainWhereText).
    void (*trainWhereText)(char* out, std::size_t size, int train);
    // 1 when the train's waiting coupling partner can be reached along free rails.
    int (*couplingPartnerReachable)(int train);
};
void SetMessageListHooks(const MessageListHooks& hooks);
const MessageListHooks& GetMessageListHooks();

class MessageList {
public:
    MessageList();

    // The message window, redrawn at every new message; null: none.
    void SetWindow(MessageWindowBase* window) { window_ = window; }
    void AddMessage(const char* text);
    void Clear();
    // Composed from the tables by the simulation (sim/train_status.cpp).
    void BuildTrainStatus(const void* dc);
    void SortStatusLines(int count);
    const char* GetStatusLine(int i) const;
    int GetStatusKey(int i) const;
    void SetViewExtent(int width, int height) {
        viewWidth_ = width;
        viewHeight_ = height;
    }

    // The message at `back` places behind the newest (0 = newest).
    const char* GetMessage(int back) const;
    int StatusLineCount() const { return statusCount_; }
    int StatusRowCount() const { return wrappedCount_; }

private:
    int AddStatusLine(const char* text, int key, int train);
    void LayOutRows(const void* dc);
    int WrapRows(const char (*source)[kMessageTextSize], const int* sourceTrains, int sourceCount, bool ringOrder,
                 const void* dc, char (*rows)[kMessageTextSize], int* rowTrains);

    MessageWindowBase* window_;
    char statusText_[kMessageLines][kMessageTextSize];
    int statusKey_[kMessageLines];
    int statusTrain_[kMessageLines];
    char ring_[kMessageLines][kMessageTextSize];
    char wrapped_[kMessageLines][kMessageTextSize];
    int wrappedTrain_[kMessageLines];
    char rows_[kMessageLines][kMessageTextSize];
    int rowKey_[kMessageLines];
    int head_;
    int viewWidth_;
    int viewHeight_;
    int statusCount_;
    int wrappedCount_;
};

// The one instance, made by the main window and kept for the program's life.
extern MessageList* g_messageList;
