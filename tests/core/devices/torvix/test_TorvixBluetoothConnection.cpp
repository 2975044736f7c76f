// The Bluetooth connection with a simulated lap timer behind its socket: state mapping, pacing
// on an injected clock, trickling replies and socket errors.

#include "SimulatedSocket.h"

#include "devices/torvix/TorvixBluetoothConnection.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBluetoothDeviceInfo>
#include <QSignalSpy>
#include <QTimer>

using pellwick::test::serviceAt;
using pellwick::test::SimulatedSocket;
using pellwick::test::SimulatedTorvix;

namespace {

// GoogleTest makes a new fixture for each test, so every test starts with a fresh logger and the
// clock at 1000000.
class TorvixBluetoothConnectionTest : public ::testing::Test
{
protected:
    pellwick::test::MessageCatcher m_noBluez; // Qt asks for a Bluetooth stack this machine lacks
    SimulatedTorvix m_logger;
    // The time in milliseconds. It stands still unless a test, or one of the functions a test
    // injects, moves it.
    qint64 m_now = 1000000;
    QList<qint64> m_pauses;
};

TEST_F(TorvixBluetoothConnectionTest, SocketStatesMapToConnectionStates)
{
    auto* socket = new SimulatedSocket(m_logger);
    TorvixBluetoothConnection connection(serviceAt(0x001122334455), nullptr, socket);
    // The name is made from the last two bytes of the address.
    EXPECT_EQ(connection.getDeviceName(), QStringLiteral("TORVIX-4455"));
    QSignalSpy spy(&connection, &TorvixConnection::stateChanged);
    // These are Qt's socket state numbers. 1, 2 and 4 together give a single Connecting, 3 gives
    // Connected, and 5 adds nothing before 6 (closing) and 0 (unconnected).
    for (int state : {1, 2, 4, 3, 5, 6, 0})
        emit socket->socketState(state);
    QList<int> seen;
    for (auto const& call : spy)
        seen.append(int(call[0].value<TorvixConnection::ConnectionStateType>()));
    EXPECT_EQ(seen, (QList<int>{TorvixConnection::Connecting, TorvixConnection::Connected, TorvixConnection::Closing,
                                TorvixConnection::Closed}));
}

TEST_F(TorvixBluetoothConnectionTest, CommandsArePacedOnTheClock)
{
    auto* socket = new SimulatedSocket(m_logger);
    // The socket stamps its send times with the same clock that the connection paces itself on, so
    // the two can be compared.
    socket->clock = [this] { return m_now; };
    TorvixBluetoothConnection connection(serviceAt(0x001122334455), nullptr, socket, [this] { return m_now; },
                                         [this](qint64 ms) {
                                             // The pause moves the clock instead of sleeping, so
                                             // the test takes no real time.
                                             m_pauses.append(ms);
                                             m_now += ms;
                                         });
    emit socket->socketState(3);
    EXPECT_EQ(connection.sendTest(1000), 0);
    qint64 const start = 1000000;
    ASSERT_EQ(socket->sendTimes.size(), 1);
    EXPECT_EQ(socket->sendTimes[0], start) << "the first command is not delayed";
    // Whatever these 30 ms leave of the pacing interval has to pass through the injected pause,
    // since nothing else moves the clock.
    m_now += 30;
    EXPECT_EQ(connection.sendTest(1000), 0);
    ASSERT_EQ(socket->sendTimes.size(), 2);
    EXPECT_GE(socket->sendTimes[1] - socket->sendTimes[0], TorvixBluetoothConnection::PACING_MS);
}

TEST_F(TorvixBluetoothConnectionTest, TricklingReplyIsReadWhole)
{
    m_logger.addRun(0, 0x60000, 1024);
    auto* socket = new SimulatedSocket(m_logger);
    // 11 parts 120 ms apart on the connection's clock: longer in total than the read's 300 ms
    // time-out, which counts from the last arrival.
    socket->partSize = 100;
    // Four packets of 256 bytes with a checksum byte each make 1028 bytes: ten parts of 100 and
    // one of 28.
    socket->partDelayMs = 120;
    socket->advance = [this](qint64 ms) { m_now += ms; };
    TorvixBluetoothConnection connection(serviceAt(0x001122334455), nullptr, socket, [this] { return m_now; },
                                         [this](qint64 ms) { m_now += ms; });
    emit socket->socketState(3);
    qint64 const start = m_now;
    // The arguments are the flash address, low byte first (00 00 06 for 0x060000), and then the
    // number of packets.
    QByteArray const frame = TorvixConnection::makeCommand(TorvixConnection::ReadFlashPackets,
                                                           QByteArray("\x00\x00\x06\x04", 4));
    std::vector<quint8> buffer(1024);
    EXPECT_TRUE(connection.readFlashPackets(buffer.data(), 0x60000, 4, 300, 1));
    // Eleven parts have ten gaps between them, so at least 1200 ms pass.
    EXPECT_GE(m_now - start, 10 * 120);
    // One frame means that the slow reply was not taken for a failed try and asked for again.
    EXPECT_EQ(m_logger.frames.size(), 1);
    EXPECT_EQ(m_logger.frames[0], frame);
    EXPECT_EQ(QByteArray(reinterpret_cast<char const*>(buffer.data()), 1024), m_logger.flash.mid(0x60000, 1024));
}

TEST_F(TorvixBluetoothConnectionTest, SocketErrorClosesThenReportsTheError)
{
    auto* socket = new SimulatedSocket(m_logger);
    // On the heap and not deleted here, because the connection deletes itself after the error.
    auto* connection = new TorvixBluetoothConnection(serviceAt(0x001122334455), nullptr, socket);
    QPointer<TorvixConnection> guard(connection);
    emit socket->socketState(3);
    // Made after the socket has connected, so that the Connected signal is not in the list.
    QSignalSpy spy(connection, &TorvixConnection::stateChanged);
    emit socket->socketError(1);
    QList<int> seen;
    for (auto const& call : spy)
        seen.append(int(call[0].value<TorvixConnection::ConnectionStateType>()));
    // The error comes last: whoever hears of it finds the connection already closed.
    EXPECT_EQ(seen, (QList<int>{TorvixConnection::Closing, TorvixConnection::Closed, TorvixConnection::ConnectionError}));
    // No event loop runs in the test, so the postponed deletion has to be carried out by hand
    // before the guard can show it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

} // namespace
