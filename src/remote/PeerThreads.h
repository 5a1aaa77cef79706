#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

// The server's connections in flight, one thread each, so that a peer that is slow to speak
// holds only its own thread. Finished threads are joined by reap(); the destructor joins the
// rest, whose waits are bounded by the run flag.
class PeerThreads {
  public:
    PeerThreads() = default;
    PeerThreads(const PeerThreads&) = delete;
    PeerThreads& operator=(const PeerThreads&) = delete;
    ~PeerThreads();

    void start(std::function<void()> serve);
    void reap();
    int running() const { return static_cast<int>(peers_.size()); }

  private:
    struct Peer {
        std::atomic<bool> done{false};
        std::thread thread;
    };
    std::list<std::unique_ptr<Peer>> peers_;
};
