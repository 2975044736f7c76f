#pragma once
// The logger's tracks as the setup window's editable track-name box lists them: one row per track,
// its name as the text (display and edit roles) and its property map under Qt::UserRole.
//
// The whole list is set in one go (one model reset), so a logger with hundreds of tracks costs no
// per-row items or insertions; rows are removed one at a time. Exact, case-sensitive text look-ups
// (QComboBox::findText) compare the names directly. GUI thread only.

#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <QVector>

class TrackNameModel : public QAbstractListModel
{
    Q_OBJECT

public:
    struct Track
    {
        QString name;
        QVariant properties;
    };

    using QAbstractListModel::QAbstractListModel;

    void setTracks(QVector<Track> tracks);

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;
    QModelIndexList match(QModelIndex const& start, int role, QVariant const& value, int hits = 1,
        Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

private:
    QVector<Track> m_tracks;
};
