#pragma once
// OriginalDatafilesDownload: the handle of one on-demand fetch of a run's original data files
// (QjStore::downloadOriginalDatafiles). downloadComplete() comes once when the fetch has ended;
// errorText is empty unless it failed, and then holds the text to show.

#include <QObject>
#include <QString>

class OriginalDatafilesDownload : public QObject
{
    Q_OBJECT

public:
    explicit OriginalDatafilesDownload(QObject* parent = nullptr);

    QString errorText;

    // Sets errorText and ends the fetch.
    void setDownloadError(QString const& text);
    void setDownloadComplete();

signals:
    void downloadComplete();

private:
    bool m_ended = false;
};
