#include "cloud/client/QuorvaneEntityFiles.h"

#include <algorithm>

namespace Quorvane {

namespace {
// The most room set aside for a file before its bytes arrive.
qint64 const MAX_RESERVED_BYTES = 256 * 1024 * 1024;
} // namespace

EntityFilesDownload::EntityFilesDownload(QObject* parent)
    : QObject(parent)
{
}

void EntityFilesDownload::addDownload(EntityFileInfo const& file)
{
    downloads.insert(file, DownloadInfo());
}

void EntityFilesDownload::updateData(EntityFileInfo const& file, QByteArray const& part, double progress)
{
    DownloadInfo& entry = downloads[file];
    // Room for the whole file at its first bytes: grown by doubling instead, a large file would
    // take up to twice its size while it is copied. A listed size past the bound (or a wrong one)
    // only costs the usual growth.
    if (entry.data.isEmpty() && file.size > part.size())
        entry.data.reserve(int(qMin<qint64>(file.size, MAX_RESERVED_BYTES)));
    entry.data.append(part);
    entry.progress = progress;
    emit downloadProgress(file, progress);
}

void EntityFilesDownload::queueTransfer(EntityFileInfo const& file, std::function<void()> start)
{
    m_waiting.append(qMakePair(file, std::move(start)));
    startWaitingTransfers();
}

qint64 EntityFilesDownload::listedBytes(EntityFileInfo const& file)
{
    return qMax<qint64>(file.size, 0);
}

qint64 EntityFilesDownload::bytesHeld() const
{
    qint64 bytes = 0;
    for (auto entry = downloads.cbegin(); entry != downloads.cend(); ++entry) {
        if (m_running.contains(entry.key().id) || (entry->done && !entry->data.isEmpty()))
            bytes += listedBytes(entry.key());
    }
    return bytes;
}

void EntityFilesDownload::releaseData(EntityFileInfo const& file)
{
    auto const entry = downloads.find(file);
    if (entry == downloads.end())
        return;
    entry->data = QByteArray();
    startWaitingTransfers();
}

void EntityFilesDownload::startWaitingTransfers()
{
    while (!stopRequested && m_running.size() < MAX_TRANSFERS && !m_waiting.isEmpty()) {
        if (!m_running.isEmpty() && bytesHeld() + listedBytes(m_waiting.first().first) > budgetBytes)
            break;
        QPair<EntityFileInfo, std::function<void()>> const next = m_waiting.takeFirst();
        m_running.insert(next.first.id);
        next.second();
    }
}

void EntityFilesDownload::transferEnded(EntityFileInfo const& file)
{
    if (m_running.remove(file.id))
        startWaitingTransfers();
}

void EntityFilesDownload::completeDownload(EntityFileInfo const& file)
{
    DownloadInfo& entry = downloads[file];
    entry.progress = 1.0;
    entry.done = true;
    emit fileArrived(file);
    transferEnded(file);
    completeIfFinished();
}

void EntityFilesDownload::errorDownload(EntityFileInfo const& file, JyxOAuth::Error const& fileError)
{
    // What came of a failed file is of no use to anyone.
    DownloadInfo& entry = downloads[file];
    entry.error = fileError;
    entry.data = QByteArray();
    emit downloadError(file, fileError);
    transferEnded(file);
    completeIfFinished();
}

void EntityFilesDownload::doneAddingDownloads()
{
    m_listingDone = true;
    completeIfFinished();
}

bool EntityFilesDownload::areAllDownloadsComplete() const
{
    return std::all_of(downloads.cbegin(), downloads.cend(),
        [](DownloadInfo const& entry) { return entry.done || entry.error.networkError != 0; });
}

double EntityFilesDownload::totalProgress() const
{
    if (downloads.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (DownloadInfo const& entry : downloads)
        sum += entry.done ? 1.0 : entry.progress;
    return sum / downloads.size();
}

double EntityFilesDownload::progressOf(qint64 received, qint64 total, qint64 listedSize)
{
    qint64 const whole = total > 0 ? total : listedSize;
    if (whole <= 0 || received <= 0)
        return 0.0;
    return std::min(1.0, double(received) / double(whole));
}

void EntityFilesDownload::completeIfFinished()
{
    // Files finish while later pages are still being listed: only the last page may end it.
    if (m_completed || !m_listingDone || !areAllDownloadsComplete())
        return;
    m_completed = true;
    emit downloadComplete();
}

} // namespace Quorvane
