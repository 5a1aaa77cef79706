/*
 * Ends the process through _exit, which skips exit handlers and stdio flushing.
 */
#include "platform/ProcessEnd.h"

#include <unistd.h>

void EndProcess(int status) {
    ::_exit(status);
}
