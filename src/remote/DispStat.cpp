#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bands/Bands.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "remote/Messages.h"
#include "remote/RepeatedLines.h"

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The number after a command: leading blanks, an optional sign, digits up to the first
// non-digit; none gives 0, and one beyond the field's range is held at its end.
int32_t numberAfter(const std::string& text, size_t at) {
    const long value = std::strtol(text.c_str() + at, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void receiverSpectrum(Works& works, char wide) {
    works.setup->set(setup_pos::SpectrumSource, '1');
    works.setup->set(setup_pos::Enable1600, wide);
    if (works.Divide < 2) works.Divide = 2;
}

}  // namespace

void dispStat(Works& works) {
    const std::string command = works.statusCmd.get();
    if (SayRepeated(works, "BUFFER Wsocket"))
        ErrPrintf(*works.sys.log, "BUFFER Wsocket : %s\n", command.c_str());
    if (startsWith(command, "ORVOBANK") || startsWith(command, "ORVOPA1")) {
        ErrPrintf(*works.sys.log, "ChangeBanco\n");
        ChangeBanco(works);
    } else if (startsWith(command, "ORVOTU2")) {
        // Known, and nothing to do.
    } else if (startsWith(command, "ZADERO00")) {
        works.setup->set(setup_pos::SpectrumSource, '0');
    } else if (startsWith(command, "ORVOFT01")) {
        receiverSpectrum(works, '0');
    } else if (startsWith(command, "ORVOFT02")) {
        receiverSpectrum(works, '1');
    } else if (startsWith(command, "ORVOFD")) {
        works.Divide = numberAfter(command, 6);
    } else if (startsWith(command, "ORVORB")) {
        works.sys.shell->run("reboot");
    }
}
