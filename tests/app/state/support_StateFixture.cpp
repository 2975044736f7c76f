/*
 * Gives each state test a fresh store, a state object and a log of the signals that state emits.
 * SetUp gives the store to the state before the log connects, so signals from that first setStore
 * are not recorded. The helpers then fill the same store with runs and layouts.
 */
#include "support_StateFixture.h"

#include "state/StatePrompts.h"

#include "settings/JyxUserSettings.h"

#include "model/foundation/TimeConstants.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaMethod>

#include <cmath>

namespace {
int s_testNumber = 0;
}

SignalLog::SignalLog(GlobalState* state)
{
    QMetaObject const* const meta = state->metaObject();
    QMetaMethod const slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
    // Starting at methodOffset leaves out inherited signals such as QObject's destroyed. The slot
    // takes no arguments, so it fits signals of whatever signature.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        QMetaMethod const method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            connect(state, method, this, slot);
    }
}

void SignalLog::record()
{
    // sender() and senderSignalIndex() are only valid inside a slot called by a signal; calling
    // record() directly would dereference null.
    names.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name()));
}

QStringList SignalLog::selection() const
{
    static QStringList const kept = {"runChanged", "runSelectionChanged", "lapChanged", "lapSelectionChanged",
                                     "trackSelectionChanged", "stateReset"};
    QStringList result;
    // Order and repeats are kept, so a signal emitted twice appears twice.
    for (QString const& name : names) {
        if (kept.contains(name))
            result.append(name);
    }
    return result;
}

void StateFixture::SetUp()
{
    QCoreApplication::setApplicationName(QStringLiteral("PellwickStateTest%1").arg(++s_testNumber));
    store = JyxReference<SchemeStore>(new SchemeStore);
    state.reset(new GlobalState);
    state->setStore(store);
    log.reset(new SignalLog(state.get()));
}

void StateFixture::TearDown()
{
    // Taken down in reverse of SetUp; the handlers below are static and would otherwise carry over
    // into the next test.
    log.reset();
    state.reset();
    store.clear();
    StatePrompts::setDeleteQuestion({});
    StatePrompts::setGuestStoreQuestion({});
    JyxUserSettings::setLanguageSwitcher({});
    QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
}

RunRef StateFixture::makeRun(QList<double> const& lapSeconds, JyxReference<TrackLayout> const& layout,
                             int startMinute)
{
    RunRef const run = store->newRun();
    run->setTrackLayout(layout);
    // A startMinute of 90 gives 11:30 UTC.
    run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).addSecs(60 * startMinute));
    if (!lapSeconds.isEmpty()) {
        LapList const laps = run->newLaps(lapSeconds.size());
        // Each lap gets one split, its whole time, rounded to the nearest tick rather than
        // truncated.
        for (int i = 0; i < lapSeconds.size(); ++i)
            laps.at(i)->setSplitTimes({static_cast<qint64>(std::llround(lapSeconds.at(i) * TD_ONE_SECOND))});
    }
    return run;
}

JyxReference<TrackLayout> StateFixture::makeLayout(QString const& name)
{
    JyxReference<Track> const track = store->newTrack();
    track->setName(name);
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    layout->setName(name);
    return layout;
}
