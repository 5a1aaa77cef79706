#pragma once

#include <string_view>

#include "platform/Log.h"

// Passes the first lines said through to another log and counts the rest: what a peer sends
// decides how much is logged only up to a bound.
class LineBudgetLog : public Log {
  public:
    LineBudgetLog(Log& target, int lines) : target_(target), left_(lines) {}

    void system(int level, std::string_view line) override {
        if (spend()) target_.system(level, line);
    }
    void progress(std::string_view text) override {
        if (spend()) target_.progress(text);
    }
    int withheld() const { return withheld_; }

  private:
    bool spend() {
        if (left_ > 0) {
            --left_;
            return true;
        }
        ++withheld_;
        return false;
    }
    Log& target_;
    int left_;
    int withheld_ = 0;
};
