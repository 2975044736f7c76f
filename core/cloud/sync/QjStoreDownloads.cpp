// QjStore: the download step of the sync cycle and what happens to each downloaded entity file.
//
// The step takes the files the service announced (new ones first, then changed ones) and keeps
// at most 20 transfers going. Channel data is decoded on a thread of the decoder pool; only a
// message that decoded replaces the local series, its bookkeeping and row version, and a new
// file's data object is made at that point, so a failed transfer never leaves an empty series
// behind for the next cycle to upload over the service's. Every file that ends, whatever the outcome, leaves
// the queues once and lets the next step run.
//
// Decoder results belong to the cycle and the store that started them: a stop, a user switch or
// a closed store drops them.
//
// A decoded series is written by the chain's writer thread (DownloadWriter), on a connection of
// its own, one series per transaction: this thread never runs a series' write, its commit or a
// wait for the disk. It hands the series over, and on the outcome lets the store's row objects
// read the row again and the cycle go on. An empty series is written here.

#include "cloud/sync/QjStore.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/DownloadWriter.h"
#include "cloud/data/ChannelDataCodec.h"
#include "cloud/data/ProtobufParser.h"
#include "cloud/sync/OriginalDatafilesDownload.h"
#include "cloud/sync/QjSyncLogger.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/export/FolderArchive.h"
#include "model/platform/LargeBuffers.h"
#include "model/platform/ScratchFolder.h"
#include "model/values/Data.h"
#include "store/engine/Savepoint.h"
#include "store/engine/SqliteStore.h"
#include "store/engine/StoreLog.h"
#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteRun.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <exception>

