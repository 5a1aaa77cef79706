#include <cstdio>
#include <string>
#include <vector>

#include "bands/Bands.h"
#include "core/CommandQueue.h"
#include "core/SettingsCommit.h"
#include "core/SettingsFolder.h"
#include "core/Setup.h"
#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "platform/Files.h"
#include "tuner/TuneMemory.h"

namespace {

constexpr int kBankFileKinds = 4;
constexpr int kBandFileKind = 3;

bool namedBank(int bank) {
    return bank >= 0 && bank <= 19;
}

}  // namespace

std::string AntennaFileName(int bank) {
    if (bank < 1 || bank > 19) return "/opt/set/antenna.txt";
    char name[40];
    std::snprintf(name, sizeof name, "/opt/set/antenna_b%d.txt", bank);
    return name;
}

std::string BankFileName(int bank, int kind) {
    return kind == kBandFileKind ? AntennaFileName(bank) : AtuFileName(bank, kind);
}

void LoadAllBankTable(Works& works, int bank) {
    works.ModeWorkIdx = LoadTabConfig(works, bank);
    for (int antenna = 0; antenna < kTuneAntennas; ++antenna)
        LoadTabAtu(works, bank, antenna);
    SetModeWorkIDX(works);
}

void ChangeBanco(Works& works) {
    int bank = works.NumBanco + 1;
    if (bank >= works.MAXbank) bank = 0;
    works.NumBanco = bank;
    writeSetup(works);
    LoadAllBankTable(works, bank);
    works.bandRow = -1;
}

void ChangeInterfaceBanco(Works& works) {
    int mode = works.ModeWorkIdx + 1;
    if (mode > 2) mode = 0;
    works.ModeWorkIdx = mode;
    SetModeWorkIDX(works);
    SaveToBank(works, works.NumBanco, works.antenna);
}

void SetModeWorkIDX(Works& works) {
    namespace p = setup_pos;
    SetupRecord& setup = *works.setup;
    const int mode = works.ModeWorkIdx;
    if (mode == 1) {
        if (setup.is(p::SerialLink, '0')) {
            setup.set(p::SerialLink, '1');
            StartThreadZIB(works);
        }
        if (setup.is(p::CatSerialPoll, '1')) setup.set(p::CatSerialPoll, '0');
    } else if (mode == 0 || mode == 2) {
        // Nothing keeps the transmit state outside mode 1: a stale 1 would let a search run
        // without a carrier.
        works.trxTx = 0;
        if (setup.is(p::SerialLink, '1')) {
            setup.set(p::SerialLink, '0');
            DeleteErrore(works, kFaultTrxLink);
        }
        if (mode == 2 && setup.is(p::CatSerialPoll, '0')) {
            setup.set(p::CatSerialPoll, '1');
            StartThreadCATserial(works);
        } else if (mode == 0 && setup.is(p::CatSerialPoll, '1')) {
            setup.set(p::CatSerialPoll, '0');
        }
    }
    IncPNTIn_CMDLinear(kCmdGeneralSettings, works);
}

void DeleteFileConf(Works& works, int bank, int kind) {
    // Only the names the station makes itself are ever removed.
    if (!namedBank(bank) || kind < 0 || kind >= kBankFileKinds) return;
    const std::string path = works.sys.paths.of(BankFileName(bank, kind));
    auto lock = LockSettingsFolder();
    if (!RemountSettingsReadWrite(works, RemountReport::LogAndStandardError)) return;
    if (!RemoveFileIfPresent(path, works.sys.fileSteps)) {
        LogPrintf(*works.sys.log, kLogError, "can't delete file bank %d", bank);
    } else {
        works.unreadableFiles.release(BankFileName(bank, kind));  // gone: a save makes it anew
    }
    RemountSettingsReadOnly(works);
}

void DeleteBanks(Works& works, int fromBank, int toBank) {
    // The files go together: a power cut leaves every bank wholly removed or wholly as it
    // was, never a band table without its tune memories.
    std::vector<SettingsChange> removals;
    for (int bank = fromBank; bank < toBank; ++bank) {
        if (!namedBank(bank)) continue;  // only the names the station makes itself
        for (int kind = 0; kind < kBankFileKinds; ++kind)
            removals.push_back({.path = BankFileName(bank, kind), .remove = true, .content = {}});
    }
    if (removals.empty()) return;
    if (CommitSettingsFiles(works, removals, RemountReport::LogAndStandardError) ==
        SettingsWrite::NotWritten) {
        for (int bank = fromBank; bank < toBank; ++bank) {
            if (namedBank(bank))
                LogPrintf(*works.sys.log, kLogError, "can't delete file bank %d", bank);
        }
    }
}

void ResetBank(Works& works, int resetBank) {
    const int banks = works.MAXbank;
    if (resetBank >= 0 && resetBank <= banks) {
        const int from = resetBank == banks ? 0 : resetBank;
        DeleteBanks(works, from, resetBank == banks ? banks : resetBank + 1);
    }
    LoadAllBankTable(works, works.NumBanco);
    works.bandRow = -1;
}

void CopyBank(Works& works, int from, int to) {
    // The source is read into copies of its own, so the live tables never hold another
    // bank's rows while the selection pass or the link reads them.
    std::vector<SettingsChange> files;
    for (int antenna = 0; antenna < kTuneAntennas; ++antenna) {
        ErrPrintf(*works.sys.log, "SaveTabAtu Bank%i , antenna %i\n", to, antenna);
        files.push_back({.path = AtuFileName(to, antenna),
                         .content = FormatTabAtu(ReadTuneTableFile(works, from, antenna))});
    }
    BandTable table = CopyTabAntenna(works);
    std::string text;
    if (ReadWholeFile(works.sys.paths.of(AntennaFileName(from)), text)) {
        ParseTabConfig(works, text, table);
    } else {
        for (int row = 0; row < kBandRows; ++row)
            table.rows[row] = DefaultAntennaRow(row);
        table.count = kBandRows;
    }
    files.push_back(
        {.path = AntennaFileName(to), .content = FormatTabConfig(table, works.ModeWorkIdx)});
    // The four files land together: a power cut leaves the destination wholly its old bank
    // or wholly the copy.
    CommitSettingsFiles(works, files, RemountReport::LogAndStandardError);
    LoadAllBankTable(works, works.NumBanco);
}
