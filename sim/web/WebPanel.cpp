#include "sim/web/WebPanel.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Screen.h"
#include "platform/ThreadName.h"
#include "sim/web/FrameFeed.h"
#include "sim/web/FramePng.h"
#include "sim/web/StationView.h"
#include "sim/web/WebControls.h"
#include "sim/web/WebPage.h"

namespace {

// A browser waits this long for a new frame or new readings before it asks again.
constexpr auto kLongPoll = std::chrono::seconds(5);
// How often a waiting request looks at the readings: a tuning search shows its steps.
constexpr auto kReadingsEvery = std::chrono::milliseconds(100);

struct ConsoleKey {
    const char* name;
    int code;
};
constexpr ConsoleKey kConsoleKeys[] = {{"F10", 68}, {"F11", 87}, {"F12", 88}, {"SysRq", 99}};

bool parseCount(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

void plain(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

}  // namespace

struct WebPanel::Server {
    httplib::Server http;
    std::string host;
    int port = -1;
    WebPeers peers;
    std::unique_ptr<FrameFeed> frames;
    std::thread listener;
    std::atomic<bool> listenEnded{false};

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool stopped = false;

    void routes();
    bool waitForStop(std::chrono::milliseconds time) {
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, time, [this] { return stopping; });
    }
    bool isStopping() {
        std::lock_guard lock(mutex);
        return stopping;
    }
    void screen(const httplib::Request& req, httplib::Response& res);
    void screenNow(httplib::Response& res);
    void station(const httplib::Request& req, httplib::Response& res);
    void key(const httplib::Request& req, httplib::Response& res);
    void console(const httplib::Request& req, httplib::Response& res);
    void control(const httplib::Request& req, httplib::Response& res);
};

WebPanel::WebPanel() : server_(std::make_unique<Server>()) {}

WebPanel::~WebPanel() {
    stop();
}

bool WebPanel::bind(const WebAddress& address, std::string& error) {
    Server& s = *server_;
    s.host = address.host;
    // An idle kept-alive connection is closed after a second, so that stopping the server
    // never waits longer than that for one.
    s.http.set_keep_alive_timeout(1);
    s.http.set_payload_max_length(4096);
    // Each open page keeps two requests waiting (frame and readings): enough threads that a
    // few pages still leave room for the key presses.
    s.http.new_task_queue = [] { return new httplib::ThreadPool(16); };
    if (address.port == 0) {
        s.port = s.http.bind_to_any_port(address.host);
    } else if (s.http.bind_to_port(address.host, address.port)) {
        s.port = address.port;
    }
    if (s.port < 0) {
        error = "cannot listen on " + address.host + ":" + std::to_string(address.port);
        return false;
    }
    return true;
}

int WebPanel::port() const {
    return server_->port;
}

std::string WebPanel::url() const {
    return WebUrl(server_->host, server_->port);
}

void WebPanel::start(const WebPeers& peers) {
    Server& s = *server_;
    if (s.port < 0 || s.listener.joinable() || s.stopped) return;
    s.peers = peers;
    s.frames = std::make_unique<FrameFeed>(*peers.screen);
    s.routes();
    s.listener = std::thread([&s] {
        SetThisThreadName("sim-web");
        s.http.listen_after_bind();
        s.listenEnded = true;
    });
}

void WebPanel::stop() {
    Server& s = *server_;
    {
        std::lock_guard lock(s.mutex);
        if (s.stopped) return;
        s.stopping = true;
        s.stopped = true;
    }
    s.wake.notify_all();
    if (s.frames) s.frames->stop();
    if (s.listener.joinable()) {
        // The server takes a stop only once its accept loop runs, which may be just after
        // start: wait for the loop (it starts at once, or has failed and ended).
        while (!s.listenEnded && !s.http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s.http.stop();
        s.listener.join();
    }
}

void WebPanel::Server::routes() {
    // A page of another site in the same browser must not press keys or shut the station
    // down: a request that comes from another origin changes nothing.
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "POST" || !req.has_header("Origin")) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (req.get_header_value("Origin") == "http://" + req.get_header_value("Host")) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        plain(res, 403, "requests from other sites are refused");
        return httplib::Server::HandlerResponse::Handled;
    });
    for (const char* path : {"/", "/panel.js", "/panel.css"}) {
        http.Get(path, [](const httplib::Request& req, httplib::Response& res) {
            const WebAsset* asset = FindWebAsset(req.path);
            if (asset == nullptr) return plain(res, 404, "not found");
            res.set_content(asset->body, asset->type);
        });
    }
    http.Get("/screen", [this](const auto& req, auto& res) { screen(req, res); });
    http.Get("/screen.png", [this](const auto&, auto& res) { screenNow(res); });
    http.Get("/station", [this](const auto& req, auto& res) { station(req, res); });
    http.Post("/key", [this](const auto& req, auto& res) { key(req, res); });
    http.Post("/console", [this](const auto& req, auto& res) { console(req, res); });
    http.Post("/control", [this](const auto& req, auto& res) { control(req, res); });
}

