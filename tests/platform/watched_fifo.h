// A named pipe that notices being opened for reading, for code that must never open one (it
// would wait for a writer for ever). A helper keeps opening the writing end, which returns only
// once a reader has the pipe open; at the end a reader of our own releases it.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace plat_test {

class WatchedFifo {
public:
    explicit WatchedFifo(const std::string& os) : os_(os) {
        made_ = mkfifo(os_.c_str(), 0600) == 0;
        if (made_) helper_ = std::thread([this] {
            for (;;) {
                const int fd = open(os_.c_str(), O_WRONLY);
                if (stop_) {
                    if (fd >= 0) close(fd);
                    return;
                }
                if (fd >= 0) {
                    ++opens_;
                    close(fd);
                }
            }
        });
    }
    ~WatchedFifo() {
        if (!made_) return;
        stop_ = true;
        const int reader = open(os_.c_str(), O_RDONLY | O_NONBLOCK);
        helper_.join();
        if (reader >= 0) close(reader);
    }
    bool made() const { return made_; }
    int Opens() const { return opens_; }

private:
    std::string os_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> opens_{0};
    std::thread helper_;
};

}  // namespace plat_test
