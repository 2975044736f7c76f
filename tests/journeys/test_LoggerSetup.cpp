// A logger's setup from the main window: the logger's volume is mounted (a line of the mount table
// the device notifier watches), the Devices menu appears with the logger, its setup window opens,
// the store's track is copied to the logger and chosen, the driver's name typed, and OK writes the
// setup files onto the volume; read back, they hold what was set.

#include "support_Journey.h"

#include "devices/DeviceNotifier.h"
#include "setup/SetupWindow.h"
#include "setup/SetupWindowForm.h"
#include "windows/main/MainWindowForm.h"

#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoTracks.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"

#include "QStringPrinter.h"

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <cstring>

using namespace pellwick::test;

namespace {

class LoggerSetup : public JourneyTest
{
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        QDir root(m_folder->path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("volume/Setup")) && root.mkpath(QStringLiteral("labels")));
        m_volume = root.absoluteFilePath(QStringLiteral("volume"));
        m_mountInfo = root.absoluteFilePath(QStringLiteral("mountinfo"));
        // udev's by-label folder: the volume's label links to its device.
        ASSERT_TRUE(QFile::link(QStringLiteral("../../sdb1"), root.absoluteFilePath(QStringLiteral("labels/DRAMO"))));
        mount(false);
        m_notifier = std::make_unique<DeviceNotifier>(m_mountInfo, root.absoluteFilePath(QStringLiteral("labels")));
        m_notifier->registerForUSBNotifications();
        DeviceNotifier::setNotifier(m_notifier.get());
    }
    void TearDown() override
    {
        JourneyTest::TearDown();
        m_notifier.reset();
    }

    // The mount table, with or without the logger's volume; the notifier reads it again as it does
    // when the kernel flags a change.
    void mount(bool logger)
    {
        QFile file(m_mountInfo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("22 1 8:1 / / rw shared:1 - ext4 /dev/loop0 rw\n");
        if (logger)
            file.write("40 1 8:17 / " + QFile::encodeName(m_volume) + " rw,nosuid shared:2 - vfat /dev/sdb1 rw\n");
        file.close();
        if (m_notifier)
            m_notifier->rescan();
    }

    QString m_volume;
    QString m_mountInfo;
    std::unique_ptr<DeviceNotifier> m_notifier;
};

