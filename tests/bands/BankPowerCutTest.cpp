// Power cuts during bank copies and resets, on the real file layer in a temporary folder: the
// cut comes after any one file-system step (write, flush, rename, removal, folder flush), a
// write cut in its middle leaves part of its bytes, then the next start's recovery runs. The
// banks must come out wholly old or wholly new every time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "bands/Bands.h"
#include "core/SettingsCommit.h"
#include "platform/Files.h"
#include "support/TestStation.h"

namespace {

struct PowerCut {};

// The file steps as a unit sees them when its power goes at step cutAt (counted from 0): that
// step and everything after it never happen. With random set, a write cut in the middle puts a
// random part of its bytes on the disk first.
class PowerCutAt : public FileStepWatch {
  public:
    explicit PowerCutAt(long cutAt = -1, std::mt19937* random = nullptr)
        : cutAt_(cutAt), random_(random) {}
    void before(FileStep step, const std::string&, int fd, std::string_view bytes) override {
        if (steps_++ != cutAt_) return;
        if (step == FileStep::Write && random_ != nullptr && !bytes.empty()) {
            const size_t part =
                std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(*random_);
            if (::write(fd, bytes.data(), part) != static_cast<ssize_t>(part)) ADD_FAILURE();
        }
        throw PowerCut{};
    }
    long steps() const { return steps_; }
    bool cut() const { return cutAt_ >= 0 && steps_ > cutAt_; }

