#pragma once

#include <atomic>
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
class StationThread {
  public:
    ~StationThread();
    // Starts entry on works unless the previous thread is still alive. Returns true if started.
    bool start(ThreadEntry entry, Works& works);
    bool alive() const { return alive_.load(); }
    bool joinable() const { return handle_.joinable(); }
    void join();

  private:
    std::thread handle_;
    std::atomic<bool> alive_{false};
};

extern StationThread thrGPIO, thrLin, thInit, thAggFw, thrKey, thrWsock, thrSer, thrLeggi,
    thrScrivi, thrCat, thrCatSer, thrFFT, thrTime;

// Starters: each tests its setup flag and, when it holds, starts its thread.
void StartThreadLinear(Works& works);
void StartThreadSoket(Works& works);
void StartThreadZIB(Works& works);
void StartThreadAudioRead(Works& works);
void StartThreadAudioWrite(Works& works);
void StartThreadCAT(Works& works);
void StartThreadCATserial(Works& works);
void StartZibReadFFT(Works& works);
