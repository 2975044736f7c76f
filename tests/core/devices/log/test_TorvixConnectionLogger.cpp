// The Torvix connection log: its file and the enable count.

#include "devices/log/TorvixConnectionLogger.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBluetoothServiceInfo>
#include <QBluetoothUuid>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// Checks the connection log by driving loggers and then reading their files back as lines of text.
// Most tests run inside a temporary working folder, because a logger takes its file's place from
// the current folder when it is built. The enable count is probed through the lines left behind:
// the first enable opens the file and writes a line, the last disable or the destructor writes the
// closing one. The shared logger outlives single tests, so its exit is watched in a child process
// and its dump is read from a remembered line onwards.
QStringList lines(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Each log line ends in a newline, so a plain split would add an empty last entry and the line
    // counts below would be one too high.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class TorvixConnectionLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    // Runs before m_dir is destroyed, so the process has left the temporary folder by the time it
    // is removed.
    void TearDown() override { QDir::setCurrent(m_previous); }

    QTemporaryDir m_dir;
    QString m_previous;
};

TEST_F(TorvixConnectionLoggerTest, FileIsFixedAtConstructionAndEnabledOnceAppends)
{
    QFile old(m_dir.filePath(TorvixConnectionLogger::LOG_FILE_NAME));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier line\n");
    old.close();

    TorvixConnectionLogger logger;
    QDir::setCurrent(QDir::tempPath()); // the file stays where the log was made
    EXPECT_EQ(logger.fileName(), m_dir.filePath(TorvixConnectionLogger::LOG_FILE_NAME));
    logger.logWithTimestamp(QStringLiteral("before enable")); // not enabled: nothing
    logger.enable();
    logger.enable();
    logger.logWithTimestamp(QStringLiteral("frame sent"));
    EXPECT_EQ(logger.enableCount(), 2);
    // Flushed when the call returns.
    QStringList written = lines(logger.fileName());
    // The earlier line, one enable line for two enable() calls, and the frame; the text logged
    // before enable left nothing.
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0], QStringLiteral("earlier line"));
    EXPECT_TRUE(written[1].contains(QStringLiteral(": Logging enabled on "))) << written[1].toStdString();
    // The \S+ stands for the time zone's short name, which depends on the machine.
    QRegularExpression const stamped(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\S+: frame sent$"));
    EXPECT_TRUE(stamped.match(written[2]).hasMatch()) << written[2].toStdString();

    logger.disable(); // one enabler left: still open
    EXPECT_TRUE(logger.isOpen());
    logger.disable();
    EXPECT_FALSE(logger.isOpen());
    logger.logWithTimestamp(QStringLiteral("after disable"));
    written = lines(logger.fileName());
    // Only the closing line is new: the first disable() wrote nothing, and neither did the log
    // call after the last one.
    ASSERT_EQ(written.size(), 4);
    EXPECT_TRUE(written[3].endsWith(QStringLiteral(": Logging disabled")));
}

TEST_F(TorvixConnectionLoggerTest, NothingBeforeEnableAndDisabledLastAtDestruction)
{
    QString path;
    {
        TorvixConnectionLogger logger;
        path = logger.fileName();
        logger.logWithTimestamp(QStringLiteral("dropped"));
        // Building a logger and logging while disabled must not even create the file.
        EXPECT_FALSE(QFile::exists(path));
        logger.enable();
        logger.enable();
        logger.logWithTimestamp(QStringLiteral("last text"));
    }
    QStringList const written = lines(path);
    // Two enables and no disable: the destructor closes the log whatever the count, after the
    // enable line and the text.
    ASSERT_EQ(written.size(), 3);
    EXPECT_TRUE(written[1].endsWith(QStringLiteral(": last text")));
    EXPECT_TRUE(written[2].endsWith(QStringLiteral(": Logging disabled")));
}

TEST(TorvixConnectionLogger, TheLastLineAtExitIsStampedToo)
{
    // The shared logger is destroyed at exit, after Qt's own statics made since it was built:
    // checked in a fresh run of this test alone, which enables the log, logs and exits (the
    // destructors of statics run), writing into a folder the test hands it by the environment.
    QByteArray const variable = "PELLWICK_TEST_TORVIX_LOG_FOLDER";
    std::unique_ptr<QTemporaryDir> dir;
    // The child process runs this test body from its start and inherits the variable, so it skips
    // this branch and uses the parent's folder. Its dir stays null, leaving the parent as sole
    // owner of the folder.
    if (!qEnvironmentVariableIsSet(variable.constData())) {
        dir = std::make_unique<QTemporaryDir>();
        qputenv(variable.constData(), dir->path().toLocal8Bit());
    }
    QString const folder = QString::fromLocal8Bit(qgetenv(variable.constData()));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QDir::setCurrent(folder);
            TorvixConnectionLogger::getLogger().enable();
            TorvixConnectionLogger::log(QStringLiteral("last text"));
            QDir::setCurrent(QDir::tempPath());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Otherwise a repeat of the test in this process would take the branch for the child and use a
    // folder already removed.
    qunsetenv(variable.constData());

    QStringList const written = lines(QDir(folder).filePath(TorvixConnectionLogger::LOG_FILE_NAME));
    ASSERT_EQ(written.size(), 3);
    QRegularExpression const stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\S+: "));
    for (QString const& line : written)
        EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(written[1].endsWith(QStringLiteral(": last text")));
    EXPECT_TRUE(written[2].endsWith(QStringLiteral(": Logging disabled")));
}

