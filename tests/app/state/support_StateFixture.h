#pragma once
// Fixture of the shared-state tests: each test gets a fresh settings file (a fresh application
// name below the test main's temporary config folder), a MemoryStore and its own GlobalState
// on it, and a log of every signal the state emits, in order across all signals.
//
// The log is connected after the state's own handlers, like every view: a handler's signals
// (cursor, extra cursor, play mode) come before the selection signal that caused them.

#include "QStringPrinter.h"
#include "state/GlobalState.h"

#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/storage/MemoryStore.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include <memory>
#include <ostream>

// Readable names in failure messages.
class SignalLog : public QObject
{
    Q_OBJECT

public:
    explicit SignalLog(GlobalState* state);

    // Every signal by name, in emission order.
    QStringList names;
    // Only the selection signals: runChanged, runSelectionChanged, lapChanged,
    // lapSelectionChanged, trackSelectionChanged, stateReset.
    QStringList selection() const;
    int count(QString const& name) const { return names.count(name); }
    void clear() { names.clear(); }

public slots:
    void record();
};

// A store whose unit scheme the test sets, counting how often it was asked.
class SchemeStore : public MemoryStore
{
public:
    UnitScheme scheme = UNIT_SCHEME_METRIC;
    int asked = 0;
    UnitScheme getCurrentUnitScheme() override
    {
        ++asked;
        return scheme;
    }
};

class StateFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A run of the store with one lap per lap time in seconds (one split each).
    RunRef makeRun(QList<double> const& lapSeconds, JyxReference<TrackLayout> const& layout = {},
                   int startMinute = 0);
    JyxReference<TrackLayout> makeLayout(QString const& name);
    static LapRef lap(RunRef const& run, int index) { return run->getLaps().at(index); }

    JyxReference<SchemeStore> store;
    std::unique_ptr<GlobalState> state;
    std::unique_ptr<SignalLog> log;
};
