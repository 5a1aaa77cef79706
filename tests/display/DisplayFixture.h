#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/Works.h"
#include "display/Fb.h"
#include "support/TestStation.h"

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFreeSlot = 12;  // a face slot the station leaves free

// A station on a virtual screen with its framebuffer open, the system's faces and the two
// installation faces reachable under its root, as on the unit.
class DisplayStation : public TestStation {
  public:
    explicit DisplayStation(Time time = Time::kVirtual) : TestStation(time) { linkFaces(); }
    // The threads draw into the framebuffer, which goes before the base class would end them.
    ~DisplayStation() { threads().stop(); }

    bool openScreen() {
        owner = fbInit(works());
        works().fb = owner.get();
        return owner != nullptr;
    }
    Framebuffer& fb() { return *works().fb; }

    // Fills a whole picture with one colour (4 bytes a pixel: blue, green, red, 0).
    // A picture written past the engine: the next frame copies whole.
    void fill(uint8_t* picture, uint8_t red, uint8_t green, uint8_t blue) {
        for (unsigned i = 0; i + 3 < fb().memSize; i += 4) {
            picture[i] = blue;
            picture[i + 1] = green;
            picture[i + 2] = red;
            picture[i + 3] = 0;
        }
        fbBackChanged(&fb());
        fbPicturesTouched(&fb());
    }
    std::vector<uint8_t> drawCopy() { return {fb().draw, fb().draw + fb().memSize}; }
    const uint8_t* pixel(const uint8_t* picture, int x, int y) {
        return picture + y * fb().lineSize + x * fb().pixelSize;
    }

#ifdef ZIB_TEST_PICTURES
    // Copies one of the committed test pictures into the working folder.
    void addPicture(const std::string& fixture, const std::string& as) {
        std::filesystem::copy_file(std::string(ZIB_TEST_PICTURES) + "/" + fixture, file(as),
                                   std::filesystem::copy_options::overwrite_existing);
    }
#endif

    std::unique_ptr<Framebuffer> owner;

  private:
    void linkFaces() {
        namespace fs = std::filesystem;
        const std::string dejavu = "/usr/share/fonts/truetype/dejavu";
        const std::string paratype = "/usr/share/fonts/truetype/paratype";
        const std::pair<std::string, std::string> faces[] = {
            {dejavu + "/DejaVuSans.ttf", dejavu + "/DejaVuSans.ttf"},
            {dejavu + "/DejaVuSans-Bold.ttf", dejavu + "/DejaVuSans-Bold.ttf"},
            {dejavu + "/DejaVuSans-Oblique.ttf", dejavu + "/DejaVuSans-Oblique.ttf"},
            {paratype + "/PTS55F.ttf", "/opt/fonts/PTS55F_W.ttf"},
            {paratype + "/PTS75F.ttf", "/opt/fonts/PTS75F_W.ttf"},
        };
        for (const auto& [target, link] : faces) {
            fs::create_directories(fs::path(file(link)).parent_path());
            fs::create_symlink(target, file(link));
        }
    }
};
