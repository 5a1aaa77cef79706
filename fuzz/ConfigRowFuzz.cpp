// config.txt rows: any line parses, and every threshold it gives is a converter count.
#include <cmath>
#include <cstdlib>

#include "bands/Selection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ConfigRow r = ParseConfigRow({reinterpret_cast<const char*>(data), size});
    for (double value :
         {std::sqrt(double{r.maxPwin} / double{r.kPwin}),
          std::sqrt(double{r.maxFwd} / double{r.kFwd}), double{r.maxCorrente * 4096.0f} / 14.05}) {
        const int32_t counts = ThresholdCounts(value);
        if (counts < 0 || counts > 4095) std::abort();
    }
    return 0;
}
