// The USB connection's real serial-port code against the simulated lap timer on a
// pseudo-terminal.

#include "PtyTorvix.h"

#include "devices/torvix/TorvixUSBConnection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace torvix_usb_connection_test {

using pellwick::test::LogLines;
using pellwick::test::PtyTorvix;
using pellwick::test::SimulatedTorvix;
using pellwick::test::WorkerDownload;
using pellwick::test::chooseAllRuns;
using pellwick::test::containerFile;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so a download that
// wrote nothing shows up as a failed comparison with the expected bytes.
QByteArray readFile(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


// Connects and waits for the state after opening.
bool open(TorvixUSBConnection& connection)
{
    QSignalSpy spy(&connection, &TorvixConnection::stateChanged);
    connection.connect();
    // wait() counts only signals that arrive while it runs, so the state change has to come
    // through the event loop, not from inside connect(). The first change decides: if it leads to
    // another state, the result is false at once, without waiting out the 30 s.
    return spy.wait(30000) && connection.getState() == TorvixConnection::Connected;
}

TEST(TorvixUSBConnection, PortThatCannotBeOpenedIsAConnectionError)
{
    TorvixUSBConnection connection(QStringLiteral("/dev/nonexistent-torvix"));
    QSignalSpy spy(&connection, &TorvixConnection::stateChanged);
    connection.connect();
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_EQ(connection.getState(), TorvixConnection::ConnectionError);
    // One signal in all: the failure is announced once, with no other state announced before it.
    EXPECT_EQ(spy.size(), 1);
}

TEST(TorvixUSBConnection, RepliesInAnyChunkingGiveTheSameRuns)
{
    for (int chunk : {1, 1027, 100000}) {
        SimulatedTorvix logger;
        logger.setParameters(2, 0x200);
        logger.addRun(0, 0x60000, 2000);
        logger.addRun(1, 0x62000, 900);
        PtyTorvix peer(logger, chunk);
        TorvixUSBConnection connection(peer.portName());
        ASSERT_TRUE(open(connection)) << chunk;
        EXPECT_EQ(connection.getDeviceName(), QStringLiteral("TORVIX-USB"));
        connection.authenticate(QStringLiteral("123456"));
        // No event loop is run here between the call and the check, so authenticate() must have
        // finished its exchange by the time it returns. The same holds for findRuns() below.
        EXPECT_EQ(connection.getState(), TorvixConnection::Authenticated) << chunk;
        QSignalSpy found(&connection, &TorvixConnection::runsFound);
        connection.findRuns();
        ASSERT_EQ(found.size(), 1);
        auto const runs = found[0][0].value<QList<Torvix::RunSummary>>();
        ASSERT_EQ(runs.size(), 2) << chunk;
        // The 0x200 given to setParameters counts along with the two run lengths: 512 + 2000 + 900
        // = 3412.
        EXPECT_EQ(found[0][1].toInt(), 0x200 + 2000 + 900);
    }
}

TEST(TorvixUSBConnection, CloseFromTheEventQueueEndsAWaitingRead)
{
    SimulatedTorvix logger;
    logger.silentFrom = 0;
    PtyTorvix peer(logger);
    // Made with new because close() ends in a deferred delete of the connection, which an object
    // on the stack would not survive.
    auto* connection = new TorvixUSBConnection(peer.portName());
    QPointer<TorvixConnection> guard(connection);
    ASSERT_TRUE(open(*connection));
    // The timer can fire only while events are processed, so close() gets through only because
    // readFlash handles events while it waits.
    QTimer::singleShot(50, connection, &TorvixConnection::close);
    quint8 buffer[64];
    EXPECT_FALSE(connection->readFlash(buffer, 0x60000, 64, 3000, 5));
    EXPECT_EQ(connection->getState(), TorvixConnection::Closed);
    // Deferred deletes wait for an event loop to take them up, and none runs here, so they are
    // sent by hand. Until then the object still exists, which is why its state can be read just
    // above.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(TorvixUSBConnection, DamagedRepliesAreReadAgain)
{
    // Each fault hits the second packet command of the download once.
    using Fault = std::function<QByteArray(QByteArray)>;
    struct Case
    {
        char const* name;
        Fault fault;
    };
    QByteArray heldBack; // a tail that arrives with the next reply
    // Flipping one bit keeps the length and changes only the XOR, while the next two faults change
    // the length by one byte. The last one splits a reply: of 1000 bytes, 980 go out now and 20 go
    // in front of the next reply.
    for (Case const& c : {Case{"bad XOR", [](QByteArray r) { return r.replace(300, 1, QByteArray(1, char(r[300] ^ 4))); }},
                          Case{"dropped byte", [](QByteArray r) { return r.remove(700, 1); }},
                          Case{"extra byte", [](QByteArray r) { return r + 'x'; }},
                          Case{"late tail", [&](QByteArray r) {
                                   heldBack = r.right(20);
                                   return r.left(r.size() - 20);
                               }}}) {
        QTemporaryDir parent;
        SimulatedTorvix logger;
        logger.setParameters(1, 0x400);
        logger.addRun(0, 0x60000, 5000);
        int packetCommands = 0;
        heldBack.clear();
        logger.tamper = [&](int, QByteArray const& frame, QByteArray reply) {
            reply = heldBack + reply;
            // Cleared before the fault is applied, since the late tail fault fills it again;
            // clearing it afterwards would lose the new tail.
            heldBack.clear();
            // Only packet commands move the counter, and it equals 2 just once, so the repeated
            // read gets an undamaged reply.
            if (quint8(frame[0]) == SimulatedTorvix::ReadFlashPackets && ++packetCommands == 2)
                return c.fault(reply);
            return reply;
        };
        PtyTorvix peer(logger, 1000);
        TorvixUSBConnection connection(peer.portName());
        ASSERT_TRUE(open(connection)) << c.name;
        connection.setDownloadParentFolder(parent.path());
        ASSERT_EQ(chooseAllRuns(connection), 1) << c.name;
        // Starts the count at the download, so that packet commands sent while the runs were
        // chosen do not shift the fault.
        packetCommands = 0;
        QSignalSpy complete(&connection, &TorvixConnection::downloadComplete);
        connection.beginDownload();
        ASSERT_EQ(complete.size(), 1) << c.name;
        EXPECT_EQ(readFile(complete[0][0].toString() + "/Run1.jyxtvx"),
                  containerFile(logger.sectors(), logger.record(0x60000)))
            << c.name;
    }
}

TEST(TorvixUSBConnection, CloseFromTheGuiThreadDuringAWorkerDownload)
{
    QTemporaryDir parent;
    SimulatedTorvix logger;
    logger.setParameters(2, 0);
    logger.addRun(0, 0x60000, 1500);
    logger.addRun(1, 0x62000, 3000);
    PtyTorvix peer(logger);
    auto* connection = new TorvixUSBConnection(peer.portName());
    ASSERT_TRUE(open(*connection));
    connection->setDownloadParentFolder(parent.path());
    ASSERT_EQ(chooseAllRuns(*connection), 2);
    // Silent from the second run on; close() is sent once the first run is in.
    logger.tamper = [](int, QByteArray const& frame, QByteArray const& reply) {
        // The first run ends at 0x60000 + 1500 = 0x605DC, below the limit, so its replies pass.
        // The filter is set after the runs are chosen, as both must be found first.
        return SimulatedTorvix::getLe(frame, 1, 3) >= 0x62000 ? QByteArray() : reply;
    };
    WorkerDownload const download(connection, 1500);
    EXPECT_EQ(download.errors, 1);
    EXPECT_TRUE(download.destroyed);
    QStringList const folders = QDir(parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    QDir const folder(parent.filePath(folders[0]));
    EXPECT_EQ(readFile(folder.filePath("Run1.jyxtvx")), containerFile(QByteArray(), logger.record(0x60000)));
    // The finished run stays on disk, while the interrupted one leaves no file under its final
    // name.
    EXPECT_FALSE(folder.exists("Run2.jyxtvx"));
}

TEST(TorvixUSBConnection, PulledCableEndsTheDownload)
{
    QTemporaryDir parent;
    SimulatedTorvix logger;
    logger.setParameters(1, 0);
    logger.addRun(0, 0x60000, 8000);
    PtyTorvix peer(logger);
    TorvixUSBConnection connection(peer.portName());
    ASSERT_TRUE(open(connection));
    connection.setDownloadParentFolder(parent.path());
    ASSERT_EQ(chooseAllRuns(connection), 1);
    // Counted from the frames already exchanged while opening and choosing runs: after 10 frames,
    // the limit would be 14.
    peer.cutAfter = logger.frames.size() + 4; // inside the run
    QSignalSpy error(&connection, &TorvixConnection::downloadError);
    // Created before the download starts, so that it is there to collect the lines checked below.
    LogLines const log;
    connection.beginDownload();
    EXPECT_EQ(error.size(), 1);
    // The port is closed as soon as the line hangs up (its reads find the end of input): the
    // exchange under way ends then, none waits out its time-out.
    QStringList const lines = log.lines();
    EXPECT_TRUE(lines.contains("USB port lost: the line hung up"));
    EXPECT_EQ(lines.count("Timed out when reading data. Returning whatever can be read."), 0);
    EXPECT_TRUE(lines.contains("Reading packets from FLASH failed"));
}

} // namespace

} // namespace torvix_usb_connection_test
