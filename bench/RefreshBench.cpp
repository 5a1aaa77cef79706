// The refresh pass of the operating screen in its two forms: the frame that copies and shows
// only what it drew (with the glyph cache), and the whole frame (whole background copy, every
// text rendered afresh, whole frame shown). Time per pass with Google Benchmark; with
// --passes the program runs passes for callgrind instead (see refresh_callgrind.py).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "display/Fb.h"
#include "display/TTF.h"
#include "platform/Screen.h"
#include "ui/RefreshScene.h"

namespace {

// The unit's framebuffer as the engine sees it: a plain mapping that a present copies into,
// without the virtual screen's comparison and lock.
class MappedMemoryDevice : public ScreenDevice {
  public:
    bool readInfo(ScreenInfo&) override { return true; }
    bool writeInfo(const ScreenInfo&) override { return true; }
    uint8_t* map(size_t bytes) override {
        memory_ = std::make_unique<uint8_t[]>(bytes);
        bytes_ = bytes;
        return memory_.get();
    }
    void present(const uint8_t* picture, size_t bytes) override {
        std::memcpy(memory_.get(), picture, bytes < bytes_ ? bytes : bytes_);
    }
    void presentSpans(const uint8_t* picture, size_t, const ScreenSpan* spans,
                      size_t count) override {
        for (size_t i = 0; i < count; ++i)
            std::memcpy(memory_.get() + spans[i].offset, picture + spans[i].offset, spans[i].bytes);
    }

  private:
    std::unique_ptr<uint8_t[]> memory_;
    size_t bytes_ = 0;
};

constexpr int kWarmUpPasses = 30;

struct Bench {
    Bench(bool whole, int view) : scene(ZIB_ASSETS, whole) {
        UseGlyphCache(!whole);
        Framebuffer& fb = *scene.works().fb;
        fb.device = std::make_unique<MappedMemoryDevice>();
        fb.screen = fb.device->map(fb.memSize);
        fbPicturesTouched(&fb);
        scene.showView(view);
        for (; n < kWarmUpPasses; ++n) {
            scene.setReadings(n);
            scene.pass();
        }
    }
    RefreshScene scene;
    int n = 0;
};

// Only this is counted under callgrind (--toggle-collect).
__attribute__((noinline)) int32_t MeasuredPass(RefreshScene& scene) {
    return scene.pass();
}

void RefreshPassBench(benchmark::State& state) {
    const bool whole = state.range(0) != 0;
    Bench bench(whole, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        bench.scene.setReadings(bench.n++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(MeasuredPass(bench.scene));
    }
    state.SetLabel(std::string(whole ? "whole frame" : "changed parts") + ", view " +
                   std::to_string(state.range(1)));
}

BENCHMARK(RefreshPassBench)
    ->ArgNames({"whole", "view"})
    ->ArgsProduct({{0, 1}, {1, 2, 4}})
    ->Unit(benchmark::kMicrosecond);

// --passes N --form changed|whole --view V: N passes after the warm-up, nothing else.
int runPasses(int argc, char** argv) {
    int passes = 0, view = 1;
    bool whole = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--passes") == 0) passes = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--view") == 0) view = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--form") == 0) whole = std::strcmp(argv[i + 1], "whole") == 0;
    }
    if (passes <= 0) {
        std::fprintf(stderr, "usage: refresh_bench --passes N --form changed|whole --view V\n");
        return 2;
    }
    Bench bench(whole, view);
    for (int i = 0; i < passes; ++i) {
        bench.scene.setReadings(bench.n++);
        MeasuredPass(bench.scene);
    }
    std::printf("%d passes, %s, view %d\n", passes, whole ? "whole" : "changed", view);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--passes") == 0) return runPasses(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
