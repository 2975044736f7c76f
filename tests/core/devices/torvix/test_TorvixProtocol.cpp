// The lap-timer command protocol, state machine, run search and download against a simulated
// logger in memory.

#include "SimulatedTorvix.h"

#include "devices/log/TorvixConnectionLogger.h"
#include "devices/torvix/TorvixConnection.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace torvix_protocol_test {

using pellwick::test::MemoryTorvixConnection;
using pellwick::test::SimulatedTorvix;
using pellwick::test::LogLines;
using pellwick::test::WorkerDownload;
using pellwick::test::chooseAllRuns;
using pellwick::test::containerFile;

namespace {

// The connection log of this test program is kept in its temporary HOME, not in the folder it
// runs in (before any test makes it).
class LogInHome : public ::testing::Environment
{
public:
    // Runs once before the first test. The folder is changed only around the first getLogger()
    // call, which makes the log, and is put back so that the tests keep the folder they were
    // started in.
    void SetUp() override
    {
        QString const previous = QDir::currentPath();
        QDir::setCurrent(QDir::homePath());
        TorvixConnectionLogger::getLogger();
        QDir::setCurrent(previous);
    }
};
::testing::Environment* const logInHome = ::testing::AddGlobalTestEnvironment(new LogInHome);


// Takes the new state out of each recorded stateChanged signal, in the order they were sent, so
// that a whole sequence can be compared at once.
QList<TorvixConnection::ConnectionStateType> states(QSignalSpy const& spy)
{
    QList<TorvixConnection::ConnectionStateType> result;
    for (QList<QVariant> const& call : spy)
        result.append(call.at(0).value<TorvixConnection::ConnectionStateType>());
    return result;
}

TEST(TorvixProtocol, FramesAre258BytesWithXorInTheLast)
{
    QByteArray const test = TorvixConnection::makeCommand(TorvixConnection::Test);
    // The opcode, the arguments, zeros up to byte 256, and the checksum in byte 257.
    ASSERT_EQ(test.size(), 258);
    // Without arguments all other bytes are zero, so the checksum is the opcode itself.
    EXPECT_EQ(quint8(test[257]), 0x13);
    QByteArray const read = TorvixConnection::makeCommand(TorvixConnection::ReadFlash, QByteArray("\x01\x02\x03\x04", 4));
    // 1, 2 and 3 cancel each other out, which leaves 0x14 ^ 4 = 0x10.
    EXPECT_EQ(quint8(read[257]), 0x14 ^ 1 ^ 2 ^ 3 ^ 4);
}

TEST(TorvixProtocol, AuthenticationResultsAndStates)
{
    struct Case
    {
        // A pass code that is too short or holds a letter is refused before anything is sent,
        // hence the cases with 0 frames.
        QString password;
        // When not 0, the logger answers the pass code with this byte, which means neither
        // accepted nor refused. That fails the authentication at once, without another try.
        quint8 other;
        int frames;
        TorvixConnection::ConnectionStateType state;
    };
    for (Case const& c : {Case{"12345", 0, 0, TorvixConnection::AuthenticationFailed},
                          Case{"12a456", 0, 0, TorvixConnection::AuthenticationFailed},
                          Case{"123456", 0, 1, TorvixConnection::Authenticated},
                          Case{"654321", 0, 1, TorvixConnection::BadPassword},
                          Case{"123456", 0x42, 1, TorvixConnection::AuthenticationFailed}}) {
        SimulatedTorvix logger;
        logger.otherAuthenticationReply = c.other;
        MemoryTorvixConnection connection(logger);
        QSignalSpy spy(&connection, &TorvixConnection::stateChanged);
        LogLines const log;
        connection.authenticate(c.password);
        EXPECT_FALSE(log.lines().join('\n').contains(c.password)) << "the pass code is never logged";
        EXPECT_EQ(logger.frames.size(), c.frames) << c.password.toStdString();
        // Authenticating is signalled even when the pass code is refused unsent.
        EXPECT_EQ(states(spy), (QList<TorvixConnection::ConnectionStateType>{TorvixConnection::Authenticating, c.state}));
        if (c.frames) {
            // The six digits travel as plain characters right after the opcode.
            EXPECT_EQ(logger.frames[0].mid(1, 6), c.password.toLatin1());
        }
    }
}

TEST(TorvixProtocol, SilenceAtThePassCodeFailsAuthentication)
{
    SimulatedTorvix logger;
    // The logger stays silent from its first frame on.
    logger.silentFrom = 0;
    MemoryTorvixConnection connection(logger);
    connection.authenticate(QStringLiteral("123456"));
    EXPECT_EQ(connection.getState(), TorvixConnection::AuthenticationFailed);
    // Silence is tried again up to the limit, unlike an answer of the wrong kind, which ends it
    // after one frame.
    EXPECT_EQ(logger.frames.size(), TorvixConnection::AUTHENTICATION_TRIES);
}

TEST(TorvixProtocol, CloseRunsOnceAndSameStateSignalsOnce)
{
    SimulatedTorvix logger;
    // On the heap, because closing makes the connection delete itself.
    auto* connection = new MemoryTorvixConnection(logger);
    QPointer<TorvixConnection> guard(connection);
    QSignalSpy spy(connection, &TorvixConnection::stateChanged);
    QSignalSpy closing(connection, &TorvixConnection::tryingToClose);
    connection->close();
    // The second call must not signal again, nor repeat the closing work.
    connection->close();
    EXPECT_EQ(states(spy), (QList<TorvixConnection::ConnectionStateType>{TorvixConnection::Closing, TorvixConnection::Closed}));
    EXPECT_EQ(closing.size(), 1);
    EXPECT_TRUE(connection->isInterruptRequested());
    connection->authenticate(QStringLiteral("123456")); // closed: only logged
    EXPECT_EQ(logger.frames.size(), 0);
    // The deletion is only scheduled by close(); this carries it out, as no event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(TorvixProtocol, RangesAreRefusedUnsent)
{
    SimulatedTorvix logger;
    MemoryTorvixConnection connection(logger);
    quint8 buffer[256];
    // The last ten bytes of the flash. The same read begun one byte later would pass the end by
    // one and is refused.
    EXPECT_TRUE(connection.readFlash(buffer, SimulatedTorvix::FLASH_BYTES - 10, 10, 1000, 1));
    EXPECT_EQ(logger.frames.size(), 1);
    EXPECT_FALSE(connection.readFlash(buffer, SimulatedTorvix::FLASH_BYTES - 9, 10, 1000, 1));
    // Pages have 128 bytes, so 8 bytes from offset 120 just fit. 9 would run over the page, and
    // 512 is one past the last page.
    EXPECT_TRUE(connection.readEEPROM(buffer, 511, 120, 8, 1000, 1));
    EXPECT_EQ(logger.frames.size(), 2);
    EXPECT_FALSE(connection.readEEPROM(buffer, 511, 120, 9, 1000, 1));
    EXPECT_FALSE(connection.readEEPROM(buffer, 512, 0, 1, 1000, 1));
    // A packet is always 256 bytes, so beginning 255 before the end is one byte too far.
    EXPECT_FALSE(connection.readFlashPackets(buffer, SimulatedTorvix::FLASH_BYTES - 255, 1, 1000, 1));
    // Still the two good reads: the refused ones return false without sending a frame.
    EXPECT_EQ(logger.frames.size(), 2);
}

TEST(TorvixProtocol, BadPacketIsFetchedAloneOnce)
{
    SimulatedTorvix logger;
    logger.setParameters(0, 4096);
    // The function gets the number of the frame, the frame and the proper reply. What it returns
    // is what the connection receives.
    logger.tamper = [](int number, QByteArray const&, QByteArray reply) {
        // Each packet takes 257 bytes with its checksum, so this flips a bit in the third packet
        // and leaves the other three good.
        if (number == 0)
            reply[2 * 257 + 5] = char(reply[2 * 257 + 5] ^ 0x40);
        return reply;
    };
    MemoryTorvixConnection connection(logger);
    std::vector<quint8> buffer(1024);
    ASSERT_TRUE(connection.readFlashPackets(buffer.data(), 0x100, 4, 3000, 10));
    ASSERT_EQ(logger.frames.size(), 2);
    EXPECT_EQ(quint8(logger.frames[1][0]), SimulatedTorvix::ReadFlashPackets);
    // Only the bad packet is asked for again: address 0x100 + 512 = 0x300, as three bytes after
    // the opcode, with a count of 1.
    EXPECT_EQ(SimulatedTorvix::getLe(logger.frames[1], 1, 3), 0x100u + 2 * 256);
    EXPECT_EQ(quint8(logger.frames[1][4]), 1);
    // The packet fetched alone has to land in its own place, between the good ones.
    EXPECT_EQ(QByteArray(reinterpret_cast<char const*>(buffer.data()), 1024), logger.flash.mid(0x100, 1024));
}

TEST(TorvixProtocol, ReplyOfWrongLengthIsAFailedTry)
{
    // One byte too many, then one too few.
    for (int extra : {1, -1}) {
        SimulatedTorvix logger;
        logger.tamper = [extra](int number, QByteArray const&, QByteArray reply) {
            if (number == 0)
                return extra > 0 ? reply + '\0' : reply.left(reply.size() - 1);
            return reply;
        };
        MemoryTorvixConnection connection(logger);
        quint8 buffer[16];
        // Only one attempt is allowed here, and yet two frames are sent: the repeated tries belong
        // to the exchange inside an attempt.
        EXPECT_TRUE(connection.readFlash(buffer, 0x60000, 16, 1000, 1));
        EXPECT_EQ(logger.frames.size(), 2);
    }
}

TEST(TorvixProtocol, LateTailIsDroppedBeforeTheNextCommand)
{
    SimulatedTorvix logger;
    MemoryTorvixConnection connection(logger);
    connection.lateBytes = QByteArray(7, 'x'); // arrives after the first reply was read
    quint8 first[16];
    quint8 second[16];
    ASSERT_TRUE(connection.readFlash(first, 0x60000, 16, 1000, 1));
    ASSERT_TRUE(connection.readFlash(second, 0x60010, 16, 1000, 1));
    // Two reads, two frames. Had the late bytes been taken for the beginning of the second reply,
    // it would have been asked for again.
    EXPECT_EQ(logger.frames.size(), 2);
    EXPECT_EQ(connection.discarded, 7);
}

TEST(TorvixProtocol, TimeAndDateRepliesAreChecked)
{
    SimulatedTorvix logger;
    logger.tamper = [](int, QByteArray const&, QByteArray reply) {
        // One changed bit in the first byte is enough for the checksum to disagree, and the reply
        // is then refused.
        reply[0] = char(reply[0] ^ 1);
        return reply;
    };
    MemoryTorvixConnection connection(logger);
    TorvixConnection::TorvixTime time{};
    TorvixConnection::TorvixDate date{};
    EXPECT_FALSE(connection.readTime(&time, 100));
    EXPECT_FALSE(connection.readDate(&date, 100));
    // From here on the logger's replies arrive unchanged.
    logger.tamper = nullptr;
    EXPECT_TRUE(connection.readTime(&time, 100));
    EXPECT_EQ(time.bytes[1], 0x22);
}

TEST(TorvixProtocol, RunSearchSkipsBadSummaries)
{
    SimulatedTorvix logger;
    // Three runs and a sector area of 4096 bytes.
    logger.setParameters(3, 0x1000);
    logger.addRun(0, 0x60000, 5000);
    logger.addRun(1, 0x70000, 3000);
    logger.addRun(2, 0x80000, 700);
    logger.flash[0x70000] = 0; // the second run's header has no magic
    MemoryTorvixConnection connection(logger);
    QSignalSpy found(&connection, &TorvixConnection::runsFound);
    connection.findRuns();
    ASSERT_EQ(found.size(), 1);
    auto const runs = found[0][0].value<QList<Torvix::RunSummary>>();
    // The middle run is left out without ending the search, so the third run is now the second
    // entry.
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].recordStart, 0x60000u);
    EXPECT_EQ(runs[1].recordEnd, 0x80000u + 700);
    EXPECT_EQ(runs[0].lapCount, 5);
    // The total to download counts the sectors and only the runs that were kept: 4096 + 5000 + 700
    // = 9796 bytes.
    EXPECT_EQ(found[0][1].toInt(), 0x1000 + 5000 + 700);

