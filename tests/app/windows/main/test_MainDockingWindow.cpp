// The main window's frame: docks, toolbar, unavailable windows, view switching with the graph
// docks, what survives a restart, the refresh of the action states, unit schemes and the
// retranslation.

#include "support_MainWindowFixture.h"

#include "windows/tracks/TrackManagementWindow.h"

#include "windows/laps/LapSelectionWidget.h"
#include "windows/main/JyxDockWidget.h"
#include "windows/main/MainWindowForm.h"
#include "windows/tables/ChannelMinMaxWidget.h"
#include "windows/tables/SplitTimeAnalysisWidget.h"

#include "settings/JyxSettings.h"
#include "widgets/Labels.h"
#include "settings/JyxUserSettings.h"

#include "cloud/client/QuorvaneAuth.h"
#include "model/values/Units.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace pellwick::test;

namespace {

// Takes the main window through what a user does with it, from first start through view switches,
// dock toggles and language changes to closing and reopening, and compares its widgets with the
// stored settings. Settings outlive a window, so a restart is played by closing one window and
// making another. Some tests use the standard views; where none are passed, plain widgets such as
// QLabel take the place of some views, and checks go by class name. Where the window catches up
// through the event loop, settle() stands between a change and its check.
class MainDockingWindowTest : public MainWindowFixture
{
protected:
    // Turns the toolbar into a list of texts that can be compared in one go. A separator becomes
    // "---", and an action without text is shown by its object name in angle brackets, so one with
    // neither reads "<>".
    static QStringList toolBarOrder(MainDockingWindow const& window)
    {
        QStringList names;
        for (QAction* action : window.form()->toolBar->actions()) {
            if (action->isSeparator())
                names.append(QStringLiteral("---"));
            else if (!action->text().isEmpty())
                names.append(action->text());
            else
                names.append(QStringLiteral("<%1>").arg(action->objectName()));
        }
        return names;
    }

