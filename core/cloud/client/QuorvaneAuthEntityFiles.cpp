// Quorvane::Auth: entity files (listing, storage tokens, blob transfers, metadata, deletion).

#include "cloud/client/QuorvaneAuth.h"

#include "cloud/client/QuorvaneJson.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/platform/JyxNetworkAccessManager.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QPointer>

namespace Quorvane {

namespace {

qint64 const BLOB_READ_BUFFER_BYTES = 1024 * 1024;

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
            QNetworkReply* tokenReply = httpGet(QStringLiteral("storagesecurity/%1").arg(pathSegment(file.id)), QUrlQuery());
            connect(tracker, &EntityFilesDownload::stopped, tokenReply, &QNetworkReply::abort);
            tracker->addDownload(file);
            downloadListedFile(tracker, file, tokenReply);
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
        // The bytes are taken as they arrive (readyRead): the read-ahead waits for them, and
        // downloadProgress comes at most every 150 ms.
        connect(blob, &QNetworkReply::readyRead, this, [tracker, file, blob, received = qint64(0)]() mutable {
            if (!tracker || blob->error() != QNetworkReply::NoError)
                return;
            QByteArray const part = blob->readAll();
            received += part.size();
            tracker->updateData(file, part, EntityFilesDownload::progressOf(received, announcedLength(blob), file.size));
        });
        connect(blob, &QNetworkReply::finished, this, [tracker, file, blob, url] {
            blob->deleteLater();
            if (!tracker)
                return;
            if (blob->error() != QNetworkReply::NoError) {
                tracker->errorDownload(file, blobError(blob, url));
                return;
            }
            QByteArray const rest = blob->readAll();
            if (!rest.isEmpty())
                tracker->updateData(file, rest, 1.0);
            tracker->completeDownload(file);
        }, Qt::QueuedConnection);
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
        connect(blob, &QNetworkReply::readyRead, this, [this, file, blob, received = qint64(0)]() mutable {
            if (blob->error() != QNetworkReply::NoError)
                return;
            QByteArray const part = blob->readAll();
            received += part.size();
            emit entityFilePartDownloaded(file, part, received, announcedLength(blob));
        });
        connect(blob, &QNetworkReply::finished, this, [this, file, blob, url] {
            blob->deleteLater();
            if (blob->error() != QNetworkReply::NoError) {
                emit entityFileDownloadError(file, blobError(blob, url));
                return;
            }
            QByteArray const rest = blob->readAll();
            if (!rest.isEmpty())
                emit entityFilePartDownloaded(file, rest, rest.size(), rest.size());
            emit entityFileDownloaded(file);
        }, Qt::QueuedConnection);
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
