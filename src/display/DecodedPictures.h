#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileStamp.h"

// A picture read whole, in the background's byte order (blue, green, red, 0), row by row.
struct DecodedPicture {
    FileStamp stamp;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes
};

// The pictures decoded so far, by file path, each with the stamp of the file it came from, so
// that a screen change costs a copy instead of a decode. Only pictures read whole are kept: one
// that cannot be used is tried again each time, with its messages. Shared by the threads that
// change screens.
class DecodedPictures {
  public:
    // More than the panel has pictures; past it the store starts again empty.
    static constexpr size_t kMaxPictures = 16;

    // The picture decoded from the file at this path when the file still has this stamp.
    std::shared_ptr<const DecodedPicture> find(const std::string& path,
                                               const FileStamp& stamp) const {
        std::lock_guard lock(mutex_);
        const auto found = pictures_.find(path);
        if (found == pictures_.end() || !(found->second->stamp == stamp)) return nullptr;
        return found->second;
    }
    void keep(const std::string& path, std::shared_ptr<const DecodedPicture> picture) {
        std::lock_guard lock(mutex_);
        if (pictures_.size() >= kMaxPictures && pictures_.count(path) == 0) pictures_.clear();
        pictures_[path] = std::move(picture);
        ++decodes_;
    }
    // How many pictures were decoded and kept since the start.
    unsigned long decodes() const {
        std::lock_guard lock(mutex_);
        return decodes_;
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const DecodedPicture>> pictures_;
    unsigned long decodes_ = 0;
};