    static CursorPosition someCursor()
    {
        // The value itself does not matter. It only has to differ from a default CursorPosition,
        // so that a reset can be seen.
        CursorPosition position;
        position.rawValue = 12.5;
        return position;
    }
};

TEST_F(MainDockingWindowTest, FreshSettingsOpenGraphsWithTheirDocksAndTheToolbarInOrder)
{
    OffscreenMessages messages;
    auto window = makeWindow(MainWindowViews::standard());

    // A first start takes the screen.
    EXPECT_EQ(window->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pellwick"));
    EXPECT_TRUE(window->form()->actionGraph->isChecked());
    EXPECT_TRUE(window->centralView()->inherits("GraphsTabWidget"));
    // The standard set can build every view, so no view action may be disabled.
    for (QAction* view : window->form()->actiongroupViews->actions())
        EXPECT_TRUE(view->isEnabled()) << view->objectName().toStdString();
    EXPECT_TRUE(window->form()->actionImport->isEnabled());
    EXPECT_TRUE(window->importMenuAction()->isEnabled());
    // isHidden() asks whether the dock itself was hidden, which gives an answer even if the window
    // has not been shown; isVisible() would depend on the window too.
    for (JyxDockWidget* dock :
         {window->lapSelectionDock(), window->currentValuesDock(), window->mapDock(), window->videoDock()})
        EXPECT_FALSE(dock->isHidden()) << dock->objectName().toStdString();
    EXPECT_EQ(window->dockWidgetArea(window->lapSelectionDock()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(window->dockWidgetArea(window->mapDock()), Qt::RightDockWidgetArea);
    // The video dock: its toggle is the dock's own.
    EXPECT_EQ(window->videoDock()->objectName(), QStringLiteral("VideoWidget"));
    EXPECT_EQ(window->dockWidgetArea(window->videoDock()), Qt::RightDockWidgetArea);
    EXPECT_EQ(window->videoDock()->windowTitle(), QStringLiteral("Video"));
    EXPECT_TRUE(window->videoDock()->widget()->inherits("VideoWidget"));
    EXPECT_EQ(window->videoToggle(), window->videoDock()->toggleViewAction());
    EXPECT_TRUE(window->videoToggle()->isEnabled());
    EXPECT_EQ(window->videoToggle()->toolTip(), QStringLiteral("Show video at the cursor position"));
    EXPECT_EQ(window->videoDock()->dockWidgetActions(), window->getDockWidgetActions());

    // The order counts as much as the entries. "<>" is an action that has neither text nor object
    // name.
    EXPECT_EQ(toolBarOrder(*window),
              (QStringList{"&Import", "---", "&Lap Selection", "&Graph", "&Histogram", "&XY Plot", "&Split Times",
                           "Min/Max &Values", "---", "&Tracks", "&Drivers", "K&arts", "&Channels", "---", "&Settings",
                           "<>", "Quorvane"}));

    // The View menu holds every dock toggle where its placeholder stood.
    QStringList viewMenu;
    for (QAction* action : window->form()->menuView->actions())
        viewMenu.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    EXPECT_EQ(viewMenu, (QStringList{"&Graph", "&Split Times", "---", "&Tracks", "&Drivers", "K&arts", "&Channels",
                                     "---", "Show Main &Toolbar", "&Lap Selection", "&Track Map", "---",
                                     "&Histogram", "&XY Plot", "Min/Max &Values", "C&urrent Values", "&Video"}));
    EXPECT_EQ(window->getDockWidgetActions(),
              (QList<QAction*>{window->form()->actionShow_Main_Toolbar, window->lapSelectionToggle(),
                               window->currentValuesToggle(), window->trackMapToggle(), window->videoToggle()}));
    // The docks hand out the same list as the window, in the same order, so the toggles offered do
    // not depend on where they are asked for.
    EXPECT_EQ(window->mapDock()->dockWidgetActions(), window->getDockWidgetActions());
}

TEST_F(MainDockingWindowTest, AccountMenuOpensBelowItsButtonAndDebugEntriesSwitchTheEnvironment)
{
    OffscreenMessages messages;
    auto window = makeWindow(MainWindowViews::standard());
    Ui_MainDockingWindow* ui = window->form();
    // Shown first, so that the toolbar is laid out and its button has a real size and place for
    // the comparison below.
    window->show();
    QAction* account = window->accountAction();
    EXPECT_TRUE(account->isEnabled());
    account->trigger();
    ASSERT_EQ(window->menuPositions.size(), 1);
    QWidget* button = ui->toolBar->widgetForAction(account);
    // The menu starts on the button's last row of pixels: for a button 30 pixels high that is y =
    // 29 in its own coordinates.
    EXPECT_EQ(window->menuPositions.first(), button->mapToGlobal(QPoint(0, button->height() - 1)));
    EXPECT_EQ(window->menuEntries, (QStringList{"Log in to Cloud", "What's this?"}));
    // Without a sync manager the sync button stays hidden.
    ASSERT_NE(window->syncButton(), nullptr);
    EXPECT_TRUE(window->syncButton()->isHidden());

    Quorvane::Auth& client = Quorvane::Auth::instance();
    // The client is one instance for the whole process, so its environment is kept here and put
    // back below; otherwise later tests would run with the one chosen last.
    Quorvane::Auth::Environment const before = client.environment;
    ui->actionStaging->trigger();
    EXPECT_EQ(client.environment, Quorvane::Auth::ENVIRONMENT_STAGING);
    EXPECT_EQ(JyxSettings::getQuorvaneEnvironment(), 1);
    // The question is asked once and declined, so the client stays on staging. Only after
    // productionAnswer is set to true does the same entry store 2.
    ui->actionProduction->trigger(); // answered No
    EXPECT_EQ(window->productionAsked, 1);
    EXPECT_EQ(client.environment, Quorvane::Auth::ENVIRONMENT_STAGING);
    window->productionAnswer = true;
    ui->actionProduction->trigger();
    EXPECT_EQ(JyxSettings::getQuorvaneEnvironment(), 2);
    ui->actionDevelopment2->trigger();
    EXPECT_EQ(client.environment, Quorvane::Auth::ENVIRONMENT_DEVELOPMENT2);
    EXPECT_EQ(JyxSettings::getQuorvaneEnvironment(), 3);
    client.environment = before;
    // The stored number is separate from the client's field and has to be set as well. 2 is what
    // the production entry stored above.
    JyxSettings::setQuorvaneEnvironment(2);

    ui->actionCopy_Qj_ID_Token->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), client.idToken());
    EXPECT_TRUE(ui->actionCopy_Qj_ID_Token->isEnabled());
    // "Flush qDebug": a modal dialog on the window with one blank button that does nothing; the
    // entry returns once the dialog is closed.
    EXPECT_TRUE(ui->actionFlush_qDebug->isEnabled());
    bool seen = false;
    // Queued before the trigger, which blocks while the dialog is open. A failed ASSERT in here
    // leaves only the lambda, so "seen" tells the test whether the dialog was found at all.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->parentWidget(), window.get());
        EXPECT_TRUE(qobject_cast<QHBoxLayout*>(dialog->layout()));
        QList<QPushButton*> const buttons = dialog->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_TRUE(buttons.first()->text().isEmpty());
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << "the button does nothing";
        dialog->close();
    });
    ui->actionFlush_qDebug->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(ui->actionInstall_Assetto_Corsa_Plugin->isVisible());
    EXPECT_FALSE(ui->actionInstall_Assetto_Corsa_Plugin->isEnabled());
    // Catches a dialog that was left open by one of the entries triggered above.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QDialog*>(widget) && widget->isVisible()) << widget->objectName().toStdString();
    // Retranslating gives the form's tool tips back and the account its name.
    window->retranslateUi();
    EXPECT_EQ(ui->actionTracks->toolTip(), QStringLiteral("Tracks"));
    EXPECT_EQ(ui->actionVehicles->toolTip(), QStringLiteral("Karts"));
    EXPECT_EQ(account->text(), QStringLiteral("Quorvane"));
}

