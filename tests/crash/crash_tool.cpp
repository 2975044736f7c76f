// The program the crash-safety tests kill. Commands:
//   import <store file> <logger file>   imports every run of the file into the store through the
//                                       import driver and Store::importRun, as the import window
//                                       does, then closes the store; prints "opened" once the
//                                       store is open
//   old <store file> <version>          creates a store at an old schema version holding one
//                                       driver ("Ann Old")
//   open <store file>                   opens the store (upgrading it) and closes it again
// Exits with 0 on success, 1 with the error on stderr otherwise.

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportDriver.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/schema/UpgradeSteps.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer: a freed block waits in a quarantine of 16 MB instead of 256 MB before
// it is reused. The tool starts once per kill, and every start opens a store (building the
// reference schema through all upgrade steps) and imports or upgrades: with the default
// quarantine each start touched some 400 MB of fresh pages, over half of the tool's CPU time in
// page faults. Errors are still reported; a use after free is caught while the block waits in
// the smaller quarantine. The store and import tests run the same code with the defaults.
extern "C" char const* __asan_default_options()
{
    return "quarantine_size_mb=16";
}
#endif

namespace {

int importFile(QString const& storeFile, QString const& loggerFile)
{
    JyxReference<Store> const store(SqliteStore::getStore(storeFile, nullptr, false));
    // The tests time their kills from here: opening is not what they examine.
    std::fprintf(stdout, "opened\n");
    std::fflush(stdout);
    QList<QString> sourceFiles;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const scratch = ImportDriver().parseFile(loggerFile, sourceFiles, warnings, unmapped, store, nullptr, nullptr);
    if (!scratch) {
        std::fprintf(stderr, "No parser took the file\n");
        return 1;
    }
    for (JyxReference<Run> const& run : scratch->getRuns())
        store->importRun(run, JyxReference<TrackLayout>(), JyxReference<Vehicle>(), JyxReference<Driver>());
    scratch->close();
    store->close();
    return 0;
}

int makeOld(QString const& storeFile, int version)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(storeFile);
        if (!db.open())
            return 1;
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT)"));
        UpgradeFunctions::registerScripts();
        UpgradeFunctions::upgradeToVersion(db, storeFile, version, nullptr);
        if (!query.exec(QStringLiteral("INSERT INTO drivers (name) VALUES ('Ann Old')"))) {
            std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
            return 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList const args = app.arguments();
    try {
        installLoggerChannelTables();
        if (args.size() == 4 && args.at(1) == QLatin1String("import"))
            return importFile(args.at(2), args.at(3));
        if (args.size() == 4 && args.at(1) == QLatin1String("old"))
            return makeOld(args.at(2), args.at(3).toInt());
        if (args.size() == 3 && args.at(1) == QLatin1String("open")) {
            SqliteStore::getStore(args.at(2), nullptr, false)->close();
            return 0;
        }
    } catch (Exception const& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.getMessage()));
        return 1;
    }
    std::fprintf(stderr, "usage: crash_tool import <store> <logger file> | old <store> <version> | open <store>\n");
    return 2;
}
