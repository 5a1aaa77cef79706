#pragma once

#include <string>
#include <vector>

#include "core/SetupRecord.h"
#include "core/Works.h"
#include "remote/OpusCoders.h"
#include "sim/alsa/SoundDevices.h"
#include "support/TestStation.h"

inline constexpr const char* kSoundQuery = "lsusb|grep 0d8c:01af |wc -l";

// A station on the system clock with a timer-paced sound device of its own, named as the
// station's capture and playback devices, and the USB sound device attached.
struct AudioUnit {
    explicit AudioUnit(const std::string& name, double toneHz = 1000)
        : station(TestStation::Time::kSystem) {
        device.name = name;
        device.toneHz = toneHz;
        device.captureLog = station.root() + "/tmp/" + name + "-capture.log";
        device.playbackLog = station.root() + "/tmp/" + name + "-playback.log";
        device.playbackRaw = station.root() + "/tmp/" + name + "-playback.raw";
        Works& w = works();
        w.setup->setText(setup_pos::AudioIn, 20, name);
        w.setup->setText(setup_pos::AudioOut, 20, name);
        w.setup->setText(setup_pos::InChannels, 2, "1");
        // A unit's setup file has a multiplier of 2: 480 frames, 10 ms, a packet.
        w.setup->setText(setup_pos::Multiplier, 3, "2");
        w.audioFrames = 480;
        station.shell().answer(kSoundQuery, {0, 0, "1\n"});
        w.faultMute = 0;  // faults are taken, as once the amplifier answered
    }
    ~AudioUnit() {
        station.threads().stop();
        DestroyOpusCoders(works());
    }
    Works& works() { return station.works(); }
    void unplugSound() { station.shell().change(kSoundQuery, {0, 0, "0\n"}); }
    // Opus at the given bit rate, or raw PCM with 0.
    void compress(int bitRate) {
        works().AudioCompress = bitRate;
        if (bitRate > 0) CreateOpusCoders(works());
    }

    TestStation station;
    SoundDevice device;
};

// Points ALSA at the units' devices; before any of their threads start.
inline bool UseUnitsSound(const std::vector<AudioUnit*>& units) {
    std::vector<SoundDevice> devices;
    for (AudioUnit* unit : units)
        devices.push_back(unit->device);
    return UseSoundDevices(units.front()->station.root() + "/tmp/asound.conf", devices);
}
