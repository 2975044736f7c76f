#pragma once
// TrackDownloadModel: the table behind the download dialog. One row per track of the online list
// that a TrackDownloadManager fetched, in list order, with its download status, name and country.
// It follows the manager's results: a row turns Up to date, Has changes / New, or Error once its
// file is in. Only rows whose file can be downloaded into the store are selectable. Error messages
// are kept by normalized name, so tracks that share one show the same (latest) message.
// GUI thread only.

#include "trackdatabase/CloudTrack.h"

#include <QAbstractItemModel>
#include <QList>
#include <QMap>

class TrackDownloadManager;

class TrackDownloadModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        TypeRole = Qt::UserRole + 22, // 278: TrackLayout::Type as an integer
        FileRole = Qt::UserRole + 45, // 301: the downloaded file
        LocalLayoutRole = Qt::UserRole + 46, // 302: the matching local layout ("TrackLayoutRef")
        StatusRole = Qt::UserRole + 47, // 303: CloudTrack::Status
        CountryRole = Qt::UserRole + 50, // 306: QLocale::Country
        CountryCodeRole = Qt::UserRole + 51, // 307: the two-letter code
    };

    TrackDownloadModel(TrackDownloadManager* manager, QObject* parent);

    QModelIndex index(int row, int column, QModelIndex const& parent = QModelIndex()) const override;
    QModelIndex parent(QModelIndex const& child) const override;
    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;

public slots:
    void handleTrackListFetched(QList<CloudTrack> tracks);
    void handleTrackDownloaded(CloudTrack track);
    void handleTrackDownloadError(CloudTrack track, QString message);

private:
    QVariant statusData(CloudTrack const& track, int role) const;

    QList<CloudTrack> tracks;
    QMap<QString, QString> errors;
    TrackDownloadManager* manager;
};
