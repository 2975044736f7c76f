/*
 * Keeps the tracks in one vector and answers every query straight from it. Changes to the vector
 * sit between the matching begin and end calls, which keeps attached views and persistent indexes
 * in step.
 */
#include "TrackNameModel.h"

void TrackNameModel::setTracks(QVector<Track> tracks)
{
    beginResetModel();
    m_tracks = std::move(tracks);
    endResetModel();
}

int TrackNameModel::rowCount(QModelIndex const& parent) const
{
    // The list is flat: a valid parent is a track, and a track has no children.
    return parent.isValid() ? 0 : m_tracks.size();
}

QVariant TrackNameModel::data(QModelIndex const& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_tracks.size())
        return QVariant();
    Track const& track = m_tracks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return track.name;
    case Qt::UserRole:
        return track.properties;
    default:
        return QVariant();
    }
}

bool TrackNameModel::removeRows(int row, int count, QModelIndex const& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_tracks.size())
        return false;
    // The last row is inclusive: row 2 with count 1 announces 2 to 2.
    beginRemoveRows(parent, row, row + count - 1);
    m_tracks.remove(row, count);
    endRemoveRows();
    return true;
}

QModelIndexList TrackNameModel::match(
    QModelIndex const& start, int role, QVariant const& value, int hits, Qt::MatchFlags flags) const
{
    // Flags must equal this pair exactly; with MatchWrap added, for example, the base class does
    // the search.
    bool const exactText = flags == Qt::MatchFlags(Qt::MatchExactly | Qt::MatchCaseSensitive)
        && (role == Qt::DisplayRole || role == Qt::EditRole) && value.userType() == QMetaType::QString
        && start.isValid() && !start.parent().isValid() && start.model() == this;
    if (!exactText)
        return QAbstractListModel::match(start, role, value, hits, flags);
    QString const text = value.toString();
    QModelIndexList found;
    // Runs from start to the last row without wrapping; a negative hits collects every match.
    for (int row = start.row(); row < m_tracks.size() && (hits < 0 || found.size() < hits); ++row)
        if (m_tracks.at(row).name == text)
            found.append(index(row));
    return found;
}
