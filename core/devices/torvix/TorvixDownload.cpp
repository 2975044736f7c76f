// Download of runs from a lap timer into container files (".jyxtvx"): an optional sectors block
// ("TORVIXSectors", int32 size, raw flash from 0) and the data block ("TORVIXData", int32 size,
// raw run record), little-endian through a QDataStream of version 17.

#include "devices/torvix/TorvixConnection.h"

#include "devices/log/TorvixConnectionLogger.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

void log(QString const& text)
{
    TorvixConnectionLogger::log(text);
}

QString const SECTORS_MAGIC = QStringLiteral("TORVIXSectors");
QString const DATA_MAGIC = QStringLiteral("TORVIXData");
QString const EXTENSION = QStringLiteral(".jyxtvx");
int constexpr PACKETS_PER_COMMAND = 4;

// Six significant digits, so 12.5 logs as "12.5" and 1234567 as "1.23457e+06".
QString general(double value)
{
    return QString::number(value, 'g', 6);
}

// Version and byte order fix how QDataStream writes the magic string and the size. The sectors
// buffer and each run file need the same settings, because the buffered bytes are copied unchanged
// into the files.
void prepare(QDataStream& stream)
{
    stream.setVersion(QDataStream::Qt_5_15);
    stream.setByteOrder(QDataStream::LittleEndian);
}

} // namespace

// Copies flash in two stages: whole packets, up to four per command, then the odd bytes left over
// through readFlash. The caller has already written the block's magic and size, so a false return
// can leave a truncated block in the stream, which the caller must throw away. A length of 0 reads
// nothing, reports 1.0 and succeeds.
bool TorvixConnection::saveFlashToStream(quint32 address, quint32 length, QDataStream& stream,
                                         std::function<void(double)> const& progress)
{
    BusyScope const busy(this);
    log(QStringLiteral("Saving %1 bytes of flash to stream").arg(length));
    // Widened to 64 bits before the addition; a 32-bit sum could wrap around and pass the check.
    if (quint64(address) + length > Torvix::FLASH_SIZE) {
        log(QStringLiteral("End of request %1 is out of range of the FLASH %2")
                .arg(quint64(address) + length)
                .arg(Torvix::FLASH_SIZE));
        return false;
    }
    quint32 const full = length / Torvix::PACKET_SIZE;
    quint32 const rest = length % Torvix::PACKET_SIZE;
    std::vector<quint8> buffer(PACKETS_PER_COMMAND * Torvix::PACKET_SIZE);
    quint32 done = 0;
    while (done < full) {
        log(QStringLiteral("%1 packets read out of %2").arg(done).arg(full));
        if (!isConnectionOpen()) {
            log(QStringLiteral("Connection closed"));
            return false;
        }
        if (processEventsAndCheckInterrupt()) {
            log(QStringLiteral("Interrupted"));
            return false;
        }
        // Reported before the read, so the fraction covers what is already in the stream: 10 full
        // packets go as 4, 4 and 2 and report 0, 0.4 and 0.8. The loop body runs only when full is
        // above 0, so the divisor is not zero.
        progress(double(done) / full);
        quint32 const n = qMin<quint32>(full - done, PACKETS_PER_COMMAND);
        if (!readFlashPackets(buffer.data(), address + done * Torvix::PACKET_SIZE, quint8(n), 3000, 10)) {
            log(QStringLiteral("Problem reading flash packets."));
            return false;
        }
        int const bytes = int(n * Torvix::PACKET_SIZE);
        int const written = stream.writeRawData(reinterpret_cast<char const*>(buffer.data()), bytes);
        if (written != bytes) {
            log(QStringLiteral("Incorrect number of bytes written to stream. Expected: %1 Actual: %2")
                    .arg(bytes)
                    .arg(written));
            return false;
        }
        done += n;
    }
    // readFlashPackets deals in whole packets, so the tail is read by byte count. The buffer is
    // reused from its beginning.
    if (rest > 0) {
        log(QStringLiteral("%1 bytes of non-full packet data remaining").arg(rest));
        if (!readFlash(buffer.data(), address + full * Torvix::PACKET_SIZE, quint8(rest), 3000, 5)) {
            log(QStringLiteral("Problem reading remainder flash."));
            return false;
        }
        int const written = stream.writeRawData(reinterpret_cast<char const*>(buffer.data()), int(rest));
        if (written != int(rest)) {
            log(QStringLiteral("Incorrect number of bytes written to stream. Expected: %1 Actual: %2")
                    .arg(rest)
                    .arg(written));
            return false;
        }
    }
    progress(1.0);
    return true;
}

bool TorvixConnection::saveSectorsToStream(QDataStream& stream)
{
    log(QStringLiteral("Saving sectors to stream"));
    Torvix::Parameters parameters;
    if (!readParameters(&parameters, 500)) {
        log(QStringLiteral("Unable to read parameters to get size of sectors."));
        return false;
    }
    if (parameters.sectorsSize > Torvix::SECTORS_MAX_SIZE) {
        log(QStringLiteral("Total sector size %1 is greator than FLASH size %2")
                .arg(parameters.sectorsSize)
                .arg(Torvix::SECTORS_MAX_SIZE));
        return false;
    }
    // The size goes ahead of the bytes, which is why the parameters are read first. Qt writes the
    // string as a 4-byte length and UTF-16 text, so this header takes 4 + 26 + 4 = 34 bytes.
    stream << SECTORS_MAGIC << qint32(parameters.sectorsSize);
    return saveFlashToStream(0, parameters.sectorsSize, stream, [this](double p) {
        log(QStringLiteral("Sector save progress: %1%").arg(general(p * 100)));
        emit sectorSaveProgressUpdated(p);
    });
}

