#include "sim/PanelSaver.h"

#include <chrono>

PanelSaver::PanelSaver(const VirtualScreen& screen, std::string path)
    : screen_(screen), path_(std::move(path)) {
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return done_; })) {
            screen_.savePng(path_);
        }
    });
}

PanelSaver::~PanelSaver() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    thread_.join();
    screen_.savePng(path_);
}
