/*
 * A byte-bounded queue between many senders and one writer, with all its state under one mutex.
 * tryPush makes room or refuses at once, while waitPop sleeps until there is a message or a reason
 * to stop. The writer calls finished() after each message it took, since idle() stays false until
 * then.
 */
#include "remote/SendQueue.h"

#include <utility>

void SendQueue::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
    bytes_ = 0;
    droppableCount_ = 0;
    dropped_ = 0;
    overrun_ = false;
    open_ = true;
}

void SendQueue::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
        messages_.clear();
        bytes_ = 0;
        droppableCount_ = 0;
    }
    ready_.notify_all();
}

bool SendQueue::dropOldestDroppable() {
    // Kept messages are stepped over, so they hold their place and order.
    for (auto it = messages_.begin(); it != messages_.end(); ++it) {
        if (!droppable(it->kind)) continue;
        bytes_ -= it->bytes.size();
        --droppableCount_;
        ++dropped_;
        messages_.erase(it);
        return true;
    }
    return false;
}

bool SendQueue::tryPush(SendKind kind, std::vector<uint8_t> bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_ || overrun_) return false;
        const size_t size = bytes.size();
        // With 60000 bytes queued and 8000 coming, 2464 must go before the sum fits 65536. The
        // size test comes first, so nothing is dropped when there is room.
        while (bytes_ + size > bound_ && dropOldestDroppable()) {
        }
        if (bytes_ + size > bound_) {
            if (!droppable(kind)) {
                // Stays set until the next open(), so later pushes of either sort are refused too.
                overrun_ = true;
                ready_.notify_all();
                return false;
            }
            // A single transfer larger than the whole bound (a raw screen) still goes, whole,
            // once every older droppable message has made room; so at most one is ever held.
            if (size <= bound_) {
                ++dropped_;
                return false;
            }
        }
        bytes_ += size;
        if (droppable(kind)) ++droppableCount_;
        messages_.push_back(SendMessage{kind, std::move(bytes)});
    }
    ready_.notify_one();
    return true;
}

bool SendQueue::waitPop(SendMessage& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !open_ || overrun_ || !messages_.empty(); });
    // Closing or overrun wins over queued messages: the writer stops even if some are left.
    if (!open_ || overrun_) return false;
    out = std::move(messages_.front());
    messages_.pop_front();
    bytes_ -= out.bytes.size();
    if (droppable(out.kind)) --droppableCount_;
    // Set under the same lock as the pop, so idle() cannot see an empty queue before the message
    // counts as in flight.
    inFlight_ = true;
    return true;
}

void SendQueue::finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    inFlight_ = false;
}

bool SendQueue::idle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.empty() && !inFlight_;
}

bool SendQueue::overrun() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return overrun_;
}

size_t SendQueue::queuedBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

uint64_t SendQueue::dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}
