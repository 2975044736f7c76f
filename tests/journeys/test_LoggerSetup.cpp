// A logger's setup from the main window: the logger's volume, holding the setup files of a logger
// in use (written by hand from the file layouts, tests/data/dramo), is mounted (a line of the mount
// table the device notifier watches), the Devices menu appears with the logger, its setup window
// opens, the store's track is copied to the logger and chosen, the driver's name typed, and OK
// writes the setup files onto the volume: the track record, the current track and the driver's
// field hold the bytes the layouts give for what was set, and what the window only carries is
// as it was.

#include "support_Journey.h"

#include "../core/devices/support_SetupFiles.h"

#include "devices/DeviceNotifier.h"
#include "setup/SetupWindow.h"
#include "setup/SetupWindowForm.h"
#include "windows/main/MainWindowForm.h"

#include "devices/dramo/DramoSetup.h"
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

using namespace pellwick::test;
using namespace setupfiles;

namespace {

// A text field of a setup file: the Latin-1 bytes, zero-padded to the width.
QByteArray latin1Field(QString const& text, int width)
{
    QByteArray field = text.toLatin1();
    EXPECT_LE(field.size(), width);
    return field.leftJustified(width, '\0', true);
}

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
        // The fixture deletes the program's own notifier; this one is the test's.
        DeviceNotifier::setNotifier(nullptr);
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
    // The logger as it comes: the local setup of version 14 (driver "Zoë Ær ø"), the current
    // track "Circuit de l'Île" (global setup of version 16), two tracks of its own followed by
    // bytes that make no whole record.
    QDir const setupFolder(m_volume + QStringLiteral("/Setup"));
    QByteArray const localBefore = dramoFixture(QStringLiteral("LocalSetup_v14.bin"));
    QByteArray const tracksBefore = dramoFixture(QStringLiteral("Tracks.bin"));
    ASSERT_EQ(localBefore.size(), 8 + 420);
    ASSERT_EQ(tracksBefore.size(), 8 + 2 * 204 + 100);
    ASSERT_TRUE(writeBytes(setupFolder.filePath(QStringLiteral("LocalSetup.bin")), localBefore));
    ASSERT_TRUE(writeBytes(setupFolder.filePath(QStringLiteral("GlobalSetup.bin")), dramoFixture(QStringLiteral("GlobalSetup_v16.bin"))));
    ASSERT_TRUE(writeBytes(setupFolder.filePath(QStringLiteral("Tracks.bin")), tracksBefore));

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
    EXPECT_EQ(shownTrack, QString::fromUtf8("Circuit de l'Île"));

    // Tracks.bin: the logger's two tracks as they were, then the store's: its name, two magnets,
    // no magnet delay, split and start/finish receiver Magnet (0), no wheel splits, an IR/loop
    // delay of 1 s, no GPS points. The bytes after the last whole record are gone.
    QByteArray const storeTrack = latin1Field(QStringLiteral("Circuit de Test"), 33) + hexBytes("02 00 00 00 00 0000")
        + QByteArray(8 * 4, '\0') + hexBytes("0001 0000") + QByteArray(8 * 16, '\0');
    ASSERT_EQ(storeTrack.size(), 204);
    EXPECT_EQ(readBytes(setupFolder.filePath(QStringLiteral("Tracks.bin"))).toHex(' '),
              (hexBytes("5452434B 00000001") + tracksBefore.mid(8, 2 * 204) + storeTrack).toHex(' '));
    // GlobalSetup.bin, still of version 16: the store's track as the current one, with the split
    // count of the chosen track's splits (none) in place of the logger's 3.
    EXPECT_EQ(readBytes(setupFolder.filePath(QStringLiteral("GlobalSetup.bin"))).toHex(' '),
              (hexBytes("44477365 00000010 02 00 00 00 00") + latin1Field(QStringLiteral("Circuit de Test"), 32)
               + QByteArray(3 + 8 * 4, '\0') + hexBytes("0001 0000") + QByteArray(8 * 16, '\0')).toHex(' '));
    // LocalSetup.bin, still of version 14: the driver's field (body offset 207, 32 bytes) holds
    // the name typed, zero-padded over the longer one it held. What the window only carries is
    // as it was: the counters, versions and gear ratios (0 to 88), the language (171 to 174),
    // the last lap file, warning LEDs and analysis settings (239 to 420).
    QByteArray const local = readBytes(setupFolder.filePath(QStringLiteral("LocalSetup.bin")));
    ASSERT_EQ(local.size(), 8 + 420);
    EXPECT_EQ(local.left(8).toHex(' '), hexBytes("444C7365 0000000E").toHex(' '));
    EXPECT_EQ(local.mid(8 + 207, 32).toHex(' '), latin1Field(QStringLiteral("Mao"), 32).toHex(' '));
    for (auto const& carried : {qMakePair(0, 88), qMakePair(171, 174), qMakePair(239, 420)})
        EXPECT_EQ(local.mid(8 + carried.first, carried.second - carried.first).toHex(' '),
                  localBefore.mid(8 + carried.first, carried.second - carried.first).toHex(' '))
            << "body bytes " << carried.first << " to " << carried.second;
    // What the logger holds is the store's track as it is.
    EXPECT_TRUE(m_notifier->devices().value(QStringLiteral("sdb1")).areTracksSyncedWith(m_store->getTrackLayouts()));
    passed(window, QStringLiteral("after-setup"));
}

} // namespace
