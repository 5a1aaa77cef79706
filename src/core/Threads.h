#pragma once

#include <atomic>
#include <mutex>
#include <thread>

struct Works;

using ThreadEntry = void (*)(Works&);

// The thread bodies of the subsystems. The station program fills this in; the starters below
// start only what is filled, so the station core never depends on the subsystems above it.
struct ThreadEntries {
    ThreadEntry GPIO = nullptr;
    ThreadEntry Linear = nullptr;
    ThreadEntry keyb = nullptr;
    ThreadEntry Wsocket = nullptr;
    ThreadEntry Wclient = nullptr;
    ThreadEntry Serial = nullptr;
    ThreadEntry th_leggi = nullptr;
    ThreadEntry th_scrivi = nullptr;
    ThreadEntry Cat = nullptr;
    ThreadEntry CatSerial = nullptr;
    ThreadEntry ZIBRead = nullptr;
    ThreadEntry timer = nullptr;
    // Not a thread: the threshold step of the start-up command list, which belongs to the
    // frequency selection above the core (and runs again after a micro reset).
    ThreadEntry SearchCambioSoglie_TS = nullptr;
};

// One started thread: its handle, and whether its body is still running, so that a restart
// never starts a twin beside a live thread and a thread that ended is reaped before a restart.
// Starters run on several threads (mode switch, status page, main routine, shutdown), so the
// handle is only ever touched under its own lock.
class StationThread {
  public:
    // name: what the thread is called in ps and gdb (at most 15 characters).
    explicit StationThread(const char* name) : name_(name) {}
    ~StationThread();
    StationThread(const StationThread&) = delete;
    StationThread& operator=(const StationThread&) = delete;

    // Starts entry on works unless the previous thread is still alive. Returns true if started.
    // line, when given, goes to standard error just before the start, and only then; name, when
    // given, replaces the handle's own name for this start.
    bool start(ThreadEntry entry, Works& works, const char* line = nullptr,
               const char* name = nullptr);
    bool alive() const { return alive_.load(); }
    bool joinable() const;
    // Waits for the thread to end. A thread that calls it on its own handle is not waited for.
    void join();

  private:
    void joinLocked();

    const char* const name_;
    mutable std::mutex mutex_;  // guards handle_
    std::thread handle_;
    std::atomic<bool> alive_{false};
};

extern StationThread thrGPIO, thrLin, thInit, thAggFw, thrKey, thrWsock, thrSer, thrLeggi,
    thrScrivi, thrCat, thrCatSer, thrFFT, thrTime;

// Starters: each tests its setup flag and, when it holds, starts its thread.
void StartThreadGPIO(Works& works);
void StartThreadLinear(Works& works);
void StartThreadSoket(Works& works);
void StartThreadZIB(Works& works);
void StartThreadAudioRead(Works& works);
void StartThreadAudioWrite(Works& works);
void StartThreadCAT(Works& works);
void StartThreadCATserial(Works& works);
void StartZibReadFFT(Works& works);
