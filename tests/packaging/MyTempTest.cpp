// The installation's temperature helper, run on a fake sysfs folder, and what the panel's
// reader makes of its output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Shell.h"
#include "support/TestStation.h"
#include "ui/Readers.h"

namespace {

struct Zone {
    const char* type;
    const char* temp;  // millidegrees as the kernel writes them
};

// A board: its thermal zones, its device-tree model (nullptr: none), and what the firmware's
// tool answers (nullptr: no tool on the PATH; "!" a tool that fails).
struct Board {
    std::vector<Zone> zones;
    const char* model = nullptr;
    const char* tool = nullptr;
};

void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Answers the panel's "my_temp" with what the helper printed and how it ended.
class HelperAnswer : public Shell {
  public:
    ShellResult result;
    std::string output;

    ShellResult run(const std::string&) override { return {127, 0}; }
    ShellResult read(const std::string& command, std::string& out) override {
        EXPECT_EQ(command, kCpuTempCommand);
        out = output;
        return result;
    }
};

class MyTemp : public ::testing::Test {
  protected:
    void SetUp() override {
        auto owned = std::make_unique<HelperAnswer>();
        answer = owned.get();
        works.sys.shell = std::move(owned);
    }

    // Lays the board out under the test root and runs the helper on it.
    ShellResult run(const Board& board, std::string& output) {
        const std::string root = station.root() + "/board";
        std::filesystem::remove_all(root);
        for (size_t i = 0; i < board.zones.size(); ++i) {
            const std::string zone = root + "/sys/class/thermal/thermal_zone" + std::to_string(i);
            writeText(zone + "/type", std::string(board.zones[i].type) + "\n");
            writeText(zone + "/temp", std::string(board.zones[i].temp) + "\n");
        }
        // The kernel ends the model text with a NUL, as the device tree holds it.
        if (board.model != nullptr)
            writeText(root + "/proc/device-tree/model", std::string(board.model) + '\0');
        const std::string bin = root + "/bin";
        std::filesystem::create_directories(bin);
        if (board.tool != nullptr) {
            const std::string body = std::string(board.tool) == "!"
                                         ? "echo 'VCHI initialization failed' >&2; exit 1"
                                         : std::string("echo \"") + board.tool + "\"";
            writeText(bin + "/vcgencmd",
                      "#!/bin/sh\n[ \"$1\" = measure_temp ] || exit 2\n" + body + "\n");
            ::chmod((bin + "/vcgencmd").c_str(), 0755);
        }
        const std::string command =
            "PATH='" + bin + "':\"$PATH\" '" ZIB_MY_TEMP "' '" + root + "' 2>/dev/null";
        return SystemShell().read(command, output);
    }

    // The panel's reader given the helper's answer, from readings of 11 and 22 degrees.
    void readOnPanel(const ShellResult& result, const std::string& output) {
        answer->result = result;
        answer->output = output;
        works.cpuTemp = 11;
        works.gpuTemp = 22;
        works.cpuTempDueUs = 0;
        ReadCPUTemp(works);
    }

    TestStation station;
    Works& works = station.works();
    HelperAnswer* answer = nullptr;
};

constexpr const char* kPi3 = "Raspberry Pi 3 Model B Rev 1.2";

TEST_F(MyTemp, PrintsTheCpuZoneAndTheGpuLineThePanelReads) {
    const struct {
        const char* what;
        Board board;
        const char* output;
        float cpu, gpu;
    } cases[] = {
        {"Pi with its firmware tool",
         {{{"cpu-thermal", "47236"}}, kPi3, "temp=48.3'C"},
         "47.2\ntemp=48.3'C\n",
         47.2f,
         48.3f},
        {"Pi whose tool fails",
         {{{"cpu-thermal", "47236"}}, kPi3, "!"},
         "47.2\ntemp=47.2'C\n",
         47.2f,
         47.2f},
        {"Pi without the tool",
         {{{"cpu-thermal", "39000"}}, kPi3, nullptr},
         "39.0\ntemp=39.0'C\n",
         39,
         39},
        {"another board ignores a tool of that name",
         {{{"cpu-thermal", "47236"}}, "Pine64+", "temp=99.9'C"},
         "47.2\ntemp=47.2'C\n",
         47.2f,
         47.2f},
        {"PC: the package zone, not the first",
         {{{"acpitz", "27800"}, {"x86_pkg_temp", "51049"}}},
         "51.0\ntemp=51.0'C\n",
         51,
         51},
        {"no zone named as a CPU: the first",
         {{{"soc-dummy", "38500"}, {"gpu", "60000"}}},
         "38.5\ntemp=38.5'C\n",
         38.5f,
         38.5f},
        {"below zero", {{{"cpu-thermal", "-5500"}}}, "-5.5\ntemp=-5.5'C\n", -5.5f, -5.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        const ShellResult result = run(c.board, output);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(output, c.output);
        readOnPanel(result, output);
        EXPECT_FLOAT_EQ(works.cpuTemp, c.cpu);
        EXPECT_FLOAT_EQ(works.gpuTemp, c.gpu);
    }
}

// Without a reading the helper prints nothing and fails, and the panel keeps its values.
TEST_F(MyTemp, NoReadingPrintsNothingAndThePanelKeepsItsValues) {
    const struct {
        const char* what;
        Board board;
    } cases[] = {
        {"no thermal zone", {{}, kPi3, "temp=48.3'C"}},
        {"a zone that holds no number", {{{"cpu-thermal", "N/A"}}}},
        {"an empty zone", {{{"cpu-thermal", ""}}}},
        {"a lone minus", {{{"cpu-thermal", "-"}}}},
        {"a minus inside", {{{"cpu-thermal", "4-7"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        const ShellResult result = run(c.board, output);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(output, "");
        readOnPanel(result, output);
        EXPECT_FLOAT_EQ(works.cpuTemp, 11);
        EXPECT_FLOAT_EQ(works.gpuTemp, 22);
    }
}

}  // namespace
