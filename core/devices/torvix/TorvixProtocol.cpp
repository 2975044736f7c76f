// The command protocol of TorvixConnection: frames, exchanges and memory reads.

#include "devices/torvix/TorvixConnection.h"

#include "devices/log/TorvixConnectionLogger.h"
#include "devices/torvix/SessionHeader.h"

#include <cstring>

namespace {

void log(QString const& text)
{
    TorvixConnectionLogger::log(text);
}

// XOR of size bytes, 0 for none: 0x12 and 0x34 give 0x26. The same sum protects the frames sent
// and the data replies received.
quint8 xorOf(char const* data, int size)
{
    quint8 sum = 0;
    for (int i = 0; i < size; ++i)
        sum ^= quint8(data[i]);
    return sum;
}

// True when the last byte of the reply is the XOR of the ones before it.
bool checksumMatches(QByteArray const& reply)
{
    return !reply.isEmpty() && xorOf(reply.constData(), reply.size() - 1) == quint8(reply.back());
}

// Lowest byte first, cut to the given width: le(0x012345, 3) is 45 23 01. Higher bits that do not
// fit are dropped.
QByteArray le(quint32 value, int bytes)
{
    QByteArray result(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        result[i] = char((value >> (8 * i)) & 0xFF);
    return result;
}

// Undoes le by starting at the highest byte: 45 23 01 becomes 0x012345. At most four bytes fit the
// result.
quint32 readLe(quint8 const* data, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | data[i];
    return value;
}

QString suffix(int tryNumber, int tries)
{
    return tryNumber < tries ? QStringLiteral("trying again") : QStringLiteral("giving up");
}

} // namespace

// Overwrites the last byte rather than adding one, so the frame must already have room reserved
// for it.
QByteArray TorvixConnection::writeChecksumToCommand(QByteArray const& frame)
{
    QByteArray result = frame;
    if (!result.isEmpty())
        result[result.size() - 1] = char(xorOf(result.constData(), result.size() - 1));
    return result;
}

// Layout is opcode, payload from byte 1, zero filling, checksum in the last byte. A payload over
// FRAME_SIZE - 2 bytes is cut so that it does not reach the checksum's place.
QByteArray TorvixConnection::makeCommand(OpCodeType opcode, QByteArray const& payload)
{
    QByteArray frame(FRAME_SIZE, '\0');
    frame[0] = char(opcode);
    std::memcpy(frame.data() + 1, payload.constData(), size_t(qMin(payload.size(), FRAME_SIZE - 2)));
    return writeChecksumToCommand(frame);
}

// Input left from an earlier exchange, such as a reply that came after its timeout, would
// otherwise be taken as the answer to this command.
qint64 TorvixConnection::sendCommand(QByteArray const& frame)
{
    discardPendingInput();
    return sendData(frame);
}

// One exchange without retries or checksum. The result is the device's reply byte, or 1 when
// sending or reading failed, so a 1 alone does not say which of the two it was.
quint8 TorvixConnection::sendBasicTorvixComm(QByteArray const& frame, int timeoutMs)
{
    BusyScope const busy(this);
    if (sendCommand(frame) != frame.size()) {
        log(QStringLiteral("Failed to send command"));
        return 1;
    }
    QByteArray const reply = readData(1, timeoutMs);
    if (reply.isNull() || reply.size() != 1) {
        log(QStringLiteral("Failed to read command reply"));
        return 1;
    }
    return quint8(reply[0]);
}

// Repeats the whole command when the reply is missing or has the wrong length, but gives up at
// once when sending fails. A null array means failure. Just the length is checked here; checksums
// are left to the callers, since packet replies carry several.
QByteArray TorvixConnection::sendCommandAndGetReply(QByteArray const& frame, int replyLength)
{
    // Busy scopes overlap: a download holds one while its reads and their exchanges open others on
    // the same connection, so BusyScope has to allow nesting.
    BusyScope const busy(this);
    for (int tryNumber = 1; tryNumber <= REPLY_TRIES; ++tryNumber) {
        if (sendCommand(frame) != frame.size()) {
            log(QStringLiteral("Problem sending command"));
            return QByteArray();
        }
        QByteArray const reply = readData(replyLength, REPLY_TIMEOUT_MS);
        QString const then = suffix(tryNumber, REPLY_TRIES);
        if (reply.isNull())
            log(QStringLiteral("Null reply from command, %1").arg(then));
        else if (reply.size() == replyLength)
            return reply;
        else
            log(QStringLiteral("Unepxected reply length Expected: %1 Actual: %2, %3")
                    .arg(replyLength)
                    .arg(reply.size())
                    .arg(then));
    }
    return QByteArray();
}

// Returns the device's reply byte, or 1 for a wrong length, 2 for a password that is no number, 3
// when sending failed and 4 when no reply came. Codes 3 and 4 describe the last try.
int TorvixConnection::tryToAuthenticate(QString const& password)
{
    BusyScope const busy(this);
    // The pass code itself never goes into the log.
    log(QStringLiteral("Attempting to authenticate"));
    if (password.size() != 6) {
        log(QStringLiteral("Invalid password length"));
        return 1;
    }
    bool number = false;
    password.toInt(&number, 10);
    if (!number) {
        log(QStringLiteral("Invalid password format"));
        return 2;
    }
    QByteArray const frame = makeCommand(Authenticate, password.toLocal8Bit().left(6));
    for (int tryNumber = 1; tryNumber <= AUTHENTICATION_TRIES; ++tryNumber) {
        int const left = AUTHENTICATION_TRIES - tryNumber;
        int failure = 0;
        if (sendCommand(frame) != frame.size()) {
            log(QStringLiteral("Failed to send authentication message"));
            failure = 3;
        } else {
            QByteArray const reply = readData(1, AUTHENTICATION_TIMEOUT_MS);
            // Whatever the byte says, it ends the tries: a failed exchange is repeated, an answer
            // is not asked for twice.
            if (!reply.isNull() && reply.size() == 1)
                return quint8(reply[0]);
            log(QStringLiteral("Failed to read authentication reply"));
            failure = 4;
        }
        if (left == 0) {
            log(QStringLiteral("No retries left"));
            return failure;
        }
        log(QStringLiteral("%1 retries left").arg(left));
    }
    return 4;
}

quint8 TorvixConnection::sendTest(int timeoutMs)
{
    log(QStringLiteral("Sending test command"));
    return sendBasicTorvixComm(makeCommand(Test), timeoutMs);
}

quint8 TorvixConnection::powerOff(int timeoutMs)
{
    log(QStringLiteral("Sending power off command"));
    return sendBasicTorvixComm(makeCommand(PowerOff, le(POWER_OFF_GUARD, 4)), timeoutMs);
}

bool TorvixConnection::readDeviceInfo(DeviceInfo* info)
{
    if (!info) {
        log(QStringLiteral("Must provide a DeviceInfo* to read into"));
        return false;
    }
    log(QStringLiteral("Reading device information"));
    // The checksum is the last byte of DeviceInfo itself, so the reply is exactly as long as the
    // struct; readStruct asks for one byte more than it copies.
    QByteArray const reply = sendCommandAndGetReply(makeCommand(ReadDeviceInfo), int(sizeof(DeviceInfo)));
    if (reply.isNull())
        return false;
    if (!checksumMatches(reply)) {
        log(QStringLiteral("Invalid checksum in device info reply"));
        return false;
    }
    std::memcpy(info->bytes, reply.constData(), sizeof(DeviceInfo));
    return true;
}

// Copies the reply over the destination byte by byte, so the struct's memory layout must equal the
// order on the wire. The destination changes only after length and checksum are right.
bool TorvixConnection::readStruct(void* destination, size_t size, OpCodeType opcode, int timeoutMs)
{
    log(QStringLiteral("Reading struct of size %1 with timeout %2ms").arg(size).arg(timeoutMs));
    if (!destination) {
        log(QStringLiteral("Invalid buffer while attempting to read from FLASH"));
        return false;
    }
    QByteArray const reply = sendCommandAndGetReply(makeCommand(opcode), int(size) + 1);
    if (reply.isNull())
        return false;
    // The reply carries a checksum byte like every data reply: a damaged one is not taken.
    if (!checksumMatches(reply)) {
        log(QStringLiteral("Invalid reply checksum while reading struct"));
        return false;
    }
    std::memcpy(destination, reply.constData(), size);
    return true;
}

bool TorvixConnection::readTime(TorvixTime* time, int timeoutMs)
{
    log(QStringLiteral("Reading time"));
    bool const ok = readStruct(time, sizeof(TorvixTime), ReadTime, timeoutMs);
    if (!ok)
        log(QStringLiteral("Unable to read time."));
    return ok;
}

bool TorvixConnection::readDate(TorvixDate* date, int timeoutMs)
{
    log(QStringLiteral("Reading date"));
    bool const ok = readStruct(date, sizeof(TorvixDate), ReadDate, timeoutMs);
    if (!ok)
        log(QStringLiteral("Unable to read date."));
    return ok;
}

// Two nested loops: each attempt gets a fresh stopwatch, and within it pass is repeated until it
// returns true or the time is up. A failed pass therefore does not use up an attempt. Timeout and
// a closed connection end the attempt, an interrupt ends the whole read. The texts for these three
// may be null and are then not logged.
bool TorvixConnection::readAttempts(ReadMessages const& messages, int timeoutMs, int attempts,
                                    std::function<bool(Stopwatch&)> const& pass)
{
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (attempt > 1)
            log(QString::fromLatin1(messages.retry).arg(attempt).arg(attempts));
        Stopwatch timer(this);
        for (;;) {
            // Checked only between passes: a running exchange is not cut short and can overrun
            // timeoutMs. With a timeoutMs of 0 no pass runs at all.
            if (timer.elapsed() >= timeoutMs) {
                if (messages.timeout)
                    log(QString::fromLatin1(messages.timeout));
                break;
            }
            if (!isConnectionOpen()) {
                if (messages.closed)
                    log(QString::fromLatin1(messages.closed));
                break;
            }
            if (processEventsAndCheckInterrupt()) {
                if (messages.interrupted)
                    log(QString::fromLatin1(messages.interrupted));
                return false;
            }
            if (pass(timer))
                return true;
        }
        // An attempt that ended by timeout or a closed connection left the loop before the
        // interrupt check, so it is made here before the next one.
        if (processEventsAndCheckInterrupt())
            return false;
    }
    return false;
}

