/*
 * Downloads the channel data of a set of sessions one by one and writes it to the store, each step
 * started from the event loop. The running session stays at the head of the queue while its files
 * arrive, wait in waitingForDecoder, pass through the decoder threads and collect in decoded. The
 * download and the last decoder may end in either order, so both ends call storeSessionWhenReady,
 * which acts only once nothing is outstanding. storeSessionFiles does the writing for the final
 * write and for the early one over the memory limit, and written keeps a file from being stored by
 * both.
 */
#include "cloud/SessionDataDownloadDialog.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/data/ChannelDataCodec.h"
#include "cloud/data/ProtobufParser.h"
#include "cloud/sync/QjStore.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/channels/Channel.h"
#include "model/platform/LargeBuffers.h"
#include "model/values/Data.h"
#include "store/codecs/SqliteBlobCodecs.h"
#include "store/rows/DownloadedSeriesRow.h"
#include "store/rows/SqliteData.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// The early write and the final write both open their transaction under this name, through
// storeSessionFiles.
QString const SessionDataDownloadDialog::dataInsertionTName = QStringLiteral("DataInsertion");

namespace {

// Sent with the request and checked again on each file: decodeArrivedFile passes over a file of
// another category, and storeSessionFiles counts it as a failure.
constexpr Quorvane::CategoryId CHANNEL_DATA_CATEGORY = 2000;
// Decoder threads of the dialog at once: each holds a file and its samples.
constexpr int MAX_DECODERS = 2;

// Puts a session's dirty flag and update time back after its data changed, so that fetching
// data never counts as an edit of the session.
class SessionBookkeeping
{
public:
    // The snapshot is taken on construction, so the object has to exist before the first change to
    // the session's data, and restore has to follow the last one.
    explicit SessionBookkeeping(JyxReference<Run> const& run)
        : run(run)
        , flag(run->getDirtyFlag())
        , updatedOn(run->getUpdatedOn())
    {
    }
    void restore() const
    {
        // Each setter is called only when its value differs. The flag goes last, so that it ends
        // as it was even if setUpdatedOn changes it.
        if (run->getUpdatedOn() != updatedOn)
            run->setUpdatedOn(updatedOn);
        if (run->getDirtyFlag() != flag)
            run->setDirtyFlag(flag);
    }

private:
    JyxReference<Run> run;
    WithDirtyFlag::DirtyFlag flag;
    QDateTime updatedOn;
};

// Rolls the named transaction back unless it was committed.
class TransactionGuard
{
public:
    // The id is read from the clock once and kept, because begin, commit and rollback have to name
    // the same transaction.
    TransactionGuard(QjStore& store, QString const& name)
        : store(store)
        , name(name)
        , id(QDateTime::currentMSecsSinceEpoch())
    {
        store.beginTransaction(name, id);
    }
    // Runs on every way out of the scope, an exception from the store included, which is how a
    // half-written set of files is undone.
    ~TransactionGuard()
    {
        if (!committed)
            store.rollback(name, id);
    }
    void commit()
    {
        store.commit(name, id);
        // Set only after the store's commit has returned: if that throws, the destructor still
        // rolls back.
        committed = true;
    }

private:
    // A reference, so the store has to outlive the guard.
    QjStore& store;
    QString name;
    long long id;
    bool committed = false;
};

} // namespace

void Ui_SessionDataDownloadDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("SessionDataDownloadDialog"));
    dialog->resize(400, 104);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setText(QStringLiteral("Downloading ..."));
    label->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(label);
    progressBar = new QProgressBar(dialog);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    verticalLayout->addWidget(progressBar);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    // Cancel is the only button, so a click leads to reject; the dialog accepts by itself in
    // downloadNextSession when the queue is empty.
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_SessionDataDownloadDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(SessionDataDownloadDialog::tr("Downloading session data ..."));
}

SessionDataDownloadDialog::SessionDataDownloadDialog(
    JyxReference<QjStore> const& store, RunSet const& runs, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_SessionDataDownloadDialog)
    , store(store)
    , runs(runs)
{
    ui->setupUi(this);
    // Oldest first: the set's own order changes from one run of the program to the next.
    RunList ordered = runs.values();
    std::sort(ordered.begin(), ordered.end(), Run::compareByStartTimeThenId);
    for (JyxReference<Run> const& run : qAsConst(ordered))
        queue.enqueue(run);
    downloadNextSessionLater();
}

