// Quorvane::Auth: entity files (listing, storage tokens, blob transfers, metadata, deletion).

#include "cloud/client/QuorvaneAuth.h"

#include "cloud/client/QuorvaneJson.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/platform/JyxNetworkAccessManager.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace Quorvane {

namespace {

// Also the most a part of a blob brings: each part is copied once on the GUI thread, into memory
// that is often touched for the first time, and a small part keeps that pass short.
qint64 const BLOB_READ_BUFFER_BYTES = 128 * 1024;
// What a blob may bring beyond its listed size before the transfer is cut, and the most any
// blob may bring.
qint64 const BLOB_SLACK_BYTES = 64 * 1024;
qint64 const MAX_BLOB_BYTES = 512 << 20;

// The body's length as the answer announces it; -1 when it does not.
qint64 announcedLength(QNetworkReply const* reply)
{
    QVariant const length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

// An error record of a blob reply whose text no longer holds the address's query.
JyxOAuth::Error blobError(QNetworkReply* reply, QUrl const& url)
{
    JyxOAuth::Error error(reply);
    error.errorString = Auth::withoutQuery(url, error.errorString);
    return error;
}

// Watches the length of one blob transfer against the file's listed size: a transfer that
// announces or brings more than the listing allows (the size and some slack) is aborted at once,
// and one that ends with another length than a listed non-zero size is refused.
class BlobLength
{
public:
    explicit BlobLength(EntityFileInfo const& file)
        : m_listed(file.size)
        , m_limit(qMin(qMax<qint64>(file.size, 0) + BLOB_SLACK_BYTES, MAX_BLOB_BYTES))
    {
    }

    // The answer's head has come: false (and the reason kept) when it announces too much.
    bool headReceived(QNetworkReply const* reply)
    {
        qint64 const announced = announcedLength(reply);
        if (announced > m_limit)
            m_refusal = QStringLiteral("The file's transfer announces %1 bytes, but %2 are listed.")
                            .arg(announced)
                            .arg(m_listed);
        return m_refusal.isEmpty();
    }

    // Bytes have come: false (and the reason kept) once the transfer has gone past its limit.
    bool received(qint64 bytes)
    {
        m_received += bytes;
        if (m_refusal.isEmpty() && m_received > m_limit)
            m_refusal = QStringLiteral("The file's transfer brought more than %1 bytes, but %2 are listed.")
                            .arg(m_limit)
                            .arg(m_listed);
        return m_refusal.isEmpty();
    }

    qint64 receivedBytes() const { return m_received; }

    // The failure of a refused transfer whose answer announced that length (-1 when none). A
    // blob that announces or brings more than its listing is what the store serves, and asking
    // again brings the same (the refusal is lasting); one that stops short of it may have been
    // cut or altered on the way.
    JyxOAuth::Error failure(QString const& refusal, qint64 announced) const
    {
        JyxOAuth::Error error = JyxOAuth::Error::local(refusal);
        error.lasting = announced > m_listed || m_received > m_listed;
        return error;
    }

    // The transfer has ended without a network error: the reason it is refused, or empty.
    QString refusalAtEnd() const
    {
        if (!m_refusal.isEmpty() || m_listed <= 0 || m_received == m_listed)
            return m_refusal;
        return QStringLiteral("The file arrived with %1 bytes, but %2 are listed.").arg(m_received).arg(m_listed);
    }
    // The reason the transfer was cut, or empty.
    QString const& refusal() const { return m_refusal; }

private:
    qint64 m_listed;
    qint64 m_limit;
    qint64 m_received = 0;
    QString m_refusal;
};

// What the reply holds, in one piece: readAll() grows its result past what is there and so copies
// it once more, which on the GUI thread costs as much as the rest of a download's handling.
QByteArray readHeld(QNetworkReply* reply)
{
    QByteArray bytes = reply->read(reply->bytesAvailable());
    if (reply->bytesAvailable() > 0)
        bytes += reply->readAll();
    return bytes;
}

// Feeds the blob's bytes to the receiver as they arrive (readyRead; the read-ahead waits for
// them) and ends the transfer with exactly one of done() or failed(). The length is held to the
// file's listing (BlobLength): a refused transfer is aborted and fails with the reason.
template<typename Part, typename Done, typename Failed>
void followBlob(QObject* context, QNetworkReply* blob, QUrl const& url, EntityFileInfo const& file, Part part, Done done,
    Failed failed)
{
    auto const length = std::make_shared<BlobLength>(file);
    QObject::connect(blob, &QNetworkReply::metaDataChanged, context, [blob, length] {
        if (!length->headReceived(blob))
            blob->abort();
    });
    QObject::connect(blob, &QNetworkReply::readyRead, context, [blob, length, part]() mutable {
        if (blob->error() != QNetworkReply::NoError || !length->refusal().isEmpty())
            return;
        QByteArray const bytes = readHeld(blob);
        if (!length->received(bytes.size())) {
            blob->abort();
            return;
        }
        part(bytes, length->receivedBytes(), announcedLength(blob));
    });
    QObject::connect(blob, &QNetworkReply::finished, context, [blob, url, length, part, done, failed]() mutable {
        blob->deleteLater();
        qint64 const announced = announcedLength(blob);
        if (!length->refusal().isEmpty()) {
            failed(length->failure(length->refusal(), announced));
            return;
        }
        if (blob->error() != QNetworkReply::NoError) {
            failed(blobError(blob, url));
            return;
        }
        QByteArray const rest = readHeld(blob);
        if (!length->received(rest.size())) {
            failed(length->failure(length->refusal(), announced));
            return;
        }
        QString const refusal = length->refusalAtEnd();
        if (!refusal.isEmpty()) {
            failed(length->failure(refusal, announced));
            return;
        }
        if (!rest.isEmpty())
            part(rest, length->receivedBytes(), length->receivedBytes());
        done();
    }, Qt::QueuedConnection);
}

} // namespace

QUrl Auth::blobUrl(QJsonObject const& token, JyxOAuth::Error* error) const
{
    QUrl url(token.value(QLatin1String("blobUrl")).toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        *error = JyxOAuth::Error::local(QStringLiteral("The storage token has no https blob address."));
        return QUrl();
    }
    url.setQuery(token.value(QLatin1String("sasToken")).toString().mid(1), QUrl::StrictMode);
    return url;
}

QNetworkRequest Auth::blobRequest(QUrl const& url) const
{
    QNetworkRequest request(url);
    JyxOAuth::addTrust(request, m_configuration.login.trustedCas);
    return request;
}

QNetworkReply* Auth::getBlob(QUrl const& url) const
{
    QNetworkReply* blob = getNetwork()->getResending(blobRequest(url));
    // The network thread reads ahead only this far: unbounded, it holds what the event loop has
    // not taken yet, up to a second copy of a large file on a busy machine.
    blob->setReadBufferSize(BLOB_READ_BUFFER_BYTES);
    JyxOAuth::limitSilence(blob, m_configuration.login.silenceTimeoutMs);
    return blob;
}

EntityFilesDownload* Auth::getEntityFiles(QString const& entityId, CategoryId category, QStringList const& skipIds,
    EntityFilesDownload* download, int page, int pageSize)
{
    if (!download)
        download = new EntityFilesDownload(this);
    if (!m_session) {
        download->error = JyxOAuth::Error::local(QStringLiteral("Can't get entity file without an authenticated session."));
        return download;
    }
    // Without a service address there is nothing to ask.
    if (getAPIRoot().isEmpty()) {
        download->error = JyxOAuth::Error::local(QStringLiteral("Can't get entity file without a service address."));
        return download;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("entityid"), entityId);
    query.addQueryItem(QStringLiteral("category"), QString::number(category));
    query.addQueryItem(QStringLiteral("page"), QString::number(page));
    query.addQueryItem(QStringLiteral("pageSize"), QString::number(pageSize));
    QNetworkReply* reply = httpGet(QStringLiteral("entityfiles"), query);
    connect(download, &EntityFilesDownload::stopped, reply, &QNetworkReply::abort);
    QPointer<EntityFilesDownload> tracker(download);
    connect(reply, &QNetworkReply::finished, m_session, [=] {
        reply->deleteLater();
        if (!tracker)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            tracker->error = JyxOAuth::Error(reply);
            tracker->doneAddingDownloads();
            return;
        }
        QByteArray const body = reply->readAll();
        QJsonDocument const document = QJsonDocument::fromJson(body);
        if (!document.isArray()) {
            // A damaged listing is no empty listing: the files would count as downloaded.
            tracker->error = contentError(reply, QStringLiteral("The entity file listing is not a JSON array."), body);
            tracker->doneAddingDownloads();
            return;
        }
        for (QJsonValue const element : document.array()) {
            EntityFileInfo const file = parseJsonEntityFileInfo(element.toObject());
            if (skipIds.contains(file.id)) {
                QjSyncLogger::log(QStringLiteral("Skipping skippable entity file with id %1").arg(file.id));
                continue;
            }
            if (!isValidObjectId(file.id)) {
                tracker->addDownload(file);
                tracker->errorDownload(file, JyxOAuth::Error::local(QStringLiteral("Entity file id is not a valid cloud id")));
                continue;
            }
            tracker->addDownload(file);
            EntityFilesDownload* const files = tracker;
            tracker->queueTransfer(file, [this, files, file] {
                if (!m_session) {
                    files->errorDownload(file, JyxOAuth::Error::local(QStringLiteral("Can't get entity file without an authenticated session.")));
                    return;
                }
                QNetworkReply* tokenReply = httpGet(QStringLiteral("storagesecurity/%1").arg(pathSegment(file.id)), QUrlQuery());
                connect(files, &EntityFilesDownload::stopped, tokenReply, &QNetworkReply::abort);
                downloadListedFile(files, file, tokenReply);
            });
        }
        PaginationData paging;
        parsePagination(reply, &paging);
        int const next = nextPage(page, paging);
        if (next > 0 && m_session)
            getEntityFiles(entityId, category, skipIds, tracker, next, paging.pageSize);
        else
            tracker->doneAddingDownloads();
    }, Qt::QueuedConnection);
    return download;
}

