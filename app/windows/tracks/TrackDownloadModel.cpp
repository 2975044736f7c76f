/*
 * Presents the manager's track list as a flat table of status, name and country. A fetched list
 * replaces the rows in a model reset; after that, download and error signals update single rows
 * and announce the change, so views and the dialog follow along. Custom roles hand the dialog the
 * raw file, local layout, status and country of a row, and the status also decides whether the row
 * can be selected.
 */
#include "windows/tracks/TrackDownloadModel.h"

#include "windows/tracks/CountryModel.h"

#include "model/platform/Icons.h"
#include "model/values/Countries.h"
#include "trackdatabase/TrackDownloadManager.h"

#include <utility>

TrackDownloadModel::TrackDownloadModel(TrackDownloadManager* manager, QObject* parent)
    : QAbstractItemModel(parent)
    , manager(manager)
{
    connect(manager, &TrackDownloadManager::trackDownloaded, this, &TrackDownloadModel::handleTrackDownloaded);
    connect(manager, &TrackDownloadManager::trackDownloadError, this, &TrackDownloadModel::handleTrackDownloadError);
    connect(manager, &TrackDownloadManager::trackListFetched, this, &TrackDownloadModel::handleTrackListFetched);
}

QModelIndex TrackDownloadModel::index(int row, int column, QModelIndex const&) const
{
    // The row doubles as the internal id; since parent() returns an invalid index, the rows form a
    // single level.
    return createIndex(row, column, quintptr(row));
}

QModelIndex TrackDownloadModel::parent(QModelIndex const&) const
{
    return {};
}

int TrackDownloadModel::rowCount(QModelIndex const&) const
{
    return tracks.size();
}

int TrackDownloadModel::columnCount(QModelIndex const&) const
{
    return 3;
}

QVariant TrackDownloadModel::data(QModelIndex const& index, int role) const
{
    // Covers the invalid index as well, whose row is -1.
    if (index.row() < 0 || index.row() >= tracks.size())
        return {};
    CloudTrack const& track = tracks.at(index.row());
    // These roles are answered before the column is looked at, so the dialog can ask column 0 for
    // the country or the file.
    switch (role) {
    case TypeRole:
        return track.type;
    case FileRole:
        return track.data;
    case LocalLayoutRole:
        return QVariant::fromValue(track.localLayout);
    case StatusRole:
        return track.status;
    case CountryRole:
        return int(getCountryFromCode(track.countryCode));
    case CountryCodeRole:
        return track.countryCode;
    default:
        break;
    }
    switch (index.column()) {
    case 0:
        return statusData(track, role);
    case 1:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return track.name;
        return {};
    case 2:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return getTranslatedCountryName(track.countryCode);
        if (role == Qt::DecorationRole)
            return CountryModel::flagOrWorldIcon(getCountryFromCode(track.countryCode));
        return {};
    default:
        return {};
    }
}

QVariant TrackDownloadModel::statusData(CloudTrack const& track, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (track.status) {
        case CloudTrack::UnknownStatus:
            return tr("Unknown");
        case CloudTrack::UpToDateStatus:
            return tr("Up to date");
        case CloudTrack::DownloadableStatus:
            // A downloadable track that already has a local layout is an update to it, otherwise
            // it is new.
            return track.localLayout ? tr("Has changes") : tr("New");
        case CloudTrack::ErrorStatus:
            return tr("Error");
        default:
            return {};
        }
    case Qt::DecorationRole:
        switch (track.status) {
        case CloudTrack::UnknownStatus:
            return getIcon(QStringLiteral("update"));
        case CloudTrack::UpToDateStatus:
            return getIcon(QStringLiteral("tick"));
        case CloudTrack::DownloadableStatus:
            return getIcon(QStringLiteral("download"));
        case CloudTrack::ErrorStatus:
            return getIcon(QStringLiteral("error"));
        default:
            return {};
        }
    case Qt::ToolTipRole:
        switch (track.status) {
        case CloudTrack::UnknownStatus:
            return tr("Download status unknown");
        case CloudTrack::UpToDateStatus:
            return tr("Local track is up to date");
        case CloudTrack::DownloadableStatus:
            return tr("Track can be downloaded");
        case CloudTrack::ErrorStatus:
            // Shows the message kept by handleTrackDownloadError(), or the general text if none is
            // stored under this name.
            return errors.value(track.normalizedName, tr("There was a problem downloading the track"));
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant TrackDownloadModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractItemModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return tr("Status", "status of the download");
    case 1:
        return tr("Name");
    case 2:
        return tr("Country");
    default:
        return {};
    }
}

Qt::ItemFlags TrackDownloadModel::flags(QModelIndex const& index) const
{
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    // Rows in another state are greyed out and cannot be selected. When a status changes, the
    // dataChanged signal makes views ask for the flags again.
    if (index.data(StatusRole).toInt() == CloudTrack::DownloadableStatus && index.row() < tracks.size())
        return flags | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return flags & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void TrackDownloadModel::handleTrackListFetched(QList<CloudTrack> list)
{
    beginResetModel();
    // Messages belong to the previous list; kept, they could appear on a track of the same name in
    // the new one.
    errors.clear();
    tracks = std::move(list);
    endResetModel();
}

void TrackDownloadModel::handleTrackDownloaded(CloudTrack track)
{
    for (int row = 0; row < tracks.size(); ++row) {
        if (tracks.at(row).matchByNameAndType(track)) {
            // Swaps in the whole entry, file bytes and status included, which is why the signal
            // covers columns 0 to 2. Just the first match is replaced, and a track that is not in
            // the list is ignored.
            tracks[row] = std::move(track);
            emit dataChanged(index(row, 0), index(row, 2));
            return;
        }
    }
}

void TrackDownloadModel::handleTrackDownloadError(CloudTrack track, QString message)
{
    for (int row = 0; row < tracks.size(); ++row) {
        // Compares with operator== here, not by name and type as for a finished download.
        if (tracks.at(row) == track) {
            errors.insert(track.normalizedName, message);
            // The message is stored before the signal goes out, so a view that reacts to it
            // already finds the tooltip text. Column 0 alone depends on the status, so it alone is
            // announced.
            tracks[row].status = CloudTrack::ErrorStatus;
            emit dataChanged(index(row, 0), index(row, 0));
            return;
        }
    }
}
