#pragma once
// SessionDataDownloadDialog: fetches the channel data of cloud sessions, one session after
// another, and writes it into the cloud-backed store.
//
// For each session it lists the session's channel-data files (category 2000) on the cloud,
// skipping the data it holds with a row version already, downloads them (progress 0 to 50; a few
// transfers at once, each file decoded on a thread of its own as it arrives), then
// writes every file in one "DataInsertion" transaction (50 to 100). The decoded series wait for
// that write only up to heldSeriesLimit bytes: a file that takes them past it has them written
// at once (in a "DataInsertion" transaction of their own), so that a session of any size holds
// no more than that and the files on their way. Existing data gets the new
// samples and metadata, missing data is created on the store's channel of the file's type;
// neither counts as an edit of the session (its dirty flag and update time are put back), and the
// data written is clean. A session is marked as present locally (property 35) only when its
// listing and every file succeeded; a session that cannot start, or with a failed listing, file,
// unreadable message or unknown channel type, stays unmarked, so a later download fetches what is
// missing (data written meanwhile is skipped then). An undecodable file never replaces stored
// samples, and existing data is replaced only as the sync replaces it (QjStore::mayReplaceSeries):
// a series of another session, or one changed here, stays as it is and its session unmarked.
//
// Cancel (or closing the window) rejects; the caller destroys the dialog, which stops the running
// download: its session is left unmarked, and unwritten but for series written because the
// decoded ones passed the limit (written as the cloud has them, so a later download skips them).
// When the queue is empty the dialog accepts. GUI thread only.

#include "cloud/client/QuorvaneEntityFiles.h"
#include "cloud/data/ProtobufParser.h"
#include "model/entities/Run.h"
#include "model/foundation/JyxReference.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <functional>

class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class ProtobufParser;
class QjStore;

class Ui_SessionDataDownloadDialog
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QProgressBar* progressBar = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

class SessionDataDownloadDialog : public QDialog
{
    Q_OBJECT

public:
    static QString const dataInsertionTName; // "DataInsertion"
    // The bytes of decoded series that wait for their session's write by default (256 MiB).
    static constexpr qint64 HELD_SERIES_BYTES = qint64(256) << 20;
    // The bytes of decoded series that may wait for their session's write; set before the
    // first session starts.
    qint64 heldSeriesLimit = HELD_SERIES_BYTES;

    SessionDataDownloadDialog(JyxReference<QjStore> const& store, RunSet const& runs, QWidget* parent);
    ~SessionDataDownloadDialog() override;

    Ui_SessionDataDownloadDialog* form() const { return ui; }
    Quorvane::EntityFilesDownload* currentDownload() const { return download; }
    // The bytes of the decoded series waiting to be written.
    qint64 heldSeriesBytes() const;

    void downloadNextSessionLater();

    // Writes the fetched files of the session into the store inside one "DataInsertion"
    // transaction (rolled back, and the exception passed on, when the store throws). progress is
    // told (i, n) before file i of n. True when every file was stored.
    // Files found in `decoded` (by id) are taken as decoded there; the others are decoded here.
    static bool storeSessionFiles(QjStore& store, JyxReference<Run> const& run,
        QMap<Quorvane::EntityFileInfo, Quorvane::EntityFilesDownload::DownloadInfo> const& files,
        std::function<void(int, int)> const& progress,
        QHash<QString, ProtobufParser::RowDecoding> const& decoded = QHash<QString, ProtobufParser::RowDecoding>());

private slots:
    void downloadNextSession();
    void handleDownloadProgress(Quorvane::EntityFileInfo const& entityFile, double progress);
    void handleDownloadComplete();

private:
    // A file of the running session has arrived: it is decoded on a thread of its own (a few at
    // once), and its bytes are let go of here.
    void decodeArrivedFile(Quorvane::EntityFileInfo const& file);
    void startDecoders();
    // Writes the decoded series of the running session when they hold more than the limit.
    void storeHeldSeriesOverLimit();
    // Writes the running session once its listing has ended and its files are decoded.
    void storeSessionWhenReady();

    Ui_SessionDataDownloadDialog* ui;
    JyxReference<QjStore> store;
    RunSet runs;
    QQueue<JyxReference<Run>> queue;
    QPointer<Quorvane::EntityFilesDownload> download;
    bool downloadEnded = false;
    QList<Quorvane::EntityFileInfo> waitingForDecoder;
    QList<QPointer<ProtobufParser>> decoders;
    QHash<QString, ProtobufParser::RowDecoding> decoded;
    // The files of the running session written already, and whether one of them failed.
    QSet<QString> written;
    bool writtenFailed = false;
};
