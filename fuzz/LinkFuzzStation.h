#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/SetupRecord.h"
#include "display/Fb.h"
#include "links/Serial.h"
#include "platform/SerialPort.h"
#include "platform/UniqueFd.h"
#include "remote/OpusCoders.h"
#include "sim/SimPty.h"
#include "support/TestStation.h"

// The receiving end of the remote link as its thread finds it once a peer is logged in: the
// transceiver's port and the CAT bridge's port held open on pseudo-terminals, a framebuffer on
// the virtual screen, the link itself on a socket pair, and playback ready to take packets
// (its buffer and the Opus decoder, no device). The far ends are drained after every input,
// so that no write ever waits for room. One station serves the whole run.
class LinkFuzzStation {
  public:
    static constexpr std::string_view kPassPhrase = "fuzz-login";

    static LinkFuzzStation& instance() {
        static LinkFuzzStation station;
        return station;
    }

    // The station ready for one input: ports open again if a failed write ended them, the
    // bridge wanted, nobody logged in yet; audio packets raw or Opus as compressed says.
    Works& begin(bool compressed) {
        Works& works = station_.works();
        station_.log().clear();
        station_.shell().clear();
        works.setup->set(setup_pos::EnableCAT, '1');
        works.setup->set(setup_pos::EnableWrite, '1');
        works.AudioCompress = compressed && works.opusDec != nullptr ? kOpusBitRate : 0;
        if (!works.trxPort.port.isOpen()) holdTrxPort();
        if (!catOpen()) holdCatPort();
        // A run without them would look clean while reaching none of their paths.
        if (!works.trxPort.port.isOpen() || !catOpen() || works.fb == nullptr || !link_.valid()) {
            std::fputs("the stand-in ports, screen or link could not be set up\n", stderr);
            std::abort();
        }
        works.wsFD = link_.get();
        works.wsConnected = 0;
        return works;
    }
    // Takes everything the station wrote to its ports and to the link.
    void drain() {
        uint8_t sink[4096];
        while (trx_.read(sink, sizeof sink, 0) > 0) {
        }
        while (cat_.read(sink, sizeof sink, 0) > 0) {
        }
        while (::recv(peer_.get(), sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
    }

  private:
    static constexpr int32_t kOpusBitRate = 64000;

    LinkFuzzStation() {
        Works& works = station_.works();
        works.audioFrames = 480;
        works.audioRate = 48000;
        works.AudioCompress = kOpusBitRate;
        CreateOpusCoders(works);
        const size_t bytes = static_cast<size_t>(works.audioFrames.load()) * 4;
        works.playBuf = std::make_unique<uint8_t[]>(bytes);
        works.playBufSize = bytes;
        works.playReady = 1;
        framebuffer_ = fbInit(works);
        works.fb = framebuffer_.get();
        works.wsPassPhrase.set(std::string(kPassPhrase));
        trx_.open();
        cat_.open();
        int ends[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) == 0) {
            link_.reset(ends[0]);
            peer_.reset(ends[1]);
        }
    }
    ~LinkFuzzStation() {
        Works& works = station_.works();
        works.wsConnected = 0;
        works.wsFD = 0;
        works.fb = nullptr;
        ReleaseTrxPort(works);
        DestroyOpusCoders(works);
    }

    // As the Serial thread holds the port once it is set up.
    void holdTrxPort() {
        SerialPort port;
        if (port.open(trx_.devicePath()) && port.configure({B115200, 8, 1, true, 1, 0}))
            HoldTrxPort(station_.works(), std::move(port));
    }
    bool catOpen() {
        CatPortHolder& holder = station_.works().catBridge;
        std::lock_guard lock(holder.mutex);
        return holder.port.isOpen();
    }
    // As the CAT bridge holds the port it found.
    void holdCatPort() {
        Works& works = station_.works();
        SerialPort port;
        if (!port.open(cat_.devicePath()) || !port.configure({B115200, 8, 1, true, 0, 10})) return;
        CatPortHolder& holder = works.catBridge;
        std::lock_guard lock(holder.mutex);
        holder.port = std::move(port);
        works.catFD = holder.port.fd();
        holder.status_cat = 1;
    }

    TestStation station_;
    std::unique_ptr<Framebuffer> framebuffer_;
    SimPty trx_, cat_;
    UniqueFd link_, peer_;
};
