#pragma once
// Fixture of the session browser and session properties tests: a fresh settings file per test,
// a MemoryStore made current in the program's GlobalState, runs on named layouts with drivers
// and vehicles, and an answerer for the modal boxes and file dialogs the windows open.

#include "state/GlobalState.h"

#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"

#include "../support_OffscreenMessages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace pellwick::test {

inline void settle(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Records the change values a monitored object sends.
class ChangeRecorder : public ChangeMonitor
{
public:
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
    QList<QVariant> values;
};

// Answers the modal windows that come up while it lives: message boxes are recorded (title and
// text) and answered with `button`; a file dialog gets `fileName` and is accepted.
class ModalAnswerer
{
public:
    explicit ModalAnswerer(QString fileName = QString(), QMessageBox::StandardButton button = QMessageBox::Ok)
        : m_fileName(fileName)
        , m_button(button)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(5);
    }

    QStringList titles;
    QStringList texts;

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            titles.append(box->windowTitle());
            texts.append(box->text());
            QAbstractButton* button = box->button(m_button);
            if (!button)
                button = box->buttons().value(0);
            button->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->selectFile(m_fileName);
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        }
    }

    QString m_fileName;
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
};

class BrowserFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int number = 0;
        QCoreApplication::setApplicationName(QStringLiteral("PellwickBrowserTest%1").arg(++number));
        store = JyxReference<MemoryStore>(new MemoryStore);
        state()->setStore(store);
    }

    void TearDown() override
    {
        state()->reset();
        settle();
        state()->closeStore();
        store.clear();
        QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
    }

    static GlobalState* state() { return GlobalState::instance(); }

    JyxReference<TrackLayout> makeLayout(QString const& name, QString const& trackName = QString())
    {
        JyxReference<Track> const track = store->newTrack();
        track->setName(trackName.isNull() ? name : trackName);
        JyxReference<TrackLayout> const layout = track->newTrackLayout();
        layout->setName(name);
        return layout;
    }

    DriverRef makeDriver(QString const& name)
    {
        DriverRef const driver = store->newDriver();
        driver->setName(name);
        return driver;
    }

    VehicleRef makeVehicle(QString const& name)
    {
        VehicleRef const vehicle = store->newVehicle();
        vehicle->setName(name);
        return vehicle;
    }

    // A run with laps of the given times (one split each), started `startMinute` minutes after
    // 2024-05-01 10:00 UTC.
    RunRef makeRun(QList<double> const& lapSeconds, JyxReference<TrackLayout> const& layout = {},
                   int startMinute = 0, DriverRef const& driver = {}, VehicleRef const& vehicle = {})
    {
        RunRef const run = store->newRun();
        run->setTrackLayout(layout);
        run->setDriver(driver);
        run->setVehicle(vehicle);
        run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).addSecs(60 * startMinute));
        addLaps(run, lapSeconds);
        return run;
    }

    static void addLaps(RunRef const& run, QList<double> const& lapSeconds)
    {
        if (lapSeconds.isEmpty())
            return;
        LapList const laps = run->newLaps(lapSeconds.size());
        for (int i = 0; i < lapSeconds.size(); ++i)
            laps.at(i)->setSplitTimes({qint64(lapSeconds.at(i) * TD_ONE_SECOND)});
    }

    JyxReference<MemoryStore> store;
    OffscreenMessages messages;
};

} // namespace pellwick::test