  private:
    long cutAt_;
    std::mt19937* random_;
    long steps_ = 0;
};

using SettingsFiles = std::map<std::string, std::string>;

// Banks 1 (the current one), 2 (a source with a missing tune memory) and 4 (a destination
// with its own old band table and only two tune memories), and a setup file.
void writeBanks(TestStation& station) {
    station.writeFile("/opt/set/setup.txt", "NumBanco: 1\n");
    station.writeFile("/opt/set/antenna_b1.txt", "!Zib\ncur 7000000 7300000 1 1 1 0 0.0\n");
    station.writeFile("/opt/set/atu_ant1_b1.txt", "2100 7000000 1 1 3 4\n");
    station.writeFile("/opt/set/antenna_b2.txt",
                      "!817\nsrc 14000000 14350000 1 2 0 3 7.5\n"
                      "src2 21000000 21450000 0 3 1 1 2.5\n");
    station.writeFile("/opt/set/atu_ant1_b2.txt", "3117 14070000 1 2 40 120\n");
    station.writeFile("/opt/set/atu_ant3_b2.txt", "3200 14100000 1 1 41 121\n");
    station.writeFile("/opt/set/antenna_b4.txt", "!Gen\nold 3500000 4000000 0 1 1 0 0.0\n");
    station.writeFile("/opt/set/atu_ant1_b4.txt", "900 3600000 1 1 7 8\n");
    station.writeFile("/opt/set/atu_ant2_b4.txt", "901 3610000 1 2 9 10\n");
}

SettingsFiles settingsFolder(TestStation& station) {
    SettingsFiles folder;
    for (const std::string& name : FolderEntries(station.file("/opt/set")))
        folder[name] = station.readFile("/opt/set/" + name);
    return folder;
}

using BankChange = std::function<void(Works&)>;

struct CutOutcome {
    bool cut = false;
    SettingsFiles folder;
};

// One life of the unit: the banks, the change with the power cut at step cutAt (-1: none),
// then the next start's recovery, itself cut at recoveryCutAt (-1: none) and run once more.
CutOutcome runCutLife(const BankChange& change, long cutAt, std::mt19937* random = nullptr,
                      long recoveryCutAt = -1, long* steps = nullptr) {
    TestStation station;
    Works& works = station.works();
    writeBanks(station);
    works.NumBanco = 1;
    works.MAXbank = 5;
    LoadAllBankTable(works, 1);
    PowerCutAt watch(cutAt, random);
    works.sys.fileSteps = &watch;
    try {
        change(works);
    } catch (const PowerCut&) {
    }
    if (steps != nullptr) *steps = watch.steps();
    PowerCutAt recoveryWatch(recoveryCutAt, random);
    works.sys.fileSteps = &recoveryWatch;
    try {
        RecoverSettingsFolder(works);
    } catch (const PowerCut&) {
    }
    works.sys.fileSteps = nullptr;
    RecoverSettingsFolder(works);
    return {watch.cut(), settingsFolder(station)};
}

struct CutFigure {
    int cuts = 0, whollyOld = 0, whollyNew = 0;
};

// Cuts after every step of the change, then at random steps with random partial writes and
// with the recovery cut too; each outcome must be the folder before or the folder after.
CutFigure cutEverywhere(const BankChange& change, int randomCuts) {
    const SettingsFiles before = runCutLife([](Works&) {}, -1).folder;
    long steps = 0;
    const SettingsFiles after = runCutLife(change, -1, nullptr, -1, &steps).folder;
    EXPECT_NE(before, after);
    EXPECT_GT(steps, 10);
    std::mt19937 random(20261219);
    CutFigure figure;
    const auto judge = [&](const CutOutcome& outcome, const std::string& what) {
        ++figure.cuts;
        if (outcome.folder == before) {
            ++figure.whollyOld;
        } else if (outcome.folder == after) {
            ++figure.whollyNew;
        } else {
            std::string names;
            for (const auto& [name, content] : outcome.folder)
                names += " " + name;
            ADD_FAILURE() << what << ": neither wholly old nor wholly new:" << names;
        }
    };
    for (long cutAt = 0; cutAt < steps; ++cutAt) {
        const CutOutcome outcome = runCutLife(change, cutAt);
        EXPECT_TRUE(outcome.cut) << cutAt;
        judge(outcome, "cut before step " + std::to_string(cutAt));
    }
    for (int i = 0; i < randomCuts; ++i) {
        const long cutAt = std::uniform_int_distribution<long>(0, steps - 1)(random);
        const long recoveryCutAt =
            i % 2 == 0 ? std::uniform_int_distribution<long>(0, 12)(random) : -1;
        judge(runCutLife(change, cutAt, &random, recoveryCutAt),
              "random cut before step " + std::to_string(cutAt) + ", recovery cut at " +
                  std::to_string(recoveryCutAt));
    }
    return figure;
}

void reportCutFigure(const char* what, const CutFigure& f) {
    std::printf("%s: %d of %d cuts: wholly old %d, wholly new %d\n", what,
                f.whollyOld + f.whollyNew, f.cuts, f.whollyOld, f.whollyNew);
}

TEST(BankPowerCut, CopyLeavesTheDestinationWhollyOldOrWhollyNew) {
    const CutFigure figure = cutEverywhere([](Works& w) { CopyBank(w, 2, 4); }, 300);
    reportCutFigure("bank copy", figure);
    EXPECT_EQ(figure.whollyOld + figure.whollyNew, figure.cuts);
    EXPECT_GT(figure.whollyOld, 0);
    EXPECT_GT(figure.whollyNew, 0);
}

TEST(BankPowerCut, ResetLeavesTheBanksWhollyOldOrWhollyReset) {
    const struct {
        const char* what;
        BankChange change;
    } resets[] = {
        {"bank reset", [](Works& w) { ResetBank(w, 4); }},
        {"reset of every bank", [](Works& w) { ResetBank(w, w.MAXbank); }},
        {"banks of the factory default", [](Works& w) { DeleteBanks(w, 0, 20); }},
    };
    for (const auto& reset : resets) {
        const CutFigure figure = cutEverywhere(reset.change, 100);
        reportCutFigure(reset.what, figure);
        EXPECT_EQ(figure.whollyOld + figure.whollyNew, figure.cuts) << reset.what;
        EXPECT_GT(figure.whollyOld, 0) << reset.what;
        EXPECT_GT(figure.whollyNew, 0) << reset.what;
    }
}

}  // namespace
