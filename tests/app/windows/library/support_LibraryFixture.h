#pragma once
// Shared fixture of the library dialog tests: a memory store handed to GlobalState, helpers that
// make channels, drivers, vehicles and runs, a folder of made-up driver icons, and modal
// dialogs answered from the event loop.

#include "settings/JyxSettings.h"
#include "state/GlobalState.h"

#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/platform/Icons.h"
#include "model/storage/MemoryStore.h"

#include "CutTexts.h"
#include "support_OffscreenMessages.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace pellwick::test {

class LibraryFixture : public ::testing::Test
{
protected:
    // Each test on a settings file of its own.
    void SetUp() override
    {
        static int s_testNumber = 0;
        QCoreApplication::setApplicationName(QStringLiteral("PellwickLibraryTest%1").arg(++s_testNumber));
        GlobalState::instance()->setStore(store);
    }
    void TearDown() override
    {
        GlobalState::instance()->closeStore();
        setDriverIconFolder(QString());
    }

    ChannelRef makeChannel(QString const& name, Channel::Type type = Channel::TYPE_SPEED)
    {
        ChannelRef const channel = store->newChannel();
        channel->setType(type);
        channel->setDisplayName(name);
        channel->setShortDisplayName(name.left(3));
        return channel;
    }

    DriverRef makeDriver(QString const& name, QString const& icon = QString())
    {
        DriverRef const driver = store->newDriver();
        driver->setName(name);
        driver->setIcon(icon);
        return driver;
    }

    VehicleRef makeVehicle(QString const& name)
    {
        VehicleRef const vehicle = store->newVehicle();
        vehicle->setName(name);
        return vehicle;
    }

    TrackLayoutRef makeLayout(QString const& name)
    {
        TrackLayoutRef const layout = store->newTrack()->newTrackLayout();
        layout->setName(name);
        return layout;
    }

    RunRef makeRun(int laps, TrackLayoutRef const& layout, DriverRef const& driver, VehicleRef const& vehicle = {})
    {
        RunRef const run = store->newRun();
        run->setTrackLayout(layout);
        run->setDriver(driver);
        run->setVehicle(vehicle);
        if (laps > 0)
            run->newLaps(laps);
        return run;
    }

    static void logIn(QString const& userId)
    {
        JyxSettings::setMostRecentUser(
            JyxSettings::User(userId, userId, userId, {}, {}, QDateTime::currentDateTimeUtc(), {}));
    }

    // A driver-icon folder with these icon names ("People/a", ...); a name ending in "!" gets
    // only its 32 pixel file.
    void useIcons(QStringList const& names)
    {
        for (QString name : names) {
            bool const largeOnly = name.endsWith(QLatin1Char('!'));
            if (largeOnly)
                name.chop(1);
            QDir(icons.path()).mkpath(name.section(QLatin1Char('/'), 0, 0));
            for (int size : {16, 32}) {
                if (size == 16 && largeOnly)
                    continue;
                QImage image(size, size, QImage::Format_ARGB32);
                image.fill(Qt::darkCyan);
                image.save(QStringLiteral("%1/%2%3.png").arg(icons.path(), name).arg(size));
            }
        }
        setDriverIconFolder(icons.path());
    }

    // The names a list shows, top to bottom.
    static QStringList listed(QAbstractItemModel const* list)
    {
        QStringList names;
        for (int row = 0; row < list->rowCount(); ++row)
            names.append(list->index(row, 0).data().toString());
        return names;
    }

    // Makes the row of that name current.
    static void selectName(QAbstractItemView* view, QString const& name)
    {
        QModelIndexList const found
            = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        view->setCurrentIndex(found.first());
    }

    // Shows the dialog, then selects each name of its list in turn and expects no cut text; with
    // PELLWICK_SCREENSHOTS naming a folder, keeps a picture "<prefix>-<first word>.png" of each.
    static void expectTextsWholeFor(QDialog* dialog, QAbstractItemView* list, QStringList const& names,
                                    QString const& prefix)
    {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
        for (QString const& name : names) {
            selectName(list, name);
            settleLayout();
            EXPECT_EQ(cutTexts(dialog), QStringList()) << name.toStdString();
            if (!folder.isEmpty())
                dialog->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, prefix, name.section(QLatin1Char(' '), 0, 0)));
        }
    }

    // Runs `answer` on the dialog of the given class once it is the active modal widget; any
    // other modal widget is a failure and is closed, so the test goes on.
    template <class Dialog> static void whenModal(std::function<void(Dialog*)> answer)
    {
        QTimer::singleShot(0, [answer] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<Dialog*>(modal)) {
                answer(dialog);
                return;
            }
            ADD_FAILURE() << "another modal widget: " << (modal ? modal->metaObject()->className() : "none");
            if (modal)
                modal->close();
        });
    }

    JyxReference<MemoryStore> store{new MemoryStore};
    QTemporaryDir icons;
    OffscreenMessages messages;
};

} // namespace pellwick::test