    Torvix::RunSummary summary;
    // Moves the first run's start to one byte below 0x60000, where the run records begin; such a
    // summary is not accepted.
    SimulatedTorvix::putLe(logger.eeprom, SimulatedTorvix::FIRST_SUMMARY_PAGE * 128, 0x5FFFF, 3);
    EXPECT_FALSE(connection.readRunSummary(&summary, 0));
    EXPECT_FALSE(summary.valid);

    // After an interruption the search ends with an error signal instead of a list of runs.
    connection.requestInterrupt();
    QSignalSpy failed(&connection, &TorvixConnection::runFindingError);
    connection.findRuns();
    EXPECT_EQ(failed.size(), 1);
}

// `size` zero bytes with the given bytes written at their offsets.
QByteArray bytesAt(int size, QList<QPair<int, QByteArray>> const& written)
{
    // Each part must fit inside the size, or replace() would make the array longer.
    QByteArray bytes(size, '\0');
    for (auto const& part : written)
        bytes.replace(part.first, part.second.size(), part.second);
    return bytes;
}

// A run search as a logger with one stored run answers it, byte for byte: each command frame (its
// first five bytes, zeros, and its checksum in byte 257) and the logger's reply with its checksum
// byte. The checksums are worked out by hand.
struct Exchange
{
    QByteArray frame;
    QByteArray reply;
};
// The frames are spelled out so that makeCommand() is not checked against itself. In the first one
// 0x3d ^ 0x0f ^ 0x02 = 0x30, and in its reply 0x01 ^ 0x04 = 0x05.
QList<Exchange> oneRunSearch()
{
    auto const frame = [](QByteArray const& head, char checksum) {
        return bytesAt(258, {{0, head}, {257, QByteArray(1, checksum)}});
    };
    return {
        // Parameters: pages 15 and 16 in one packet; one run, sectors of 0x000400 bytes.
        {frame(QByteArray("\x3d\x0f\x00\x02\x00", 5), '\x30'),
            bytesAt(256, {{53, QByteArray("\x01\x00", 2)}, {81, QByteArray("\x00\x04\x00", 3)}}) + '\x05'},
        // Run 0's summary: page 180, offset 0, 128 bytes. The record at 0x060000, extra value
        // 0x332211, 5 laps, best lap 61234 ms (0x00EF32), extra byte 7.
        {frame(QByteArray("\x2b\xb4\x00\x00\x80", 5), '\x1f'),
            bytesAt(128, {{0, QByteArray("\x00\x00\x06\x11\x22\x33\x05\x32\xef\x00\x07", 11)}}) + '\xd9'},
        // Its run header from flash 0x060000 in blocks of 128, 128 and 50 bytes: the magic, the
        // end 0x060400, 14:05:30 on 25.04.2026, 100 ms sampling, layout "Spa" (bytes 108 and
        // 158), driver "Mao" (bytes 288 and 303), a Brenlow (304), module 19 (305).
        {frame(QByteArray("\x14\x00\x00\x06\x80", 5), '\x92'),
            bytesAt(128, {{0, QByteArray("\x80\xff\xfe\xfd\x00\x04\x06\x0e\x05\x1e\x19\x04\x1a\x0a", 14)},
                             {108, QByteArray("Spa")}})
                + '\x24'},
        {frame(QByteArray("\x14\x80\x00\x06\x80", 5), '\x12'), bytesAt(128, {{30, QByteArray("\x03")}}) + '\x03'},
        {frame(QByteArray("\x14\x00\x01\x06\x32", 5), '\x21'),
            bytesAt(50, {{32, QByteArray("Mao")}, {47, QByteArray("\x03\x07\x13", 3)}}) + '\x54'},
    };
}

