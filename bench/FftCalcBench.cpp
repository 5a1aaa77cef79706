// fftCalc's spectrum against the same job done with FFTW's transform: the window, the
// transform, the level bytes with the half rotation and the decimation, on 2,048 and 4,096
// points of the same block. Prints both, side by side, and the ratio.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "links/Spectrum.h"
#include "platform/Log.h"

namespace {

std::vector<float> Block() {
    std::vector<float> x(8192);
    uint32_t seed = 7;
    for (int n = 0; n < 4096; ++n) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed >> 8) / (1u << 24) - 0.5) * 1e-3;
        x[2 * n] = static_cast<float>(0.5 * std::cos(2 * M_PI * 300 * n / 4096) + noise);
        x[2 * n + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 300 * n / 4096) - noise);
    }
    return x;
}

char FlagOf(int points) {
    return points == 2048 ? '0' : '1';
}

void BM_fftCalc(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    CapturedLog log;
    Spectrum spectrum;
    spectrum.allocate(log);
    const std::vector<float> x = Block();
    for (auto _ : state) {
        benchmark::DoNotOptimize(spectrum.compute(x.data(), FlagOf(points)));
        benchmark::DoNotOptimize(spectrum.sent()[0]);
    }
}

void BM_FFTW(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CapturedLog log;
    Spectrum tables;  // the same window
    tables.allocate(log);
    tables.prepare(FlagOf(n));
    const std::vector<float> x = Block();
    fftw_complex* data = fftw_alloc_complex(static_cast<size_t>(n));
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE);
    std::vector<uint8_t> out(static_cast<size_t>(n)), sent(1706);
    const int first = n == 2048 ? 170 : 341, count = n == 2048 ? 854 : 1706;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            data[i][0] = x[2 * i] * tables.window()[i];
            data[i][1] = x[2 * i + 1] * tables.window()[i];
        }
        fftw_execute(plan);
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t>((i + n / 2) % n)] = LevelByte(data[i][0], data[i][1], n);
        for (int k = 0; k < count; ++k)
            sent[static_cast<size_t>(k)] = out[static_cast<size_t>(first + 2 * k)];
        benchmark::DoNotOptimize(sent.data());
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
}

// The part both sides share: one level byte per bin (a logarithm each), for reading the two
// above without it.
void BM_LevelsOnly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> re(static_cast<size_t>(n), 3.0), im(static_cast<size_t>(n), 0.5);
    std::vector<uint8_t> out(static_cast<size_t>(n));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t>((i + n / 2) % n)] = LevelByte(re[i], im[i], n);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_fftCalc)->Arg(2048)->Arg(4096);
BENCHMARK(BM_LevelsOnly)->Arg(2048)->Arg(4096);
BENCHMARK(BM_FFTW)->Arg(2048)->Arg(4096);

// Keeps each run's time per iteration so that the ratio can follow the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the name; a single run stands for itself.
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times_[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, time] : medians_)
            times_[name] = time;
        for (const char* points : {"2048", "4096"}) {
            const auto ours = times_.find(std::string("BM_fftCalc/") + points);
            const auto fftw = times_.find(std::string("BM_FFTW/") + points);
            if (ours == times_.end() || fftw == times_.end() || fftw->second <= 0) continue;
            std::printf("%s points: fftCalc %.1f us, FFTW %.1f us, ratio %.2f (goal <= 2)\n",
                        points, ours->second / 1000, fftw->second / 1000,
                        ours->second / fftw->second);
        }
    }

  private:
    std::map<std::string, double> times_, medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