// The summary must be marked valid, as readRunSummary does after its checks; an unset one is
// refused before anything is written.
bool TorvixConnection::saveRunToStream(Torvix::RunSummary const& summary, QDataStream& stream)
{
    log(QStringLiteral("Saving run to stream"));
    if (!summary.valid) {
        log(QStringLiteral("Provided run summary must be initialized before saving to stream"));
        return false;
    }
    stream << DATA_MAGIC << qint32(summary.size());
    bool const ok = saveFlashToStream(summary.recordStart, summary.size(), stream, [this](double p) {
        log(QStringLiteral("Run save progress: %1%").arg(general(p * 100)));
        emit runSaveProgressUpdated(p);
    });
    log(QStringLiteral("Runs %1 saved to stream").arg(ok ? QStringLiteral("successfully") : QStringLiteral("unsuccessfully")));
    return ok;
}

// Fetches the sectors once into memory, then writes one file per requested run, each starting with
// that sectors block. Ends with either downloadComplete or downloadError; on an error the folder
// and the runs already finished stay on disk.
void TorvixConnection::beginDownload()
{
    BusyScope const busy(this);
    QElapsedTimer clock;
    clock.start();
    QString const parent = m_downloadParentFolder.isEmpty() ? QDir::tempPath() : m_downloadParentFolder;
    // QTemporaryDir does not create missing parent folders.
    QDir().mkpath(parent);
    QString const pattern = QCoreApplication::applicationName().isEmpty()
                                ? QStringLiteral("download-XXXXXX")
                                : QCoreApplication::applicationName() + QStringLiteral("-XXXXXX");
    QTemporaryDir folder(QDir(parent).filePath(pattern));
    // Without this the folder and its files would be deleted when this method returns, just after
    // their path went out in downloadComplete.
    folder.setAutoRemove(false);
    log(QStringLiteral("Downloading TORVIX data to %1").arg(folder.path()));
    if (!folder.isValid()) {
        log(QStringLiteral("Could not create temporary directory to download data"));
        emit downloadError();
        return;
    }
    emit downloadFolderCreated(folder.path());
    Torvix::Parameters parameters;
    if (!readParameters(&parameters, 500)) {
        log(QStringLiteral("Unable to read parameters while downloading runs."));
        emit downloadError();
        return;
    }
    auto const report = [this, &clock](qint64 bytes) {
        double const seconds = clock.elapsed() / 1000.0;
        if (seconds > 0)
            log(QStringLiteral("Rate: %1B/s").arg(general(bytes / seconds)));
        emit downloadProgress(int(bytes));
    };

    qint64 downloaded = 0;
    QByteArray sectors;
    {
        // The lambda holds references to locals, so it must run inside the emit, hence the direct
        // connection, and must be disconnected before those locals go away.
        QMetaObject::Connection const progress =
            QObject::connect(this, &TorvixConnection::sectorSaveProgressUpdated, this,
                             [&](double p) { report(qint64(downloaded + p * parameters.sectorsSize)); },
                             Qt::DirectConnection);
        QBuffer buffer(&sectors);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        prepare(stream);
        // Missing sectors do not stop the download. Clearing drops a half-written block, and the
        // run files then begin with the data block.
        if (!saveSectorsToStream(stream)) {
            log(QStringLiteral("Unable to save sectors to file."));
            sectors.clear();
        }
        QObject::disconnect(progress);
    }
    downloaded += parameters.sectorsSize;
    emit downloadProgress(int(downloaded));

    int const count = m_runsToDownload.size();
    for (int i = 1; i <= count; ++i) {
        Torvix::RunSummary const summary = m_runsToDownload.at(i - 1);
        log(QStringLiteral("Downloading run %1 of %2").arg(i).arg(count));
        QString const path = folder.path() + QStringLiteral("/Run%1%2").arg(i).arg(EXTENSION);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            // A run that cannot be stored is a failed download, not a silently shorter one.
            log(QStringLiteral("Unable to open run file at '%1' for writing").arg(path));
            emit downloadError();
            return;
        }
        // Fixed start for this run's progress: after 1000 bytes, half of a 4000-byte run reports
        // 1000 + 2000 = 3000.
        qint64 const before = downloaded;
        QMetaObject::Connection const progress =
            QObject::connect(this, &TorvixConnection::runSaveProgressUpdated, this,
                             [&](double p) { report(qint64(before + p * summary.size())); }, Qt::DirectConnection);
        QDataStream stream(&file);
        prepare(stream);
        // The buffer already holds a serialised block; operator<< would put a length in front of
        // it.
        if (!sectors.isEmpty())
            stream.writeRawData(sectors.constData(), sectors.size());
        // The stream status also catches failed writes of the sectors block and the data header,
        // whose results are not looked at here, and flush brings out errors held back by the
        // file's buffer, such as a full disk.
        bool const ok = saveRunToStream(summary, stream) && stream.status() == QDataStream::Ok && file.flush();
        QObject::disconnect(progress);
        // A partial file is removed, so the folder keeps just the runs that passed these checks.
        if (!ok) {
            log(QStringLiteral("Unable to save run to file"));
            file.close();
            file.remove();
            emit downloadError();
            return;
        }
        log(QStringLiteral("Run saved to file"));
        file.close();
        downloaded += summary.size();
    }
    double const seconds = clock.elapsed() / 1000.0;
    log(QStringLiteral("%1B downloaded in %2 seconds => %3 B/s.")
            .arg(downloaded)
            .arg(general(seconds))
            .arg(general(seconds > 0 ? downloaded / seconds : 0)));
    emit downloadProgress(int(downloaded));
    emit downloadComplete(folder.path());
}