TEST(TorvixProtocol, RunSearchSendsTheLoggersFramesAndReadsItsReplies)
{
    QList<Exchange> const exchanges = oneRunSearch();
    SimulatedTorvix logger;
    // The logger answers the frames of the exchange in order, and nothing else.
    logger.tamper = [&](int number, QByteArray const& frame, QByteArray const&) {
        // Any other frame, or one more than expected, gets an empty reply, which the connection
        // sees as silence.
        return number < exchanges.size() && frame == exchanges.at(number).frame ? exchanges.at(number).reply
                                                                                : QByteArray();
    };
    MemoryTorvixConnection connection(logger);
    QSignalSpy found(&connection, &TorvixConnection::runsFound);
    connection.findRuns();

    QList<QByteArray> expectedFrames;
    for (Exchange const& exchange : exchanges)
        expectedFrames.append(exchange.frame);
    // Comparing the whole list also catches repeated frames and commands that do not belong here.
    EXPECT_EQ(logger.frames, expectedFrames);
    ASSERT_EQ(found.size(), 1);
    // 1024 bytes of sectors and the run's own length, 0x060400 - 0x060000 = 1024.
    EXPECT_EQ(found[0][1].toInt(), 0x400 + 0x400);
    auto const runs = found[0][0].value<QList<Torvix::RunSummary>>();
    ASSERT_EQ(runs.size(), 1);
    Torvix::RunSummary const& run = runs.first();
    EXPECT_TRUE(run.valid);
    EXPECT_EQ(run.recordStart, 0x060000u);
    EXPECT_EQ(run.recordEnd, 0x060400u);
    EXPECT_EQ(run.extraValue, 0x332211u);
    EXPECT_EQ(run.lapCount, 5);
    EXPECT_EQ(run.bestLapTime, 61234u);
    EXPECT_EQ(run.extraByte, 7);
    EXPECT_EQ(run.extraBlock, QByteArray(56, '\0'));
    // The date and the two names are not in the stored summary; they are filled in from the run
    // header read after it.
    EXPECT_EQ(run.startDateTime, QDateTime(QDate(2026, 4, 25), QTime(14, 5, 30)));
    EXPECT_EQ(run.driverName, QStringLiteral("Mao"));
    EXPECT_EQ(run.layoutName, QStringLiteral("Spa"));
}