// A long wait for the next frame: the browser asks with the count of the frame it has.
void WebPanel::Server::screen(const httplib::Request& req, httplib::Response& res) {
    uint64_t after = UINT64_MAX;
    if (req.has_param("after") && !parseCount(req.get_param_value("after"), after)) {
        return plain(res, 400, "after must be a frame count");
    }
    FrameFeed::Frame frame;
    res.set_header("Cache-Control", "no-store");
    if (!frames->next(after, kLongPoll, frame)) {
        res.status = 204;
        return;
    }
    res.set_header("X-Frame", std::to_string(frame.count));
    char realized[32];
    std::snprintf(realized, sizeof realized, "%.3f", frame.realizedMs);
    res.set_header("X-Frame-Realized", realized);
    res.set_content(*frame.png, "image/png");
}

void WebPanel::Server::screenNow(httplib::Response& res) {
    std::string png;
    if (!EncodeFramePng(peers.screen->pixels(), peers.screen->info(), png)) {
        return plain(res, 503, "nothing on the screen yet");
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(png, "image/png");
}

// A long wait for readings other than those the browser has (it sends their version back).
void WebPanel::Server::station(const httplib::Request& req, httplib::Response& res) {
    const std::string seen = req.get_param_value("seen");
    const auto until = std::chrono::steady_clock::now() + kLongPoll;
    std::string json, version;
    for (;;) {
        const bool running = !isStopping();
        json = StationJson(TakeStationSnapshot(peers), running);
        version = std::to_string(std::hash<std::string>{}(json));
        if (!running || version != seen || std::chrono::steady_clock::now() >= until) break;
        waitForStop(kReadingsEvery);
    }
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Version", version);
    res.set_content(json, "application/json");
}

void WebPanel::Server::key(const httplib::Request& req, httplib::Response& res) {
    const std::string n = req.get_param_value("n"), down = req.get_param_value("down");
    if (n.size() != 1 || n[0] < '1' || n[0] > '6' || (down != "0" && down != "1")) {
        return plain(res, 400, "n must be 1..6 and down 0 or 1");
    }
    if (!peers.panelKey) return plain(res, 503, "the panel keys are not wired in this simulator");
    if (!peers.panelKey(n[0] - '0', down == "1")) return plain(res, 503, "the key was not set");
    res.status = 204;
}

void WebPanel::Server::console(const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.get_param_value("key");
    for (const ConsoleKey& k : kConsoleKeys) {
        if (name != k.name) continue;
        if (!peers.consoleKey) {
            return plain(res, 503, "the console keyboard is not wired in this simulator");
        }
        if (!peers.consoleKey(k.code)) return plain(res, 503, "the key was not sent");
        res.status = 204;
        return;
    }
    plain(res, 400, "key must be F10, F11, F12 or SysRq");
}

void WebPanel::Server::control(const httplib::Request& req, httplib::Response& res) {
    const std::string why =
        ApplyWebControl(peers, req.get_param_value("peer"), req.get_param_value("action"));
    if (!why.empty()) return plain(res, 400, why);
    res.status = 204;
}
