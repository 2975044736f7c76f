// The main window's ways into the library dialogs: the View menu's Channels, Drivers and
// Karts/Cars/Bikes, the lap panel's driver icon, and the plots' "Properties" entries.

#include "support_MainWindowFixture.h"

#include "windows/library/ChannelPropertiesToolWindow.h"
#include "windows/library/DriverManagementDialog.h"
#include "windows/main/MainWindowForm.h"
#include "windows/models/DriverModel.h"

#include "plots/graphs/GraphsTabWidget.h"
#include "plots/graphs/GraphsWidget.h"
#include "plots/xy/XYWidget.h"
#include "state/GlobalState.h"
#include "widgets/ListViews.h"

#include "model/entities/Driver.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

using pellwick::test::MainWindowFixture;
using pellwick::test::OffscreenMessages;

namespace {

// Opens library dialogs through menu actions, a lap panel signal and the plots' own methods, and
// checks which dialog appears. modalOf() queues a timer before it calls the opener; the timer
// fires inside the dialog's event loop, notes the dialog's class, title and current driver in a
// Shown, and closes it. Only then does the opener return and the test compare the strings. When no
// modal dialog is up, the strings stay empty and the comparison fails.
struct Shown
{
    QString className;
    QString title;
    QString current;
};

// Runs `open` and returns what modal dialog it showed (closed again at once).
Shown modalOf(std::function<void()> const& open)
{
    Shown shown;
    // Has to be queued before open(), which does not return while a modal dialog is up. The timer
    // runs in that dialog's loop.
    QTimer::singleShot(0, [&shown] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        shown.className = QString::fromLatin1(modal->metaObject()->className());
        shown.title = modal->windowTitle();
        // Only the driver dialog has a current entry to report; for the others the string stays
        // empty.
        if (auto* drivers = qobject_cast<DriverManagementDialog*>(modal))
            shown.current = drivers->form()->listView->currentIndex().data().toString();
        // Ends the dialog's loop, without which open() would never return.
        modal->close();
    });
    open();
    return shown;
}

using LibraryEntryPointsTest = MainWindowFixture;

} // namespace

TEST_F(LibraryEntryPointsTest, TheViewMenuOpensTheLibraryDialogs)
{
    OffscreenMessages messages;
    auto window = makeWindow();
    Ui_MainDockingWindow* ui = window->form();
    // Play mode is on when the first dialog opens, which has to turn it off; the later rounds
    // check that it stays off.
    state->setPlayMode(true);
    struct Case
    {
        QAction* action;
        char const* className;
        char const* title;
    };
    for (Case const& c : {Case{ui->actionChannels, "ChannelManagement", "Channel Management"},
             Case{ui->actionDrivers, "DriverManagementDialog", "Driver Management"},
             Case{ui->actionVehicles, "SimpleVehicleManagementDialog", "Kart Management"}}) {
        SCOPED_TRACE(c.className);
        EXPECT_TRUE(c.action->isEnabled());
        Shown const shown = modalOf([&c] { c.action->trigger(); });
        EXPECT_EQ(shown.className, QString::fromLatin1(c.className));
        EXPECT_EQ(shown.title, QString::fromLatin1(c.title));
        EXPECT_FALSE(state->getPlayMode());
    }
}

TEST_F(LibraryEntryPointsTest, TheLapPanelsDriverOpensTheDriverDialogOnThatDriver)
{
    OffscreenMessages messages;
    for (char const* name : {"Ann", "Bob", "Cid"})
        store->newDriver()->setName(QString::fromLatin1(name));
    // Bob is neither first nor last, so a dialog that ignored the requested driver and opened on
    // either end of the list would fail.
    DriverRef const bob = store->getDrivers().at(1);
    auto window = makeWindow();
    Shown const shown = modalOf([&] { emit window->lapSelectionWidget()->driverPropertiesRequested(bob); });
    EXPECT_EQ(shown.className, QStringLiteral("DriverManagementDialog"));
    EXPECT_EQ(shown.current, QStringLiteral("Bob"));
}

TEST_F(LibraryEntryPointsTest, ThePlotsChannelPropertiesOpenTheToolWindow)
{
    // A tool window asks the offscreen platform to raise it, which it cannot.
    pellwick::test::MessageCatcher messages;
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    MainWindowViews const views = MainWindowViews::standard();
    QWidget parent;
    MainWindowViews::Context context;
    context.store = store;
    context.parent = &parent;
    // The views are made straight from the standard set with a bare parent, so the tool window has
    // to come from the plot itself and not from a main window.
    auto* graphs = qobject_cast<GraphsTabWidget*>(views.create(MainWindowViews::GRAPHS, context));
    ASSERT_NE(graphs, nullptr);
    GraphsWidget* layout = graphs->getGraphWidgetFromTabIndex(0);
    ASSERT_NE(layout, nullptr);
    Shown shown = modalOf([&] { layout->showChannelProperties(rpm); });
    EXPECT_EQ(shown.className, QStringLiteral("ChannelPropertiesToolWindow"));
    EXPECT_EQ(shown.title, rpm->getDisplayName() + QStringLiteral(" Properties"));

    auto* xy = qobject_cast<XYWidget*>(views.create(MainWindowViews::XY_PLOT, context));
    ASSERT_NE(xy, nullptr);
    shown = modalOf([&] { xy->showChannelProperties(rpm); });
    EXPECT_EQ(shown.className, QStringLiteral("ChannelPropertiesToolWindow"));
    // Only the platform's complaint about raising a window is accepted; any other problem caught
    // during the test fails it.
    for (QString const& problem : messages.problems())
        EXPECT_TRUE(problem.startsWith(QStringLiteral("This plugin does not support"))) << problem.toStdString();
}
