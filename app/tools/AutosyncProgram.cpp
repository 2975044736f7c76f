// pellwick-autosync: the developer commands of the video auto-sync engine
// (tools/AutosyncCommands.h). It opens no window and never enters the data folder: every path is
// taken from the folder it was started in. It carries the program's names, so that the data
// files it reads put their temporaries in the program's own "Temp", which every start empties.

#include "tools/AutosyncCommands.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "model/platform/ProgramIdentity.h"
#include "model/storage/Store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(ORGANIZATION_NAME);
    QCoreApplication::setOrganizationDomain(ORGANIZATION_DOMAIN);
    QCoreApplication::setApplicationName(PROGRAM_NAME);
    QCoreApplication application(argc, argv);
    installLoggerChannelTables();
    Store::registerMetaTypes();
    QFile standardOutput;
    standardOutput.open(stdout, QIODevice::WriteOnly);
    QFile standardError;
    standardError.open(stderr, QIODevice::WriteOnly);
    QTextStream out(&standardOutput);
    QTextStream err(&standardError);
    AutosyncCommandContext const context{QDir::current(), out, err};
    return runAutosyncCommand(QCoreApplication::arguments().mid(1), context);
}