SessionDataDownloadDialog::~SessionDataDownloadDialog()
{
    // The pointer is null between sessions. The stop flag is set before the signal, so that
    // whoever reacts to stopped finds it set already.
    if (download) {
        download->stopRequested = true;
        emit download->stopped();
        download->deleteLater();
    }
    // Frees only the struct of pointers: the widgets are children of the dialog and go with it.
    delete ui;
    // The download is over: what its messages and decoded series took goes back to the system
    // (on a thread of the pool, so that the window goes on at once).
    decoded.clear();
    releaseFreedMemoryInBackground();
}

void SessionDataDownloadDialog::downloadNextSessionLater()
{
    // Going through the event loop lets the constructor return first, so the caller can still set
    // heldSeriesLimit, and an empty set does not accept a dialog that is not shown yet. It also
    // lets the handler that ended one session unwind before the next begins. With this as context,
    // the timer does nothing once the dialog is destroyed.
    QTimer::singleShot(0, this, &SessionDataDownloadDialog::downloadNextSession);
}

void SessionDataDownloadDialog::downloadNextSession()
{
    if (queue.isEmpty()) {
        accept();
        return;
    }
    // The running session is still in the queue, hence the 1: with 3 runs the first shows 3 - 3 +
    // 1 = 1, and after one is dequeued the second shows 3 - 2 + 1 = 2.
    ui->label->setText(tr("Downloading session %1 of %2").arg(runs.size() - queue.size() + 1).arg(runs.size()));
    ui->progressBar->setValue(0);
    // Only looked at, not taken: the early write and handleDownloadComplete rely on the running
    // session being the head until storeSessionWhenReady dequeues it.
    JyxReference<Run> const run = queue.head();
    downloadEnded = false;
    waitingForDecoder.clear();
    decoded.clear();
    written.clear();
    writtenFailed = false;

    // Data that carries a row version holds the cloud's copy already.
    QStringList skip;
    for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
        JyxReference<Data> const data = run->getData(channel, false);
        if (!data || data->getProperty(WithProperties::ROW_VERSION).toString().isEmpty())
            continue;
        // Data without a cloud id cannot be named in the request, so it is not skipped.
        QString const id = QjStore::getQjId(data.data());
        if (!id.isEmpty())
            skip << id;
    }
    // The request does not change with the order of the run's channel set.
    skip.sort();
    download = Quorvane::Auth::instance().getEntityFiles(
        QjStore::getQjId(run.data()), CHANNEL_DATA_CATEGORY, skip, nullptr, 1, Quorvane::Auth::DEFAULT_PAGE_SIZE);
    if (download->error.networkError != 0) {
        // Not sent (no session): the session is skipped and stays unmarked.
        download->deleteLater();
        download = nullptr;
        queue.dequeue();
        downloadNextSessionLater();
        return;
    }
    connect(download, &Quorvane::EntityFilesDownload::downloadProgress, this,
            &SessionDataDownloadDialog::handleDownloadProgress);
    connect(download, &Quorvane::EntityFilesDownload::downloadComplete, this,
            &SessionDataDownloadDialog::handleDownloadComplete);
    connect(download, &Quorvane::EntityFilesDownload::fileArrived, this, &SessionDataDownloadDialog::decodeArrivedFile);
}

void SessionDataDownloadDialog::decodeArrivedFile(Quorvane::EntityFileInfo const& file)
{
    if (file.typeCategoryId != CHANNEL_DATA_CATEGORY)
        return; // storeSessionFiles reports it
    waitingForDecoder.append(file);
    startDecoders();
}

