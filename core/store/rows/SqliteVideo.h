#pragma once
// SqliteVideo: a video clip of a run, one object per row of the table videos.
//
// The columns are loaded together on the first read and kept (VideoData); setters write one
// column each and stamp updatedOn. A setter compares with the loaded value and returns when it
// is equal; before anything was loaded it always writes and sends only the time stamp's 1. The
// row's own change value is always the empty QVariant.
//
// While loaded, the row watches its run: when the run is removed the values are dropped (the
// start-up maintenance removes the run's videos) and one empty change value is sent.
// GUI thread only.

#include "model/entities/Video.h"
#include "store/rows/SqliteSyncableObject.h"
#include "model/storage/Store.h"

#include <QFileInfo>
#include <QScopedPointer>

class SqliteVideo : public SqliteStore::SyncableObject, public virtual Video
{
public:
    static Store::ObjectType const s_objectType = Store::VIDEO;

    // A row object for an existing row; nothing is read.
    SqliteVideo(JyxReference<SqliteStore> const& store, int id);
    ~SqliteVideo() override;

    // Inserts a new row of the run and returns an object for it (not entered into the store's
    // identity map: the store's factory does that).
    static JyxReference<SqliteVideo> createObject(JyxReference<SqliteStore> const& store, JyxReference<Run> const& run);

    QString getObjectTypeName() const override;
    QString getTableName() const override;

    // Loads the row's values unless they are loaded, and starts watching the run; throws when
    // the row does not exist.
    void ensureData() const;
    // Drops the loaded values and stops watching the run.
    void forgetData();
    bool isDataLoaded() const { return !m_data.isNull(); }

    // Changes of the watched run.
    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    void setRemoved(bool removed) override;
    bool isRemoved() const override;
    QFileInfo getPath() override;
    // Stores the file's absolute path.
    void setPath(QFileInfo const& path) override;
    // A NULL angle reads as Video::DEFAULT_ANGLE.
    QString getAngle() override;
    void setAngle(QString const& angle) override;
    qint64 getDuration() override;
    void setDuration(qint64 const& duration) override;
    qint64 getOffset() override;
    void setOffset(qint64 const& offset) override;
    Quality getQuality() override;
    void setQuality(Quality const& quality) override;
    // Null for a run id below 1.
    JyxReference<Run> getRun() override;
    int getRunId() const;

private:
    struct VideoData
    {
        bool removed = false;
        int runId = -1;
        QFileInfo path;
        QString angle;
        qint64 duration = 0;
        qint64 offset = 0;
        Quality quality = QUALITY_ORIGINAL;
    };

    // Writes one column (a code constant), stamps updatedOn, then, when loaded, applies the new
    // value and sends the empty change value.
    template <class Apply> void updateValue(QString const& column, QVariant const& value, Apply&& apply);

    mutable QScopedPointer<VideoData> m_data;
};