// Asks for one byte more than length, for the checksum. The sum is done in int, so a length of 255
// asks for 256. buffer is written only after the checksum matched.
bool TorvixConnection::readBlock(ReadMessages const& messages, QByteArray const& frame, quint8* buffer, quint8 length,
                                 int timeoutMs, int attempts)
{
    return readAttempts(messages, timeoutMs, attempts, [&](Stopwatch&) {
        QByteArray const reply = sendCommandAndGetReply(frame, length + 1);
        if (reply.isNull())
            return false;
        if (!checksumMatches(reply)) {
            log(QString::fromLatin1(messages.badReply));
            return false;
        }
        std::memcpy(buffer, reply.constData(), length);
        return true;
    });
}

// Every packet in the reply has its own checksum, so damage costs one packet rather than the whole
// reply. If packet 2 of 4 is bad, 0 and 1 are already copied, 2 is fetched alone through recover,
// and 3 follows from the first reply. After a false return buffer may be partly filled.
bool TorvixConnection::readPackets(ReadMessages const& messages, QByteArray const& frame, quint8* buffer,
                                   int packetCount, int timeoutMs, int attempts,
                                   std::function<bool(int packet, quint8* destination, int timeLeftMs)> const& recover)
{
    int const packetBytes = Torvix::PACKET_SIZE + 1;
    return readAttempts(messages, timeoutMs, attempts, [&](Stopwatch& timer) {
        QByteArray const reply = sendCommandAndGetReply(frame, packetCount * packetBytes);
        if (reply.isNull())
            return false;
        timer.restart();
        for (int i = 0; i < packetCount; ++i) {
            QByteArray const packet = reply.mid(i * packetBytes, packetBytes);
            quint8* destination = buffer + i * Torvix::PACKET_SIZE;
            if (checksumMatches(packet)) {
                std::memcpy(destination, packet.constData(), Torvix::PACKET_SIZE);
                continue;
            }
            log(QString::fromLatin1(messages.badReply).arg(i));
            // Clamped at 0, since the work since the last restart may have taken longer than the
            // budget; the recovery reads then fail without sending anything.
            int const left = int(qMax<qint64>(0, timeoutMs - timer.elapsed()));
            if (!recover(i, destination, left)) {
                log(QString::fromLatin1(messages.recoveryFailed));
                log(QString::fromLatin1(messages.passFailed));
                return false;
            }
            log(QString::fromLatin1(messages.recovered));
            // Each repaired packet hands the next one a full time budget.
            timer.restart();
        }
        return true;
    });
}