namespace {

int const MAX_DOWNLOADS_IN_FLIGHT = 20;
int const MAX_SERIES_PER_WRITE = 1;
int const MAX_DECODERS = 2;
// Series bytes written to the store between two waits for its log to be copied into the file:
// the log stays about this size, however many series a cycle brings.
qint64 const LOG_COPY_STEP_BYTES = qint64(16) << 20;
Quorvane::CategoryId const SOURCE_FILES_CATEGORY = 3000;
// The store's page cache (2 MB by default) and a long series' row.
std::size_t const WARMED_HEAP_BYTES = std::size_t(4) << 20;
// Freed memory a download chain keeps, in each heap: the warmed pages and a series or two. The
// decoder threads have heaps of their own, and what all of them keep is held until the chain
// ends; past 64 MB, giving it back then holds the heaps long enough to stall the GUI thread.
std::size_t const KEPT_DOWNLOAD_BYTES = std::size_t(8) << 20;

// The plain, visible files of a folder in the order of their names, case aside.
QFileInfoList sourceFilesOf(QDir const& folder)
{
    return folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// Unpacks a source-file archive and puts its files into "ImportedFiles/<SHA-256 of the files>" of
// the data folder; the checksum, or an empty text (the reason logged) when the archive could not
// be stored or unpacked. Only the files of the archive's top folder are ever used, so an archive
// with subfolders is refused. Any thread: it touches files only.
QString storeSourceFiles(QByteArray const& data, QString const& dataFolder, qint64 limit)
{
    // Archive and unpacked files live in a private temporary folder (0700; the archive 0600) in
    // the data folder's "Temp" (a plain folder, never what a link in its place points to),
    // removed with everything in it when this ends. Unpacking may write no more than an import
    // may inflate.
    QString const temp = QDir(dataFolder).filePath(SCRATCH_FOLDER_NAME);
    if (!ensureScratchFolder(temp)) {
        qWarning() << "Failed to uncompress source file: unable to create temporary dir";
        return {};
    }
    QTemporaryDir work(temp + QStringLiteral("/sources-XXXXXX"));
    QDir const unpacked(work.isValid() ? work.filePath(QStringLiteral("files")) : QString());
    if (!work.isValid() || !QDir().mkpath(unpacked.path())) {
        qWarning() << "Failed to uncompress source file: unable to create temporary dir";
        return {};
    }
    QFile archive(work.filePath(QStringLiteral("archive")));
    if (!archive.open(QIODevice::WriteOnly) || !archive.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || archive.write(data) != data.size() || !archive.flush()) {
        qWarning() << "Failed to download run sources: unable to save the data";
        return {};
    }
    archive.close();
    if (!decompressFolder(archive, unpacked, limit, ArchiveSubfolders::Refused)) {
        qWarning() << "Failed to decompress source files";
        return {};
    }

    QFileInfoList const files = sourceFilesOf(unpacked);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (QFileInfo const& file : files) {
        QFile source(file.absoluteFilePath());
        if (!source.open(QIODevice::ReadOnly)) {
            qWarning() << "Cannot open source file when recalculating the checksum";
            continue;
        }
        hash.addData(&source);
    }
    // The folder is named by this hash, never by what the service sent.
    QString const checksum = QString::fromLatin1(hash.result().toHex());
    if (!isValidSourceFileChecksum(checksum))
        return {};

    // The new folder is filled beside the old one and takes its place only when complete.
    QDir imported(QStringLiteral("%1/%2").arg(dataFolder, QStringLiteral("ImportedFiles")));
    QString const target = imported.filePath(checksum);
    QString const staging = imported.filePath(QStringLiteral(".%1.part").arg(checksum));
    QDir(staging).removeRecursively();
    if (!imported.mkpath(QFileInfo(staging).fileName())) {
        qWarning() << "Failed to store source files: unable to create" << staging;
        return {};
    }
    for (QFileInfo const& file : files) {
        if (!QFile::copy(file.absoluteFilePath(), QStringLiteral("%1/%2").arg(staging, file.fileName()))) {
            qWarning() << "Failed to store source files: unable to copy" << file.fileName();
            QDir(staging).removeRecursively();
            return {};
        }
    }
    QDir(target).removeRecursively();
    if (!imported.rename(QFileInfo(staging).fileName(), checksum)) {
        qWarning() << "Failed to store source files: unable to move them to" << target;
        QDir(staging).removeRecursively();
        return {};
    }
    return checksum;
}

} // namespace

void QjStore::connectDownloads()
{
    qRegisterMetaType<QVector<Measurement>>("QVector<Measurement>");
    Quorvane::Auth* client = &Quorvane::Auth::instance();
    connect(client, &Quorvane::Auth::entityFilePartDownloaded, this, &QjStore::handleDataPartDownloaded);
    connect(client, &Quorvane::Auth::entityFileDownloaded, this, &QjStore::handleDataDownloaded);
    connect(client, &Quorvane::Auth::entityFileDownloadError, this, &QjStore::handleDataDownloadError);
}

void QjStore::downloadNextBatch()
{
    m_downloadPending = false;
    if (!m_syncing)
        return; // stopped or ended: the queues are empty and nothing is reported
    bool const newFiles = !m_newEntityFiles.isEmpty();
    if (!newFiles && m_updatedEntityFiles.isEmpty()) {
        QjSyncLogger::log(QStringLiteral("Finished with entity download chain."));
        // What the decoded series took is handed back once the last of them is written, by
        // another thread: giving pages back may take tens of milliseconds on a busy machine.
        releaseFreedMemoryInBackground();
        m_keepingFreedMemory = false;
        // Every series has left the queues, its write with it: the writer is idle. Its thread
        // closes its connection on its own; waiting for that here would hold this thread.
        letDownloadWriterGo();
        m_downloadsDone = true;
        changeDownloadingSyncState(SYNC_STATE_DOWNLOADING_FINISHED, -1);
        checkSyncState();
        return;
    }

    prepareForSeriesWrites();

    // New files first; a changed file is fetched whatever its sub-category.
    QMap<QString, Quorvane::EntityFileInfo>& queue = newFiles ? m_newEntityFiles : m_updatedEntityFiles;
    changeDownloadingSyncState(newFiles ? SYNC_STATE_DOWNLOADING_NEW_DATA : SYNC_STATE_DOWNLOADING_UPDATED_DATA, queue.size());
    QjSyncLogger::log(newFiles ? QStringLiteral("Adding entity files to client") : QStringLiteral("Updating entity files on client"));
    QStringList dropped;
    qint64 bytesInFlight = getDownloadBytesInFlight();
    QMap<QString, Quorvane::EntityFileInfo> const files = queue;
    for (Quorvane::EntityFileInfo const& file : files) {
        if (m_downloadingEntityFiles.contains(file.id))
            continue;
        qint64 const listed = Quorvane::EntityFilesDownload::listedBytes(file);
        // At most 20 files and the budget's bytes, by their listed sizes; a larger file goes
        // alone. The files wait in order, so that a large one is not passed over for ever.
        if (m_downloadingEntityFiles.size() >= MAX_DOWNLOADS_IN_FLIGHT
            || (!m_downloadingEntityFiles.isEmpty() && bytesInFlight + listed > m_downloadBudgetBytes)) {
            QjSyncLogger::log(QStringLiteral("Delaying download until some finish..."));
            break;
        }
        if (m_refusedDownloads.contains(refusalKey(file))) {
            // The same bytes would be refused again: the file waits until the service changes it.
            QjSyncLogger::warning(
                QStringLiteral("Data %1 of run %2 was refused before and has not changed: not fetching it again.")
                    .arg(file.id, file.entityId));
            recordObjectError(SYNC_FAIL_NONE_REASON);
            dropped.append(file.id);
            continue;
        }
        if (file.typeCategoryId != SOURCE_FILES_CATEGORY && !seriesFitsStore(listed)) {
            // Its series would fail at the write, every cycle: it waits until the service changes it.
            QjSyncLogger::warning(QStringLiteral("Data %1 of run %2 is listed at %3 bytes: its series may take more than the "
                                                 "%4 bytes the store holds in one value, not fetching it.")
                                      .arg(file.id, file.entityId)
                                      .arg(listed)
                                      .arg(innerSqlite()->lengthLimit()));
            m_refusedDownloads.insert(refusalKey(file));
            recordObjectError(SYNC_FAIL_NONE_REASON);
            dropped.append(file.id);
            continue;
        }
        Channel::Type const type = Channel::getTypeByQuorvaneId(file.typeSubCategoryId);
        if (newFiles && file.typeCategoryId != SOURCE_FILES_CATEGORY && !Channel::isValidType(int(type))) {
            QjSyncLogger::warning(QStringLiteral("Unknown channel type %1 for new entity file %2 with subCategory %3")
                                      .arg(int(type))
                                      .arg(file.id)
                                      .arg(file.typeSubCategoryId));
            dropped.append(file.id);
            continue;
        }
        m_downloadingEntityFiles.insert(file.id, DownloadingEntityFile{file, {}, 0});
        bytesInFlight += listed;
        Quorvane::Auth::instance().getEntityFile(file);
    }
    for (QString const& id : qAsConst(dropped))
        queue.remove(id);
    // Nothing went out: no download will come back to drive the chain.
    if (m_downloadingEntityFiles.isEmpty())
        downloadNextBatchLater();
}

void QjStore::prepareForSeriesWrites()
{
    // Every series write frees what it took (the row SQLite builds from the series, as large as
    // the series): handed back to the system at once, the next write would touch as much fresh
    // memory again, a page fault per page on the GUI thread. Kept for reuse while the chain runs,
    // it goes back when the chain ends. The first writes would also fault in the pages of the
    // store's page cache: the pool writes to that much memory of this thread's heap first, from
    // the moment the service lists a file, well before the first series arrives.
    if (m_keepingFreedMemory)
        return;
    keepFreedMemoryForReuse(KEPT_DOWNLOAD_BYTES);
    warmHeapInBackground(WARMED_HEAP_BYTES);
    m_keepingFreedMemory = true;
}

qint64 QjStore::getDownloadBytesInFlight() const
{
    qint64 bytes = 0;
    for (DownloadingEntityFile const& file : m_downloadingEntityFiles)
        bytes += Quorvane::EntityFilesDownload::listedBytes(file.info);
    return bytes;
}

bool QjStore::seriesFitsStore(qint64 listedBytes) const
{
    // A message is never longer than listed (a longer body is refused), and its row holds each
    // distinct time once, 16 bytes a sample after the header.
    SqliteStore* const store = innerSqlite();
    if (!store)
        return true;
    qint64 const most = SqliteData::MEASUREMENTS_HEADER_BYTES
        + qint64(sizeof(Measurement)) * ChannelDataCodec::maxAscendingSamples(listedBytes);
    return most <= store->lengthLimit();
}

qint64 QjStore::getDownloadBytesHeld() const
{
    qint64 bytes = 0;
    for (DownloadingEntityFile const& file : m_downloadingEntityFiles)
        bytes += file.size;
    for (DownloadingEntityFile const& file : m_waitingForDecoder)
        bytes += file.size;
    for (Decoding const& decoding : m_decoders)
        bytes += decoding.inputBytes;
    for (DecodedSeries const& series : m_decodedSeries)
        bytes += qint64(series.measurements.size()) * qint64(sizeof(Measurement));
    return bytes;
}

QString QjStore::refusalKey(Quorvane::EntityFileInfo const& info)
{
    return QStringLiteral("%1/%2/%3/%4")
        .arg(info.id)
        .arg(info.size)
        .arg(info.rowVersion)
        .arg(info.updatedOn.isValid() ? info.updatedOn.toMSecsSinceEpoch() : -1);
}

void QjStore::leaveDownloadQueues(QString const& id)
{
    m_downloadingEntityFiles.remove(id);
    m_newEntityFiles.remove(id);
    m_updatedEntityFiles.remove(id);
    downloadNextBatchLater();
}

void QjStore::failDownload(QString const& id, QString const& message)
{
    // The local data stays as it was, series and row version included, so the next cycle asks
    // for the file again; this cycle ends with object errors.
    QjSyncLogger::warning(message);
    recordObjectError(SYNC_FAIL_NONE_REASON);
    leaveDownloadQueues(id);
}

void QjStore::handleDataPartDownloaded(
    Quorvane::EntityFileInfo const& info, QByteArray const& data, qint64 /*bytesReceived*/, qint64 /*bytesTotal*/)
{
    auto const entry = m_downloadingEntityFiles.find(info.id);
    if (entry == m_downloadingEntityFiles.end() || entry->arrived) {
        QjSyncLogger::warning(QStringLiteral("Part for unknown data %1 downloaded, ignoring.").arg(info.id));
        return;
    }
    if (data.isEmpty())
        return;
    entry->parts.append(data);
    entry->size += data.size();
}

void QjStore::handleDataDownloadError(Quorvane::EntityFileInfo const& info, JyxOAuth::Error const& error)
{
    QjSyncLogger::warning(
        QStringLiteral("Error downloading entity %1 data %2: %3").arg(info.entityId, info.id, error.toString()));
    auto const entry = m_downloadingEntityFiles.constFind(info.id);
    if (entry == m_downloadingEntityFiles.cend() || entry->arrived) {
        // A transfer of a cycle that has ended (a stop aborts them), or of a file that has
        // arrived whole already: nothing to account for.
        QjSyncLogger::error(QStringLiteral("Unexpected file download error: %1").arg(info.id));
        downloadNextBatchLater();
        return;
    }
    // A blob the store would serve the same again waits until the service changes the file.
    if (error.lasting)
        m_refusedDownloads.insert(refusalKey(info));
    recordObjectError(SYNC_FAIL_NONE_REASON);
    leaveDownloadQueues(info.id);
}

void QjStore::handleDataDownloaded(Quorvane::EntityFileInfo const& info)
{
    auto const entry = m_downloadingEntityFiles.find(info.id);
    if (entry == m_downloadingEntityFiles.end() || entry->arrived) {
        // Also the end of a second transfer of a file whose bytes are being decoded or written:
        // decoded again, its write's outcome would come twice, the second after the file has
        // left the queues.
        QjSyncLogger::warning(QStringLiteral("Data %1 file was unexpected.").arg(info.id));
        downloadNextBatchLater();
        return;
    }
    // The bytes move on; the entry keeps none while the file is decoded.
    QList<QByteArray> const parts = entry->parts;
    qint64 const size = entry->size;
    entry->parts.clear();
    entry->size = 0;
    entry->arrived = true;

    if (info.typeCategoryId == SOURCE_FILES_CATEGORY) {
        // The file stays in the queues while it is unpacked.
        quint64 const cycle = m_cycle;
        handleSourceFileDownloaded(info, ProtobufParser::joined(parts), [this, cycle, info](SourceFilesResult result) {
            if (!m_syncing || cycle != m_cycle)
                return; // the stop emptied the queues
            // An archive that did not unpack here (damaged, too large, with subfolders, or
            // with no room for it) would not unpack at the next cycle either.
            if (result == SourceFilesResult::NOT_STORED)
                m_refusedDownloads.insert(refusalKey(info));
            if (result != SourceFilesResult::STORED)
                recordObjectError(SYNC_FAIL_NONE_REASON);
            leaveDownloadQueues(info.id);
        });
        return;
    }

    // A new file's data object is made once the message has decoded, by the write that checks
    // for its run. An empty or unknown file is looked at now: a new one is dropped. The common
    // file is not looked up here, so that this pass does not wait for the writer thread.
    Channel::Type const fileType = Channel::getTypeByQuorvaneId(info.typeSubCategoryId);
    bool const unusual = size == 0 || !Channel::isValidType(int(fileType));
    if (unusual && !getDataWithProperty(WithProperties::CLOUD_ID, info.id)) {
        if (!getRunWithProperty(WithProperties::CLOUD_ID, info.entityId)) {
            reportRefusedDownload(info, DownloadedSeriesRow::Outcome::NoRun);
            leaveDownloadQueues(info.id);
            return;
        }
        if (size == 0) {
            leaveDownloadQueues(info.id);
            return;
        }
        if (!Channel::isValidType(int(fileType))) {
            QjSyncLogger::warning(QStringLiteral("Unknown channel type %1 for new data %2 with subCategory %3")
                                      .arg(int(fileType))
                                      .arg(info.id)
                                      .arg(info.typeSubCategoryId));
            leaveDownloadQueues(info.id);
            return;
        }
    }
    m_waitingForDecoder.append(DownloadingEntityFile{info, parts, size});
    startDecoders();
}

void QjStore::startDecoders()
{
    // A message being decoded takes several times its size; the files that wait hold their bytes
    // only. Decoding is quick next to the transfers and the writes.
    while (m_decoders.size() < MAX_DECODERS && !m_waitingForDecoder.isEmpty()) {
        DownloadingEntityFile const file = m_waitingForDecoder.takeFirst();
        startDecoder(file.info, file.parts, file.size);
    }
}

void QjStore::startDecoder(Quorvane::EntityFileInfo const& info, QList<QByteArray> const& parts, qint64 size)
{
    // Threads of their own that stay while files keep coming: starting a thread for each file
    // costs this thread a few milliseconds on a busy machine.
    if (!m_decoderPool) {
        m_decoderPool = new QThreadPool(this);
        m_decoderPool->setMaxThreadCount(MAX_DECODERS);
    }
    quint64 const decoding = ++m_lastDecoding;
    m_decoders.insert(decoding, Decoding{info, size, m_cycle, m_innerStore});
    // A series with samples comes as the row's encoding, in the row's order, built by the
    // decoder's thread: the write binds those bytes, copies and sorts nothing. The pool's thread
    // touches the bytes and the result only; the pool is done before this object goes.
    Channel::Type const type = Channel::getTypeByQuorvaneId(info.typeSubCategoryId);
    m_decoderPool->start([this, decoding, parts, type] {
        ProtobufParser::RowDecoding const row = ProtobufParser::decodePartsForRow(parts, type);
        QMetaObject::invokeMethod(this, [this, decoding, row] { decoderDone(decoding, row); }, Qt::QueuedConnection);
    });
}

void QjStore::decoderDone(quint64 decoding, ProtobufParser::RowDecoding const& row)
{
    auto const found = m_decoders.find(decoding);
    if (found == m_decoders.end()) {
        startDecoders();
        return; // dropped by a stop
    }
    Decoding const done = found.value();
    m_decoders.erase(found);
    startDecoders();
    if (!m_syncing || done.cycle != m_cycle || done.store != m_innerStore)
        return;
    Quorvane::EntityFileInfo const& info = done.info;
    if (!row.decoded.ok) {
        // The bytes arrived whole: fetched again unchanged, they would be refused again; unless
        // it was the memory that was short, which a later cycle may find.
        if (!row.decoded.outOfMemory)
            m_refusedDownloads.insert(refusalKey(info));
        failDownload(info.id, QStringLiteral("Data %1 of run %2 could not be read: %3").arg(info.id, info.entityId, row.decoded.error));
        return;
    }
    if (row.decoded.handedToSink)
        completeDownloadedData(info, QVector<Measurement>(), row.encoded, row.count);
    else
        completeDownloadedData(info, row.decoded.measurements);
}

void QjStore::stopDecoders()
{
    // A decode that runs is waited for; its result, already on its way or not, finds no file.
    m_decoders.clear();
    if (m_decoderPool) {
        m_decoderPool->clear();
        m_decoderPool->waitForDone();
    }
    m_waitingForDecoder.clear();
    m_decodedSeries.clear();
    // A series being written is committed or not; its outcome still reaches the store's caches,
    // not the cycle.
    m_downloadWriter.reset();
    waitForEndingWriters();
    m_seriesWriteInFlight = 0;
    m_waitingForLogCopy = false;
    if (m_keepingFreedMemory) {
        releaseFreedMemoryInBackground();
        m_keepingFreedMemory = false;
    }
    m_seriesBytesSinceLogCopy = 0;
}

void QjStore::completeDownloadedData(Quorvane::EntityFileInfo const& info, QVector<Measurement> const& measurements,
    QByteArray const& encoded, int count)
{
    // Decoded series are written one at a time, each in a transaction of its own, handed over on
    // a later turn of the event loop.
    m_decodedSeries.append(DecodedSeries{info, measurements, encoded, count, m_cycle});
    if (m_decodedSeries.size() == 1)
        scheduleSeriesWrite();
}

void QjStore::scheduleSeriesWrite()
{
    if (m_decodedSeries.isEmpty() || m_waitingForLogCopy || m_seriesWriteInFlight != 0)
        return;
    // A commit only appends to the store's log; the store's own thread copies the log into the
    // file and waits for the disk. Now and then the writes wait for that copy (not this thread:
    // the next write runs when it is done), so that the log starts again from its beginning.
    SqliteStore* const store = innerSqlite();
    if (store && m_seriesBytesSinceLogCopy >= LOG_COPY_STEP_BYTES) {
        m_seriesBytesSinceLogCopy = 0;
        m_waitingForLogCopy = true;
        StoreLog::whenCopied(store->getConnection(), this, [this] {
            if (!m_waitingForLogCopy)
                return; // the cycle's writes were dropped meanwhile
            m_waitingForLogCopy = false;
            storeDecodedSeries();
        });
        return;
    }
    QTimer::singleShot(0, this, &QjStore::storeDecodedSeries);
}

void QjStore::storeDecodedSeries()
{
    QList<DecodedSeries> batch;
    while (!m_decodedSeries.isEmpty() && batch.size() < MAX_SERIES_PER_WRITE) {
        DecodedSeries decoded = m_decodedSeries.takeFirst();
        // Only the running cycle's results reach the store it was started on.
        if (m_syncing && decoded.cycle == m_cycle)
            batch.append(std::move(decoded));
    }
    // The next write comes after this one's commit.
    auto next = qScopeGuard([this] { scheduleSeriesWrite(); });
    if (batch.isEmpty())
        return;

    SqliteStore* const store = innerSqlite();
    if (!store) {
        for (DecodedSeries const& decoded : qAsConst(batch))
            leaveDownloadQueues(decoded.info.id);
        return;
    }
    // A series with samples is written by the writer thread; the next write follows its outcome.
    if (batch.size() == 1 && batch.first().count > 0
        && writeInBackground(*store, batch.first().info, batch.first().encoded, batch.first().count)) {
        next.dismiss();
        return;
    }
    // Adding or filling a series stamps its run as changed; the run's update time and flag are
    // put back, so that the download does not count as a local edit of the session.
    QString const name = QStringLiteral("DownloadedData");
    long long const time = QDateTime::currentMSecsSinceEpoch();
    QStringList stored;
    QStringList skipped;
    try {
        store->beginTransaction(name, time);
        for (DecodedSeries const& decoded : qAsConst(batch)) {
            Quorvane::EntityFileInfo const& info = decoded.info;
            JyxReference<Run> const run = getRunWithProperty(WithProperties::CLOUD_ID, info.entityId);
            if (!run) {
                reportRefusedDownload(info, DownloadedSeriesRow::Outcome::NoRun);
                skipped.append(info.id);
                continue;
            }
            QDateTime const runUpdatedOn = run->getUpdatedOn();
            WithDirtyFlag::DirtyFlag const runFlag = run->getDirtyFlag();
            JyxReference<Data> data = getDataWithProperty(WithProperties::CLOUD_ID, info.id);
            if (data && !canTakeDownload(data, run, info)) {
                skipped.append(info.id);
                continue;
            }
            if (!data) {
                JyxReference<Channel> const channel
                    = getChannelByType(Channel::getTypeByQuorvaneId(info.typeSubCategoryId));
                if (!channel) {
                    reportRefusedDownload(info, DownloadedSeriesRow::Outcome::NoChannel);
                    skipped.append(info.id);
                    continue;
                }
                data = run->newData(channel, false);
            }
            auto* const row = dynamic_cast<SqliteData*>(data.data());
            if (row && decoded.count > 0) {
                // Properties and stamps first, while a new row holds no series yet: every
                // change of the row rewrites its series, which is then written once, with the
                // file's stamps, and not kept loaded: a cycle brings hundreds of series that
                // nobody looks at yet.
                setLocalDataFromCloud(data, info);
                row->setStoredEncoding(decoded.encoded, decoded.count, &info.createdOn, info.updatedOn);
            } else {
                data->setRawValues(decoded.count > 0 ? SqliteStore::parseMeasurements(QVariant(decoded.encoded))
                                                     : decoded.measurements);
                setLocalDataFromCloud(data, info);
            }
            run->setUpdatedOn(runUpdatedOn);
            run->setDirtyFlag(runFlag);
            handleObjectSynced(info.id, data);
            stored.append(info.id);
            m_seriesBytesSinceLogCopy
                += qint64(decoded.count > 0 ? decoded.count : decoded.measurements.size()) * qint64(sizeof(Measurement));
        }
        store->commit(name, time);
    } catch (std::exception const& exception) {
        try {
            store->rollback(name, time);
        } catch (std::exception const&) {
        }
        for (DecodedSeries const& decoded : qAsConst(batch)) {
            failDownload(decoded.info.id, QStringLiteral("Couldn't store downloaded data %1: %2")
                                              .arg(decoded.info.id, QString::fromUtf8(exception.what())));
        }
        return;
    }
    for (QString const& id : qAsConst(skipped) + stored)
        leaveDownloadQueues(id);
}

void QjStore::letDownloadWriterGo()
{
    if (!m_downloadWriter)
        return;
    quint64 const key = ++m_lastEndingWriter;
    DownloadWriter* const writer = m_downloadWriter.get();
    m_endingWriters.emplace(key, std::move(m_downloadWriter));
    connect(writer, &QThread::finished, this, [this, key] { m_endingWriters.erase(key); }, Qt::QueuedConnection);
    writer->finish();
}

void QjStore::waitForEndingWriters()
{
    // Each destructor waits for its thread.
    m_endingWriters.clear();
}

bool QjStore::writeInBackground(SqliteStore& store, Quorvane::EntityFileInfo const& info, QByteArray const& encoded, int count)
{
    if (!m_downloadWriter) {
        // A store takes one writer at a time: one let go at the end of an earlier chain has
        // closed its connection long since, or is about to.
        waitForEndingWriters();
        JyxReference<Store> const inner = m_innerStore;
        m_downloadWriter = DownloadWriter::create(store, this,
            [this, inner](quint64 tag, DownloadedSeriesRow::Result const& result, QString const& error) {
                seriesWritten(inner, tag, result, error);
            });
        if (!m_downloadWriter)
            return false;
    }
    DownloadedSeriesRow::Series series;
    series.dataCloudId = info.id;
    series.runCloudId = info.entityId;
    series.rowVersion = info.rowVersion;
    series.ownerId = info.ownerId;
    series.removed = info.deleted;
    series.createdOn = info.createdOn;
    series.updatedOn = info.updatedOn;
    series.encoded = encoded;
    series.count = count;
    // The channel of a new row: the writer finds out whether the row is new. Channels are few
    // and come from the store's channel cache; only when the store has none of the file's type
    // is the row looked up here, and the channel made for a new one (a query per series on this
    // thread would wait for the pages the writer has just changed).
    Channel::Type const type = Channel::getTypeByQuorvaneId(info.typeSubCategoryId);
    JyxReference<SqliteChannel> channel(findChannelByType(type));
    if (!channel && !getDataWithProperty(WithProperties::CLOUD_ID, info.id)) {
        // A new channel's row and its settings in one transaction: one commit, not one for each
        // setting.
        channel = JyxReference<SqliteChannel>(
            inSavepoint(store, QStringLiteral("DownloadedChannel"), [this, type] { return getChannelByType(type); }));
    }
    series.channelId = channel ? channel->getId() : -1;
    m_seriesWriteInFlight = ++m_lastSeriesTag;
    m_seriesInWriter = info;
    m_seriesInWriterCount = count;
    m_downloadWriter->write(m_seriesWriteInFlight, series);
    return true;
}

void QjStore::seriesWritten(
    JyxReference<Store> const& store, quint64 tag, DownloadedSeriesRow::Result const& result, QString const& error)
{
    using DownloadedSeriesRow::Outcome;
    bool const written = error.isEmpty() && (result.outcome == Outcome::Added || result.outcome == Outcome::Replaced);
    if (written && store && store == m_innerStore) {
        if (SqliteStore* const sqlite = innerSqlite())
            adoptWrittenSeries(*sqlite, result);
    }
    // The outcome of a write that a stop has left behind tells the cycle nothing.
    if (tag != m_seriesWriteInFlight)
        return;
    m_seriesWriteInFlight = 0;
    auto const next = qScopeGuard([this] { scheduleSeriesWrite(); });
    Quorvane::EntityFileInfo const info = m_seriesInWriter;
    if (!error.isEmpty()) {
        failDownload(info.id, QStringLiteral("Couldn't store downloaded data %1: %2").arg(info.id, error));
        return;
    }
    switch (result.outcome) {
    case Outcome::NoRun:
    case Outcome::NoChannel:
    case Outcome::OtherRun:
    case Outcome::ChangedHere:
        reportRefusedDownload(info, result.outcome, result.dirtyFlag);
        break;
    case Outcome::Added:
    case Outcome::Replaced:
        // The writer left the row's dirty flag clean, in its transaction.
        QjSyncLogger::log(QStringLiteral("Object with id %1 synced").arg(info.id));
        m_uploadingIds.remove(info.id);
        checkSyncState();
        m_seriesBytesSinceLogCopy += qint64(m_seriesInWriterCount) * qint64(sizeof(Measurement));
        break;
    }
    leaveDownloadQueues(info.id);
}

void QjStore::adoptWrittenSeries(SqliteStore& store, DownloadedSeriesRow::Result const& result)
{
    // No write here: the run keeps its update time and dirty flag, and the row's objects only
    // forget what they had read.
    if (result.outcome == DownloadedSeriesRow::Outcome::Added) {
        JyxReference<SqliteRun> const run = store.getObject<SqliteRun>(result.runId);
        run->forgetDataMap();
        run->callMonitors(QVariant(int(Run::DATA)));
        return;
    }
    store.getObject<SqliteData>(result.dataId)->reloadAfterWriteElsewhere();
}

DownloadedSeriesRow::Outcome QjStore::mayReplaceSeries(JyxReference<Data> const& data, JyxReference<Run> const& run)
{
    return DownloadedSeriesRow::replacing(data->getRun() == run, int(data->getDirtyFlag()));
}

bool QjStore::canTakeDownload(JyxReference<Data> const& data, JyxReference<Run> const& run, Quorvane::EntityFileInfo const& info)
{
    DownloadedSeriesRow::Outcome const outcome = mayReplaceSeries(data, run);
    if (outcome == DownloadedSeriesRow::Outcome::Replaced)
        return true;
    reportRefusedDownload(info, outcome, int(data->getDirtyFlag()));
    return false;
}

void QjStore::reportRefusedDownload(Quorvane::EntityFileInfo const& info, DownloadedSeriesRow::Outcome outcome, int dirtyFlag)
{
    using DownloadedSeriesRow::Outcome;
    switch (outcome) {
    case Outcome::NoRun:
        QjSyncLogger::warning(
            QStringLiteral("Run id %1 for data we're trying to add %2 doesn't exist").arg(info.entityId, info.id));
        break;
    case Outcome::NoChannel:
        QjSyncLogger::warning(QStringLiteral("Unable to create channel of type %1 for data %2 with subCategory %3")
                                  .arg(int(Channel::getTypeByQuorvaneId(info.typeSubCategoryId)))
                                  .arg(info.id)
                                  .arg(info.typeSubCategoryId));
        break;
    case Outcome::OtherRun:
        QjSyncLogger::error(
            QStringLiteral("Data %1 does not belong to run %2, not storing its download").arg(info.id, info.entityId));
        recordObjectError(SYNC_FAIL_NONE_REASON);
        break;
    case Outcome::ChangedHere:
        QjSyncLogger::error(
            QStringLiteral("Incorrect dirty flag value %1 on data %2, not storing its download").arg(dirtyFlag).arg(info.id));
        recordObjectError(SYNC_FAIL_OBJECT_NOT_PROCESSING);
        break;
    case Outcome::Added:
    case Outcome::Replaced:
        break;
    }
}

void QjStore::handleSourceFileDownloaded(
    Quorvane::EntityFileInfo const& info, QByteArray const& data, std::function<void(SourceFilesResult)> const& done)
{
    if (!getRunWithProperty(WithProperties::CLOUD_ID, info.entityId)) {
        QjSyncLogger::warning(QStringLiteral("Run for source file we're trying to add doesn't exist"));
        done(SourceFilesResult::NO_RUN);
        return;
    }
    // Unpacking takes as long as the archive's records: never on this thread. One archive at a
    // time; the store waits for the thread before it goes.
    if (!m_sourceFilesPool) {
        m_sourceFilesPool = new QThreadPool(this);
        m_sourceFilesPool->setMaxThreadCount(1);
    }
    QString const dataFolder = QDir::currentPath();
    qint64 const limit = ImportDriver::inflateLimit();
    JyxReference<Store> const inner = m_innerStore;
    m_sourceFilesPool->start([this, data, dataFolder, limit, info, inner, done] {
        QString const checksum = storeSourceFiles(data, dataFolder, limit);
        QMetaObject::invokeMethod(
            this, [this, checksum, info, inner, done] { sourceFilesStored(info, checksum, inner, done); }, Qt::QueuedConnection);
    });
}

void QjStore::sourceFilesStored(Quorvane::EntityFileInfo const& info, QString const& checksum,
    JyxReference<Store> const& store, std::function<void(SourceFilesResult)> const& done)
{
    if (checksum.isEmpty()) {
        done(SourceFilesResult::NOT_STORED);
        return;
    }
    // The run is looked up again: it may have gone meanwhile, or the user with it.
    JyxReference<Run> const run
        = store == m_innerStore ? getRunWithProperty(WithProperties::CLOUD_ID, info.entityId) : JyxReference<Run>();
    if (!run) {
        QjSyncLogger::warning(QStringLiteral("Run for source file we're trying to add doesn't exist"));
        done(SourceFilesResult::NO_RUN);
        return;
    }
    // The service's files are no local edit of the session: its update time and dirty flag are
    // put back, or the next cycle would upload the session and overwrite a change made meanwhile
    // on another computer.
    QDateTime const runUpdatedOn = run->getUpdatedOn();
    WithDirtyFlag::DirtyFlag const runFlag = run->getDirtyFlag();
    run->setSourceFileChecksum(checksum);
    run->setProperty(WithProperties::SOURCE_FILES_ROW_VERSION, info.rowVersion);
    run->setProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG, int(WithDirtyFlag::CLEAN));
    run->setUpdatedOn(runUpdatedOn);
    run->setDirtyFlag(runFlag);
    done(SourceFilesResult::STORED);
}

