// rfidtool-cli: the module's functions from the command line, for scripts.
#include "cli/Cli.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rfidtool-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RFIDTOOL_VERSION));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return rfid::cli::run(arguments);
}