// length is a single byte, so one call reads at most 255 bytes; longer ranges need several calls
// or readFlashPackets.
bool TorvixConnection::readFlash(quint8* buffer, unsigned long address, quint8 length, int timeoutMs, int attempts)
{
    BusyScope const busy(this);
    log(QStringLiteral("Reading %1 bytes from FLASH address %2 with a %3ms timeout and %4 attempts")
            .arg(length)
            .arg(address)
            .arg(timeoutMs)
            .arg(attempts));
    if (!buffer) {
        log(QStringLiteral("Invalid buffer while attempting to read from FLASH"));
        return false;
    }
    if (address + length > Torvix::FLASH_SIZE) {
        log(QStringLiteral("End of expected read block %1 is outside of FLASH size %2")
                .arg(address + length)
                .arg(Torvix::FLASH_SIZE));
        return false;
    }
    static ReadMessages const messages{
        "Retrying read attempt %1 of %2",
        "Timeout while attempting to read from FLASH",
        "The connection is no longer open while attempting to read from FLASH",
        "Reading from FLASH interrupted",
        "Invalid reply checksum while attempting to read from FLASH",
    };
    // Payload is a 3-byte address and a 1-byte length: 16 bytes at 0x012345 go as 45 23 01 10 in
    // hex.
    QByteArray const frame = makeCommand(ReadFlash, le(quint32(address), 3) + le(length, 1));
    if (readBlock(messages, frame, buffer, length, timeoutMs, attempts))
        return true;
    log(QStringLiteral("Reading from FLASH failed"));
    return false;
}

