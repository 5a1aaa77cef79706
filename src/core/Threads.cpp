#include "core/Threads.h"

#include <system_error>

#include "core/SetupRecord.h"
#include "core/Works.h"

StationThread thrGPIO, thrLin, thInit, thAggFw, thrKey, thrWsock, thrSer, thrLeggi, thrScrivi,
    thrCat, thrCatSer, thrFFT, thrTime;

StationThread::~StationThread() {
    join();
}

bool StationThread::start(ThreadEntry entry, Works& works) {
    if (entry == nullptr) return false;
    bool idle = false;
    if (!alive_.compare_exchange_strong(idle, true)) return false;
    join();  // reap a thread that ended on its own before it is started again
    try {
        handle_ = std::thread([this, entry, &works] {
            entry(works);
            alive_.store(false);
        });
    } catch (const std::system_error&) {
        alive_.store(false);
        return false;
    }
    return true;
}

void StationThread::join() {
    if (handle_.joinable()) handle_.join();
}

namespace {

bool flagIs(const Works& works, int position, char value) {
    return works.setup->is(position, value);
}

void startWhen(Works& works, int position, StationThread& thread, ThreadEntry entry,
               const char* line) {
    if (!flagIs(works, position, '1') || entry == nullptr) return;
    if (line != nullptr) ErrPrintf(*works.sys.log, "%s", line);
    thread.start(entry, works);
}

}  // namespace

void StartThreadLinear(Works& works) {
    startWhen(works, setup_pos::EnableLinear, thrLin, works.entries.Linear, nullptr);
}

void StartThreadSoket(Works& works) {
    if (flagIs(works, setup_pos::WebSocket, '1') && works.entries.Wsocket != nullptr) {
        ErrPrintf(*works.sys.log, ">>>>>>>>>> SOCKET SERVER start\n");
        thrWsock.start(works.entries.Wsocket, works);
    } else if (flagIs(works, setup_pos::WebSocket, '2') && works.entries.Wclient != nullptr) {
        ErrPrintf(*works.sys.log, ">>>>>>>>>> SOCKET CLIENT start\n");
        thrWsock.start(works.entries.Wclient, works);
    }
}

void StartThreadZIB(Works& works) {
    startWhen(works, setup_pos::SerialLink, thrSer, works.entries.Serial, "ZIBread start\n");
}

void StartThreadAudioRead(Works& works) {
    startWhen(works, setup_pos::EnableRead, thrLeggi, works.entries.th_leggi, "Th_leggi start\n");
}

void StartThreadAudioWrite(Works& works) {
    startWhen(works, setup_pos::EnableWrite, thrScrivi, works.entries.th_scrivi,
              "Th_scrivi start\n");
}

void StartThreadCAT(Works& works) {
    startWhen(works, setup_pos::EnableCAT, thrCat, works.entries.Cat, "Cat start\n");
}

void StartThreadCATserial(Works& works) {
    startWhen(works, setup_pos::CatSerialPoll, thrCatSer, works.entries.CatSerial, nullptr);
}

void StartZibReadFFT(Works& works) {
    startWhen(works, setup_pos::EnableFFT, thrFFT, works.entries.ZIBRead, nullptr);
}
