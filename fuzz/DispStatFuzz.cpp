// Any text as a remote command: only the table's commands change anything, and the spectrum
// flags stay flags.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzStation.h"
#include "core/SetupRecord.h"
#include "remote/Messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Works& works = FuzzWorks();
    static_cast<ScriptedShell&>(*works.sys.shell).clear();
    // The station record is static and outlives each input, so both flags and Divide start from
    // known values; otherwise what an earlier command changed would trip the checks below.
    works.setup->set(setup_pos::SpectrumSource, '0');
    works.setup->set(setup_pos::Enable1600, '0');
    works.Divide = 3;
    works.statusCmd.set(std::string_view(reinterpret_cast<const char*>(data), size));
    dispStat(works);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Only the first characters count: a text with ORVO further in is no command and must leave
    // both flags at '0' and Divide at 3.
    const bool command = text.rfind("ORVO", 0) == 0 || text.rfind("ZADERO00", 0) == 0;
    for (int position : {setup_pos::SpectrumSource, setup_pos::Enable1600}) {
        const char flag = works.setup->at(position);
        if (flag != '0' && flag != '1') std::abort();
        if (!command && flag != '0') std::abort();
    }
    if (!command && works.Divide != 3) std::abort();
    return 0;
}
