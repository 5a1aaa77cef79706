#pragma once

#include <cstdint>
#include <memory>

class Log;

// The receiver's spectrum: a Blackman-Harris window, a radix-2 transform by decimation in
// frequency on 2,048 or 4,096 points, one level byte per bin (dB + 192) with the centre
// frequency in the middle, and every second byte of the middle part as the bytes sent.
// The tables are made for one size and rebuilt only when the size changes; a spectrum
// allocates nothing.
class Spectrum {
  public:
    static constexpr int kMaxPoints = 4096;
    static constexpr int kNarrowSent = 854, kWideSent = 1706;
    // The bytes sent are every kSentStep-th bin from these (2,048 and 4,096 points).
    static constexpr int kNarrowFirstBin = 170, kWideFirstBin = 341, kSentStep = 2;
    // The receiver streams this many I/Q pairs a second (it is the receiver's, not a setting):
    // a bin of the 4,096-point spectrum is 46.875 Hz wide.
    static constexpr double kSampleRateHz = 192000.0;

    // Makes the arrays (once); false after logging the one that could not be had.
    bool allocate(Log& log);
    bool allocated() const { return coeff_ != nullptr; }
    // Enable1600 '0' gives 2,048 points, anything else 4,096; the tables follow the flag.
    void prepare(char enable1600);
    // One spectrum of the block x (interleaved I, Q; at least twice the points); the number
    // of bytes in sent().
    int compute(const float* x, char enable1600);

    int points() const { return points_; }
    const uint8_t* fftout() const { return fftout_.get(); }
    const uint8_t* sent() const { return fftoutdec_.get(); }
    const double* window() const { return coeff_.get(); }
    const double* cosines() const { return co_.get(); }
    const double* sines() const { return si_.get(); }
    // How many times the window and twiddles were made.
    int rebuilds() const { return rebuilds_; }

  private:
    void load(const float* x);
    void transform();
    void reorder();
    void levels();
    int decimate();

    std::unique_ptr<double[]> fftr_, ffti_, coeff_, co_, si_;
    // The same twiddles laid out stage by stage (co[t], si[t] for t = 0, groups, 2·groups …),
    // so that each stage reads them in order.
    std::unique_ptr<double[]> stageCo_, stageSi_;
    std::unique_ptr<uint8_t[]> fftout_, fftoutdec_;
    uint16_t swaps_[kMaxPoints] = {};  // index pairs exchanged by the bit reversal
    int swapCount_ = 0;
    char oldEnable1600_ = 'x';  // matches neither flag value: the first call builds
    int points_ = 0;
    int rebuilds_ = 0;
};

// The level byte of one bin: its parts divided by half the points, 20·log10 of the magnitude
// truncated toward zero, held within -192 … +50, plus 192.
uint8_t LevelByte(double re, double im, int points);