// Recovery calls this method again for the one damaged packet with one attempt fewer. At 0
// attempts readAttempts returns false without a pass, which ends the recursion.
bool TorvixConnection::readFlashPackets(quint8* buffer, unsigned long address, quint8 packetCount, int timeoutMs,
                                        int attempts)
{
    BusyScope const busy(this);
    log(QStringLiteral("Reading %1 FLASH packets starting at %2 with a %3ms timeout and %4 attempts")
            .arg(packetCount)
            .arg(address)
            .arg(timeoutMs)
            .arg(attempts));
    if (!buffer) {
        log(QStringLiteral("Invalid buffer while attempting to read from FLASH"));
        return false;
    }
    if (address + packetCount * unsigned(Torvix::PACKET_SIZE) > Torvix::FLASH_SIZE) {
        log(QStringLiteral("Address and packet count parameters out of range."));
        return false;
    }
    static ReadMessages const messages{
        "Retrying read attempt %1 of %2",
        "Timeout while attempting to read packets from FLASH",
        "The connection is no longer open while attempting to read packets from FLASH",
        "Reading packets from FLASH interrupted",
        "Invalid checksum for packet %1 when reading flash packets. Attempting recovery...",
        "Packet recovery success.",
        "Packet recovery failed.",
        "Something went wrong trying to read FLASH packets. Trying again.",
    };
    QByteArray const frame = makeCommand(ReadFlashPackets, le(quint32(address), 3) + le(packetCount, 1));
    bool const ok = readPackets(messages, frame, buffer, packetCount, timeoutMs, attempts,
                                [&](int i, quint8* destination, int left) {
                                    return readFlashPackets(destination, address + unsigned(i) * Torvix::PACKET_SIZE,
                                                            1, left, attempts - 1);
                                });
    if (!ok)
        log(QStringLiteral("Reading packets from FLASH failed"));
    return ok;
}

