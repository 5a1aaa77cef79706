/*
 * Runs the web panel as a real HTTP server on loopback and talks to it with an HTTP client.
 * PanelBench owns the screen, the peers, the panel and the client, and records the keys that
 * arrive. The tests cover the served pages, the key and control posts, and the held requests: a
 * browser sends the frame count or version it already has, and the server answers once there is
 * something newer or the panel stops.
 */
#include "sim/web/WebPanel.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <mutex>
#include <vector>

#include "platform/Screen.h"
#include "sim/amp/AmpController.h"
#include "sim/trx/Ft817.h"
#include "sim/trx/TrxController.h"

namespace {

// A panel on a free loopback port over a small screen and idle peers, recording the keys.
struct PanelBench {
    // Member order matters, since members are destroyed in reverse: the client and the panel go
    // first, while the screen, the peers, the mutex and the key lists that the panel's callbacks
    // use still exist.
    VirtualScreen screen{4, 2, 32};
    std::unique_ptr<ScreenDevice> device = screen.open("/dev/fb0");
    // Four by two pixels at 32 bits each make 4 * 2 * 4 = 32 bytes.
    std::vector<uint8_t> picture = std::vector<uint8_t>(4 * 2 * 4, 0);
    AmpController amplifier;
    TrxController transceiver;
    Ft817 catPeer;
    std::mutex mutex;
    std::vector<std::pair<int, bool>> keys;
    std::vector<int> consoleKeys;
    WebPanel panel;
    std::unique_ptr<httplib::Client> client;

    explicit PanelBench(bool wireKeys = true) {
        device->map(picture.size());
        // One frame is presented before the server starts, so the first request for the screen has
        // a picture to get.
        draw(1);
        WebAddress address;
        // Port 0 lets the system pick a free port, so benches do not collide. The real number is
        // known after bind, and the client below asks the panel for it.
        address.port = 0;
        std::string why;
        bound = panel.bind(address, why);
        WebPeers peers{&screen, &amplifier, &transceiver, &catPeer, {}, {}};
        if (wireKeys) {
            // The callbacks run on the server's threads while the test runs on its own, so the
            // lists are touched only under the mutex. Left unset, as with wireKeys false, they
            // make the key requests answer 503.
            peers.panelKey = [this](int key, bool down) {
                std::lock_guard lock(mutex);
                keys.emplace_back(key, down);
                return true;
            };
            peers.consoleKey = [this](int code) {
                std::lock_guard lock(mutex);
                consoleKeys.push_back(code);
                return true;
            };
        }
        panel.start(peers);
        client = std::make_unique<httplib::Client>("127.0.0.1", panel.port());
        client->set_read_timeout(20, 0);
    }
    void draw(uint8_t value) {
        picture[0] = value;
        device->present(picture.data(), picture.size());
    }
    int post(const std::string& path, const httplib::Headers& headers = {}) {
        auto res = client->Post(path.c_str(), headers, "", "text/plain");
        // A request that got no answer gives -1, which matches no HTTP status and so fails the
        // comparison in the test.
        return res ? res->status : -1;
    }
    bool bound = false;
};

TEST(WebPanel, ListensOnTheLoopbackAddressUnlessToldOtherwise) {
    PanelBench bench;
    ASSERT_TRUE(bench.bound);
    EXPECT_EQ(bench.panel.url(), "http://127.0.0.1:" + std::to_string(bench.panel.port()) + "/");
}

TEST(WebPanel, ServesItsOwnPageAndAssetsAndNothingElse) {
    PanelBench bench;
    ASSERT_TRUE(bench.bound);
    auto page = bench.client->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<canvas id=\"screen\" width=\"800\" height=\"480\""),
              std::string::npos);
    for (const char* asset : {"/panel.js", "/panel.css"}) {
        auto res = bench.client->Get(asset);
        ASSERT_TRUE(res) << asset;
        EXPECT_EQ(res->status, 200) << asset;
        EXPECT_GT(res->body.size(), 100u) << asset;
    }
    // These cover a plausible page name, a path climbing out of the root, a longer path that
    // begins with a real asset, and an absolute file path.
    for (const char* other : {"/index.html", "/../../etc/passwd", "/panel.js/x", "/etc/passwd"}) {
        auto res = bench.client->Get(other);
        ASSERT_TRUE(res) << other;
        EXPECT_EQ(res->status, 404) << other;
    }
}

