/*
 * Gives track window tests a store of their own and replaces the windows' modal prompts with
 * scripted answers, so that no test waits for a user. SetUp() installs the answers and TearDown()
 * removes them before it closes the store. In between, a test builds its data with layout(), opens
 * a window on it with open(), and acts on the window's list through select() and rows().
 */
#pragma once
// Fixture of the track window tests: a fresh settings file per test, an in-memory SQLite store with
// named layouts in countries (with runs, laps, drivers and vehicles where asked), and answers for
// the track windows' questions and messages, recorded.

#include "windows/tracks/TrackManagementWindow.h"
#include "windows/tracks/TrackManagementWindowForm.h"
#include "windows/tracks/TrackPrompts.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Track.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/TimeConstants.h"
#include "store/engine/SqliteStore.h"

#include "../support_OffscreenMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>

#include <memory>

namespace pellwick::test {

// processEvents() alone leaves deleteLater() objects alive, so their events are sent explicitly.
// An object released during one round's processEvents() is destroyed at the start of the next,
// hence several rounds.
inline void settleTracks(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Counts the change values a monitored object sends.
class ChangeCounter : public ChangeMonitor
{
public:
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const&) override { ++count; }
    int count = 0;
};

class TracksFixture : public ::testing::Test
{
protected:
    // GoogleTest calls this once per test suite, and derived fixtures inherit it, so one process
    // may run it several times.
    static void SetUpTestSuite() { installLoggerChannelTables(); }

    void SetUp() override
    {
        // Static, so it counts on across tests: the first runs as PellwickTracksTest1, the second
        // as PellwickTracksTest2, and they share no settings.
        static int number = 0;
        QCoreApplication::setApplicationName(QStringLiteral("PellwickTracksTest%1").arg(++number));
        store = SqliteStore::getStore(true);
        // Reads nameAnswer when the question is asked, so a test may set it at any time before
        // that.
        TrackPrompts::setTrackNameQuestion([this](QWidget*) {
            ++namesAsked;
            return nameAnswer;
        });
        TrackPrompts::setErrorMessage([this](QWidget*, QString const&, QString const& text) { errors.append(text); });
        // Cancel only lets the window carry on after the failure is recorded; a test that expects
        // the question must install its own answer after SetUp().
        TrackPrompts::setOverwriteQuestion([](QWidget*, QString const&, QMessageBox::StandardButtons) {
            ADD_FAILURE() << "unexpected overwrite question";
            return QMessageBox::Cancel;
        });
    }

    void TearDown() override
    {
        // The answers capture this fixture, which is destroyed after the test, so they must not
        // stay installed.
        TrackPrompts::setTrackNameQuestion({});
        TrackPrompts::setErrorMessage({});
        TrackPrompts::setOverwriteQuestion({});
        // Runs pending deletions and events while the store is still open.
        settleTracks();
        store->close();
        store.clear();
    }

    // A track and its layout of that name, in the country, with `runs` sessions of two laps each.
    JyxReference<TrackLayout> layout(QString const& name, QLocale::Country country = QLocale::AnyCountry,
                                     int runs = 0)
    {
        JyxReference<Track> const track = store->newTrack();
        track->setName(name);
        track->setCountry(country);
        JyxReference<TrackLayout> const made = track->newTrackLayout();
        made->setName(name);
        made->setType(TrackLayout::KART);
        made->setStartFinishReceiver(TrackReceiver::GPS);
        made->setSplitReceiver(TrackReceiver::GPS);
        made->setMagnetCount(1);
        made->setIrDelayTime(60 * TD_ONE_SECOND);
        made->setLoopDelayTime(60 * TD_ONE_SECOND);
        // With runs = 2 the layout gets two runs, each with a lap of one 60 s split and a lap of
        // one 61 s split; the default 0 adds none.
        for (int i = 0; i < runs; ++i) {
            RunRef const run = store->newRun();
            run->setTrackLayout(made);
            run->newFirstLap()->addSplitTime(60 * TD_ONE_SECOND);
            run->newLap()->addSplitTime(61 * TD_ONE_SECOND);
        }
        return made;
    }

    // The caller owns the window; held in a local of the test body, it is gone before TearDown()
    // closes the store.
    std::unique_ptr<TrackManagementWindow> open(JyxReference<TrackLayout> const& selected = {})
    {
        auto window = std::make_unique<TrackManagementWindow>(store, false, selected, nullptr);
        settleTracks();
        return window;
    }

    static QStringList rows(TrackManagementWindow const& window)
    {
        QStringList texts;
        QListWidget* const list = window.form()->listTracks;
        for (int row = 0; row < list->count(); ++row)
            texts.append(list->item(row)->text());
        return texts;
    }

    // A missing or duplicate name fails the test, but ASSERT_EQ returns only from this function:
    // the caller continues with the old selection.
    static void select(TrackManagementWindow& window, QString const& name)
    {
        QList<QListWidgetItem*> const found = window.form()->listTracks->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        window.form()->listTracks->setCurrentItem(found.first());
    }

    JyxReference<SqliteStore> store;
    QString nameAnswer;
    int namesAsked = 0;
    QStringList errors;
    OffscreenMessages messages;
};

} // namespace pellwick::test