void SessionDataDownloadDialog::startDecoders()
{
    // Called for each arrival and again from each finished decoder, which keeps the threads busy
    // without passing the bound: of five files arriving together two are decoded, three wait, and
    // each end pulls in the next.
    while (download && decoders.size() < MAX_DECODERS && !waitingForDecoder.isEmpty()) {
        Quorvane::EntityFileInfo const file = waitingForDecoder.takeFirst();
        // A file no longer listed in the download has no bytes to decode; it is dropped and the
        // loop goes on to the next.
        auto entry = download->downloads.find(file);
        if (entry == download->downloads.end())
            continue;
        // The decoder holds the only copy of the bytes from here on.
        QByteArray const bytes = entry->data;
        // Decoded into the data row's encoding: a series in any order is put in the row's order
        // by the decoder, which holds no more than that encoding beside the message.
        auto* parser = new ProtobufParser(
            bytes, Channel::getTypeByQuorvaneId(file.typeSubCategoryId), this, ProtobufParser::STORED_ENCODING);
        decoders.append(parser);
        QPointer<ProtobufParser> const self(parser);
        // The common end of a decoder, whatever its outcome. The order matters: the decoder leaves
        // the list first, so that startDecoders sees a free place and storeSessionWhenReady can
        // find the list empty. The early write comes before the final one, which then leaves out
        // what was just written.
        auto const finish = [this, self, id = file.id](ProtobufParser::RowDecoding const& result) {
            decoded.insert(id, result);
            decoders.removeAll(self);
            startDecoders();
            storeHeldSeriesOverLimit();
            storeSessionWhenReady();
        };
        connect(parser, &QThread::finished, parser, &QObject::deleteLater, Qt::QueuedConnection);
        // Queued, like the other two outcomes, so that finish runs in the dialog's thread and its
        // containers need no lock. handedToSink tells storeSessionFiles to look for the series in
        // encoded and not in measurements.
        connect(parser, &ProtobufParser::encodingReady, this,
            [finish](QByteArray const& encoded, int count) {
                ProtobufParser::RowDecoding result;
                result.decoded.ok = true;
                result.decoded.handedToSink = true;
                result.encoded = encoded;
                result.count = count;
                finish(result);
            },
            Qt::QueuedConnection);
        connect(parser, &ProtobufParser::measurementsReady, this,
            [finish](QVector<Measurement> const& measurements) {
                ProtobufParser::RowDecoding result;
                result.decoded.ok = true;
                result.decoded.measurements = measurements;
                finish(result);
            },
            Qt::QueuedConnection);
        // A failure is kept as a result too: the session does not wait for this file any longer,
        // and storeSessionFiles takes the entry instead of trying bytes that were let go of.
        connect(parser, &ProtobufParser::decodingFailed, this,
            [finish](QString const& error) {
                ProtobufParser::RowDecoding result;
                result.decoded.error = error;
                finish(result);
            },
            Qt::QueuedConnection);
        parser->start(QThread::InheritPriority);
        // Another transfer may start in their room (once the decoder counts as running).
        download->releaseData(file);
    }
}

void SessionDataDownloadDialog::handleDownloadProgress(Quorvane::EntityFileInfo const&, double)
{
    // Transfers fill the first half of the bar: a total progress of 0.6 gives 100 * 0.6 * 0.5 =
    // 30. The second half belongs to the write.
    if (download)
        ui->progressBar->setValue(int(ui->progressBar->maximum() * download->totalProgress() * 0.5));
}

void SessionDataDownloadDialog::handleDownloadComplete()
{
    if (!download || queue.isEmpty()) {
        qCritical("Error downloading session data.");
        if (download)
            download->deleteLater();
        reject();
        return;
    }
    // The signal alone does not end the session; it is passed over until the download reports all
    // its transfers complete.
    if (!download->areAllDownloadsComplete())
        return;
    // Decoders may still be at work here. Then the call below returns without effect, and the last
    // decoder's finish makes it again.
    downloadEnded = true;
    storeSessionWhenReady();
}

qint64 SessionDataDownloadDialog::heldSeriesBytes() const
{
    qint64 bytes = 0;
    // A row holds its series either encoded or as measurements, so the sum covers both forms.
    // Bytes not decoded yet are not counted.
    for (ProtobufParser::RowDecoding const& row : decoded)
        bytes += row.encoded.size() + qint64(row.decoded.measurements.size()) * qint64(sizeof(Measurement));
    return bytes;
}