// Flash read commands of a download: {opcode, count or length}.
QList<QPair<int, int>> flashCommands(SimulatedTorvix const& logger)
{
    QList<QPair<int, int>> result;
    for (QByteArray const& frame : logger.frames)
        if (quint8(frame[0]) == SimulatedTorvix::ReadFlash || quint8(frame[0]) == SimulatedTorvix::ReadFlashPackets)
            result.append({quint8(frame[0]), quint8(frame[4])});
    return result;
}

TEST(TorvixProtocol, FlashRangesAreSplitIntoPacketCommandsAndOneBlock)
{
    struct Case
    {
        quint32 length;
        QList<QPair<int, int>> commands;
        QList<double> progress;
    };
    int const P = SimulatedTorvix::ReadFlashPackets;
    int const B = SimulatedTorvix::ReadFlash;
    // 1000 bytes are three packets (768) and a block of 232; 2048 are eight packets, four to a
    // command; 200 do not fill a packet. Progress is the part done before each packet command, and
    // 1.0 at the end.
    for (Case const& c : {Case{1000, {{P, 3}, {B, 232}}, {0.0, 1.0}}, Case{2048, {{P, 4}, {P, 4}}, {0.0, 0.5, 1.0}},
                          Case{200, {{B, 200}}, {1.0}}}) {
        SimulatedTorvix logger;
        logger.addRun(0, 0x60000, 4096);
        MemoryTorvixConnection connection(logger);
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        QList<double> progress;
        ASSERT_TRUE(connection.saveFlashToStream(0x60000, c.length, stream, [&](double p) { progress.append(p); }));
        EXPECT_EQ(flashCommands(logger), c.commands) << c.length;
        EXPECT_EQ(progress, c.progress) << c.length;
        EXPECT_EQ(bytes, logger.flash.mid(0x60000, int(c.length)));
    }
}

