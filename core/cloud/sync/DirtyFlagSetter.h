#pragma once
// DirtyFlagSetter: one pass of a sync cycle over the dirty flags (property 16) of every object
// of the syncable tables of the inner SQLite store.
//
// The first pass of a cycle marks objects processing (from any flag) once the client state is
// built; the final pass marks the objects still processing clean. Objects whose upload failed
// three times or more are left out unless the pass resets the failed-upload counts. Given the
// flags that the client-state build read, a pass changes only objects whose flag still reads
// the same: an object edited after its state was read keeps its modified flag. A pass from a
// flag other than modified pages through the stored flags and visits only the objects whose
// flag may be that one; the count of objects to visit is then an upper bound. Construction runs
// no SQL.
//
// Each step updates up to 500 objects in the store transaction "setObjectDirtyFlagTransaction"
// and arms the next step with a zero-delay timer; tables are visited in the store's table order
// and each table by increasing row id, a page starting after the last id of the one before, so
// rows added or removed between steps never make a page skip others. A step that fails is
// rolled back as a whole and ends the pass with settingError(). GUI thread only.

#include "cloud/sync/DirtyFlagSnapshot.h"
#include "model/entities/WithDirtyFlag.h"
#include "model/foundation/JyxReference.h"

#include <QObject>
#include <QString>

class SqliteStore;

class DirtyFlagSetter : public QObject
{
    Q_OBJECT

public:
    static int const PAGE_SIZE = 500;

    DirtyFlagSetter(QObject* parent, JyxReference<SqliteStore> const& store, WithDirtyFlag::DirtyFlag fromFlag,
        WithDirtyFlag::DirtyFlag toFlag, bool resetUnsyncableCount);
    ~DirtyFlagSetter() override;

    // Limits the pass to the objects of the snapshot whose flag still reads as recorded there.
    void setSnapshot(DirtyFlagSnapshot const& snapshot);

    // Counted by the first step that reaches a syncable table; 0 until then.
    int getObjectsToSetCount() const { return m_objectsToSetCount; }
    int getObjectsSetCount() const { return m_objectsSetCount; }
    int calculateObjectsToSetCount() const;

public slots:
    void run();
    void stop();

signals:
    void settingComplete();
    void settingError();
    void settingUpdated();
    void stopped();

private:
    struct Page
    {
        int rows = 0; // read, a full page when PAGE_SIZE
        int lastId = 0;
        int visited = 0; // objects the rule was applied to
    };
    // Updates the page after m_lastId of the table in hand.
    Page updatePage();
    void update(WithDirtyFlag* object, QString const& table, int id);
    void scheduleNext();

    JyxReference<SqliteStore> m_store;
    WithDirtyFlag::DirtyFlag m_fromFlag;
    WithDirtyFlag::DirtyFlag m_toFlag;
    int m_objectsToSetCount = 0;
    bool m_counted = false;
    bool m_resetUnsyncableCount;
    int m_objectsSetCount = 0;
    int m_tableIndex = 0;
    int m_lastId = 0;
    bool m_stopRequested = false;
    bool m_ended = false;
    bool m_useSnapshot = false;
    DirtyFlagSnapshot m_snapshot;
};
