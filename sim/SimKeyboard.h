#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

// The console keyboard of the simulated unit: an input event device under the sandbox's
// /dev/input/by-id, a FIFO that carries the kernel's own event records (struct input_event),
// so that the station reads it with its production code. Like a real keyboard, a key pressed
// while no program has the device open is lost.
//
// For a front end that sends console keys (the simulator's --console steps, a browser panel):
//   SimKeyboard keyboard(root);  keyboard.plugIn();  keyboard.pressKey("F12");
// Every member may be called from any thread.
class SimKeyboard {
  public:
    // The device is root + "/dev/input/by-id/" + name; the station looks for "*-event-kbd".
    explicit SimKeyboard(std::string root, std::string name = "sim-console-event-kbd");
    ~SimKeyboard();
    SimKeyboard(const SimKeyboard&) = delete;
    SimKeyboard& operator=(const SimKeyboard&) = delete;

    const std::string& devicePath() const { return path_; }

    // Makes the device appear; true when it is there.
    bool plugIn();
    // Makes it disappear: the station's reads fail as with a keyboard pulled out.
    void unplug();

    // A press of one of the console's keys by name ("F10", "F11", "F12", "SysRq"): the press,
    // the release, each followed by the sync report. False for another name or when no
    // program had the keyboard open to take the press.
    bool pressKey(std::string_view name);
    // The same for any key code; with repeats, the key is held long enough for that many
    // repeat reports (value 2) between the press and the release.
    bool press(uint16_t code, int repeats = 0);
    // One raw record.
    bool send(uint16_t type, uint16_t code, int32_t value);

  private:
    bool connectLocked();
    bool writeLocked(const void* data, size_t size);

    std::string path_;
    std::mutex mutex_;
    UniqueFd writer_;
};

// The key code of a console key name, or 0 for a name the console does not know.
uint16_t ConsoleKeyCode(std::string_view name);
