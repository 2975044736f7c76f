#pragma once
// EntityFilesDownload: follows the download of every file of one entity-file listing.
//
// The client registers each listed file (addDownload) and feeds the blob's bytes in as they
// come (updateData), then marks the file done (completeDownload) or failed (errorDownload).
// downloadComplete() comes exactly once: after the listing's last page has been read
// (doneAddingDownloads) and every registered file has finished, whichever comes last. The
// owner sets stopRequested and emits stopped() to abort every transfer still running. The
// client starts the files' transfers through queueTransfer, a few at a time.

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

    // Transfers of one listing run at most this many at once; the others wait their turn.
    static constexpr int MAX_TRANSFERS = 4;

    // Registers (or resets) the file's entry.
    void addDownload(EntityFileInfo const& file);
    // Starts the file's transfer (start()) now, or once a running one has finished (completed or
    // failed); after a stop, waiting ones are not started.
    void queueTransfer(EntityFileInfo const& file, std::function<void()> start);
    // Transfers started and not finished yet.
    int transfersRunning() const { return m_running.size(); }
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