bool TorvixConnection::readEEPROM(quint8* buffer, quint16 page, quint8 offset, quint8 length, int timeoutMs,
                                  int attempts)
{
    BusyScope const busy(this);
    log(QStringLiteral("Reading %1 bytes from EEPROM starting at page %2 offset %3 with a %4ms timeout and %5 attempts")
            .arg(length)
            .arg(page)
            .arg(offset)
            .arg(timeoutMs)
            .arg(attempts));
    if (!buffer) {
        log(QStringLiteral("Invalid buffer while reading from EEPROM"));
        return false;
    }
    if (page >= Torvix::EEPROM_PAGE_COUNT) {
        log(QStringLiteral("Invalid page %1 is past page count %2").arg(page).arg(Torvix::EEPROM_PAGE_COUNT));
        return false;
    }
    if (offset >= Torvix::EEPROM_PAGE_SIZE) {
        log(QStringLiteral("Invalid page address %1 is past page size %2").arg(offset).arg(Torvix::EEPROM_PAGE_SIZE));
        return false;
    }
    // Summed as int, so 200 + 100 is 300 and does not wrap to 44.
    if (offset + length > Torvix::EEPROM_PAGE_SIZE) {
        log(QStringLiteral("Expected read end %1 is past page size %2. Cannot read EEPROM across pages.")
                .arg(offset + length)
                .arg(Torvix::EEPROM_PAGE_SIZE));
        return false;
    }
    static ReadMessages const messages{
        "Retrying EEPROM read attempt %1 of %2", nullptr, nullptr, nullptr,
        "Invalid reply received while reading EEPROM.",
    };
    QByteArray const frame = makeCommand(ReadEEPROM, le(page, 2) + le(offset, 1) + le(length, 1));
    return readBlock(messages, frame, buffer, length, timeoutMs, attempts);
}

// One packet covers two pages, so packet i starts at page startPage + 2 * i. Three packets from
// page 10 take pages 10 to 15, and the check compares 16, the page after the last. Damaged packets
// are recovered as in readFlashPackets.
bool TorvixConnection::readEEPROMPackets(quint8* buffer, quint16 startPage, quint16 packetCount, int timeoutMs,
                                         int attempts)
{
    BusyScope const busy(this);
    log(QStringLiteral("Reading %1 packets from EEPROM starting at page %2 with a %3ms timeout and %4 attempts")
            .arg(packetCount)
            .arg(startPage)
            .arg(timeoutMs)
            .arg(attempts));
    if (!buffer) {
        log(QStringLiteral("Invalid buffer while reading packets from EEPROM"));
        return false;
    }
    if (startPage + 2 * packetCount > Torvix::EEPROM_PAGE_COUNT) {
        log(QStringLiteral("Expected last page %1 is beyond page count %2")
                .arg(startPage + 2 * packetCount)
                .arg(Torvix::EEPROM_PAGE_COUNT));
        return false;
    }
    static ReadMessages const messages{
        "Retrying read attempt %1 of %2", nullptr, nullptr, nullptr,
        "Invalid checksum for packet %1 when reading EEPROM pages. Attempting recovery...",
        "Page recovery success.",
        "Page recovery failed.",
        "Something went wrong trying to read EEPROM pages. Trying again.",
    };
    QByteArray const frame = makeCommand(ReadEEPROMPackets, le(startPage, 2) + le(quint32(2 * packetCount), 2));
    bool const ok = readPackets(messages, frame, buffer, packetCount, timeoutMs, attempts,
                                [&](int i, quint8* destination, int left) {
                                    return readEEPROMPackets(destination, quint16(startPage + 2 * i), 1, left,
                                                             attempts - 1);
                                });
    if (!ok)
        log(QStringLiteral("Reading pages from EEPROM failed"));
    return ok;
}