void SessionDataDownloadDialog::storeHeldSeriesOverLimit()
{
    // The limit itself is still allowed: with 256 MiB, series of 200 and 56 MiB go on waiting,
    // while 200 and 57 MiB are written at once.
    if (!download || queue.isEmpty() || decoded.isEmpty() || heldSeriesBytes() <= heldSeriesLimit)
        return;
    QMap<Quorvane::EntityFileInfo, Quorvane::EntityFilesDownload::DownloadInfo> files;
    // Only files with a decoded result are picked; those still in transfer or in a decoder are
    // left for a later write.
    for (auto it = download->downloads.cbegin(); it != download->downloads.cend(); ++it) {
        if (decoded.contains(it.key().id))
            files.insert(it.key(), it.value());
    }
    // Noted before the write and whatever its result: a file that fails here is not tried again by
    // the final write, and writtenFailed carries the failure there.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        written.insert(it.key().id);
    // A write that throws (rolled back) leaves the session unmarked as well.
    bool const failedBefore = writtenFailed;
    writtenFailed = true;
    bool const stored = storeSessionFiles(*store, queue.head(), files, nullptr, decoded);
    // Emptied after a failed write too, since the aim is to free the memory.
    decoded.clear();
    writtenFailed = failedBefore || !stored;
}

void SessionDataDownloadDialog::storeSessionWhenReady()
{
    // All conditions have to hold together: the transfers have ended, no file waits for a decoder
    // and no decoder runs. Without the last two, files would be written before their results are
    // in decoded.
    if (!download || !downloadEnded || queue.isEmpty() || !waitingForDecoder.isEmpty() || !decoders.isEmpty())
        return;
    // Cleared at once, so that a further call for this session returns above and the session is
    // written only once.
    downloadEnded = false;
    JyxReference<Run> const run = queue.dequeue();
    int const half = ui->progressBar->maximum() / 2;
    // What was written while the session came is not written again.
    QMap<Quorvane::EntityFileInfo, Quorvane::EntityFilesDownload::DownloadInfo> files;
    // Files that never reached a decoder, such as failed transfers, stay in the list, so that
    // storeSessionFiles counts them as failures.
    for (auto it = download->downloads.cbegin(); it != download->downloads.cend(); ++it) {
        if (!written.contains(it.key().id))
            files.insert(it.key(), it.value());
    }
    // Fills the second half of the bar. With half = 50 and 4 files, file 1 gives 50 * (1 / 4 + 1)
    // = 62 and file 3 gives 87. It is called only from inside the loop over the files, so n is
    // never 0 here.
    auto const progress = [this, half](int i, int n) { ui->progressBar->setValue(int(half * (double(i) / n + 1))); };
    // The write stands to the left of &&, so the remaining files are stored even when an early
    // write failed; the failure only keeps the session unmarked.
    bool const stored = storeSessionFiles(*store, run, files, progress, decoded) && !writtenFailed;
    decoded.clear();
    written.clear();
    // A failed listing may have left files out, so success with the files that did come is not
    // enough to mark the session.
    bool const listed = download->error.networkError == 0;
    if (!listed)
        QjSyncLogger::warning(
            QStringLiteral("Listing the session's data files failed: %1").arg(download->error.toString()));
    download->deleteLater();
    download = nullptr;
    if (stored && listed)
        run->setProperty(WithProperties::DATA_DOWNLOADED, true);
    downloadNextSessionLater();
}