TEST(WebPanel, AWaitingBrowserGetsTheNextFrameWithItsCountAndRealizationTime) {
    PanelBench bench;
    ASSERT_TRUE(bench.bound);
    auto first = bench.client->Get("/screen");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    EXPECT_EQ(first->get_header_value("Content-Type"), "image/png");
    const std::string count = first->get_header_value("X-Frame");
    EXPECT_EQ(count, std::to_string(bench.screen.changes()));
    // The bound separates units: the same moment counted in seconds would be near 1.7e9, a
    // thousand times too small.
    EXPECT_GT(std::stod(first->get_header_value("X-Frame-Realized")), 1.7e12);  // ms since 1970

    // The held request has its own client, so bench.client stays free. It is declared before the
    // future because a future from std::async waits for its task when destroyed, and the task
    // still uses this client; the read timeout bounds that wait.
    httplib::Client waiting("127.0.0.1", bench.panel.port());
    waiting.set_read_timeout(30, 0);
    auto next = std::async(std::launch::async, [&] {
        auto res = waiting.Get(("/screen?after=" + count).c_str());
        return res && res->status == 200 ? res->get_header_value("X-Frame") : std::string("none");
    });
    // It does not matter whether the request or the drawing comes first: the server compares with
    // the count sent, so a frame already drawn is newer and is answered too. Either way the count
    // is one higher.
    bench.draw(2);
    ASSERT_EQ(next.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(next.get(), std::to_string(std::stoull(count) + 1));

    auto bad = bench.client->Get("/screen?after=x1");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
}

TEST(WebPanel, KeysReachTheirSeamsInOrderAndBadOnesAreRefused) {
    PanelBench bench;
    ASSERT_TRUE(bench.bound);
    EXPECT_EQ(bench.post("/key?n=1&down=1"), 204);
    EXPECT_EQ(bench.post("/key?n=1&down=0"), 204);
    EXPECT_EQ(bench.post("/key?n=6&down=1"), 204);
    EXPECT_EQ(bench.post("/console?key=F12"), 204);
    EXPECT_EQ(bench.post("/console?key=SysRq"), 204);
    // Keys run from 1 to 6 and down must be 0 or 1; a missing parameter is refused like a bad one.
    // The exact list comparison below also shows that none of these reached a callback.
    for (const char* bad : {"/key?n=0&down=1", "/key?n=7&down=1", "/key?n=1&down=2", "/key?n=1",
                            "/console?key=F1", "/console"}) {
        EXPECT_EQ(bench.post(bad), 400) << bad;
    }
    std::lock_guard lock(bench.mutex);
    EXPECT_EQ(bench.keys, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {6, true}}));
    // These are the Linux input codes for F12 and SysRq, so the panel translates names into key
    // codes before the callback sees them.
    EXPECT_EQ(bench.consoleKeys, (std::vector<int>{88, 99}));
}

TEST(WebPanel, KeysNotWiredAreReportedAsSuch) {
    PanelBench bench(false);
    ASSERT_TRUE(bench.bound);
    EXPECT_EQ(bench.post("/key?n=1&down=1"), 503);
    EXPECT_EQ(bench.post("/console?key=F12"), 503);
}

TEST(WebPanel, APageOfAnotherSiteChangesNothing) {
    PanelBench bench;
    ASSERT_TRUE(bench.bound);
    // The panel's own origin includes the port it was given, so it has to be built at run time.
    const std::string own = "http://127.0.0.1:" + std::to_string(bench.panel.port());
    EXPECT_EQ(bench.post("/key?n=2&down=1", {{"Origin", "http://elsewhere.example"}}), 403);
    // The %3D is an encoded equals sign, which keeps "freq=7100000" together as the value of the
    // action parameter.
    EXPECT_EQ(bench.post("/control?peer=trx&action=freq%3D7100000",
                         {{"Origin", "http://elsewhere.example"}}),
              403);
    EXPECT_EQ(bench.transceiver.radio().freqA, TrxRadio{}.freqA);
    EXPECT_EQ(bench.post("/key?n=2&down=1", {{"Origin", own}}), 204);
    EXPECT_EQ(bench.post("/control?peer=trx&action=freq%3D7100000", {{"Origin", own}}), 204);
    EXPECT_EQ(bench.transceiver.radio().freqA, 7100000);
    std::lock_guard lock(bench.mutex);
    // Only one entry may be there: the same key was posted twice, and the post with the foreign
    // origin must not have been recorded.
    EXPECT_EQ(bench.keys, (std::vector<std::pair<int, bool>>{{2, true}}));
}

TEST(WebPanel, StoppingAnswersAWaitingBrowserThatTheStationHasStopped) {
    PanelBench bench;
    ASSERT_TRUE(bench.bound);
    auto first = bench.client->Get("/station");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    EXPECT_EQ(first->body.rfind("{\"running\":true,", 0), 0u);
    // The version names the readings this answer carried. Sent back as "seen", it asks the server
    // to hold the request until the readings differ.
    const std::string version = first->get_header_value("X-Version");

    httplib::Client waiting("127.0.0.1", bench.panel.port());
    waiting.set_read_timeout(30, 0);
    auto answer = std::async(std::launch::async, [&] {
        auto res = waiting.Get(("/station?seen=" + version).c_str());
        return res ? res->body : std::string("no answer");
    });
    // The readings it has stay the same (the peers do not run): it waits until the stop.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // The stop has to wake the held request and let its answer out before the server closes;
    // otherwise the browser would see a broken connection instead of "running":false.
    bench.panel.stop();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(answer.get().rfind("{\"running\":false,", 0), 0u);
    EXPECT_FALSE(bench.client->Get("/"));  // and the server is gone
}

TEST(WebPanel, TheReadingsWaitEndsAtOnceWhenTheyChange) {
    PanelBench bench;
    ASSERT_TRUE(bench.bound);
    auto first = bench.client->Get("/station");
    ASSERT_TRUE(first);
    const std::string version = first->get_header_value("X-Version");
    httplib::Client waiting("127.0.0.1", bench.panel.port());
    waiting.set_read_timeout(30, 0);
    auto answer = std::async(std::launch::async, [&] {
        auto res = waiting.Get(("/station?seen=" + version).c_str());
        return res ? res->body : std::string("no answer");
    });
    // The change may come before or after the request arrives. In both cases the readings no
    // longer match the version sent, so the answer must come well within the client's 30 second
    // timeout.
    bench.transceiver.setFrequency(3'600'000);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(4)), std::future_status::ready);
    EXPECT_NE(answer.get().find("\"freqA\":3600000"), std::string::npos);
}

}  // namespace
