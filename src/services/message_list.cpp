/*
 * Keeps a ring of message texts and a list of keyed status lines, and lays both out as the rows a
 * window shows. AddMessage writes the ring at once, while AddStatusLine collects lines that stay
 * unseen until LayOutRows runs. LayOutRows wraps the ring into rows_, then sorts and wraps the
 * status lines and copies them over the lower rows. GetStatusLine and GetStatusKey read the result
 * of the last layout, so the measure and the view extent have to be set before it.
 */
#include "services/message_list.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/text/cp932.h"
#include "services/child_windows.h"
#include "services/run_state.h"

MessageList* g_messageList = nullptr;

namespace {

const char* const kBlankRow = "　";

int FixedWidth(const void*, const char*, int length) { return length; }
int FixedHeight(const void*) { return 1; }

MessageMeasure g_measure = {FixedWidth, FixedHeight};
MessageListHooks g_hooks = {};

}  // namespace

// A null member falls back to the fixed measure, so the layout can call both pointers without a
// check.
void SetMessageMeasure(const MessageMeasure& measure) {
    g_measure.textWidth = measure.textWidth ? measure.textWidth : FixedWidth;
    g_measure.textHeight = measure.textHeight ? measure.textHeight : FixedHeight;
}

const MessageMeasure& GetMessageMeasure() { return g_measure; }

void SetMessageListHooks(const MessageListHooks& hooks) { g_hooks = hooks; }

const MessageListHooks& GetMessageListHooks() { return g_hooks; }

MessageList::MessageList()
    : window_(nullptr), head_(0), viewWidth_(0), viewHeight_(0), statusCount_(0), wrappedCount_(0) {
    for (int i = 0; i < kMessageLines; ++i) {
        statusText_[i][0] = '\0';
        // The largest key makes unused entries sort behind the used ones.
        statusKey_[i] = INT_MAX;
        statusTrain_[i] = 0;
        wrapped_[i][0] = '\0';
        wrappedTrain_[i] = 0;
        rows_[i][0] = '\0';
        rowKey_[i] = 0;
    }
    Clear();
}

void MessageList::AddMessage(const char* text) {
    // Messages that arrive during a fast simulation are dropped, not queued.
    if (IsFastSimulating()) return;
    head_ = (head_ + 1) % kMessageLines;
    // Null or empty text is stored as one full-width space.
    plat::CopyText(ring_[head_], kMessageTextSize, (text && *text) ? text : kBlankRow);
    if (window_) window_->Redraw();
}

void MessageList::Clear() {
    for (int i = 0; i < kMessageLines; ++i) ring_[i][0] = '\0';
    head_ = 0;
}

const char* MessageList::GetMessage(int back) const {
    // The remainder of a negative number is negative in C++, hence the second step: with head_ 2
    // and back 5, -3 becomes 253.
    const int i = ((head_ - back) % kMessageLines + kMessageLines) % kMessageLines;
    return ring_[i];
}

const char* MessageList::GetStatusLine(int i) const { return (i >= 0 && i < kMessageLines) ? rows_[i] : ""; }

// Gives the train number LayOutRows stored for the row, not the key the lines were sorted by.
int MessageList::GetStatusKey(int i) const { return (i >= 0 && i < kMessageLines) ? rowKey_[i] : 0; }

int MessageList::AddStatusLine(const char* text, int key, int train) {
    // A full list leaves the line out and returns 0.
    if (statusCount_ >= kMessageLines) return 0;
    plat::CopyText(statusText_[statusCount_], kMessageTextSize, text);
    statusKey_[statusCount_] = key;
    statusTrain_[statusCount_] = train;
    ++statusCount_;
    return 1;
}

// Selection sort, smallest key first. Text, key and train live in parallel arrays and have to be
// swapped together.
void MessageList::SortStatusLines(int count) {
    if (count > kMessageLines) count = kMessageLines;
    for (int i = 0; i + 1 < count; ++i) {
        int j = i;
        for (int k = i + 1; k < count; ++k)
            if (statusKey_[k] < statusKey_[j]) j = k;
        if (j == i) continue;
        char text[kMessageTextSize];
        std::memcpy(text, statusText_[i], kMessageTextSize);
        std::memcpy(statusText_[i], statusText_[j], kMessageTextSize);
        std::memcpy(statusText_[j], text, kMessageTextSize);
        std::swap(statusKey_[i], statusKey_[j]);
        std::swap(statusTrain_[i], statusTrain_[j]);
    }
}