void Auth::downloadListedFile(EntityFilesDownload* download, EntityFileInfo const& file, QNetworkReply* tokenReply)
{
    QPointer<EntityFilesDownload> tracker(download);
    connect(tokenReply, &QNetworkReply::finished, m_session, [this, tracker, file, tokenReply] {
        tokenReply->deleteLater();
        if (!tracker)
            return;
        if (tokenReply->error() != QNetworkReply::NoError) {
            tracker->errorDownload(file, JyxOAuth::Error(tokenReply));
            return;
        }
        JyxOAuth::Error error;
        QUrl const url = blobUrl(QJsonDocument::fromJson(tokenReply->readAll()).object(), &error);
        if (url.isEmpty()) {
            tracker->errorDownload(file, error);
            return;
        }
        QNetworkReply* blob = getBlob(url);
        connect(tracker, &EntityFilesDownload::stopped, blob, &QNetworkReply::abort);
        connect(m_session, &JyxOAuth::cancellingCommunications, blob, &QNetworkReply::abort);
        // downloadProgress comes at most every 150 ms; the parts report the progress instead.
        followBlob(this, blob, url, file,
            [tracker, file](QByteArray const& part, qint64 received, qint64 announced) {
                if (tracker)
                    tracker->updateData(file, part, EntityFilesDownload::progressOf(received, announced, file.size));
            },
            [tracker, file] {
                if (tracker)
                    tracker->completeDownload(file);
            },
            [tracker, file](JyxOAuth::Error const& error) {
                if (tracker)
                    tracker->errorDownload(file, error);
            });
    }, Qt::QueuedConnection);
}

