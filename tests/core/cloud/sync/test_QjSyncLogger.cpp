// The sync log: file rotation, line format, the writers' lock and closing the idle file.

#include "cloud/sync/QjSyncLogger.h"

#include "SharedSyncLog.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

QString fileName(int number)
{
    return QjSyncLogger::FILENAME_TEMPLATE.arg(number);
}

QString readAll(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct RotationCase
{
    char const* label;
    QList<int> existing;
    int chosen;
    int deleted;
};

TEST(QjSyncLogger, RotationThroughTenFiles)
{
    QList<int> allButFour = {0, 1, 2, 3, 5, 6, 7, 8, 9};
    QList<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    RotationCase const cases[] = {
        {"empty folder", {}, 0, 1},
        {"all but 4", allButFour, 4, 5},
        {"all ten", all, 0, 1},
        {"9 is the last free", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 9, 0},
    };
    for (RotationCase const& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (int number : c.existing) {
            QFile file(dir.filePath(fileName(number)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("old run\n");
        }
        QjSyncLogger logger(dir.path());
        EXPECT_EQ(logger.fileName(), QDir(dir.path()).absoluteFilePath(fileName(c.chosen)));
        EXPECT_TRUE(QFile::exists(dir.filePath(fileName(c.chosen))));
        EXPECT_TRUE(readAll(dir.filePath(fileName(c.chosen))).isEmpty()) << "emptied";
        EXPECT_FALSE(QFile::exists(dir.filePath(fileName(c.deleted))));
        for (int number : c.existing) {
            if (number != c.chosen && number != c.deleted) {
                EXPECT_EQ(readAll(dir.filePath(fileName(number))), QStringLiteral("old run\n")) << number;
            }
        }
    }
}

TEST(QjSyncLogger, LineFormat)
{
    QTemporaryDir dir;
    QjSyncLogger logger(dir.path());
    logger.logWithTimestamp(QStringLiteral("text"), QjSyncLogger::WARNING);
    logger.logWithTimestamp(QStringLiteral("first\nsecond %1"), QjSyncLogger::INFO);
    logger.logWithTimestamp(QStringLiteral("bad"), QjSyncLogger::ERROR);
    logger.logWithTimestamp(QStringLiteral("odd"), QjSyncLogger::LogSeverity(7));
    logger.flush();

    QString const stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}");
    QRegularExpression const expected(QStringLiteral("\\A%1 \\[WARN\\]: text\\n"
                                                     "%1 \\[INFO\\]: first\\nsecond %2\\n"
                                                     "%1 \\[EROR\\]: bad\\n"
                                                     "%1 \\[UNKN\\]: odd\\n\\z")
                                          .arg(stamp, QStringLiteral("%1")));
    QString const text = readAll(logger.fileName());
    EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();
}

// Holds the logger's lock on another thread until released.
class LockHolder : public QThread
{
public:
    explicit LockHolder(QjSyncLogger& logger)
        : m_logger(logger)
    {
    }
    QSemaphore locked;
    QSemaphore release;

protected:
    void run() override
    {
        m_logger.mutex().lock();
        locked.release();
        release.acquire();
        m_logger.mutex().unlock();
    }

private:
    QjSyncLogger& m_logger;
};

TEST(QjSyncLogger, LockHeldTooLongDropsTheLine)
{
    QTemporaryDir dir;
    QjSyncLogger logger(dir.path());
    // The holder keeps the lock until after the line: a writer that waited for it instead of
    // giving up would never return.
    logger.setLockTimeout(20);
    LockHolder holder(logger);
    holder.start();
    holder.locked.acquire();
    logger.logWithTimestamp(QStringLiteral("dropped"), QjSyncLogger::INFO);
    holder.release.release();
    holder.wait();
    logger.logWithTimestamp(QStringLiteral("kept"), QjSyncLogger::INFO);
    logger.flush();
    QString const text = readAll(logger.fileName());
    EXPECT_FALSE(text.contains(QStringLiteral("dropped")));
    EXPECT_TRUE(text.contains(QStringLiteral("[INFO]: kept")));
}

TEST(QjSyncLogger, IdleFileIsClosedAndReopenedForAppending)
{
    QTemporaryDir dir;
    QjSyncLogger logger(dir.path());
    qint64 now = 0;
    logger.setClock([&now] { return now; });
    logger.logWithTimestamp(QStringLiteral("one"), QjSyncLogger::INFO);
    EXPECT_TRUE(logger.isFileOpen());
    now = 999; // not yet idle long enough
    logger.closeCheck();
    EXPECT_TRUE(logger.isFileOpen());
    now = 1000;
    logger.closeCheck();
    EXPECT_FALSE(logger.isFileOpen());

    // While a writer holds the lock the check does not wait for it and closes nothing.
    logger.logWithTimestamp(QStringLiteral("two"), QjSyncLogger::INFO);
    EXPECT_TRUE(logger.isFileOpen());
    now = 5000;
    LockHolder holder(logger);
    holder.start();
    holder.locked.acquire();
    logger.closeCheck();
    EXPECT_TRUE(logger.isFileOpen());
    holder.release.release();
    holder.wait();
    logger.closeCheck();
    EXPECT_FALSE(logger.isFileOpen());

    // The next line opens the file again for appending.
    logger.logWithTimestamp(QStringLiteral("three"), QjSyncLogger::INFO);
    EXPECT_TRUE(logger.isFileOpen());
    logger.flush();
    QString const text = readAll(logger.fileName());
    EXPECT_TRUE(text.endsWith(QStringLiteral("[INFO]: three\n"))) << text.toStdString();
    EXPECT_EQ(text.count(QLatin1Char('\n')), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("[INFO]: one\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[INFO]: two\n")));
}

TEST(QjSyncLogger, FileKeptBusyIsClosedTwentySecondsAfterItsLastClose)
{
    QTemporaryDir dir;
    QjSyncLogger logger(dir.path());
    qint64 now = 0;
    logger.setClock([&now] { return now; });
    // A line every 500 ms: never idle, so only the forced close ends the open stretch.
    for (now = 0; now <= 19500; now += 500) {
        logger.logWithTimestamp(QStringLiteral("busy"), QjSyncLogger::INFO);
        logger.closeCheck();
        ASSERT_TRUE(logger.isFileOpen()) << now;
    }
    now = 20000;
    logger.logWithTimestamp(QStringLiteral("busy"), QjSyncLogger::INFO);
    logger.closeCheck();
    EXPECT_FALSE(logger.isFileOpen());
}

TEST(QjSyncLogger, SharedLoggerWritesThroughTheStatics)
{
    // The shared logger may have been made by another test of this program, in another folder:
    // it is the one logger all three statics write to, each with its severity. (Made here, it
    // goes to the test programs' log folder, not into the current directory.)
    QjSyncLogger& logger = pellwick::test::sharedSyncLogger();
    QString const mark = QStringLiteral("statics %1").arg(QDateTime::currentMSecsSinceEpoch());
    QjSyncLogger::log(mark + QStringLiteral(" info"));
    QjSyncLogger::warning(mark + QStringLiteral(" warning"));
    QjSyncLogger::error(mark + QStringLiteral(" error"));
    logger.flush();
    EXPECT_EQ(&QjSyncLogger::getLogger(), &logger);
    QString const text = readAll(logger.fileName());
    for (QString const& line : {QStringLiteral("[INFO]: %1 info\n"), QStringLiteral("[WARN]: %1 warning\n"),
                               QStringLiteral("[EROR]: %1 error\n")})
        EXPECT_TRUE(text.contains(line.arg(mark))) << line.arg(mark).toStdString();
}

TEST(QjSyncLogger, SharedLoggerIsMadeInTheCurrentFolderOnFirstUse)
{
    // Whether the shared logger exists already depends on the tests run before in this process:
    // the first use is checked in a fresh run of this test alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            QDir::setCurrent(dir.path());
            QjSyncLogger::warning(QStringLiteral("shared"));
            QDir::setCurrent(QDir::tempPath());
            QjSyncLogger& logger = QjSyncLogger::getLogger();
            logger.flush();
            bool const inFolder = logger.fileName() == QDir(dir.path()).absoluteFilePath(fileName(0));
            bool const written = readAll(logger.fileName()).contains(QStringLiteral("[WARN]: shared\n"));
            std::fprintf(stderr, "%s, %s\n", inFolder ? "in the folder" : qPrintable(logger.fileName()),
                         written ? "written" : "not written");
            std::fflush(stderr);
            dir.remove();
            // Straight out: the test's own process checks what was printed.
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "in the folder, written");
}

} // namespace
