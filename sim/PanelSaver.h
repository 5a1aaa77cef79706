#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Screen.h"

// Keeps the simulated panel as a PNG file: saved twice a second while it runs, and once more
// when it stops, so the file always shows the last picture the station presented.
class PanelSaver {
  public:
    PanelSaver(const VirtualScreen& screen, std::string path);
    ~PanelSaver();
    PanelSaver(const PanelSaver&) = delete;
    PanelSaver& operator=(const PanelSaver&) = delete;

  private:
    const VirtualScreen& screen_;
    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};
