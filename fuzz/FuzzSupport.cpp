#include "FuzzSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace fuzz {

namespace {

QTemporaryDir* s_folder = nullptr;

void dropMessage(QtMsgType type, QMessageLogContext const&, QString const& text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "Fatal: %s\n", qPrintable(text));
        std::abort();
    }
}

} // namespace

void initialise()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Held for the whole process (the fuzzer ends it with exit()).
    s_folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/pellwick-fuzz-XXXXXX"));
    if (!s_folder->isValid()) {
        std::fprintf(stderr, "Cannot create a temporary folder\n");
        std::abort();
    }
    QByteArray const root = s_folder->path().toUtf8();
    for (char const* sub : {"/home/.local/share", "/home/.config", "/home/.cache", "/files"})
        QDir().mkpath(s_folder->path() + QLatin1String(sub));
    qputenv("HOME", root + "/home");
    qputenv("XDG_DATA_HOME", root + "/home/.local/share");
    qputenv("XDG_CONFIG_HOME", root + "/home/.config");
    qputenv("XDG_CACHE_HOME", root + "/home/.cache");
    qputenv("XDG_RUNTIME_DIR", root + "/home");
    qInstallMessageHandler(dropMessage);

    static int argc = 1;
    static char name[] = "pellwick-fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    installLoggerChannelTables();
    // The first SQLite store of a process checks its schema against one built by the whole
    // upgrade chain, which takes seconds: done here, outside the time limit of any input.
    SqliteStore::getStore(true)->close();
}

QString scratchFolder()
{
    return s_folder->path() + QStringLiteral("/files");
}

QString writeScratchFile(QString const& name, QByteArray const& contents)
{
    QString const path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size()) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

JyxReference<Store> sharedMemoryStore(int uses)
{
    static JyxReference<Store> store;
    static int used = 0;
    if (store && ++used >= uses) {
        closeStore(store);
        store = JyxReference<Store>();
    }
    if (!store) {
        store = SqliteStore::getStore(true);
        used = 0;
    }
    return store;
}

void closeStore(JyxReference<Store> const& store)
{
    if (!store)
        return;
    try {
        store->close();
    } catch (Exception const& e) {
        unexpected(qPrintable(e.getMessage()), typeid(e).name());
    }
}

void unexpected(char const* what, char const* type)
{
    std::fprintf(stderr, "Unexpected exception %s: %s\n", type, what);
    std::abort();
}

} // namespace fuzz