// Cuts the sources into rows no wider than the view, never inside a double-byte character. The
// ring is read backwards from the newest message; a plain list from its first line.
int MessageList::WrapRows(const char (*source)[kMessageTextSize], const int* sourceTrains, int sourceCount,
                          bool ringOrder, const void* dc, char (*rows)[kMessageTextSize], int* rowTrains) {
    const char* current = "";
    std::size_t offset = 0;
    int train = 0;
    int taken = 0;
    int produced = 0;
    std::vector<std::size_t> ends;
    for (int row = 0; row < kMessageLines; ++row) {
        // The text is used up, so the next source is taken. An empty source still yields one empty
        // row, and text left after the last row is cut off.
        if (current[offset] == '\0') {
            if (taken >= sourceCount) break;
            const int index = ringOrder ? ((head_ - taken) % kMessageLines + kMessageLines) % kMessageLines : taken;
            current = source[index];
            train = sourceTrains ? sourceTrains[index] : 0;
            offset = 0;
            ++taken;
        }
        const char* rest = current + offset;
        ends.clear();
        // Collects the byte offsets at which a character ends, the only places where a row may be
        // cut.
        for (std::size_t n = 0; rest[n];) {
            n += plat::CharLength(rest + n);
            ends.push_back(n);
        }
        std::size_t cut = 0;
        if (!ends.empty()) {
            // Widths grow with the prefix: the longest prefix that fits, found by halving.
            int lo = 0;
            int hi = static_cast<int>(ends.size()) - 1;
            int best = -1;
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                // With the fixed measure and a view 10 wide, six double-byte characters end at 2,
                // 4, up to 12: the search tries 6, 10 and 12, and cuts at 10. The last character
                // starts the next row.
                if (g_measure.textWidth(dc, rest, static_cast<int>(ends[mid])) <= viewWidth_) {
                    best = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            // A view narrower than one character still shows one per row, so every text appears.
            cut = ends[best < 0 ? 0 : best];
        }
        std::memcpy(rows[row], rest, cut);
        rows[row][cut] = '\0';
        if (rowTrains) rowTrains[row] = train;
        offset += cut;
        produced = row + 1;
    }
    return produced;
}


// The rows the window shows: the newest messages, then the wrapped status lines in key order.
void MessageList::LayOutRows(const void* dc) {
    // Newest messages first.
    WrapRows(ring_, nullptr, kMessageLines, true, dc, rows_, nullptr);

    // Sorting comes before wrapping, so the rows of one long line stay together and carry its
    // train.
    SortStatusLines(statusCount_);
    wrappedCount_ = WrapRows(statusText_, statusTrain_, statusCount_, false, dc, wrapped_, wrappedTrain_);

    int height = g_measure.textHeight(dc);
    if (height < 0) height = 0;
    // Each row takes one unit more than the text height, which also keeps the divisor above zero.
    // A view 160 high with text 15 high has 10 whole rows; three status rows then start at 7, with
    // the separator at 6.
    int visible = viewHeight_ / (height + 1);
    // Without status rows start is visible + 1, so this limit keeps the separator inside rows_.
    if (visible > kMessageLines - 1) visible = kMessageLines - 1;
    // Rows 0 .. visible - 1 are the whole rows in the view: the status block ends on the last of
    // them. Without status rows the separator falls below the view and every row shows messages.
    int start = wrappedCount_ > 0 ? visible - wrappedCount_ : visible + 1;
    // Rows 0 and 1 stay with the messages however long the status block is; its end then runs
    // below the view.
    if (start < 3) start = 3;
    plat::CopyText(rows_[start - 1], kMessageTextSize, kBlankRow);
    rowKey_[start - 1] = 0;
    for (int row = start, k = 0; row < kMessageLines; ++row, ++k) {
        if (k < wrappedCount_) {
            std::memcpy(rows_[row], wrapped_[k], kMessageTextSize);
            rowKey_[row] = wrappedTrain_[k];
        } else {
            plat::CopyText(rows_[row], kMessageTextSize, kBlankRow);
            rowKey_[row] = 0;
        }
    }
}