TEST_F(MainDockingWindowTest, TracksOpensTrackManagementOnTheUsersStore)
{
    OffscreenMessages messages;
    JyxReference<TrackLayout> const spa = makeLayout(QStringLiteral("Spa"));
    makeRun({{60000}}, 0, spa);
    auto window = makeWindow(MainWindowViews::standard());
    QAction* const tracks = window->form()->actionTracks;
    EXPECT_TRUE(tracks->isEnabled());
    EXPECT_EQ(tracks->toolTip(), QStringLiteral("Tracks"));
    QStringList listed;
    QWidget* parent = nullptr;
    // Runs inside the dialog's event loop. What the test needs is copied out to locals, because
    // the dialog may be gone once trigger() returns.
    QTimer::singleShot(0, window.get(), [&] {
        auto* const dialog = qobject_cast<TrackManagementWindow*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        parent = dialog->parentWidget();
        for (UiTrackLayout const& copy : dialog->getWorkingCopies())
            listed.append(copy.name);
        // Closes the dialog after its content has been read, and so lets trigger() return.
        dialog->reject();
    });
    tracks->trigger();
    EXPECT_EQ(listed, QStringList{QStringLiteral("Spa")});
    EXPECT_EQ(parent, window.get());
    // A widget deleted through deleteLater() goes only when events are handled, so the search for
    // leftovers waits for that.
    settle();
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TrackManagementWindow*>(widget)) << "the window is destroyed when it closes";
}

