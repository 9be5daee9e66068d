#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace rfid::bench {

// The build type, the optimisation the compiler was asked for, nproc and the
// CPU model, as the first lines every benchmark prints.
QString machineLines();

// Sets up the offscreen platform (unless QT_QPA_PLATFORM says otherwise) and a
// private runtime directory, and drops the offscreen platform's "This plugin
// does not support ..." warnings, which it prints for every dialog. Call
// before the QApplication is made.
void prepareOffscreen();

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when missing.
long statusKb(const char *field);

// User plus system CPU time of the process, or of the calling thread, in s.
double processCpuSeconds();
double threadCpuSeconds();

template<typename T> T median(std::vector<T> values)
{
    if (values.empty())
        return T{};
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Runs this program again with extraArgs and returns the lines it printed
// to standard output; its standard error goes to ours. Empty with *ok false
// when it did not exit normally with status 0.
QStringList runSelf(const QStringList &extraArgs, bool *ok);

} // namespace rfid::bench