TEST_F(LoggerSetup, TheStoresTrackAndTheDriverReachTheLoggersSetupFiles)
{
    // The logger as it comes: its defaults, one track of its own.
    QDir const setupFolder(m_volume + QStringLiteral("/Setup"));
    QMap<QString, QVariant> onLogger = DramoSetup::getDefaultSetup();
    {
        DramoSetup::TrackInfo own;
        std::strncpy(own.name.data(), "Lonato", DramoSetup::TRACK_NAME_SIZE);
        own.magnetCount = 1;
        onLogger = DramoSetup::parseTracksIntoProperties({own}, onLogger);
    }
    onLogger.insert(QStringLiteral("TrackName"), QStringLiteral("Lonato"));
    DramoSetup::saveSetup(setupFolder, onLogger, DramoSetup::BIT_SETUP_ALL);

    // The store's track: two magnets a lap, timed by magnet.
    openMainWindow();
    {
        JyxReference<TrackLayout> layout = m_store->newTrack()->newTrackLayout();
        layout->setName(QStringLiteral("Circuit de Test"));
        layout->setStartFinishReceiver(TrackReceiver::MAGNET);
        layout->setSplitReceiver(TrackReceiver::MAGNET);
        layout->setMagnetCount(2);
    }
    MainDockingWindow* const window = m_window.get();
    QMenu* const devices = window->form()->menuDevices;
    EXPECT_FALSE(devices->menuAction()->isVisible());

    // The logger is plugged in: the menu shows it by its label.
    mount(true);
    ASSERT_TRUE(waitUntil([&] { return devices->menuAction()->isVisible(); }));
    ASSERT_EQ(devices->actions().size(), 1);
    EXPECT_EQ(devices->actions().first()->text(), QStringLiteral("DRAMO Setup..."));

    QString shownTrack;
    walk(
        [&] {
            window->menuBar()->setActiveAction(devices->menuAction());
            ASSERT_TRUE(waitUntil([&] { return devices->isVisible(); }));
            passed(devices, QStringLiteral("devices-menu"));
            devices->actions().first()->trigger();
            devices->close();
        },
        {{QStringLiteral("setup-window"), modal<SetupWindow>(),
            [&](QWidget* shown) {
                auto* setup = static_cast<SetupWindow*>(shown);
                Ui_SetupWindow* form = setup->form();
                shownTrack = form->comboBoxTrackName->currentText();
                // Copy tracks to the logger, then the store's track chosen in the list.
                QTest::mouseClick(form->toolButtonSynchronize, Qt::LeftButton);
                QComboBox* tracks = form->comboBoxTrackName;
                int const index = tracks->findText(QStringLiteral("Circuit de Test"));
                ASSERT_GE(index, 0);
                tracks->showPopup();
                QAbstractItemView* list = tracks->view();
                ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
                passed(list->window(), QStringLiteral("setup-track-list"));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  list->visualRect(list->model()->index(index, 0)).center());
                ASSERT_EQ(tracks->currentText(), QStringLiteral("Circuit de Test"));
                passed(setup, QStringLiteral("setup-track"));
                // The driver's tab: the name typed over the logger's.
                QTabBar* tabs = form->tabWidget->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                                  tabs->tabRect(form->tabWidget->indexOf(form->tabDriver)).center());
                ASSERT_EQ(form->tabWidget->currentWidget(), form->tabDriver);
                form->lineEditDriverName->setFocus();
                form->lineEditDriverName->selectAll();
                QTest::keyClicks(form->lineEditDriverName, QStringLiteral("Mao"));
                passed(setup, QStringLiteral("setup-driver"));
                QTest::mouseClick(form->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            }}});
    // The window opens without a loop of its own: the last step acts once walk() has returned.
    ASSERT_TRUE(waitUntil([] { return !qobject_cast<SetupWindow*>(QApplication::activeModalWidget()); }));
    EXPECT_EQ(shownTrack, QStringLiteral("Lonato"));

    // Read back from the volume: the chosen track, the driver, the logger's track and the store's.
    QMap<QString, QVariant> const saved = DramoSetup::parseSetupIntoProperties(setupFolder, DramoSetup::BIT_SETUP_ALL, {});
    EXPECT_EQ(saved.value(QStringLiteral("TrackName")).toString(), QStringLiteral("Circuit de Test"));
    EXPECT_EQ(saved.value(QStringLiteral("MagnetCount")).toInt(), 2);
    EXPECT_EQ(saved.value(QStringLiteral("DriverName")).toString(), QStringLiteral("Mao"));
    QVector<DramoSetup::TrackInfo> const onVolume = DramoSetup::buildTracksFromFile(setupFolder.path());
    QStringList names;
    for (DramoSetup::TrackInfo const& track : onVolume)
        names.append(QString::fromLatin1(track.name.data(), int(qstrnlen(track.name.data(), DramoSetup::TRACK_NAME_SIZE))));
    EXPECT_EQ(names, (QStringList{"Lonato", "Circuit de Test"}));
    ASSERT_EQ(onVolume.size(), 2);
    EXPECT_EQ(onVolume.at(1).magnetCount, 2);
    EXPECT_EQ(onVolume.at(1).startFinishReceiver, DramoSetup::RECEIVER_MAGNET);
    // What the logger holds is the store's track as it is.
    EXPECT_TRUE(m_notifier->devices().value(QStringLiteral("sdb1")).areTracksSyncedWith(m_store->getTrackLayouts()));
    // The rest of the logger's setup is as it was.
    for (QString const& key : {QStringLiteral("WheelSize"), QStringLiteral("LanguageInUse"), QStringLiteral("Gears")})
        EXPECT_EQ(saved.value(key), onLogger.value(key)) << key.toStdString();
    passed(window, QStringLiteral("after-setup"));
}

} // namespace