void QjStore::waitForSourceFiles()
{
    if (m_sourceFilesPool)
        m_sourceFilesPool->waitForDone();
}

OriginalDatafilesDownload* QjStore::downloadOriginalDatafiles(JyxReference<Run> const& run)
{
    auto* download = new OriginalDatafilesDownload(this);
    QString const runId = getQjId(run.data());
    Quorvane::EntityFilesDownload* const listing = Quorvane::Auth::instance().getEntityFiles(
        runId, SOURCE_FILES_CATEGORY, QStringList(), nullptr, 1, Quorvane::Auth::DEFAULT_PAGE_SIZE);
    if (runId.isEmpty() || listing->error.failed()) {
        download->setDownloadError(tr("Error downloading original data files."));
        return download;
    }
    QPointer<OriginalDatafilesDownload> const handle(download);
    QPointer<Quorvane::EntityFilesDownload> const files(listing);
    connect(listing, &Quorvane::EntityFilesDownload::downloadComplete, this, [this, handle, files] {
        if (!handle || !files)
            return;
        if (files->error.failed()) {
            handle->setDownloadError(tr("Error downloading original data files."));
            return;
        }
        if (files->downloads.isEmpty()) {
            handle->setDownloadError(tr("No original data files found."));
            return;
        }
        // The first file (lowest id) that arrived whole; a failed one has nothing to unpack.
        for (auto file = files->downloads.cbegin(); file != files->downloads.cend(); ++file) {
            if (!file->done)
                continue;
            handleSourceFileDownloaded(file.key(), file->data, [handle](SourceFilesResult result) {
                if (!handle)
                    return;
                if (result == SourceFilesResult::STORED)
                    handle->setDownloadComplete();
                else
                    handle->setDownloadError(tr("Error downloading original data files."));
            });
            return;
        }
        handle->setDownloadError(tr("Error downloading original data files."));
    });
    return download;
}
