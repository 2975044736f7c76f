/*
 * Fetches a JSON list of tracks, downloads each listed file and reports the results through
 * signals. The manager creates a fetcher or downloader, which sends the request and creates a
 * reply receiver; the receiver's signal then travels back up that chain. The manager's state is
 * its fetcher, its set of running downloaders and its waiting queue, and it is idle when all three
 * are empty. Handlers update this state before they test for idleness. Objects are freed with
 * deleteLater(), because their own signals may still be running.
 */
#include "trackdatabase/TrackDownloadManager.h"

#include "model/foundation/Exception.h"
#include "model/platform/JyxNetworkAccessManager.h"
#include "settings/JyxSettings.h"
#include "store/engine/SqliteStore.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <utility>

namespace {

QString const TRACK_LIST_MAGIC = QStringLiteral("TrackListMagic");
int const TRACK_LIST_VERSION = 1;
// A magic quoted back in a message is cut to this many characters.
int const MAX_QUOTED_MAGIC = 100;

// The list names types in English whatever the language of the user interface.
int typeFromText(QString const& text)
{
    // The index is the type number, so "Car" gives 2. The comparison is case-sensitive: "car"
    // gives 5.
    static char const* const names[] = {"Unknown", "Kart", "Car", "Speedway"};
    for (int type = 0; type < 4; ++type) {
        if (text == QLatin1String(names[type]))
            return type;
    }
    return 5;
}

// The text of a key: false for JSON null; an absent key or another JSON type reads as "".
bool readText(QJsonObject const& object, QString const& key, QString* text)
{
    // An absent key yields an undefined value, which isNull() does not report, so only an explicit
    // null is refused.
    QJsonValue const value = object.value(key);
    if (value.isNull())
        return false;
    *text = value.toString();
    return true;
}

// The track file's address: the access path as a path on the base address, or an invalid URL
// when the path would leave the base's scheme, host or port.
QUrl trackUrl(QString const& base, QString const& accessPath)
{
    // Without the leading slash the path could extend the host name: host "a" followed by "b/x"
    // would read as host "ab".
    if (!accessPath.startsWith(QLatin1Char('/')) || accessPath.startsWith(QLatin1String("//")))
        return {};
    QUrl const baseUrl(base);
    QUrl const url(base + accessPath, QUrl::TolerantMode);
    // The joined address is parsed again and compared part by part, as the text test alone does
    // not show how QUrl splits it. The invalid URL returned on a mismatch is empty, which is what
    // parseList() tests for.
    if (!url.isValid() || url.scheme() != baseUrl.scheme() || url.host() != baseUrl.host()
        || url.port() != baseUrl.port() || !url.userInfo().isEmpty())
        return {};
    return url;
}

} // namespace

// ---- Endpoint ----------------------------------------------------------------------------------

QString TrackDatabaseEndpoint::base() const
{
    return baseUrl.isNull() ? getHost() : baseUrl;
}

QNetworkAccessManager* TrackDatabaseEndpoint::manager() const
{
    return network ? network : getNetwork();
}

QNetworkRequest TrackDatabaseEndpoint::request(QUrl const& url) const
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The given certificates replace the request's whole list of authorities instead of adding to
    // it. sslConfiguration() returns a copy, so it must be set back.
    if (!trustedCas.isEmpty()) {
        QSslConfiguration configuration = request.sslConfiguration();
        configuration.setCaCertificates(trustedCas);
        request.setSslConfiguration(configuration);
    }
    return request;
}

// ---- Reply receivers ---------------------------------------------------------------------------

ReplyReceiver::ReplyReceiver(QNetworkReply* reply, qint64 maxBytes, QObject* parent)
    : QObject(parent)
    , reply(reply)
    , maxBytes(maxBytes)
{
    // The finished() handler is pure virtual here. It is reached through a signal once the derived
    // object is complete, never from this constructor.
    connect(reply, &QNetworkReply::readyRead, this, &ReplyReceiver::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &ReplyReceiver::handleNetworkReplyFinished);
}

