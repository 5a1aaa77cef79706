#pragma once

// Ends the whole process at once with status, from any thread. For the failures after which
// the unit cannot run at all: other threads are not joined and static objects are not
// destroyed (their destructors would wait for threads that never stop). Standard error is
// unbuffered and the system log is written as each line is logged, so no text is lost.
[[noreturn]] void EndProcess(int status);
