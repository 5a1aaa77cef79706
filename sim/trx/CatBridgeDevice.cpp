/*
 * Runs a CAT port on a pseudo-terminal. The thread in run() writes out what type() queued, then
 * splits its input at semicolons: a probe is answered and counted, anything else is kept for
 * received() and, in the transceiver role, passed to answer(). mutex_ guards the two strings
 * shared with callers and is released before the line is written.
 */
#include "sim/trx/CatBridgeDevice.h"

#include <cstdio>

#include "platform/Log.h"

namespace {

constexpr int kBridgeIdleWaitMs = 200;

}  // namespace

CatBridgeDevice::~CatBridgeDevice() {
    // Stopped here because run() uses members that are gone by the time the base destructor runs.
    stop();
}

void CatBridgeDevice::type(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        typed_ += text;
    }
    pty_.wake();
}

std::string CatBridgeDevice::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::string CatBridgeDevice::answer(const std::string& command) const {
    char text[32];
    // Has to precede the prefix test below, which would take it for a set command. 7074000 Hz
    // gives "FA00007074000;".
    if (command == "FA;") {
        std::snprintf(text, sizeof text, "FA%011d;", hz_.load());
        return text;
    }
    if (command == "MD;") return "MD2;";
    if (command == "ID;") return "ID019;";
    if (command.rfind("FA", 0) == 0) return {};  // a set command: no answer
    return "?;";
}

void CatBridgeDevice::run() {
    // Lives across reads, as a command may arrive in pieces.
    std::string command;
    while (running()) {
        std::string typed;
        {
            std::lock_guard lock(mutex_);
            typed.swap(typed_);
        }
        if (!typed.empty()) pty_.write(typed);
        uint8_t chunk[64];
        const size_t got = pty_.read(chunk, sizeof chunk, kBridgeIdleWaitMs);
        for (size_t i = 0; i < got; ++i) {
            command.push_back(static_cast<char>(chunk[i]));
            if (chunk[i] != ';') continue;
            if (command == "DT;") {
                probes_.fetch_add(1);
                pty_.write("DT001;");
            } else {
                {
                    std::lock_guard lock(mutex_);
                    received_ += command;
                }
                if (log_ != nullptr) ErrPrintf(*log_, "sim CAT: received %s\n", command.c_str());
                if (role_ == Role::kTransceiver) {
                    const std::string reply = answer(command);
                    if (!reply.empty()) pty_.write(reply);
                }
            }
            command.clear();
        }
    }
}
