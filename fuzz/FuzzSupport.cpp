#include "FuzzSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

void initialise(bool sqliteStores)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Held for the whole process.
    // In memory where the system offers it: the whole-file programs rewrite a file per input.
    QString const base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    s_folder = new QTemporaryDir(base + QStringLiteral("/pellwick-fuzz-XXXXXX"));
    // Removed when the fuzzer ends the process with exit().
    std::atexit([] { s_folder->remove(); });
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
    // A fixed time zone: the same input converts its times the same way on every machine, and
    // the C library reads the zone once instead of checking /etc/localtime on every local-time
    // conversion.
    qputenv("TZ", "UTC");
    qInstallMessageHandler(dropMessage);

    static int argc = 1;
    static char name[] = "pellwick-fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    installLoggerChannelTables();
    if (sqliteStores)
        SqliteStore::getStore(true)->close();
}

QString scratchFolder()
{
    return s_folder->path() + QStringLiteral("/files");
}

QString writeScratchFile(QString const& name, QByteArray const& contents)
{
    // Each file stays open for the whole process and is truncated and rewritten per input:
    // no open, close or read buffer per input.
    // Never destroyed (the fuzzer ends the process with exit()): the files stay reachable.
    static QHash<QString, QFile*>* const files = new QHash<QString, QFile*>;
    QFile*& file = (*files)[name];
    if (!file) {
        file = new QFile(scratchFolder() + QLatin1Char('/') + name);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(file->fileName()));
            std::abort();
        }
    }
    if (!file->resize(0) || !file->seek(0) || file->write(contents) != contents.size()) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(file->fileName()));
        std::abort();
    }
    return file->fileName();
}

JyxReference<Store> sharedMemoryStore(int uses)
{
    // The inputs of one store run inside one transaction: outside one, every UPDATE a setter
    // runs would be a transaction of its own, opening and freeing SQLite's journal each time.
    // The readers' own savepoints nest inside it.
    static QString const inputs = QStringLiteral("fuzzInputs");
    static JyxReference<Store> store;
    static int used = 0;
    if (store && ++used >= uses) {
        try {
            store->commit(inputs, 0);
        } catch (Exception const& e) {
            unexpected(qPrintable(e.getMessage()), typeid(e).name());
        }
        closeStore(store);
        store = JyxReference<Store>();
    }
    if (!store) {
        store = SqliteStore::getStore(true);
        store->beginTransaction(inputs, 0);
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
