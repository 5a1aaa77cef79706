#include "remote/RemoteControl.h"

#include "core/Setup.h"
#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "core/Works.h"
#include "faults/Faults.h"

namespace {

// The I/O board's remote start and stop commands.
constexpr uint8_t kBoardRemoteStart = 0x95;
constexpr uint8_t kBoardRemoteStop = 0xA5;

}  // namespace

void StartThreadCommRemote(Works& works) {
    works.remoteFault = 0;
    struct Component {
        int position;
        void (*starter)(Works&);
    };
    const Component components[] = {
        {setup_pos::EnableWrite, StartThreadAudioWrite},
        {setup_pos::EnableRead, StartThreadAudioRead},
        {setup_pos::EnableCAT, StartThreadCAT},
        {setup_pos::EnableFFT, StartZibReadFFT},
    };
    for (const Component& c : components) {
        if (works.setup->is(c.position, '0')) {
            works.setup->set(c.position, '1');
            c.starter(works);
        }
    }
    writeSetup(works);
    works.boardCmd = kBoardRemoteStart;
}

void ExitThreadRemote(Works& works) {
    for (int position : {setup_pos::EnableWrite, setup_pos::EnableRead, setup_pos::EnableCAT,
                         setup_pos::EnableFFT}) {
        works.setup->set(position, '0');
    }
    // Each component ends by itself once it sees its flag cleared.
    works.sys.clock->sleepMs(500);
    // Faults of the remote components: audio read, audio write, receiver stream, CAT bridge.
    for (int code : {kFaultAudioRead, kFaultAudioWrite, kFaultRemoteUsb, kFaultRemoteCat})
        DeleteErrore(works, code);
    writeSetup(works);
    works.boardCmd = kBoardRemoteStop;
    ErrPrintf(*works.sys.log, ">>>>>>>>>>>>>>>>>>>>>>>>> REMOTE STOP \n");
}
