// The USB connection's real serial-port code against the simulated lap timer on a
// pseudo-terminal.

#include "PtyTorvix.h"

#include "devices/torvix/TorvixUSBConnection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

using pellwick::test::PtyTorvix;
using pellwick::test::SimulatedTorvix;

namespace {

// Connects and waits for the state after opening.
bool open(TorvixUSBConnection& connection)
{
    QSignalSpy spy(&connection, &TorvixConnection::stateChanged);
    connection.connect();
    return spy.wait(2000) && connection.getState() == TorvixConnection::Connected;
}

TEST(TorvixUSBConnection, PortThatCannotBeOpenedIsAConnectionError)
{
    TorvixUSBConnection connection(QStringLiteral("/dev/nonexistent-torvix"));
    QSignalSpy spy(&connection, &TorvixConnection::stateChanged);
    connection.connect();
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(connection.getState(), TorvixConnection::ConnectionError);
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
        EXPECT_EQ(connection.getState(), TorvixConnection::Authenticated) << chunk;
        QSignalSpy found(&connection, &TorvixConnection::runsFound);
        connection.findRuns();
        ASSERT_EQ(found.size(), 1);
        auto const runs = found[0][0].value<QList<Torvix::RunSummary>>();
        ASSERT_EQ(runs.size(), 2) << chunk;
        EXPECT_EQ(found[0][1].toInt(), 0x200 + 2000 + 900);
    }
}

TEST(TorvixUSBConnection, CloseFromTheEventQueueEndsAWaitingRead)
{
    SimulatedTorvix logger;
    logger.silentFrom = 0;
    PtyTorvix peer(logger);
    auto* connection = new TorvixUSBConnection(peer.portName());
    QPointer<TorvixConnection> guard(connection);
    ASSERT_TRUE(open(*connection));
    QTimer::singleShot(50, connection, &TorvixConnection::close);
    quint8 buffer[64];
    EXPECT_FALSE(connection->readFlash(buffer, 0x60000, 64, 3000, 5));
    EXPECT_EQ(connection->getState(), TorvixConnection::Closed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

} // namespace