TEST_F(MainDockingWindowTest, OtherViewsHideTheGraphDocksAndGraphsBringBackTheUsersChoice)
{
    OffscreenMessages messages;
    auto window = makeWindow();
    window->show();
    Ui_MainDockingWindow* ui = window->form();
    // Gives one dock a stored choice of hidden while the other two stay shown, so the loop below
    // can tell a kept choice from one reset to a default.
    window->trackMapToggle()->trigger(); // the user closes the track map
    ASSERT_FALSE(JyxUserSettings::isTrackMapVisible());

    struct Switch
    {
        QAction* action;
        char const* viewClass;
        int stored;
    };
    // Graphs come last, so the final round checks the return from a view without docks: the
    // current values and the video come back, the track map the user closed does not.
    for (Switch const& step : {Switch{ui->actionMinMax, "ChannelMinMaxWidget", 3},
                               Switch{ui->actionSplit_Times, "SplitTimeAnalysisWidget", 1},
                               Switch{ui->actionHistogram, "QLineEdit", 2}, Switch{ui->actionXY_Plot, "QPlainTextEdit", 4},
                               Switch{ui->actionGraph, "QLabel", 0}}) {
        // Set anew in each round, since each switch has to clear it.
        state->setExtraCursorPosition(someCursor());
        step.action->trigger();
        EXPECT_TRUE(step.action->isChecked());
        EXPECT_TRUE(window->centralView()->inherits(step.viewClass)) << step.viewClass;
        EXPECT_EQ(JyxUserSettings::getMainWindowSelection(), step.stored);
        EXPECT_EQ(state->getExtraCursorPosition(), CursorPosition()) << step.viewClass;
        // The old view has to leave the layout when the new one enters; otherwise the count would
        // grow with each switch.
        EXPECT_EQ(ui->centralLayout->count(), 1);
        // One flag gives the expected answer for toggles and docks alike: true only for stored
        // number 0, the graphs.
        bool const graphs = step.stored == 0;
        EXPECT_EQ(window->currentValuesToggle()->isEnabled(), graphs);
        EXPECT_EQ(window->trackMapToggle()->isEnabled(), graphs);
        EXPECT_EQ(window->videoToggle()->isEnabled(), graphs);
        EXPECT_EQ(!window->currentValuesDock()->isHidden(), graphs);
        EXPECT_EQ(!window->videoDock()->isHidden(), graphs);
        // Hidden in all five rounds: in the first four because the view has no graph docks, in the
        // last because the user closed it.
        EXPECT_TRUE(window->mapDock()->isHidden());
        // Hiding fired the visibility slots; the user's choice is kept.
        EXPECT_TRUE(JyxUserSettings::isCurrentValuesVisible()) << step.viewClass;
        EXPECT_TRUE(JyxUserSettings::isVideoVisible()) << step.viewClass;
        EXPECT_FALSE(JyxUserSettings::isTrackMapVisible()) << step.viewClass;
    }

    // The same kind again is a fresh view.
    ui->actionMinMax->trigger();
    // A QPointer becomes null when its widget is deleted, which lets the end of this test see that
    // the replaced view is gone.
    QPointer<QWidget> const first = window->centralView();
    ui->actionSplit_Times->trigger();
    ui->actionMinMax->trigger();
    EXPECT_NE(window->centralView(), first.data());
    // Carries out deleteLater() calls that are still waiting; without this a view released that
    // way would still exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST_F(MainDockingWindowTest, ARestartRestoresViewGeometryAndDockState)
{
    OffscreenMessages messages;
    {
        auto window = makeWindow();
        // A fresh window starts maximized. It has to leave that state first, so that 1010 by 640
        // is its real size when it is saved.
        window->setWindowState(Qt::WindowNoState);
        window->resize(1010, 640);
        // Moves the map from its default place on the right to the left. removeDockWidget() also
        // hides the dock, hence the show() afterwards.
        window->removeDockWidget(window->mapDock());
        window->addDockWidget(Qt::LeftDockWidgetArea, window->mapDock());
        window->mapDock()->show();
        // Leaves the window in a view without graph docks, so the state is saved while they are
        // hidden.
        window->form()->actionMinMax->trigger();
        window->close();
    }
    auto window = makeWindow();
    EXPECT_EQ(window->size(), QSize(1010, 640));
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(window->form()->actionMinMax->isChecked());
    EXPECT_FALSE(window->form()->actionGraph->isChecked());
    EXPECT_TRUE(window->centralView()->inherits("ChannelMinMaxWidget"));
    EXPECT_TRUE(window->currentValuesDock()->isHidden());
    EXPECT_FALSE(window->currentValuesToggle()->isEnabled());
    // Back in graphs, the map has to sit where the user put it, although it was hidden when the
    // first window closed and when the second one opened.
    window->form()->actionGraph->trigger();
    EXPECT_EQ(window->dockWidgetArea(window->mapDock()), Qt::LeftDockWidgetArea);
}

TEST_F(MainDockingWindowTest, TheLapPanelWidensToShowALongTrackNameWithinAQuarterOfTheWindow)
{
    OffscreenMessages messages;
    auto window = makeWindow();
    // The window must not be maximized, or the width of 1600 that the limits below are worked out
    // from would not hold.
    window->setWindowState(Qt::WindowNoState);
    window->resize(1600, 1000);
    window->show();
    settle();
    RunRef const run = makeRun({{60000}, {61000}}, 0, makeLayout(QStringLiteral("Kestrel Valley Circuit")));
    state->selectRuns({run});
    settle();
    auto* const panel = qobject_cast<LapSelectionWidget*>(window->lapSelectionDock()->widget());
    ASSERT_TRUE(panel);
    TrackLabel* const label = panel->labels().value(run->getTrackLayout());
    ASSERT_TRUE(label);
    // Equal texts mean that the name is shown whole and not shortened.
    EXPECT_EQ(label->displayedTitle(), label->title());

    // A name no quarter of the window can hold stops the dock there.
    run->getTrackLayout()->setName(QString(200, QLatin1Char('W')));
    settle();
    // At a window width of 1600 the dock may take at most 400 and must take more than 320. The
    // lower bound shows that it did widen for the long name instead of staying narrow.
    EXPECT_LE(window->lapSelectionDock()->width(), window->width() / 4);
    EXPECT_GT(window->lapSelectionDock()->width(), window->width() / 5);
}

TEST_F(MainDockingWindowTest, ClosingKeepsTheDockKeysAsTheUserLeftThem)
{
    OffscreenMessages messages;
    auto window = makeWindow();
    window->show();
    window->trackMapToggle()->trigger();
    window->videoToggle()->trigger();
    ASSERT_FALSE(JyxUserSettings::isTrackMapVisible());
    ASSERT_FALSE(JyxUserSettings::isVideoVisible());
    // Two keys are false and one is true before closing, so neither hiding everything nor showing
    // everything on close would pass.
    ASSERT_TRUE(JyxUserSettings::isCurrentValuesVisible());
    window->close();
    EXPECT_FALSE(JyxUserSettings::isTrackMapVisible());
    EXPECT_FALSE(JyxUserSettings::isVideoVisible());
    EXPECT_TRUE(JyxUserSettings::isCurrentValuesVisible());
    // The layout is kept apart from the three dock keys: closing has to write geometry and state
    // while it leaves the keys alone.
    EXPECT_FALSE(JyxSettings::getMainWindowGeometry().isEmpty());
    EXPECT_FALSE(JyxSettings::getMainWindowState().isEmpty());
}

TEST_F(MainDockingWindowTest, ASavedViewOutsideTheKnownOnesOrNotBuiltOpensGraphs)
{
    OffscreenMessages messages;
    MainWindowViews withoutHistograms;
    withoutHistograms.add(MainWindowViews::GRAPHS, QStringLiteral("QLabel"),
                          [](MainWindowViews::Context const& context) { return new QLabel(context.parent); });
    // 7 and -1 match no view. Histograms is a known number, but the window made for it has graphs
    // only, so it has to fall back too.
    for (int saved : {7, -1, int(MainWindowViews::HISTOGRAMS)}) {
        // Written before the window is made, because the window picks its opening view from this
        // setting.
        JyxUserSettings::setMainWindowSelection(saved);
        auto window = makeWindow(saved == MainWindowViews::HISTOGRAMS ? withoutHistograms : allViews());
        EXPECT_TRUE(window->form()->actionGraph->isChecked()) << saved;
        // The fallback has to be the full graphs view, with its docks shown and their toggles
        // usable, not just a checked action.
        EXPECT_FALSE(window->currentValuesDock()->isHidden()) << saved;
        EXPECT_TRUE(window->currentValuesToggle()->isEnabled()) << saved;
    }
}

TEST_F(MainDockingWindowTest, OneRunAndTwoLapsEnableEditRunAndBothExportsButNotLapColour)
{
    OffscreenMessages messages;
    auto window = makeWindow();
    Ui_MainDockingWindow* ui = window->form();
    EXPECT_FALSE(ui->actionEdit_Run->isEnabled());
    EXPECT_FALSE(window->exportRunMenuAction()->isEnabled());
    EXPECT_FALSE(window->exportLapMenuAction()->isEnabled());

    RunRef const run = makeRun({{60000}, {61000}});
    // The changes are held together between beginSelectingLaps() and endSelectingLaps(). The laps
    // are cleared after the run is selected, so that exactly the two picked here count.
    state->beginSelectingLaps();
    state->selectRun(run);
    state->clearLapSelection();
    state->selectLap(run->getLaps().at(0));
    state->selectLap(run->getLaps().at(1));
    state->endSelectingLaps();
    settle();
    EXPECT_TRUE(ui->actionEdit_Run->isEnabled());
    EXPECT_TRUE(window->exportRunMenuAction()->isEnabled());
    EXPECT_TRUE(window->exportLapMenuAction()->isEnabled());
    // The colour entry works on a single lap: with two selected it is off, and with one left it
    // comes on.
    EXPECT_FALSE(ui->actionEdit_Lap_Color->isEnabled());

    state->deselectLap(run->getLaps().at(1));
    // There is no settle() before this check, so the entry has to follow the deselection at once.
    EXPECT_TRUE(ui->actionEdit_Lap_Color->isEnabled());

    ui->actionClose_All_Sessions->trigger();
    EXPECT_TRUE(state->getSelectedRunSet().isEmpty());
    EXPECT_FALSE(ui->actionEdit_Run->isEnabled());
    EXPECT_FALSE(window->exportLapMenuAction()->isEnabled());
}

TEST_F(MainDockingWindowTest, MetricToCustomKeepsUnitsCustomToImperialOverwritesAll)
{
    OffscreenMessages messages;
    auto window = makeWindow();
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    ChannelRef const temperature = channel(Channel::TYPE_WATER_TEMPERATURE);
    state->setUnitScheme(UNIT_SCHEME_METRIC);
    // An imperial unit under the metric scheme is one the scheme would not have set itself, so its
    // survival shows that custom left it alone.
    Unit const* handChosen = Channel::getUnitBySchemeAndChannelType(UNIT_SCHEME_IMPERIAL, Channel::TYPE_SPEED);
    speed->setDisplayUnit(handChosen);
    Unit const* metricTemperature = temperature->getDisplayUnit();

    state->setUnitScheme(UNIT_SCHEME_CUSTOM);
    EXPECT_EQ(speed->getDisplayUnit(), handChosen);
    EXPECT_EQ(temperature->getDisplayUnit(), metricTemperature);

    // Speed already has its imperial unit, so the temperature is what shows that the units are
    // really overwritten.
    state->setUnitScheme(UNIT_SCHEME_IMPERIAL);
    EXPECT_EQ(speed->getDisplayUnit(), Channel::getUnitBySchemeAndChannelType(UNIT_SCHEME_IMPERIAL, Channel::TYPE_SPEED));
    EXPECT_EQ(temperature->getDisplayUnit(),
              Channel::getUnitBySchemeAndChannelType(UNIT_SCHEME_IMPERIAL, Channel::TYPE_WATER_TEMPERATURE));
    // Makes sure the two schemes differ for temperature; if they did not, the check above would
    // prove nothing.
    EXPECT_NE(temperature->getDisplayUnit(), metricTemperature);
}

TEST_F(MainDockingWindowTest, ALanguageChangeRetranslatesTheVehiclesEntryByModeAndTheDocks)
{
    OffscreenMessages messages;
    auto window = makeWindow();
    EXPECT_EQ(window->form()->actionVehicles->text(), QStringLiteral("K&arts"));
    // The new mode is stored before the event is sent, since the entry's text is worked out from
    // the mode while retranslating.
    JyxSettings::setMode(Jyx::MODE_CAR);
    // A wrong title put there on purpose: it can only disappear if the docks are retranslated as
    // well.
    window->mapDock()->setWindowTitle(QStringLiteral("stale"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent() delivers at once, so the texts can be checked without settle(). No translator is
    // installed here, so they stay English.
    QApplication::sendEvent(window.get(), &change);
    EXPECT_EQ(window->form()->actionVehicles->text(), QStringLiteral("C&ars"));
    EXPECT_EQ(window->form()->actionVehicles->iconText(), QStringLiteral("Cars"));
    EXPECT_EQ(window->mapDock()->windowTitle(), QStringLiteral("Track Map"));
    EXPECT_EQ(window->trackMapToggle()->toolTip(), QStringLiteral("Show track map and cursor position location"));
    JyxSettings::setMode(Jyx::MODE_SPEEDWAY);
    // refreshSettings() has to pick up a changed mode as well, without a language event.
    window->refreshSettings();
    EXPECT_EQ(window->form()->actionVehicles->text(), QStringLiteral("B&ikes"));
}

TEST_F(MainDockingWindowTest, EditLapColourGivesTheOldColourBackBeforeCheckingOutTheNew)
{
    OffscreenMessages messages;
    auto window = makeWindow();
    RunRef const run = makeRun({{60000}});
    state->selectRun(run);
    LapRef const lap = run->getLaps().at(0);
    state->selectLap(lap);
    QColor const before = lap->getColor();

    // colorAccepted and colorAnswer are the outcome of the colour question. Here it is cancelled,
    // so the green must be ignored.
    window->colorAccepted = false;
    window->colorAnswer = Qt::green;
    window->editLapColor(lap);
    EXPECT_EQ(lap->getColor(), before);

    window->colorAccepted = true;
    window->colorAnswer = before; // the same colour again
    // The lap already holds this colour, so it has to be given back before it is checked out
    // again; in the other order the manager would find it taken.
    window->editLapColor(lap);
    EXPECT_EQ(lap->getColor(), before);
    // The manager holds it once: a fresh checkout gives another colour.
    QColor const next = state->colorManager()->checkoutColor();
    EXPECT_NE(next, before);
    // The colour was taken for this check only and belongs to no lap, so it goes back.
    state->colorManager()->returnColor(next);
}

} // namespace