ReplyReceiver::~ReplyReceiver()
{
    // Disconnecting comes first: abort() makes the reply emit finished(), which would call the
    // handler of an object already being destroyed. After release() the reply is already due for
    // deletion and is left alone.
    if (reply && !released) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ReplyReceiver::abort()
{
    // Aborting makes the reply finish with an error, so the usual handler reports it and releases
    // the receiver. After release() this does nothing.
    if (reply && !released)
        reply->abort();
}

void ReplyReceiver::readAvailable()
{
    if (!reply || tooLarge)
        return;
    body.append(reply->readAll());
    // A body of exactly maxBytes is accepted. The test follows the append, so the buffer can
    // exceed the bound by the last chunk before it is cleared.
    if (body.size() > maxBytes) {
        // Set before abort(), because the finished() handler that follows asks failure() for the
        // reason.
        tooLarge = true;
        body.clear();
        reply->abort();
    }
}

QString ReplyReceiver::failure() const
{
    // Tested before the reply's own error: crossing the bound aborts the reply, and its text would
    // only tell of a cancelled operation.
    if (tooLarge)
        return tr("The answer of the track database is larger than %1 bytes.").arg(maxBytes);
    if (reply && reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    return {};
}

QByteArray ReplyReceiver::takeBody()
{
    // Collects bytes still unread in the reply. The body is then moved out, leaving the buffer
    // empty.
    readAvailable();
    return tooLarge ? QByteArray() : std::exchange(body, QByteArray());
}

void ReplyReceiver::release()
{
    // From here on abort() and the destructor leave the reply alone. Both deletions are deferred
    // because this runs inside the reply's finished() signal.
    released = true;
    if (reply)
        reply->deleteLater();
    deleteLater();
}

TrackListReplyReceiver::TrackListReplyReceiver(
    QNetworkReply* reply, QList<JyxReference<TrackLayout>> layouts, QString base, QObject* parent)
    : ReplyReceiver(reply, TrackDatabaseLimits::MAX_LIST_BYTES, parent)
    , layouts(std::move(layouts))
    , base(std::move(base))
{
}

QList<CloudTrack> TrackListReplyReceiver::parseList(
    QByteArray const& body, QString const& base, QList<JyxReference<TrackLayout>> const& layouts, QString* error)
{
    // Malformed JSON gives a null document and thus an empty object, so it ends in the magic error
    // below with "" as the received magic.
    QJsonObject const document = QJsonDocument::fromJson(body).object();
    QString const magic = document.value(QStringLiteral("magic")).toString();
    if (magic != TRACK_LIST_MAGIC) {
        // A magic of 101 characters is quoted as its first 100 followed by "...".
        QString quoted = magic.left(MAX_QUOTED_MAGIC);
        if (magic.size() > MAX_QUOTED_MAGIC)
            quoted += QStringLiteral("...");
        *error = QStringLiteral("Track list magic is incorrect. Expected: \"%0\", received: \"%1\"")
                     .arg(TRACK_LIST_MAGIC, quoted);
        return {};
    }
    // A missing or non-numeric version reads as 0 and is refused like a wrong one.
    int const version = document.value(QStringLiteral("version")).toInt(0);
    if (version != TRACK_LIST_VERSION) {
        *error = QStringLiteral("Track list version is incorrect. Expected: %0, received: %1")
                     .arg(TRACK_LIST_VERSION)
                     .arg(version);
        return {};
    }
    // The user's layouts by normalized name, the first of each name.
    QHash<QString, JyxReference<TrackLayout>> local;
    for (JyxReference<TrackLayout> const& layout : layouts) {
        QString const key = layout->getNormalizedName();
        // insert() would replace an earlier layout of the same name, so the test is what lets the
        // first one win.
        if (!local.contains(key))
            local.insert(key, layout);
    }
    QList<CloudTrack> tracks;
    QJsonArray const entries = document.value(QStringLiteral("tracks")).toArray();
    for (QJsonValue const& entry : entries) {
        QJsonObject const object = entry.toObject();
        // An entry that is not a JSON object converts to an empty one and is skipped here.
        if (object.isEmpty())
            continue;
        QString type, name, normalizedName, accessPath, countryCode;
        // Only the name must be non-empty at this point. An empty type passes and becomes 5, while
        // an empty access path is refused by trackUrl().
        if (!readText(object, QStringLiteral("type"), &type) || !readText(object, QStringLiteral("name"), &name)
            || name.isEmpty() || !readText(object, QStringLiteral("normalizedName"), &normalizedName)
            || !readText(object, QStringLiteral("accessPath"), &accessPath)
            || !readText(object, QStringLiteral("countryCode"), &countryCode))
            continue;
        QUrl const url = trackUrl(base, accessPath);
        if (url.isEmpty())
            continue;
        // Counts accepted tracks, not list entries, and runs after the entry's own checks. The
        // warning therefore appears only when a usable entry beyond the bound exists.
        if (tracks.size() == TrackDatabaseLimits::MAX_TRACKS) {
            qWarning() << "The track list holds more than" << TrackDatabaseLimits::MAX_TRACKS
                       << "tracks; the rest is left out";
            break;
        }
        CloudTrack track;
        track.name = name;
        track.type = typeFromText(type);
        // Without a layout of that name this is a null reference, for which isSynced() later
        // returns false, making the track downloadable.
        track.localLayout = local.value(normalizedName);
        track.status = CloudTrack::UnknownStatus;
        track.normalizedName = normalizedName;
        track.url = url;
        track.countryCode = countryCode;
        tracks.append(track);
    }
    return tracks;
}

void TrackListReplyReceiver::handleNetworkReplyFinished()
{
    // The QPointer turns null when the reply was deleted elsewhere. failure() would then find no
    // error, so this case needs its own message.
    if (!reply) {
        emit listFetchError(QStringLiteral("TrackListReplyReceiver reply is NULL"));
        release();
        return;
    }
    QString error = failure();
    QList<CloudTrack> tracks;
    // `error` first holds a transport failure and then, if there was none, a fault in the content;
    // the second test covers both.
    if (error.isEmpty())
        tracks = parseList(takeBody(), base, layouts, &error);
    if (error.isEmpty())
        emit listReady(tracks);
    else
        emit listFetchError(error);
    release();
}

TrackDownloadReplyReceiver::TrackDownloadReplyReceiver(QNetworkReply* reply, CloudTrack track, QObject* parent)
    : ReplyReceiver(reply, TrackDatabaseLimits::MAX_TRACK_BYTES, parent)
    , track(std::move(track))
{
}

void TrackDownloadReplyReceiver::handleNetworkReplyFinished()
{
    if (!reply) {
        emit trackDownloadError(QStringLiteral("TrackDownloadReplyReceiver reply is NULL"));
        release();
        return;
    }
    QString const error = failure();
    if (error.isEmpty()) {
        // Only the data is filled in; the status stays as listed until the manager has compared
        // the file.
        track.data = takeBody();
        emit trackReady(track);
    } else {
        emit trackDownloadError(error);
    }
    release();
}

// ---- Fetcher and downloader --------------------------------------------------------------------

TrackListFetcher::TrackListFetcher(
    QList<JyxReference<TrackLayout>> layouts, TrackDatabaseEndpoint endpoint, QObject* parent)
    : QObject(parent)
    , layouts(std::move(layouts))
    , endpoint(std::move(endpoint))
{
}

void TrackListFetcher::beginFetching()
{
    QString const base = endpoint.base();
    QUrl const url(QStringLiteral("%0/v2/tracks/%1").arg(base, JyxSettings::getModeAccessString()));
    QNetworkReply* const reply = endpoint.manager()->get(endpoint.request(url));
    // The receiver is a child of this object, so destroying the fetcher also destroys the
    // receiver, whose destructor aborts a running reply.
    auto* const receiver = new TrackListReplyReceiver(reply, layouts, base, this);
    connect(receiver, &TrackListReplyReceiver::listReady, this, &TrackListFetcher::trackListFetchFinished);
    connect(receiver, &TrackListReplyReceiver::listFetchError, this, &TrackListFetcher::trackListFetchError);
}

void TrackListFetcher::abort()
{
    // The receivers are not stored in a member, so they are found through the parent relation.
    for (TrackListReplyReceiver* const receiver : findChildren<TrackListReplyReceiver*>())
        receiver->abort();
}

TrackDownloader::TrackDownloader(CloudTrack const& track, TrackDatabaseEndpoint endpoint, QObject* parent)
    : QObject(parent)
    , track(track)
    , endpoint(std::move(endpoint))
{
}

void TrackDownloader::beginDownloading()
{
    QNetworkReply* const reply = endpoint.manager()->get(endpoint.request(track.url));
    auto* const receiver = new TrackDownloadReplyReceiver(reply, track, this);
    connect(receiver, &TrackDownloadReplyReceiver::trackReady, this, &TrackDownloader::trackDownloadFinished);
    connect(
        receiver, &TrackDownloadReplyReceiver::trackDownloadError, this, &TrackDownloader::handleTrackDownloadError);
}

void TrackDownloader::abort()
{
    for (TrackDownloadReplyReceiver* const receiver : findChildren<TrackDownloadReplyReceiver*>())
        receiver->abort();
}

void TrackDownloader::handleTrackDownloadError(QString message)
{
    // The receiver reports only a message; the track is added here so that the manager's listeners
    // know which download failed.
    emit trackDownloadError(track, message);
}

// ---- Manager -----------------------------------------------------------------------------------

TrackDownloadManager::TrackDownloadManager(
    QList<JyxReference<TrackLayout>> const& layouts, QObject* parent, TrackDatabaseEndpoint endpoint)
    : QObject(parent)
    , layouts(layouts)
    , endpoint(std::move(endpoint))
    , scratchStore(SqliteStore::getStore(true))
{
    // Run-time registration lets these types travel through queued signal connections.
    qRegisterMetaType<CloudTrack>();
    qRegisterMetaType<QList<CloudTrack>>();
}

TrackDownloadManager::~TrackDownloadManager()
{
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    try {
        scratchStore->close();
    } catch (Exception const&) {
    }
}

bool TrackDownloadManager::isIdle() const
{
    return !fetcher && downloaders.isEmpty() && waiting.isEmpty();
}

bool TrackDownloadManager::fetch()
{
    if (!isIdle())
        return false;
    fetcher = new TrackListFetcher(layouts, endpoint, this);
    // Slots run in the order of connection: listeners get the error before abortFetching() clears
    // the fetcher and emits finished().
    connect(fetcher, &TrackListFetcher::trackListFetchError, this, &TrackDownloadManager::trackListFetchError);
    connect(fetcher, &TrackListFetcher::trackListFetchError, this, &TrackDownloadManager::abortFetching);
    connect(fetcher, &TrackListFetcher::trackListFetchFinished, this, &TrackDownloadManager::handleTrackListReady);
    fetcher->beginFetching();
    return true;
}

void TrackDownloadManager::handleTrackListReady(QList<CloudTrack> tracks)
{
    // The sender is normally the current fetcher itself; calling deleteLater() twice still deletes
    // it once.
    if (auto* const sent = qobject_cast<TrackListFetcher*>(sender()))
        sent->deleteLater();
    if (fetcher)
        fetcher->deleteLater();
    fetcher = nullptr;
    // Emitted before any download starts, so listeners know the whole list when the first track
    // result arrives.
    emit trackListFetched(tracks);
    waiting = tracks;
    startWaitingDownloads();
    finishIfIdle();
}

void TrackDownloadManager::startWaitingDownloads()
{
    // With six tracks, four start at once and two wait; each download that ends calls this again
    // and starts one more.
    while (downloaders.size() < TrackDatabaseLimits::MAX_PARALLEL_DOWNLOADS && !waiting.isEmpty()) {
        auto* const downloader = new TrackDownloader(waiting.takeFirst(), endpoint, this);
        connect(downloader, &TrackDownloader::trackDownloadError, this, &TrackDownloadManager::trackDownloadError);
        // Connected after the forwarding above, so the error is reported before the downloader is
        // removed and the next one starts.
        connect(
            downloader, &TrackDownloader::trackDownloadError, this, [this, downloader] { abortDownload(downloader); });
        connect(downloader, &TrackDownloader::trackDownloadFinished, this,
            [this, downloader](CloudTrack track) { handleTrackReady(downloader, std::move(track)); });
        // Entered into the set before it starts, so that a handler of its signals finds it there.
        downloaders.insert(downloader);
        downloader->beginDownloading();
    }
}

void TrackDownloadManager::handleTrackReady(TrackDownloader* downloader, CloudTrack track)
{
    downloader->deleteLater();
    // Taken out first, which frees its place for startWaitingDownloads() below.
    downloaders.remove(downloader);
    // The store lists only the layouts of the file about to be read.
    for (JyxReference<TrackLayout> const& layout : scratchStore->getTrackLayouts())
        layout->remove();
    QString rejected;
    try {
        // A file that cannot be read makes isSynced() throw. The exception is turned into a
        // message here, so one bad file does not stop the remaining downloads.
        track.status = track.isSynced(scratchStore) ? CloudTrack::UpToDateStatus : CloudTrack::DownloadableStatus;
    } catch (Exception const& error) {
        rejected = error.getMessage();
    }
    if (rejected.isEmpty()) {
        emit trackDownloaded(track);
    } else {
        // Reported against the track as listed, which the list's followers still hold.
        CloudTrack listed = track;
        listed.data.clear();
        listed.status = CloudTrack::UnknownStatus;
        emit trackDownloadError(listed, rejected);
    }
    startWaitingDownloads();
    finishIfIdle();
}

void TrackDownloadManager::finishIfIdle()
{
    if (isIdle())
        emit finished();
}

void TrackDownloadManager::abortFetching()
{
    if (fetcher) {
        // The member is cleared before the abort, because the fetcher's error signal calls this
        // method again; the nested call then finds no fetcher to abort.
        TrackListFetcher* const running = std::exchange(fetcher, nullptr);
        running->abort();
        running->deleteLater();
    }
    if (downloaders.isEmpty() && waiting.isEmpty())
        emit finished();
}

void TrackDownloadManager::abortDownload(TrackDownloader* downloader)
{
    // remove() is false for a downloader that abortDownloading() has already taken out, which
    // keeps it from being aborted a second time.
    if (downloaders.remove(downloader)) {
        downloader->abort();
        downloader->deleteLater();
    }
    startWaitingDownloads();
    finishIfIdle();
}

void TrackDownloadManager::abortDownloading()
{
    // Emptied first: the error signals of the aborted downloads reach abortDownload(), which would
    // otherwise start the waiting tracks.
    waiting.clear();
    if (!downloaders.isEmpty()) {
        // Aborting one may take it out of the set through its error signal.
        QSet<TrackDownloader*> const running = std::exchange(downloaders, {});
        for (TrackDownloader* const downloader : running) {
            downloader->abort();
            downloader->deleteLater();
        }
    }
    finishIfIdle();
}

void TrackDownloadManager::abort()
{
    // The queue goes before both aborts, so that no handler running during them can start another
    // download.
    waiting.clear();
    abortFetching();
    abortDownloading();
    finishIfIdle();
}