void Auth::getEntityFile(EntityFileInfo const& file)
{
    if (!m_session) {
        emit entityFileDownloadError(
            file, JyxOAuth::Error::local(QStringLiteral("Cannot get entity file without an authenticated session.")));
        return;
    }
    if (!isValidObjectId(file.id)) {
        emit entityFileDownloadError(file, JyxOAuth::Error::local(QStringLiteral("Entity file id is not a valid cloud id")));
        return;
    }
    QNetworkReply* tokenReply = httpGet(QStringLiteral("storagesecurity/%1").arg(pathSegment(file.id)), QUrlQuery());
    connect(tokenReply, &QNetworkReply::finished, m_session, [this, file, tokenReply] {
        tokenReply->deleteLater();
        if (tokenReply->error() != QNetworkReply::NoError) {
            emit entityFileDownloadError(file, JyxOAuth::Error(tokenReply));
            return;
        }
        JyxOAuth::Error error;
        QUrl const url = blobUrl(QJsonDocument::fromJson(tokenReply->readAll()).object(), &error);
        if (url.isEmpty()) {
            emit entityFileDownloadError(file, error);
            return;
        }
        QNetworkReply* blob = getBlob(url);
        connect(m_session, &JyxOAuth::cancellingCommunications, blob, &QNetworkReply::abort);
        followBlob(this, blob, url, file,
            [this, file](QByteArray const& part, qint64 received, qint64 announced) {
                emit entityFilePartDownloaded(file, part, received, announced);
            },
            [this, file] { emit entityFileDownloaded(file); },
            [this, file](JyxOAuth::Error const& error) { emit entityFileDownloadError(file, error); });
    }, Qt::QueuedConnection);
}

