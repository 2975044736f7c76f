#pragma once
// SqliteTrack: a track of the store's library, one object per row of the table tracks.
//
// The columns are loaded together on the first read and kept (TrackData); setters write one
// column each and stamp updatedOn. A setter compares with the loaded value and returns when it
// is equal; before anything was loaded it always writes and sends the time stamp's change value
// and its field (nobody can have seen the old value, but the edit still counts as one). setRemoved always loads. Names are cut to 256
// characters when written and when loaded.
//
// Removal is soft: the schema's trigger marks every layout of the track removed. The store keeps
// the ids of the layouts one removal marked, so that restoring the track brings back exactly
// those and never a layout that had been removed on its own before. GUI thread only.

#include "model/entities/Track.h"
#include "model/storage/Store.h"
#include "store/rows/SqliteLibraryRow.h"

#include <utility>

namespace SqliteRows {

struct TrackData
{
    bool removed = false;
    QString name;
    bool official = false;
    Location2D location;
    int country = 0;
};

} // namespace SqliteRows

class SqliteTrack : public SqliteLibraryRow<SqliteTrack, SqliteRows::TrackData>, public virtual Track
{
public:
    static Store::ObjectType const s_objectType = Store::TRACK;

    using SqliteLibraryRow::SqliteLibraryRow;

    // Loads the row's values unless they are loaded; throws when the row does not exist.
    void ensureData() const;
    // Takes the values from the query's current row, unless values are loaded: the columns of
    // COLUMNS, in that order, from column `first` on. Lists that read many rows at once load them so.
    void loadRow(SqliteStore::Query& query, int first) const;
    static QString const COLUMNS;

    void setRemoved(bool removed) override;
    bool isRemoved() const override;
    // Every layout of the track, removed ones included, read anew on every call.
    QList<JyxReference<TrackLayout>> getLayouts() override;
    void setLocation(Location2D const& location) override;
    Location2D getLocation() override;
    QString getName() override;
    void setName(QString const& name) override;
    bool isOfficial() override;
    void setOfficial(bool official) override;
    QLocale::Country getCountry() override;
    void setCountry(QLocale::Country const& country) override;
    // A new layout row under this track; null when the store's factory gives none.
    JyxReference<TrackLayout> newTrackLayout() override;

    // The package record (also the track file's): the row id first, which the package reader
    // consumes itself; readFromStream starts after it.
    void writeToStream(JyxDataStream& stream) override;
    bool readFromStream(QDataStream& stream, ExportablePackage& package, int version) override;

private:
    friend class SqliteLibraryRow;
    static constexpr SqliteRows::LibraryRowNames NAMES{"track", "tracks"};

    // The library row's write, with the field as the change value (a Track::Fields).
    template <class Apply> void finishWrite(SqliteStore::Query& query, Track::Fields field, Apply&& apply)
    {
        SqliteLibraryRow::finishWrite(query, QVariant::fromValue(field), std::forward<Apply>(apply));
    }
};
