/*
 * Builds the production services, with default paths, into one Platform that owns them.
 */
#include "platform/Platform.h"

Platform MakeProductionPlatform() {
    Platform platform;
    platform.log = std::make_unique<SystemLog>();
    platform.shell = std::make_unique<SystemShell>();
    platform.clock = std::make_unique<SystemClock>();
    platform.screen = std::make_unique<FramebufferScreen>();
    // The clock must exist first: the keyboards keep a reference to it, which stays valid when the
    // Platform is moved because the clock itself is on the heap.
    platform.keyboards = std::make_unique<EventKeyboards>(platform.paths, *platform.clock);
    platform.gpio = std::make_unique<DevMemGpio>();
    platform.usb = std::make_unique<LibusbBus>();
    platform.usbSessions = std::make_unique<LibusbSessions>();
    return platform;
}
