/*
 * Polls the screen's change count on its own thread, and rewrites the PNG only when that count has
 * moved.
 */
#include "sim/PanelSaver.h"

#include <chrono>

#include "platform/ThreadName.h"

PanelSaver::PanelSaver(const VirtualScreen& screen, std::string path)
    : screen_(screen), path_(std::move(path)) {
    thread_ = std::thread([this] {
        SetThisThreadName("sim-panel");
        std::unique_lock lock(mutex_);
        while (
            !wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; })) {
            saveIfChanged();
        }
    });
}

PanelSaver::~PanelSaver() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    saveIfChanged();
}

void PanelSaver::saveIfChanged() {
    // Read before saving: a picture presented while the file is being written leaves a newer
    // count, so the next look saves again.
    const uint64_t changes = screen_.changes();
    if (changes == saved_) return;
    if (screen_.savePng(path_, true)) saved_ = changes;
}
