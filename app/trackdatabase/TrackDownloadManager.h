#pragma once
// The client of the online track database: TrackDownloadManager fetches the list of tracks of the
// user's mode ("<base>/v2/tracks/<kart|car|speedway>"), downloads every listed track's file and
// decides for each whether the user's store already holds the same layout. It reports through its
// signals; importing chosen tracks is the download dialog's work.
//
// Every request is a plain GET through the given network access manager (the shared one by
// default) without a header, cookie or credential of the program's own. The base address (default
// getHost()) and the certificate authorities trusted for it (default: the system's) come with the
// TrackDatabaseEndpoint; TLS errors are never ignored.
//
// What arrives is data, bounded while it is read: a list body of at most 4 MiB, at most 5,000
// tracks of it, a track file of at most 1 MiB; a reply that grows beyond its bound is aborted. A
// track's "accessPath" must begin with a single "/" and is read as a path on the base address:
// an entry whose address would leave the base's scheme, host or port is left out. At most four
// track files are downloaded at once; the others wait their turn. Track files are read only by the
// track-file reader, into a scratch store of the manager's.
//
// The manager is idle, fetching (the list) or downloading; finished() marks each return to idle:
// after a failed list, an empty list, the last download (with or without error) or an abort. A
// file the reader rejects ends its track with trackDownloadError and the reader's message. All on
// the GUI thread; the manager owns its fetcher and downloaders, each of them its reply receiver.

#include "trackdatabase/CloudTrack.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Where the online track database is and whom to trust for it.
struct TrackDatabaseEndpoint
{
    QString baseUrl; // null: getHost()
    QList<QSslCertificate> trustedCas; // empty: the system's authorities
    QNetworkAccessManager* network = nullptr; // null: getNetwork()

    QString base() const;
    QNetworkAccessManager* manager() const;
    // A GET of the URL with the trusted authorities and without cached answers.
    QNetworkRequest request(QUrl const& url) const;
};

namespace TrackDatabaseLimits {
constexpr qint64 MAX_LIST_BYTES = 4 * 1024 * 1024;
constexpr int MAX_TRACKS = 5000;
constexpr qint64 MAX_TRACK_BYTES = 1024 * 1024;
constexpr int MAX_PARALLEL_DOWNLOADS = 4;
} // namespace TrackDatabaseLimits

// Holds one network reply, collects its body up to a bound and runs the handler when it finishes.
// Releases the reply and itself (deferred) once handled; a receiver destroyed before aborts its
// reply.
class ReplyReceiver : public QObject
{
    Q_OBJECT

public:
    ReplyReceiver(QNetworkReply* reply, qint64 maxBytes, QObject* parent);
    ~ReplyReceiver() override;
    void abort();

protected slots:
    virtual void handleNetworkReplyFinished() = 0;

protected:
    // The reply's failure in words (its error text, or the bound it crossed); empty when none.
    QString failure() const;
    QByteArray takeBody();
    void release();

    QPointer<QNetworkReply> reply;

private:
    void readAvailable();

    qint64 maxBytes;
    QByteArray body;
    bool tooLarge = false;
    bool released = false;
};

class TrackListReplyReceiver : public ReplyReceiver
{
    Q_OBJECT

public:
    TrackListReplyReceiver(
        QNetworkReply* reply, QList<JyxReference<TrackLayout>> layouts, QString base, QObject* parent);

    // The tracks of a list body (magic and version checked); throws nothing, reports by `error`.
    static QList<CloudTrack> parseList(
        QByteArray const& body, QString const& base, QList<JyxReference<TrackLayout>> const& layouts, QString* error);

signals:
    void listReady(QList<CloudTrack> tracks);
    void listFetchError(QString message);

protected slots:
    void handleNetworkReplyFinished() override;

private:
    QList<JyxReference<TrackLayout>> layouts;
    QString base;
};

class TrackDownloadReplyReceiver : public ReplyReceiver
{
    Q_OBJECT

public:
    TrackDownloadReplyReceiver(QNetworkReply* reply, CloudTrack track, QObject* parent);

signals:
    void trackReady(CloudTrack track);
    void trackDownloadError(QString message);

protected slots:
    void handleNetworkReplyFinished() override;

private:
    CloudTrack track;
};

class TrackListFetcher : public QObject
{
    Q_OBJECT

public:
    TrackListFetcher(QList<JyxReference<TrackLayout>> layouts, TrackDatabaseEndpoint endpoint, QObject* parent);
    void beginFetching();
    void abort();

signals:
    void trackListFetchFinished(QList<CloudTrack> tracks);
    void trackListFetchError(QString message);

private:
    QList<JyxReference<TrackLayout>> layouts;
    TrackDatabaseEndpoint endpoint;
};

class TrackDownloader : public QObject
{
    Q_OBJECT

public:
    TrackDownloader(CloudTrack const& track, TrackDatabaseEndpoint endpoint, QObject* parent);
    void beginDownloading();
    void abort();
    CloudTrack const& getTrack() const { return track; }

signals:
    void trackDownloadFinished(CloudTrack track);
    void trackDownloadError(CloudTrack track, QString message);

private slots:
    void handleTrackDownloadError(QString message);

private:
    CloudTrack track;
    TrackDatabaseEndpoint endpoint;
};

class TrackDownloadManager : public QObject
{
    Q_OBJECT

public:
    TrackDownloadManager(
        QList<JyxReference<TrackLayout>> const& layouts, QObject* parent, TrackDatabaseEndpoint endpoint = {});
    ~TrackDownloadManager() override;

    // Starts fetching the list; false, starting nothing, while a fetch or downloads run.
    bool fetch();
    void abortDownloading();
    bool isIdle() const;

signals:
    void trackListFetched(QList<CloudTrack> tracks);
    void trackListFetchError(QString message);
    void trackDownloaded(CloudTrack track);
    void trackDownloadError(CloudTrack track, QString message);
    void finished();

public slots:
    void abort();

private slots:
    void handleTrackListReady(QList<CloudTrack> tracks);
    void handleTrackReady(TrackDownloader* downloader, CloudTrack track);
    void abortFetching();
    void abortDownload(TrackDownloader* downloader);

private:
    void startWaitingDownloads();
    void finishIfIdle();

    QList<JyxReference<TrackLayout>> layouts;
    TrackDatabaseEndpoint endpoint;
    JyxReference<Store> scratchStore;
    TrackListFetcher* fetcher = nullptr;
    QSet<TrackDownloader*> downloaders;
    QList<CloudTrack> waiting;
};
