/*
 * Runs the station's threads, each through a handle that allows one live body at a time. A starter
 * tests its setup flag, then start() claims alive_, reaps the previous thread and launches the
 * body, after which alive_ is cleared. An entry left null makes start() return false with nothing
 * printed.
 */
#include "core/Threads.h"

#include <system_error>

#include "core/SetupRecord.h"
#include "core/Works.h"
#include "platform/ThreadName.h"

StationThread thrGPIO("gpio"), thrLin("linear"), thInit("loadthread"), thAggFw("aggfw"),
    thrKey("keyb"), thrWsock("wsocket"), thrSer("serial"), thrLeggi("th_leggi"),
    thrScrivi("th_scrivi"), thrCat("cat"), thrCatSer("catserial"), thrFFT("zibread"),
    thrTime("timer");

// Destroying a joinable std::thread would end the process through std::terminate. The handles are
// global, so a normal exit waits here for bodies still running.
StationThread::~StationThread() {
    join();
}

bool StationThread::start(ThreadEntry entry, Works& works, const char* line, const char* name) {
    if (entry == nullptr) return false;
    // A live thread is refused before the lock is taken, so that a body restarting its own
    // handle never waits behind a join of itself.
    if (alive_.load()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    bool idle = false;
    // Claims the handle. Two starters can both pass the test above; the second to get the lock
    // finds alive_ true here and gives up, unless the first one's thread has already ended.
    if (!alive_.compare_exchange_strong(idle, true)) return false;
    joinLocked();  // reap a thread that ended on its own before it is started again
    if (line != nullptr) ErrPrintf(*works.sys.log, "%s", line);
    const char* threadName = name != nullptr ? name : name_;
    try {
        // Captures the name's pointer, not its text, and may read it after start() has returned,
        // so a name must outlive the call, as a literal does.
        handle_ = std::thread([this, entry, &works, threadName] {
            SetThisThreadName(threadName);
            entry(works);
            alive_.store(false);
        });
    } catch (const std::system_error&) {
        // The system could not make the thread. Without giving the claim back, every later start
        // would be refused.
        alive_.store(false);
        return false;
    }
    return true;
}

bool StationThread::joinable() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handle_.joinable();
}

// Holds the lock for the whole wait, so joinable() and a second join() on this handle block until
// the thread ends.
void StationThread::join() {
    std::lock_guard<std::mutex> lock(mutex_);
    joinLocked();
}

void StationThread::joinLocked() {
    // A thread cannot join itself, so its handle stays joinable and is reaped by a later start or
    // join from another thread.
    if (!handle_.joinable() || handle_.get_id() == std::this_thread::get_id()) return;
    handle_.join();
}

namespace {

bool flagIs(const Works& works, int position, char value) {
    return works.setup->is(position, value);
}

void startWhen(Works& works, int position, StationThread& thread, ThreadEntry entry,
               const char* line) {
    if (!flagIs(works, position, '1')) return;
    thread.start(entry, works, line);
}

}  // namespace

void StartThreadGPIO(Works& works) {
    startWhen(works, setup_pos::EnableGPIO, thrGPIO, works.entries.GPIO, nullptr);
}

void StartThreadLinear(Works& works) {
    startWhen(works, setup_pos::EnableLinear, thrLin, works.entries.Linear, nullptr);
}

// Server and client share one handle: after a change from '1' to '2' the client cannot start until
// the server's thread has ended.
void StartThreadSoket(Works& works) {
    if (flagIs(works, setup_pos::WebSocket, '1')) {
        thrWsock.start(works.entries.Wsocket, works, ">>>>>>>>>> SOCKET SERVER start\n");
    } else if (flagIs(works, setup_pos::WebSocket, '2')) {
        thrWsock.start(works.entries.Wclient, works, ">>>>>>>>>> SOCKET CLIENT start\n", "wclient");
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
