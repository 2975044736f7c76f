#pragma once
// EntityFilesDownload: follows the download of every file of one entity-file listing.
//
// The client registers each listed file (addDownload) and feeds the blob's bytes in as they
// come (updateData), then marks the file done (completeDownload) or failed (errorDownload).
// downloadComplete() comes exactly once: after the listing's last page has been read
// (doneAddingDownloads) and every registered file has finished, whichever comes last. The
// owner sets stopRequested and emits stopped() to abort every transfer still running. The
// client starts the files' transfers through queueTransfer, a few at a time and within a budget
// of bytes; the receiver hands a file's bytes back (releaseData) once it has taken them.

#include "cloud/client/JyxOAuth.h"
#include "cloud/client/QuorvaneRecords.h"

#include <QByteArray>
#include <QMap>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>

#include <functional>

namespace Quorvane {

// The listed bytes that the files of a download may hold at once, from the start of their
// transfers until they are dealt with (in the sync: until their series is written); a file larger
// than this goes alone, so that it still comes. What that holds at most:
// - a transfer is cut past its listed size and 64 KiB, so 20 files (the sync's limit) hold at
//   most 64 MiB + 20 x 64 KiB = 65.25 MiB of wire bytes;
// - a decoded sample takes 16 bytes and a message may carry one per 4 of its bytes (the decoder
//   refuses more), so a series takes at most 4 times its file: 261 MiB for all of them;
// - on top, each of the two decoders still holds its file's bytes (1 time more) and the one
//   series being written is copied once (4 times more): 8 x 65.25 MiB = 522 MiB at the very
//   worst, for bytes made to cost the most. Real channel data (about 18 bytes a sample) decodes
//   to less than its size and peaks near 2 times the budget.
// A pull of any number of files thus holds no more than a single file of the budget's size would,
// and less than 4 times the largest file a transfer accepts (512 MiB); the budget still lets
// dozens of ordinary series (a few MiB each) come at once.
constexpr qint64 DOWNLOAD_BUDGET_BYTES = qint64(64) << 20;

class EntityFilesDownload : public QObject
{
    Q_OBJECT

public:
    struct DownloadInfo
    {
        QByteArray data;       // the bytes received so far; the whole file once done
        JyxOAuth::Error error; // why the file failed; networkError 0 while it has not
        double progress = 0.0; // 0 to 1
        bool done = false;     // received in full without error
    };

    explicit EntityFilesDownload(QObject* parent = nullptr);

    // One entry per listed file, by file id.
    QMap<EntityFileInfo, DownloadInfo> downloads;
    // A failure of the listing as a whole; networkError 0 while none.
    JyxOAuth::Error error;
    bool stopRequested = false;

    // Transfers of one listing run at most this many at once, and another starts only while the
    // listed bytes held (bytesHeld) stay within budgetBytes, or when none runs; the others wait
    // their turn, in order.
    static constexpr int MAX_TRANSFERS = 4;
    qint64 budgetBytes = DOWNLOAD_BUDGET_BYTES;

    // Registers (or resets) the file's entry.
    void addDownload(EntityFileInfo const& file);
    // Starts the file's transfer (start()) now, or once a running one has finished (completed or
    // failed); after a stop, waiting ones are not started.
    void queueTransfer(EntityFileInfo const& file, std::function<void()> start);
    // Transfers started and not finished yet.
    int transfersRunning() const { return m_running.size(); }
    // The listed sizes of the files whose transfers run, and of those that arrived and whose
    // bytes the receiver has not taken yet (releaseData).
    qint64 bytesHeld() const;
    // A file's listed size as the budget counts it: 0 for an unknown one.
    static qint64 listedBytes(EntityFileInfo const& file);
    // The receiver has taken the file's bytes: the entry drops them, and a waiting transfer may
    // start in their room.
    void releaseData(EntityFileInfo const& file);
    // Appends the bytes, sets the progress and reports it.
    void updateData(EntityFileInfo const& file, QByteArray const& part, double progress);
    void completeDownload(EntityFileInfo const& file);
    void errorDownload(EntityFileInfo const& file, JyxOAuth::Error const& fileError);
    // The listing has been read to its last page (or failed): no file will be added any more.
    void doneAddingDownloads();

    // True when every entry is done or failed (also with no entries).
    bool areAllDownloadsComplete() const;
    // 0 with no entries, else the mean of the entries' progress (1 for a finished one).
    double totalProgress() const;
    // Progress of a transfer: received / total, with the file's listed size standing in for a
    // total the transfer does not know (-1 or 0); 0 when neither is known. Always 0 to 1.
    static double progressOf(qint64 received, qint64 total, qint64 listedSize);

signals:
    void downloadComplete();
    // The file has arrived whole (its entry is done), before downloadComplete.
    void fileArrived(Quorvane::EntityFileInfo const& entityFile);
    void downloadError(Quorvane::EntityFileInfo const& entityFile, JyxOAuth::Error const& error);
    void downloadProgress(Quorvane::EntityFileInfo const& entityFile, double progress);
    void stopped();

private:
    void completeIfFinished();

    void startWaitingTransfers();
    // The file ended: it leaves the running transfers, and a waiting one may start.
    void transferEnded(EntityFileInfo const& file);

    QList<QPair<EntityFileInfo, std::function<void()>>> m_waiting;
    QSet<QString> m_running;
    bool m_listingDone = false;
    bool m_completed = false;
};

} // namespace Quorvane
