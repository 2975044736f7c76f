/*
 * Checks that the update button of the about dialog follows the state of an UpdateManager and that
 * a click starts a check. The tests drive the manager directly with changeState() or through the
 * button, then read text, enabled state and spinner from the dialog's form. The manager is given a
 * loopback address, so no outside server is involved.
 */
#include "windows/dialogs/AboutDialog.h"

#include "model/storage/Store.h"
#include "TestSupport.h"
#include "UpdateTestKey.h"
#include "widgets/WaitButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

using pellwick::test::MessageCatcher;

namespace {
// Nothing listens on port 1 of the loopback interface: a check fails at once, locally.
QString const NOWHERE = QStringLiteral("https://127.0.0.1:1");
} // namespace

TEST(AboutDialog, ShowsEachUpdateState)
{
    // What the button must look like in one state. It spins only while checking or downloading,
    // and it cannot be clicked then.
    struct Case
    {
        UpdateManager::State state;
        char const* text;
        bool enabled;
        bool waiting;
    };
    Case const cases[] = {
        {UpdateManager::Initial, "Check for Update", true, false},
        {UpdateManager::UpToDate, "Up to date. Click to check again.", true, false},
        {UpdateManager::Checking, "Checking for update...", false, true},
        {UpdateManager::Downloading, "Update found. Downloading...", false, true},
        {UpdateManager::ReadyToInstall, "Restart application to apply update.", false, false},
        {UpdateManager::Error, "Error finding update. Click to retry.", true, false},
        {UpdateManager::Unavailable, "Updates come with the installed package.", false, false},
    };
    UpdateManager manager(nullptr, NOWHERE);
    for (Case const& c : cases) {
        // Opened in that state, and switched to it while open.
        manager.changeState(c.state);
        AboutDialog opened(&manager, JyxReference<Store>());
        // Leaves the tested state so that the later change back is a real one. Initial itself
        // takes the detour over Error; the other states go through Initial.
        manager.changeState(c.state == UpdateManager::Initial ? UpdateManager::Error : UpdateManager::Initial);
        AboutDialog open(&manager, JyxReference<Store>());
        manager.changeState(c.state);
        // The first dialog was built in the state, the second one received it as a change. Both
        // exist during the last change and must end up looking alike.
        for (AboutDialog* dialog : {&opened, &open}) {
            WaitButton* button = dialog->form()->buttonCheckForUpdates;
            EXPECT_EQ(button->text(), QString::fromLatin1(c.text)) << c.state;
            EXPECT_EQ(button->isEnabled(), c.enabled) << c.state;
            EXPECT_EQ(button->isWaiting(), c.waiting) << c.state;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pellwick"));
            QString const title = dialog->form()->labelPellwick->text();
            // The angle brackets show that the name stands as the whole text of an element in the
            // label's rich text.
            EXPECT_TRUE(title.contains(QStringLiteral(">Pellwick<"))) << title.toStdString();
            EXPECT_TRUE(title.contains(QStringLiteral("TORVIX Edition v125"))) << title.toStdString();
            // The licence the program is passed on under.
            QString const about = dialog->form()->labelLongText->text();
            EXPECT_TRUE(about.contains(QStringLiteral("GNU General Public License, version 3 or (at your option) "
                                                      "any later version")))
                << about.toStdString();
        }
    }
}

TEST(AboutDialog, ClickDisablesAtOnceAndStartsACheck)
{
    // Both states leave the button enabled, so a check can be started again after a success as
    // well as after a failure.
    for (UpdateManager::State const from : {UpdateManager::UpToDate, UpdateManager::Error}) {
        MessageCatcher catcher; // the window shown offscreen and the failed check warn
        UpdateManager manager(nullptr, NOWHERE, {}, {}, pellwick::test::updatePublicKey());
        manager.changeState(from);
        // Declared after the manager, so the dialog is destroyed first and its pointer stays valid
        // throughout.
        AboutDialog dialog(&manager, JyxReference<Store>());
        WaitButton* button = dialog.form()->buttonCheckForUpdates;
        dialog.show();
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // Checked straight after the click: the button must already be disabled, so a second click
        // cannot start another check.
        EXPECT_FALSE(button->isEnabled()) << from;
        EXPECT_EQ(manager.state(), UpdateManager::Checking);
        EXPECT_EQ(button->text(), QStringLiteral("Checking for update..."));
        EXPECT_TRUE(button->isWaiting());
        // The unreachable service ends the check in an error the user can retry.
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(), UpdateManager::Error, 30000);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(button->isWaiting());
    }
}
