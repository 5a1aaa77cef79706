#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Screen.h"

// Keeps the simulated panel as a PNG file: looked at twice a second while it runs and saved
// when the picture changed since the last save, and once more when it stops, so the file
// always shows the last picture the station presented. A preview: never flushed to the disk.
class PanelSaver {
  public:
    PanelSaver(const VirtualScreen& screen, std::string path);
    ~PanelSaver();
    PanelSaver(const PanelSaver&) = delete;
    PanelSaver& operator=(const PanelSaver&) = delete;

  private:
    void saveIfChanged();

    const VirtualScreen& screen_;
    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    uint64_t saved_ = UINT64_MAX;  // the screen's change count at the last save; none yet
    std::thread thread_;
};
