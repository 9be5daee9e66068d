#pragma once

#include <sys/resource.h>

// Processor time, user and system, that the calling thread has used so far.
// Tests call it on the user interface thread, the one that would spin on a
// vanished device; the time of helper threads (a scripted peer, a simulated
// module) does not count.
inline double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