TEST(TorvixProtocol, SectorAreaLimit)
{
    // The sector area may reach up to 0x60000, where the run records begin, but not one byte
    // further.
    for (quint32 size : {0x60000u, 0x60001u}) {
        SimulatedTorvix logger;
        logger.setParameters(0, size);
        MemoryTorvixConnection connection(logger);
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        EXPECT_EQ(connection.saveSectorsToStream(stream), size == 0x60000u);
    }
}

// A file that cannot be opened gives an empty array, which then fails the comparison with the
// expected container.
QByteArray readFile(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TorvixProtocol, DownloadOnAWorkerWritesOneContainerPerRun)
{
    QTemporaryDir parent;
    SimulatedTorvix logger;
    logger.setParameters(2, 0x300);
    logger.addRun(0, 0x60000, 1000);
    logger.addRun(1, 0x61000, 600);
    // Not deleted here: the download ends with the connection destroying itself, which is checked
    // below.
    auto* connection = new MemoryTorvixConnection(logger);
    connection->setDownloadParentFolder(parent.path());
    // Finds the runs and chooses them, which has to come before the download.
    ASSERT_EQ(chooseAllRuns(*connection), 2);
    // The download is over when this object has been made, so its results can be read without
    // waiting.
    WorkerDownload const download(connection);
    EXPECT_EQ(download.errors, 0);
    EXPECT_TRUE(download.destroyed);
    ASSERT_TRUE(download.folder.startsWith(parent.path()));
    // Both files begin with the same copy of the sector area, so each can be read without the
    // other.
    QByteArray const sectors = logger.flash.left(0x300);
    EXPECT_EQ(readFile(download.folder + "/Run1.jyxtvx"), containerFile(sectors, logger.flash.mid(0x60000, 1000)));
    EXPECT_EQ(readFile(download.folder + "/Run2.jyxtvx"), containerFile(sectors, logger.flash.mid(0x61000, 600)));
    ASSERT_FALSE(download.progress.isEmpty());
    // Here progress counts bytes over the whole download: 768 + 1000 + 600 = 2368.
    EXPECT_EQ(download.progress.last(), 0x300 + 1000 + 600);
}

