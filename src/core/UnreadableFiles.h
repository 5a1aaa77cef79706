#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>

// Settings files that exist but could not be read. The station runs on defaults in memory
// for them and never writes them back, so that the user's file outlives an unreadable moment
// (a card read error, a wrong mode); a later read that succeeds lifts the hold.
class UnreadableFiles {
  public:
    void hold(std::string_view path) {
        std::lock_guard lock(mutex_);
        paths_.emplace(path);
    }
    void release(std::string_view path) {
        std::lock_guard lock(mutex_);
        paths_.erase(std::string(path));
    }
    bool held(std::string_view path) const {
        std::lock_guard lock(mutex_);
        return paths_.count(std::string(path)) != 0;
    }

  private:
    mutable std::mutex mutex_;
    std::set<std::string> paths_;
};
