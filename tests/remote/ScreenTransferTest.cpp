#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/SetupRecord.h"
#include "display/DisplayFixture.h"
#include "display/Fb.h"
#include "display/Graph.h"
#include "remote/Compress.h"
#include "remote/RemoteBench.h"

namespace {

// A picture with smooth gradients and a few hard edges, as a panel screen has.
void paint(DisplayStation& station, uint8_t* picture) {
    Framebuffer& fb = station.fb();
    for (int y = 0; y < fb.height; ++y) {
        for (int x = 0; x < fb.width; ++x) {
            uint8_t* p = picture + y * fb.lineSize + x * fb.pixelSize;
            const bool box = x > 200 && x < 400 && y > 100 && y < 200;
            p[0] = static_cast<uint8_t>(box ? 255 : x * 255 / fb.width);
            p[1] = static_cast<uint8_t>(box ? 255 : y * 255 / fb.height);
            p[2] = static_cast<uint8_t>(box ? 0 : 128);
            p[3] = 0;
        }
    }
}

TEST(ScreenTransfer, RawScreenIsShownWithoutDecoding) {
    DisplayStation server;
    ASSERT_TRUE(server.openScreen());
    server.works().setup->set(setup_pos::WebSocket, '1');
    paint(server, server.fb().screen);
    CapturedLink link(server.works());
    RememberFbWorks(&server.works());
    sendWebSockFbFrame();
    RememberFbWorks(nullptr);
    const std::vector<uint8_t> bytes = link.drain();
    const unsigned memSize = server.fb().memSize;
    EXPECT_EQ(bytes.size(), (memSize + 511) / 512 * 526u);

    DisplayStation client;
    ASSERT_TRUE(client.openScreen());
    ChunkAreas areas;
    Deliver(client.works(), Side::kClient, bytes, &areas);
    EXPECT_EQ(std::memcmp(client.fb().draw, server.fb().screen, memSize), 0);
    // fbRealize put it on the screen.
    EXPECT_EQ(std::memcmp(client.fb().screen, server.fb().screen, memSize), 0);
    EXPECT_TRUE(client.log().hasSystem(kLogInfo, "JOX, FB"));
}

// The screen message uses the background as its receive area: the refresh's next frame, which
// restores only what it drew, then restores the whole background, as a whole copy does.
TEST(ScreenTransfer, AReceivedScreenIsRestoredWholeByTheNextFrame) {
    DisplayStation server;
    ASSERT_TRUE(server.openScreen());
    server.works().setup->set(setup_pos::WebSocket, '1');
    server.works().fbJpegQuality = 90;
    paint(server, server.fb().draw);
    CapturedLink link(server.works());
    RememberFbWorks(&server.works());
    sendWebSockFbFrame();
    RememberFbWorks(nullptr);

    DisplayStation client;
    ASSERT_TRUE(client.openScreen());
    Framebuffer* fb = &client.fb();
    client.fill(fb->back, 10, 20, 30);
    fbSetBackChanged(fb);  // a frame of the refresh, with a band of rows drawn
    for (int y = 300; y < 340; ++y)
        DrawHorizontalLine(0, y, 800, 200, 200, 200, fb, 0);
    fbRealizeChanged(fb);
    ChunkAreas areas;
    Deliver(client.works(), Side::kClient, link.drain(), &areas);
    fbSetBackChanged(fb);
    fbRealizeChanged(fb);
    EXPECT_EQ(std::memcmp(fb->draw, fb->back, fb->memSize), 0);
    EXPECT_EQ(std::memcmp(fb->screen, fb->back, fb->memSize), 0);
}

TEST(ScreenTransfer, OnlyTheServerSendsScreens) {
    DisplayStation client;
    ASSERT_TRUE(client.openScreen());
    client.works().setup->set(setup_pos::WebSocket, '2');
    CapturedLink link(client.works());
    RememberFbWorks(&client.works());
    sendWebSockFbFrame();
    RememberFbWorks(nullptr);
    EXPECT_TRUE(link.drain().empty());
}

TEST(ScreenTransfer, JpegRoundTripStaysCloseToThePicture) {
    DisplayStation station;
    ASSERT_TRUE(station.openScreen());
    Framebuffer& fb = station.fb();
    station.works().fbJpegQuality = 90;
    paint(station, fb.draw);
    const std::vector<uint8_t> original(fb.draw, fb.draw + fb.memSize);
    std::vector<uint8_t> jpeg(fb.memSize);
    unsigned size = fb.memSize;
    ASSERT_TRUE(Compress(station.works(), jpeg.data(), size));
    EXPECT_LT(size, fb.memSize / 4);
    EXPECT_EQ(jpeg[0], 0xFF);  // start of image, then a baseline frame header
    EXPECT_EQ(jpeg[1], 0xD8);
    const uint8_t baselineFrame[] = {0xFF, 0xC0};
    const auto end = jpeg.begin() + size;
    const auto header =
        std::search(jpeg.begin(), end, std::begin(baselineFrame), std::end(baselineFrame));
    ASSERT_NE(header, end);
    // 2 x 2 subsampling: the first component samples 2 x 2 (0x22), the others 1 x 1.
    EXPECT_EQ(header[11], 0x22);
    EXPECT_EQ(header[14], 0x11);

    std::memset(fb.draw, 0, fb.memSize);
    ASSERT_TRUE(Uncompress(station.works(), jpeg.data(), size));
    double error = 0;
    for (unsigned i = 0; i < fb.memSize; i += 4)
        for (int c = 0; c < 3; ++c)
            error += std::abs(fb.draw[i + c] - original[i + c]);
    const double mean = error / (fb.memSize / 4 * 3);
    EXPECT_LT(mean, 3.0) << "mean error per colour component";
}

TEST(ScreenTransfer, UndecodableJpegLeavesTheDrawPicture) {
    DisplayStation station;
    ASSERT_TRUE(station.openScreen());
    paint(station, station.fb().draw);
    const std::vector<uint8_t> before(station.fb().draw, station.fb().draw + station.fb().memSize);
    const uint8_t garbage[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    EXPECT_FALSE(Uncompress(station.works(), garbage, sizeof garbage));
    EXPECT_EQ(std::memcmp(station.fb().draw, before.data(), before.size()), 0);
}

// A screen wider than the panel is refused from its header, before anything is decoded or
// allocated for it (a header can declare 8192 x 8192).
TEST(ScreenTransfer, ScreenLargerThanThePanelIsRefused) {
    DisplayStation station;
    ASSERT_TRUE(station.openScreen());
    Framebuffer& fb = station.fb();
    paint(station, fb.draw);
    // The same bytes seen as a picture twice as wide and half as high.
    const int width = fb.width, height = fb.height;
    const unsigned lineSize = fb.lineSize;
    fb.width = width * 2;
    fb.height = height / 2;
    fb.lineSize = lineSize * 2;
    std::vector<uint8_t> jpeg(fb.memSize);
    unsigned size = fb.memSize;
    const bool compressed = Compress(station.works(), jpeg.data(), size);
    fb.width = width;
    fb.height = height;
    fb.lineSize = lineSize;
    ASSERT_TRUE(compressed);

    const std::vector<uint8_t> before(fb.draw, fb.draw + fb.memSize);
    std::vector<uint8_t> picture;
    EXPECT_FALSE(DecodeScreen(jpeg.data(), size, width, height, picture));
    EXPECT_TRUE(picture.empty());
    EXPECT_TRUE(DecodeScreen(jpeg.data(), size, width * 2, height, picture));
    EXPECT_FALSE(Uncompress(station.works(), jpeg.data(), size));
    EXPECT_EQ(std::memcmp(fb.draw, before.data(), before.size()), 0);
}

}  // namespace
