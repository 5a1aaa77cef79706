#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/trx/CatBridgeDevice.h"

class Log;
struct Platform;
struct Works;

// A pair of simulated units on loopback: --remote server|client, --port P, --server ADDR, and
// --cat-type SECONDS:TEXT (text typed at the unit's CAT bridge port after that many seconds).
struct RemoteOptions {
    std::string mode;  // "server", "client" or empty
    int port = -1;
    std::string server;
    struct Typed {
        int seconds = 0;
        std::string text;
    };
    std::vector<Typed> typed;
};

// Takes the remote option at argv[i] and its value (i moves past them). False when argv[i] is
// no remote option; bad is set when it is one with a wrong value.
bool ParseRemoteOption(int argc, char** argv, int& i, RemoteOptions& options, bool& bad);
extern const char* const kRemoteUsage;

// The remote side of one simulated unit: the link's settings written into the sandbox's
// setup file, the transceiver's CAT bridge port at DIR/dev/RIDIROD0 (answering the probe, and
// as the server's transceiver a few commands), and a USB bus on which the receiver is
// attached. Lives for the run.
class SimRemote {
  public:
    SimRemote(const std::string& root, const RemoteOptions& options, Platform& platform, Log& log);
    ~SimRemote();
    bool ok() const { return ok_; }
    // What runs once the station has started: on the server, the receiver's stream.
    void (*afterStart() const)(Works&);

  private:
    std::unique_ptr<CatBridgeDevice> device_;
    std::thread typist_;
    std::atomic<bool> stopping_{false};
    bool ok_ = true;
    bool server_ = false;
};
