#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

// A short NUL-terminated text of at most N - 1 characters that one thread writes and another
// reads; a small lock of its own keeps every read whole.
template <size_t N>
class LockedText {
  public:
    void set(std::string_view text) {
        std::lock_guard lock(mutex_);
        const size_t n = std::min(text.size(), N - 1);
        if (n > 0) std::memcpy(text_, text.data(), n);
        text_[n] = '\0';
    }
    std::string get() const {
        std::lock_guard lock(mutex_);
        return std::string(text_);
    }
    void clear() { set({}); }

  private:
    mutable std::mutex mutex_;
    char text_[N] = {};
};