TEST(TorvixConnectionLogger, StampIsQtsOwnLocalForm)
{
    // In a zone with summer time, on either side of its changes: the form QDateTime gives the
    // same instant while Qt is up.
    QByteArray const previous = qgetenv("TZ");
    // qgetenv gives an empty array both for an unset variable and for an empty one, so this flag
    // is needed to restore the right state.
    bool const hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again; changing the variable alone need not affect its local
    // time.
    tzset();
    // -1 is 00:59:59.999 on 1 January 1970 in Berlin, which a division rounding towards zero would
    // get wrong. The next two lie on either side of the spring change in 2024, 01:59:59.999 and
    // 03:00:00.000; the fifth is 02:00:00.123, just after the autumn change.
    for (qint64 const ms : {qint64(0), qint64(-1), qint64(1711846799999), qint64(1711846800000), qint64(1729990800123),
             qint64(1797541946951)}) {
        QString const expected
            = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz t"));
        EXPECT_EQ(TorvixConnectionLogger::formatLine(ms, QStringLiteral("text")), expected + QStringLiteral(": text"))
            << ms;
    }
    if (hadZone)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");
    tzset();
}

TEST_F(TorvixConnectionLoggerTest, FullFileMovesToOneBackup)
{
    QString const name = m_dir.filePath(TorvixConnectionLogger::LOG_FILE_NAME);
    for (QString const& path : {name, name + QStringLiteral(".1")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A log of exactly the maximum size already counts as full. The old backup gets 5 bytes so
        // that the two can be told apart by size afterwards.
        ASSERT_TRUE(file.resize(path == name ? TorvixConnectionLogger::MAX_FILE_SIZE : 5));
    }
    TorvixConnectionLogger logger;
    logger.enable();
    EXPECT_EQ(QFileInfo(name + QStringLiteral(".1")).size(), TorvixConnectionLogger::MAX_FILE_SIZE);
    QStringList const written = lines(name);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].contains(QStringLiteral("Logging enabled")));
    EXPECT_FALSE(QFile::exists(name + QStringLiteral(".2")));
}

QStringList dumpedLines(QString const& path)
{
    // The text after each time stamp.
    QStringList result;
    // The first colon followed by a space ends the stamp, as those within the time have none. "...
    // CET:     Port: x" thus becomes "    Port: x", with its indent kept.
    for (QString const& line : lines(path))
        result << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
    return result;
}

TEST_F(TorvixConnectionLoggerTest, DumpsIndentFourAndEight)
{
    pellwick::test::MessageCatcher const noBluez; // Qt asks for a Bluetooth stack this machine lacks
    TorvixConnectionLogger& logger = TorvixConnectionLogger::getLogger();
    logger.enable();
    QString const path = logger.fileName();
    // The shared log may already hold lines from earlier tests; these are skipped when the dump is
    // read.
    int const before = lines(path).size();

    QBluetoothServiceInfo service;
    service.setServiceUuid(QBluetoothUuid(QStringLiteral("{00001101-0000-1000-8000-00805f9b34fb}")));
    QBluetoothServiceInfo::Sequence classes;
    classes << QVariant::fromValue(QBluetoothUuid(QBluetoothUuid::SerialPort))
            << QVariant::fromValue(QBluetoothUuid(QBluetoothUuid::Rfcomm));
    service.setAttribute(QBluetoothServiceInfo::ServiceClassIds, classes);
    service.setServiceName(QStringLiteral("Lap timer"));
    TorvixConnectionLogger::logBluetoothServiceFound(service);
    TorvixConnectionLogger::logUSBServiceFound(QSerialPortInfo(QStringLiteral("ttyNOPE9")));
    logger.disable();

    QStringList const dumped = dumpedLines(path).mid(before);
    int const found = dumped.indexOf(QStringLiteral("Bluetooth service found"));
    ASSERT_GE(found, 0);
    int const uuids = dumped.indexOf(QStringLiteral("    Service class UUIDs:"));
    ASSERT_GT(uuids, found);
    EXPECT_TRUE(dumped[uuids + 1].startsWith(QStringLiteral("        {00001101-")));
    EXPECT_TRUE(dumped[uuids + 2].startsWith(QStringLiteral("        {00000003-")));
    EXPECT_TRUE(dumped.contains(QStringLiteral("    Service name: Lap timer")));
    // The protocol comes from the service's protocol descriptors, which are not set here; Rfcomm
    // among the class ids does not count.
    EXPECT_TRUE(dumped.contains(QStringLiteral("    Socket protocol: Unknown")));

    int const usb = dumped.indexOf(QStringLiteral("USB device discovered"));
    ASSERT_GT(usb, uuids);
    EXPECT_TRUE(dumped[usb + 1].startsWith(QStringLiteral("    Port: "))); // a port not present: no details
    // contains() compares whole lines, so nothing may follow the label when the port has no id.
    EXPECT_TRUE(dumped.contains(QStringLiteral("    Vendor Id: ")));
    EXPECT_TRUE(dumped.contains(QStringLiteral("    Product Id: ")));
}

} // namespace