bool SessionDataDownloadDialog::storeSessionFiles(QjStore& store, JyxReference<Run> const& run,
    QMap<Quorvane::EntityFileInfo, Quorvane::EntityFilesDownload::DownloadInfo> const& files,
    std::function<void(int, int)> const& progress, QHash<QString, ProtobufParser::RowDecoding> const& decodedFiles)
{
    // Nothing is kept unless commit is reached at the end. A file that fails is passed over with
    // failed set, so the others are still stored and committed.
    TransactionGuard transaction(store, dataInsertionTName);
    bool failed = false;
    int i = 0;
    int const n = files.size();
    for (auto it = files.cbegin(); it != files.cend(); ++it, ++i) {
        if (progress)
            progress(i, n);
        Quorvane::EntityFileInfo const& file = it.key();
        Quorvane::EntityFilesDownload::DownloadInfo const& result = it.value();
        if (result.error.networkError != 0) {
            QjSyncLogger::warning(QStringLiteral("Downloaded entity file had error: %1").arg(result.error.toString()));
            failed = true;
            continue;
        }
        if (file.typeCategoryId != CHANNEL_DATA_CATEGORY) {
            QjSyncLogger::warning(QStringLiteral("Unexpcted entity file category: %1...").arg(file.typeCategoryId));
            failed = true;
            continue;
        }
        Channel::Type const type = Channel::getTypeByQuorvaneId(file.typeSubCategoryId);
        // The cloud id decides between the two paths: data found by it is updated in place,
        // otherwise new data is created further down.
        JyxReference<Data> data = store.getDataWithProperty(WithProperties::CLOUD_ID, file.id);
        if (data) {
            // The sync's rule: another session's series is never touched, and one changed here
            // keeps the change (a later sync sends it up).
            DownloadedSeriesRow::Outcome const outcome = QjStore::mayReplaceSeries(data, run);
            if (outcome == DownloadedSeriesRow::Outcome::OtherRun) {
                QjSyncLogger::warning(QStringLiteral("Data %1 does not belong to run %2, not storing its download")
                                          .arg(file.id, QjStore::getQjId(run.data())));
                failed = true;
                continue;
            }
            if (outcome != DownloadedSeriesRow::Outcome::Replaced) {
                QjSyncLogger::warning(QStringLiteral("Incorrect dirty flag value %1 on data %2, not storing its download")
                                          .arg(int(data->getDirtyFlag()))
                                          .arg(file.id));
                failed = true;
                continue;
            }
        }
        JyxReference<Channel> channel;
        auto const early = decodedFiles.constFind(file.id);
        if (!data) {
            // Empty bytes alone prove nothing, since a file decoded on arrival has had its bytes
            // released. It fails here only if there is no earlier result either.
            if (result.data.isEmpty() && early == decodedFiles.constEnd()) {
                failed = true;
                continue;
            }
            // Needed only for new data, which has to be given a channel; existing data has one
            // already.
            if (!Channel::isValidType(type)) {
                QjSyncLogger::warning(QStringLiteral("Unknown channel type %1 for new data %2 with subCategory %3")
                                          .arg(int(type))
                                          .arg(file.id)
                                          .arg(file.typeSubCategoryId));
                failed = true;
                continue;
            }
            channel = store.getChannelByType(type);
            if (!channel) {
                QjSyncLogger::warning(QStringLiteral("Unable to create channel of type %1 for data %2 with subCategory %3")
                                          .arg(int(type))
                                          .arg(file.id)
                                          .arg(file.typeSubCategoryId));
                failed = true;
                continue;
            }
        }
        // A result from a decoder thread is preferred; a file without one is decoded here, in the
        // calling thread.
        ProtobufParser::RowDecoding const row
            = early != decodedFiles.constEnd() ? early.value() : ProtobufParser::decodeForRow(result.data, type);
        ChannelDataCodec::Decoded const& decoded = row.decoded;
        if (!decoded.ok) {
            // Stored samples stay, and no data is made for it: a damaged file replaces nothing.
            QjSyncLogger::warning(
                QStringLiteral("Unable to read downloaded data %1: %2").arg(file.id, decoded.error));
            failed = true;
            continue;
        }
        if (!data) {
            // Done only after decoding succeeded, so a bad file leaves no empty data behind. The
            // session is put back before the second snapshot below, which would otherwise take the
            // state left by newData as the one to keep.
            SessionBookkeeping const bookkeeping(run);
            data = run->newData(channel, false);
            bookkeeping.restore();
        }
        SessionBookkeeping const bookkeeping(run);
        auto* const sqliteData = dynamic_cast<SqliteData*>(data.data());
        // An encoding can be handed over as it is only to SqliteData. For another kind of Data it
        // is parsed back into measurements first.
        if (decoded.handedToSink && sqliteData)
            sqliteData->setStoredEncoding(row.encoded, row.count, &file.createdOn, file.updatedOn);
        else if (decoded.handedToSink)
            data->setRawValues(SqliteBlobCodecs::parseMeasurements(QVariant(row.encoded)));
        else
            data->setRawValues(decoded.measurements);
        // The row version written here is what makes downloadNextSession skip this series the next
        // time, so it is set only after the samples.
        data->setPropertiesAndMetadata({{WithProperties::CLOUD_ID, file.id}, {WithProperties::ROW_VERSION, file.rowVersion},
                                           {WithProperties::OWNER_ID, file.ownerId}},
            file.createdOn, file.deleted, file.updatedOn);
        bookkeeping.restore();
        // Comes last, so that the data ends clean whatever the setters above did to its flag.
        data->setDirtyFlag(WithDirtyFlag::CLEAN);
    }
    // Reached with failed files too: what could be stored is kept, and the result false tells the
    // caller that something is lacking.
    transaction.commit();
    return !failed;
}
