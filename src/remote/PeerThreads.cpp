/*
 * Runs each connection on its own thread and keeps its entry until that thread is joined.
 */
#include "remote/PeerThreads.h"

PeerThreads::~PeerThreads() {
    for (auto& peer : peers_)
        peer->thread.join();
}

void PeerThreads::start(std::function<void()> serve) {
    auto peer = std::make_unique<Peer>();
    // The entry lives on the heap, so this pointer stays valid when its owner moves into the list.
    Peer* self = peer.get();
    peer->thread = std::thread([self, serve = std::move(serve)] {
        serve();
        self->done = true;
    });
    peers_.push_back(std::move(peer));
}

void PeerThreads::reap() {
    for (auto it = peers_.begin(); it != peers_.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = peers_.erase(it);
        } else {
            ++it;
        }
    }
}
