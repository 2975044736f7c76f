/*
 * Ends a fetch once: after the first call of either method, later ones neither change the text nor
 * emit again.
 */
#include "cloud/sync/OriginalDatafilesDownload.h"

OriginalDatafilesDownload::OriginalDatafilesDownload(QObject* parent)
    : QObject(parent)
{
}

void OriginalDatafilesDownload::setDownloadError(QString const& text)
{
    if (m_ended)
        return;
    // Set before the signal, so its receivers can read it.
    errorText = text;
    setDownloadComplete();
}

void OriginalDatafilesDownload::setDownloadComplete()
{
    if (m_ended)
        return;
    m_ended = true;
    emit downloadComplete();
}
