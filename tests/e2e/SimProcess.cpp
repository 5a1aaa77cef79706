/*
 * Runs the simulator as a child with its standard error on a pipe and collects text and wait
 * status. The parent loops every 20 ms: it empties the pipe, looks for the exit, then sends any
 * signal that is due. Emptying comes first because a child blocked on a full pipe would never
 * exit.
 */
#include "e2e/SimProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

SimRun runSim(const std::vector<std::string>& args, int stopAfterMs) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> argv{const_cast<char*>(ZIBYOP_SIM)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(ZIBYOP_SIM, argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    SimRun run;
    int waited = 0;
    bool signalled = false;
    for (;;) {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0)
            run.output.append(chunk, n);
        int status = 0;
        // The child may have written between the last read and its exit, so the pipe is emptied
        // once more.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            while ((n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0)
                run.output.append(chunk, n);
            run.status = status;
            break;
        }
        if (stopAfterMs >= 0 && !signalled && waited >= stopAfterMs) {
            ::kill(pid, SIGTERM);
            signalled = true;
        }
        if (waited > 60000) ::kill(pid, SIGKILL);
        ::usleep(20000);
        // Only the sleeps are counted, so real time runs somewhat ahead.
        waited += 20;
    }
    ::close(pipeFds[0]);
    return run;
}