TEST(TorvixProtocol, SilenceFromTheSecondRunFailsTheDownloadAfterItsAttempts)
{
    // Run 2 read as one block (5 attempts) or as packet commands (10 attempts); each attempt's
    // 3000 ms run out during its first exchange of 5 tries of 1000 ms.
    struct Case
    {
        quint32 size;
        int frames;
        QString failure;
    };
    // 100 bytes fit in one block, 5 attempts of 5 tries, so 25 frames. 1100 bytes begin with a
    // packet command, 10 attempts of 5 tries, so 50.
    for (Case const& c : {Case{100, 5 * 5, "Reading from FLASH failed"},
                          Case{1100, 10 * 5, "Reading packets from FLASH failed"}}) {
        QTemporaryDir parent;
        SimulatedTorvix logger;
        logger.setParameters(2, 0);
        logger.addRun(0, 0x60000, 300);
        logger.addRun(1, 0x61000, c.size);
        MemoryTorvixConnection connection(logger);
        connection.setDownloadParentFolder(parent.path());
        ASSERT_EQ(chooseAllRuns(connection), 2);
        // The first run reports 1.0 when it is done, and the logger falls silent from the next
        // frame on. The check for a negative number keeps a later signal from moving that point.
        QObject::connect(&connection, &TorvixConnection::runSaveProgressUpdated, [&](double p) {
            if (p == 1.0 && logger.silentFrom < 0)
                logger.silentFrom = logger.frames.size();
        });
        QSignalSpy complete(&connection, &TorvixConnection::downloadComplete);
        QSignalSpy error(&connection, &TorvixConnection::downloadError);
        LogLines const log;
        connection.beginDownload();
        // A failed download sends the error signal in place of the completion signal, not both.
        EXPECT_EQ(complete.size(), 0);
        ASSERT_EQ(error.size(), 1);
        EXPECT_EQ(logger.frames.size() - logger.silentFrom, c.frames) << c.size;
        QStringList const lines = log.lines();
        EXPECT_TRUE(lines.contains(c.failure)) << c.size;
        EXPECT_TRUE(lines.contains("Unable to save run to file"));
        // The download makes a folder of its own below the parent, with a name the test does not
        // know, so it is looked up.
        QStringList const files = QDir(parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(files.size(), 1);
        QDir const folder(parent.filePath(files[0]));
        // The run saved before the failure is kept whole. Its sector part is empty because the
        // logger was given a sector area of 0 bytes.
        EXPECT_EQ(readFile(folder.filePath("Run1.jyxtvx")), containerFile(QByteArray(), logger.flash.mid(0x60000, 300)));
        // The run that failed leaves no file behind, not even a partial one.
        EXPECT_FALSE(folder.exists("Run2.jyxtvx"));
    }
}

TEST(TorvixProtocol, InterruptionEndsAReadWithinOneExchange)
{
    SimulatedTorvix logger;
    MemoryTorvixConnection connection(logger);
    logger.tamper = [&](int, QByteArray const&, QByteArray const&) {
        connection.requestInterrupt(); // arrives while the first reply is awaited
        return QByteArray();
    };
    quint8 buffer[1024];
    EXPECT_FALSE(connection.readFlashPackets(buffer, 0x60000, 4, 3000, 10));
    // Ten attempts were allowed, but the interruption is looked at between attempts and not
    // between tries. The exchange already begun therefore sends all its frames, and no other
    // follows.
    EXPECT_EQ(logger.frames.size(), TorvixConnection::REPLY_TRIES);
    // The request stays in force: a later read fails before sending anything, so the number of
    // frames does not change.
    EXPECT_FALSE(connection.readEEPROM(buffer, 15, 0, 16, 1000, 5));
    EXPECT_EQ(logger.frames.size(), TorvixConnection::REPLY_TRIES);
}

TEST(TorvixProtocol, RunFileThatCannotBeOpenedFailsTheDownload)
{
    QTemporaryDir parent;
    SimulatedTorvix logger;
    logger.setParameters(1, 0);
    logger.addRun(0, 0x60000, 300);
    MemoryTorvixConnection connection(logger);
    connection.setDownloadParentFolder(parent.path());
    ASSERT_EQ(chooseAllRuns(connection), 1);
    // A folder where the run file should go.
    QObject::connect(&connection, &TorvixConnection::sectorSaveProgressUpdated, [&] {
        // This signal comes when the download folder exists and the run file has not been opened
        // yet, so the folder made here gets the file's name first.
        for (QString const& dir : QDir(parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(parent.filePath(dir)).mkpath("Run1.jyxtvx");
    });
    QSignalSpy complete(&connection, &TorvixConnection::downloadComplete);
    QSignalSpy error(&connection, &TorvixConnection::downloadError);
    connection.beginDownload();
    // The whole download fails even though the logger answered every command.
    EXPECT_EQ(complete.size(), 0);
    EXPECT_EQ(error.size(), 1);
}

} // namespace

} // namespace torvix_protocol_test
