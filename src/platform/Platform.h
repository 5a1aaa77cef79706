#pragma once

#include <memory>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Gpio.h"
#include "platform/Keyboard.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Screen.h"
#include "platform/Shell.h"
#include "platform/UsbBus.h"
#include "platform/UsbStream.h"

// Every way the station reaches the operating system. Built once by the program's main and
// reached as works.sys; the tests and the simulator build it from their own forms.
struct Platform {
    Paths paths;
    std::unique_ptr<Log> log;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Keyboards> keyboards;  // the console keyboard
    std::unique_ptr<Gpio> gpio;
    std::unique_ptr<UsbBus> usb;               // none: USB cannot be reached
    std::unique_ptr<UsbSessions> usbSessions;  // the receiver's stream; none: not reached
    // Sees every step of the settings folder's durable writes; none on the unit (a test sets
    // one to cut the power at a chosen step). Not owned.
    FileStepWatch* fileSteps = nullptr;
};

// The unit's own platform: the real paths, syslog, /bin/sh, the system clock, the
// framebuffer device, the input event devices, the GPIO page of /dev/mem, and libusb.
Platform MakeProductionPlatform();