// Fetches one packet, the two pages from PARAMETERS_PAGE, and picks out a 2-byte run count and a
// 3-byte sectors size. On failure parameters stays as it was, so a failed read does not set valid.
bool TorvixConnection::readParameters(Torvix::Parameters* parameters, int timeoutMs)
{
    quint8 block[Torvix::PACKET_SIZE] = {};
    if (!parameters || !readEEPROMPackets(block, Torvix::PARAMETERS_PAGE, 1, timeoutMs, 3)) {
        log(QStringLiteral("Unable to read EEPROM pages for parameters"));
        return false;
    }
    parameters->runCount = quint16(readLe(block + Torvix::PARAMETERS_RUN_COUNT, 2));
    parameters->sectorsSize = readLe(block + Torvix::PARAMETERS_SECTORS_SIZE, 3);
    parameters->valid = true;
    return true;
}

// -1 marks a failed read, which keeps it apart from a logger with 0 runs.
int TorvixConnection::getRunCount()
{
    Torvix::Parameters parameters;
    if (!readParameters(&parameters, 500)) {
        log(QStringLiteral("Unable to read parameters to get run count."));
        return -1;
    }
    return parameters.runCount;
}

// Combines two sources: the run's EEPROM summary page gives the record's start and the lap data,
// and the session header at that start in flash gives its end, time and names. The summary is
// assigned at the very end, so a failure leaves the caller's object untouched.
bool TorvixConnection::readRunSummary(Torvix::RunSummary* summary, int runIndex)
{
    quint8 page[Torvix::EEPROM_PAGE_SIZE] = {};
    // The order matters: null and range checks come first, so the cast to quint16 gets a page that
    // exists.
    if (!summary || runIndex < 0 || Torvix::SUMMARY_FIRST_PAGE + runIndex >= Torvix::EEPROM_PAGE_COUNT
        || !readEEPROM(page, quint16(Torvix::SUMMARY_FIRST_PAGE + runIndex), 0, Torvix::EEPROM_PAGE_SIZE, 1000, 5)) {
        log(QStringLiteral("Unable to read run summary"));
        return false;
    }
    quint32 const start = readLe(page, 3);
    if (start < Torvix::RECORDS_START || start >= Torvix::FLASH_SIZE) {
        log(QStringLiteral("Record start out of range"));
        return false;
    }
    QByteArray header(Torvix::SessionHeader::SIZE, '\0');
    // readFlash takes a one-byte length, hence pieces of at most 128: a 300-byte header would go
    // as 128, 128 and 44.
    for (int done = 0; done < header.size();) {
        quint8 const chunk = quint8(qMin(128, header.size() - done));
        if (!readFlash(reinterpret_cast<quint8*>(header.data()) + done, start + unsigned(done), chunk, 1000, 5)) {
            log(QStringLiteral("Unable to read flash to verify record start location."));
            return false;
        }
        done += chunk;
    }
    Torvix::SessionHeader const session(header);
    // Without the magic the bytes are no session header, and the record end read from them would
    // be meaningless.
    if (!session.hasValidMagic()) {
        log(QStringLiteral("Invalid data record magic."));
        return false;
    }
    quint32 const end = session.getRecordEnd();
    if (end >= Torvix::FLASH_SIZE) {
        log(QStringLiteral("Record end: %1 is outside of the flash range %2.").arg(end).arg(Torvix::FLASH_SIZE));
        return false;
    }
    if (end <= start) {
        log(QStringLiteral("Record end: %1 is before record start: %2").arg(end).arg(start));
        return false;
    }
    Torvix::RunSummary result;
    result.recordStart = start;
    // Page layout: bytes 0 to 2 start, 3 to 5 extraValue, 6 laps, 7 to 9 best lap, 10 extraByte,
    // extraBlock from 11.
    result.extraValue = readLe(page + 3, 3);
    result.lapCount = page[6];
    result.bestLapTime = readLe(page + 7, 3);
    result.extraByte = page[10];
    result.extraBlock = QByteArray(reinterpret_cast<char const*>(page + 11), Torvix::RunSummary::EXTRA_BLOCK_SIZE);
    result.recordEnd = end;
    result.startDateTime = session.getDateTime();
    result.driverName = session.getDriverName();
    result.layoutName = session.getLayoutName();
    // saveRunToStream accepts a summary only with this flag, so it is set after the checks have
    // passed.
    result.valid = true;
    *summary = result;
    return true;
}