void Auth::addEntityFile(EntityFileInfo const& file, QByteArray const& data)
{
    QString const id = file.id;
    if (!m_session) {
        emit entityFileUploadError(id, JyxOAuth::Error::local(QStringLiteral("Cannot add entity file without authenticated session")));
        return;
    }
    QNetworkReply* tokenReply = httpPost(QStringLiteral("storagesecurity"),
        QJsonDocument(QJsonObject{{QLatin1String("FileName"), file.storageFilePath}}), QUrlQuery());
    connect(tokenReply, &QNetworkReply::finished, m_session, [this, file, data, id, tokenReply] {
        tokenReply->deleteLater();
        if (tokenReply->error() != QNetworkReply::NoError) {
            QjSyncLogger::error(QStringLiteral("Unable to get SAS token"));
            emit entityFileUploadError(id, JyxOAuth::Error(tokenReply));
            return;
        }
        QJsonObject const token = QJsonDocument::fromJson(tokenReply->readAll()).object();
        JyxOAuth::Error error;
        QUrl const url = blobUrl(token, &error);
        if (url.isEmpty()) {
            QjSyncLogger::error(QStringLiteral("Unable to get SAS token"));
            emit entityFileUploadError(id, error);
            return;
        }
        EntityFileInfo copy = file;
        copy.storageContainerName = token.value(QLatin1String("container")).toString();
        copy.url = token.value(QLatin1String("blobUrl")).toString();
        QNetworkRequest request = blobRequest(url);
        request.setRawHeader(QByteArrayLiteral("x-ms-blob-type"), QByteArrayLiteral("BlockBlob"));
        QNetworkReply* blob = getNetwork()->put(request, data);
        JyxOAuth::limitSilence(blob, m_configuration.login.silenceTimeoutMs);
        connect(m_session, &JyxOAuth::cancellingCommunications, blob, &QNetworkReply::abort);
        emit entityFileUploadProgressChanged(copy, 0.0);
        connect(blob, &QNetworkReply::uploadProgress, this, [this, copy](qint64 sent, qint64 total) {
            emit entityFileUploadProgressChanged(copy, total > 0 ? double(sent) / double(total) : 0.0);
        }, Qt::QueuedConnection);
        connect(blob, &QNetworkReply::finished, this, [this, copy, id, blob, url] {
            blob->deleteLater();
            if (!m_session) {
                emit entityFileUploadError(id, JyxOAuth::Error::local(QStringLiteral("Cannot upload entity without authenticated session.")));
                return;
            }
            if (blob->error() != QNetworkReply::NoError) {
                QjSyncLogger::error(QStringLiteral("Unable to upload entity %1 file %2 blob").arg(copy.entityId, id));
                emit entityFileUploadError(id, blobError(blob, url));
                return;
            }
            onUploadReply(postRecord(QStringLiteral("entityFiles"), createJsonEntityFileInfo(copy)), &parseJsonEntityFileInfo,
                [this](EntityFileInfo const& answer) { emit entityFileUploadFinished(answer); },
                [this, copy, id](JyxOAuth::Error const& metadataError) {
                    QjSyncLogger::error(QStringLiteral("Unable to POST metadata for entity %1 file %2").arg(copy.entityId, id));
                    emit entityFileUploadError(id, metadataError);
                });
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void Auth::updateEntityFile(EntityFileInfo const& file, QByteArray const&)
{
    emit entityFileUploadError(file.id, JyxOAuth::Error::local(QStringLiteral("Updating entity files isn't supported")));
}

void Auth::deleteEntityFile(EntityFileInfo const& file)
{
    if (!m_session) {
        emit entityFileDeleteError(
            file, JyxOAuth::Error::local(QStringLiteral("Cannot delete entity file without an authenticated session.")));
        return;
    }
    if (!isValidObjectId(file.id)) {
        emit entityFileDeleteError(file, JyxOAuth::Error::local(QStringLiteral("Entity file id is not a valid cloud id")));
        return;
    }
    QNetworkReply* reply = httpDelete(QStringLiteral("entityFiles/%1").arg(pathSegment(file.id)));
    connect(reply, &QNetworkReply::finished, m_session, [this, file, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            JyxOAuth::Error const error(reply);
            QjSyncLogger::warning(QStringLiteral("Delete error: %1").arg(error.toString()));
            emit entityFileDeleteError(file, error);
            return;
        }
        emit entityFileDeleted(file);
    }, Qt::DirectConnection);
}

} // namespace Quorvane
