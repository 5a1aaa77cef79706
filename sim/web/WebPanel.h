#pragma once

#include <memory>
#include <string>

#include "sim/web/WebAddress.h"
#include "sim/web/WebPeers.h"

// The simulator's panel in a web browser: one page with the live screen, the six buttons, the
// console keys and the simulated station beside it, served from this process and nothing else
// (no files from the disk). Bind first, so that the address can be printed before anything
// else starts; serve once the peers exist; stop before they go.
class WebPanel {
  public:
    WebPanel();
    ~WebPanel();
    WebPanel(const WebPanel&) = delete;
    WebPanel& operator=(const WebPanel&) = delete;

    // Takes the listening socket; false, with why, when it cannot.
    bool bind(const WebAddress& address, std::string& error);
    // The port bound (the one chosen when 0 was asked) and the address to open.
    int port() const;
    std::string url() const;

    // Serves the page on its own threads until stop().
    void start(const WebPeers& peers);
    // Answers every waiting browser that the station has stopped, then closes the server and
    // joins its threads (within about a second).
    void stop();

  private:
    struct Server;
    std::unique_ptr<Server> server_;
};

// Stops a panel when it goes: declared after the peers the panel uses, it stops the panel
// before them.
class WebPanelRun {
  public:
    WebPanelRun(WebPanel* panel, const WebPeers& peers) : panel_(panel) {
        if (panel_ != nullptr) panel_->start(peers);
    }
    ~WebPanelRun() {
        if (panel_ != nullptr) panel_->stop();
    }
    WebPanelRun(const WebPanelRun&) = delete;
    WebPanelRun& operator=(const WebPanelRun&) = delete;

  private:
    WebPanel* panel_;
};
