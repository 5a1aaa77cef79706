#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/UsbStream.h"

// The simulator's receiver on USB: one device with the ZIB's identifiers that answers the
// vendor requests and streams I/Q blocks at 192,000 pairs a second (so a transfer of 4,096
// pairs every 21.3 ms): tones at fixed offsets from the centre over a noise floor. Each
// session the stream opens gets its own device.
class SimReceiverSessions : public UsbSessions {
  public:
    struct Tone {
        double offsetHz;
        double amplitude;  // share of full scale
    };
    static constexpr double kSampleRate = 192000.0;

    explicit SimReceiverSessions(std::vector<Tone> tones, double noise = 1e-4);
    std::unique_ptr<UsbSession> make() override;

  private:
    std::vector<int32_t> block_;  // one transfer's samples, the same every time
};
