#pragma once

#include <QStringList>

namespace rfid::cli {

// The whole program: arguments (without the program's name) in, exit status
// out. Needs a QCoreApplication.
int run(const QStringList &arguments);

} // namespace rfid::cli
