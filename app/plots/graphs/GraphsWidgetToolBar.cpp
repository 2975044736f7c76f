// GraphsWidget: toolbar, context menu, PNG export and the settings group of a layout.

#include "plots/graphs/GraphsWidget.h"

#include "model/export/KmlExport.h"
#include "model/platform/Icons.h"
#include "plots/channel/ChannelButton.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"
#include "state/GlobalState.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QSet>
#include <QToolBar>

// Has to stand outside the anonymous namespace below: Q_INIT_RESOURCE declares the resource's init
// function in the scope where it is used, and inside a namespace that declaration would name
// another function and fail to link.
static void registerGraphsIconResources()
{
    Q_INIT_RESOURCE(graphsicons);
}

namespace {

void initGraphsIcons()
{
    // The initializer of a function-local static runs once per process, so a further GraphsWidget
    // passes through here without registering the icons again.
    static bool const s_ready = [] {
        registerGraphsIconResources();
        return true;
    }();
    Q_UNUSED(s_ready);
}

// The name the plot's save dialog proposes: the title of the one lap drawn ("<session> - Lap 3",
// as the Google Earth export names a lap), or the session's name when several laps are, else
// "Plot"; characters that a file name cannot hold on every desktop become "_".
QString plotFileName(QList<JyxReference<Lap>> const& laps)
{
    JyxReference<Run> const run = laps.isEmpty() || !laps.first() ? JyxReference<Run>() : laps.first()->getRun();
    QString name;
    if (run && !run->getName().trimmed().isEmpty())
        name = laps.size() == 1 ? KmlExport::getTitle(*run, *laps.first()) : run->getName();
    // Replaces character by character, control characters included: "Test: A/B" becomes "Test_
    // A_B". The separators matter most, as the result is later joined to a folder path and a "/"
    // would point into another folder.
    for (QChar& c : name) {
        if (c < QLatin1Char(' ') || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    name = name.trimmed();
    if (name.isEmpty())
        name = GraphsWidget::tr("Plot");
    return name + QStringLiteral(".png");
}

// The action is made without a text. retranslateActions() supplies it later, except for
// deltaAction, whose text is set apart.
QAction* addToggle(QToolBar* bar, char const* icon, QKeySequence const& shortcut = QKeySequence())
{
    QAction* action = bar->addAction(getIcon(QString::fromLatin1(icon)), QString());
    action->setCheckable(true);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QAction* addButton(QToolBar* bar, char const* icon, QKeySequence const& shortcut = QKeySequence())
{
    QAction* action = bar->addAction(getIcon(QString::fromLatin1(icon)), QString());
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QList<int> idsOf(ChannelList const& channels)
{
    QList<int> ids;
    for (JyxReference<Channel> const& channel : channels)
        if (channel)
            ids.append(channel->getId());
    return ids;
}

} // namespace

// Must run before setupSignalConnections(), which hands the pointers made here to addSignal(). The
// start states are set while no slot of this widget is attached to the actions, so the
// setChecked() calls below do not write back to GlobalState.
void GraphsWidget::setupToolBar()
{
    initGraphsIcons();
    toolBar = new QToolBar(this);
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setIconSize(QSize(16, 16));
    ui.gridLayout->setMenuBar(toolBar);

    GlobalState* state = GlobalState::instance();
    ChannelButton::DefaultTypes const car{{Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED}};
    ChannelButton::DefaultTypes const kart{{Channel::TYPE_RPM},
                                           {Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED},
                                           {Channel::TYPE_TEMPERATURE},
                                           {Channel::TYPE_TEMPERATURE}};
    channelButton = new ChannelButton(state->getSelectedRuns(), car, kart, kart, false, false, this);
    toolBar->addWidget(channelButton);
    toolBar->addSeparator();

    darkAction = addToggle(toolBar, "darkgraph", QKeySequence(Qt::Key_D));
    darkAction->setChecked(state->getColorScheme() == ColorScheme::COLOR_SCHEME_DARK);
    gridAction = addToggle(toolBar, "grid", QKeySequence(Qt::Key_G));
    gridAction->setChecked(state->getGridVisibility());
    toolBar->addSeparator();
    valuesAction = addToggle(toolBar, "cursorValues");
    zeroOriginsAction = addToggle(toolBar, "nonZeroOrigin", QKeySequence(Qt::Key_0));
    deltaAction = addToggle(toolBar, "delta");
    stretchAction = addToggle(toolBar, "stretch");
    timeModeAction = addToggle(toolBar, "timemode");
    splitsAction = addToggle(toolBar, "splittime");
    toolBar->addSeparator();
    selectModeAction = addToggle(toolBar, "select", QKeySequence(Qt::Key_S));
    zoomInAction = addButton(toolBar, "zoomin");
    zoomOutAction = addButton(toolBar, "zoomout");
    zoomToLapAction = addButton(toolBar, "zoomone", QKeySequence(Qt::Key_Z));
    zoomToSelectionAction = addButton(toolBar, "zoomselect");
    toolBar->addSeparator();
    previousLapsAction = addButton(toolBar, "prev");
    nextLapsAction = addButton(toolBar, "next");
    // Dereferences the actions without a null check, so it can run only once the last of them is
    // made. deltaAction is not among them: its text depends on isDeltaInverted() and is set on the
    // next line.
    retranslateActions();
    deltaAction->setText(state->isDeltaInverted() ? QObject::tr("Show Time Gained") : QObject::tr("Show Time Lost"));

    connect(state, &GlobalState::runSelectionChanged, this, [this] {
        RunList const runs = GlobalState::instance()->getSelectedRuns();
        channelButton->setRuns(runs);
        channelButton->refreshButtonText();
    });
}

void GraphsWidget::setupSignalConnections()
{
    addSignal(channelButton, SIGNAL(channelSelectionChanged()), this, SLOT(handleChannelSelectionChanged()));
    addSignal(channelButton, SIGNAL(channelChanged(ChannelRef)), this, SLOT(handleChannelChanged()));
    addSignal(darkAction, SIGNAL(toggled(bool)), this, SLOT(handleColorButtonPress()));
    addSignal(gridAction, SIGNAL(toggled(bool)), this, SLOT(handleGridButtonPress()));
    addSignal(valuesAction, SIGNAL(toggled(bool)), this, SLOT(handleValuesButtonPress()));
    addSignal(zeroOriginsAction, SIGNAL(toggled(bool)), this, SLOT(toggleNonZeroOrigins()));
    addSignal(deltaAction, SIGNAL(toggled(bool)), this, SLOT(toggleDelta()));
    addSignal(stretchAction, SIGNAL(toggled(bool)), this, SLOT(toggleStretch()));
    addSignal(timeModeAction, SIGNAL(toggled(bool)), this, SLOT(handleTimeModeToggle()));
    // triggered() comes from a click or shortcut but not from setChecked(), whereas the toggled()
    // used above comes from both. Code that checks splitsAction or selectModeAction must therefore
    // tell the plot itself, as loadSettings() does.
    addSignal(splitsAction, SIGNAL(triggered(bool)), this, SLOT(toggleSplits()));
    addSignal(selectModeAction, SIGNAL(triggered(bool)), this, SLOT(selectModeToggled()));
    addSignal(zoomInAction, SIGNAL(triggered()), ui.plot, SLOT(zoomIn()));
    addSignal(zoomOutAction, SIGNAL(triggered()), ui.plot, SLOT(zoomOut()));
    addSignal(zoomToLapAction, SIGNAL(triggered()), ui.plot, SLOT(zoomToEntirePlot()));
    addSignal(zoomToSelectionAction, SIGNAL(triggered()), ui.plot, SLOT(zoomToSelection()));
    connect(ui.plot, &CommonAxisPlot::cursorAt, this, &GraphsWidget::handleCursorAt);
    connect(ui.plot, &CommonAxisPlot::clickedAt, this, &GraphsWidget::on_plot_clickedAt);
    connect(ui.plot, &QWidget::customContextMenuRequested, this, &GraphsWidget::on_plot_customContextMenuRequested);
    connectSignals();
}

// The number of selected laps picks the singular or plural form of the last two texts, so they fit
// the selection at the moment of the call.
void GraphsWidget::retranslateActions()
{
    int const laps = GlobalState::instance()->getSelectedLaps().size();
    darkAction->setText(tr("Dark Color Scheme"));
    gridAction->setText(tr("Show Grid Lines"));
    valuesAction->setText(tr("Show Values"));
    zeroOriginsAction->setText(tr("Zero Origins"));
    stretchAction->setText(tr("Stretch"));
    timeModeAction->setText(tr("Time on the X Axis"));
    splitsAction->setText(tr("Show Splits"));
    selectModeAction->setText(tr("Select Mode"));
    zoomInAction->setText(tr("Zoom In"));
    zoomOutAction->setText(tr("Zoom Out"));
    zoomToLapAction->setText(tr("Zoom to Lap"));
    zoomToSelectionAction->setText(tr("Zoom to Selection"));
    previousLapsAction->setText(tr("Previous Lap(s)", nullptr, laps));
    nextLapsAction->setText(tr("Next Lap(s)", nullptr, laps));
}

void GraphsWidget::retranslateUi()
{
    ui.retranslateUi(this);
    ui.plot->retranslateUi();
    channelButton->retranslateUi();
    retranslateActions();
    deltaAction->setText(GlobalState::instance()->isDeltaInverted() ? QObject::tr("Show Time Gained")
                                                                    : QObject::tr("Show Time Lost"));
}

// ---- dock toggles -----------------------------------------------------------------------------

void GraphsWidget::setDockAction(QPointer<QAction>& kept, QAction* action)
{
    if (kept.data() == action)
        return;
    // A QPointer turns null when its action is deleted elsewhere, so only a living action is
    // removed. removeAction() takes it off the toolbar without deleting it.
    if (kept)
        toolBar->removeAction(kept);
    // Inserting before darkAction puts the dock toggles after the channel button's separator. The
    // last one set lands closest to darkAction: map, then video gives map, video, dark. A null
    // action just clears the slot.
    if (action)
        toolBar->insertAction(darkAction, action);
    kept = action;
}

void GraphsWidget::setCurrentValuesAction(QAction* action)
{
    setDockAction(currentValuesAction, action);
}

void GraphsWidget::setMapAction(QAction* action)
{
    setDockAction(mapAction, action);
}

void GraphsWidget::setVideoAction(QAction* action)
{
    setDockAction(videoAction, action);
}

// ---- toolbar handlers -------------------------------------------------------------------------

void GraphsWidget::handleColorButtonPress()
{
    GlobalState::instance()->setColorScheme(darkAction->isChecked() ? ColorScheme::COLOR_SCHEME_DARK
                                                                    : ColorScheme::COLOR_SCHEME_LIGHT);
    emit settingChanged();
}

void GraphsWidget::handleGridButtonPress()
{
    GlobalState::instance()->setGridVisibility(gridAction->isChecked());
    emit settingChanged();
}

void GraphsWidget::handleValuesButtonPress()
{
    ui.plot->toggleValues(valuesAction->isChecked());
    emit settingChanged();
}

void GraphsWidget::toggleNonZeroOrigins()
{
    ui.plot->setZeroOrigins(zeroOriginsAction->isChecked());
    emit settingChanged();
}

void GraphsWidget::selectModeToggled()
{
    ui.plot->setSelectionMode(selectModeAction->isChecked());
    emit settingChanged();
}

void GraphsWidget::toggleSplits()
{
    ui.plot->setShowSplits(splitsAction->isChecked());
    emit settingChanged();
}

// setChecked() emits toggled() only on a change, and then handleValuesButtonPress() updates the
// plot and emits settingChanged(). The direct call covers an unchanged state or disconnected
// signals; after a change the plot simply gets the same value twice.
void GraphsWidget::setShowValues(bool show)
{
    valuesAction->setChecked(show);
    ui.plot->toggleValues(valuesAction->isChecked());
}

// ---- settings ---------------------------------------------------------------------------------

void GraphsWidget::loadSettings(QString const& group)
{
    // With the slots cut off, the setChecked() calls in the load functions do not run the toolbar
    // handlers on half-loaded settings. Both branches below lead to the matching connectSignals().
    disconnectSignals();
    bool hasGroup = false;
    {
        JyxUserSettings settings;
        hasGroup = settings.childGroups().contains(group, Qt::CaseSensitive);
    }
    if (hasGroup) {
        loadSpecificSettings(group);
    } else {
        // A channel selection stored outside any group marks settings that belong to no layout
        // yet. The first layout loaded without a group of its own takes them over.
        bool old = false;
        {
            JyxUserSettings settings;
            old = settings.contains(GRAPHS_SELECTED_CHANNELS);
        }
        if (old)
            loadOldSettings();
        else
            loadDefaultSettings();
        // The order protects the old values: they are written to the group first and removed from
        // the root afterwards. The next layout without a group then finds no old key and gets the
        // defaults, and the next load of this group takes the first branch.
        saveSettings(group);
        if (old)
            removeOldSettings();
    }
    connectSignals();
    // The load functions only set the check marks of zero origins, splits and select mode, so the
    // plot is told here. The values toggle needs no such call, since each load function passes it
    // to toggleValues() itself.
    ui.plot->setZeroOrigins(zeroOriginsAction->isChecked());
    emit settingChanged();
    ui.plot->setShowSplits(splitsAction->isChecked());
    emit settingChanged();
    ui.plot->setSelectionMode(selectModeAction->isChecked());
    emit settingChanged();
}

void GraphsWidget::saveSettings(QString const& group)
{
    JyxUserSettings settings;
    settings.beginGroup(group);
    settings.setValue(GRAPHS_VALUES, valuesAction->isChecked());
    settings.setValue(GRAPHS_ZERO_ORIGINS, zeroOriginsAction->isChecked());
    settings.setValue(GRAPHS_TIME_MODE, timeModeAction->isChecked());
    settings.setValue(GRAPHS_STRETCH, stretchAction->isChecked());
    settings.setValue(GRAPHS_DELTA, deltaAction->isChecked());
    settings.setValue(GRAPHS_SELECT_MODE, selectModeAction->isChecked());
    settings.setValue(GRAPHS_SHOW_SPLITS, splitsAction->isChecked());
    // Channels are stored as ids, which setSelectedChannels() and setChannelPriorities() look up
    // again in the store on loading. Null references are skipped in both lists.
    QVariantList selected;
    for (JyxReference<Channel> const& channel : channelButton->getSelectedChannels())
        if (channel)
            selected.append(channel->getId());
    settings.setValue(GRAPHS_SELECTED_CHANNELS, selected);
    QVariantList priorities;
    for (int id : idsOf(channelPriorities))
        priorities.append(id);
    settings.setValue(GRAPHS_CHANNEL_PRIORITY, priorities);
    settings.setValue(GRAPHS_TAB_NAME, name);
    settings.endGroup();
}

void GraphsWidget::loadSpecificSettings(QString const& group)
{
    // Copies the group into a map first, so that the settings object is gone before the setters
    // below run.
    QVariantMap values;
    {
        JyxUserSettings settings;
        settings.beginGroup(group);
        for (QString const& key : settings.childKeys())
            values.insert(key, settings.value(key));
        settings.endGroup();
    }
    // The fallbacks of the toggles equal the values in loadDefaultSettings(), so a group that
    // lacks one of these keys gets what a new layout would get. A change in one place has to be
    // made in the other.
    valuesAction->setChecked(values.value(GRAPHS_VALUES, true).toBool());
    ui.plot->toggleValues(valuesAction->isChecked());
    zeroOriginsAction->setChecked(values.value(GRAPHS_ZERO_ORIGINS, false).toBool());
    setTimeMode(values.value(GRAPHS_TIME_MODE, false).toBool());
    bool const stretch = values.value(GRAPHS_STRETCH, true).toBool();
    stretchAction->setChecked(stretch);
    if (!stretch)
        deltaAction->setEnabled(false);
    deltaAction->setChecked(values.value(GRAPHS_DELTA, true).toBool());
    selectModeAction->setChecked(values.value(GRAPHS_SELECT_MODE, false).toBool());
    splitsAction->setChecked(values.value(GRAPHS_SHOW_SPLITS, true).toBool());
    QSet<int> selected;
    for (QVariant const& id : values.value(GRAPHS_SELECTED_CHANNELS).toList())
        selected.insert(id.toInt());
    setSelectedChannels(selected);
    QList<int> priorities;
    for (QVariant const& id : values.value(GRAPHS_CHANNEL_PRIORITY).toList())
        priorities.append(id.toInt());
    setChannelPriorities(priorities);
    setName(values.value(GRAPHS_TAB_NAME).toString());
}

// Leaves channelPriorities and name as they are; only the toggles and the channel selection get
// defaults.
void GraphsWidget::loadDefaultSettings()
{
    valuesAction->setChecked(true);
    ui.plot->toggleValues(true);
    zeroOriginsAction->setChecked(false);
    setTimeMode(false);
    stretchAction->setChecked(true);
    deltaAction->setChecked(true);
    selectModeAction->setChecked(false);
    splitsAction->setChecked(true);
    channelButton->selectDefaultChannels();
}

void GraphsWidget::loadOldSettings()
{
    QVariantMap values;
    {
        JyxUserSettings settings;
        // No group is open, so childKeys() returns only the root-level keys and none of those
        // inside a layout's group.
        for (QString const& key : settings.childKeys())
            values.insert(key, settings.value(key));
    }
    // There are no fallbacks here: a missing key reads as false, while loadSpecificSettings()
    // takes true for some of them, such as the values toggle.
    valuesAction->setChecked(values.value(GRAPHS_VALUES).toBool());
    ui.plot->toggleValues(valuesAction->isChecked());
    zeroOriginsAction->setChecked(values.value(GRAPHS_ZERO_ORIGINS).toBool());
    deltaAction->setChecked(values.value(GRAPHS_DELTA).toBool());
    setTimeMode(values.value(GRAPHS_TIME_MODE).toBool());
    bool const stretch = values.value(GRAPHS_STRETCH).toBool();
    stretchAction->setChecked(stretch);
    if (!stretch)
        deltaAction->setEnabled(false);
    selectModeAction->setChecked(values.value(GRAPHS_SELECT_MODE).toBool());
    splitsAction->setChecked(values.value(GRAPHS_SHOW_SPLITS).toBool());
    // Reads the stored ids itself instead of taking them from the map, as does the priority line
    // below, so removeOldSettings() must not run before this function is done.
    channelButton->loadChannelSelectionFromSettings(store, GRAPHS_SELECTED_CHANNELS);
    setChannelPriorities(JyxUserSettings::getIdsFrom(GRAPHS_CHANNEL_PRIORITY));
}

// Works on root-level keys, so the same keys inside a layout's group survive. The list has to hold
// the keys loadOldSettings() reads, above all GRAPHS_SELECTED_CHANNELS: if that stayed,
// loadSettings() would import the old values again for the next new layout.
void GraphsWidget::removeOldSettings()
{
    JyxUserSettings settings;
    for (QString const& key : {GRAPHS_VALUES, GRAPHS_ZERO_ORIGINS, GRAPHS_DELTA, GRAPHS_TIME_MODE, GRAPHS_STRETCH,
                               GRAPHS_SELECT_MODE, GRAPHS_SHOW_SPLITS, GRAPHS_SELECTED_CHANNELS,
                               GRAPHS_CHANNEL_PRIORITY})
        settings.remove(key);
}

// Replaces the whole list, keeping the order of the ids. Ids the store does not know are dropped:
// 7, 3, 9 without a channel 3 gives 7, 9, and the next saveSettings() writes only those two.
// Without a store the list becomes empty.
void GraphsWidget::setChannelPriorities(QList<int> const& ids)
{
    ChannelList channels;
    if (store)
        for (int id : ids)
            if (JyxReference<Channel> const channel = store->getChannelById(id))
                channels.append(channel);
    channelPriorities = channels;
    emit settingChanged();
}

void GraphsWidget::setSelectedChannels(QSet<int> const& ids)
{
    ChannelSet channels;
    if (store)
        for (int id : ids)
            if (JyxReference<Channel> const channel = store->getChannelById(id))
                channels.insert(channel);
    channelButton->selectChannels(channels, true);
    emit settingChanged();
}

void GraphsWidget::setName(QString const& newName)
{
    if (newName == name)
        return;
    name = newName;
    emit settingChanged();
}

// ---- context menu and export ------------------------------------------------------------------

QMenu* GraphsWidget::createContextMenu(QPoint const& pos)
{
    // The caller has to delete the menu, as on_plot_customContextMenuRequested() does; otherwise
    // the parent would keep it until the widget goes.
    auto* menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    JyxReference<Channel> const channel = ui.plot->getChannelAt(pos);
    if (channel) {
        QAction* properties = menu->addAction(getIcon(QStringLiteral("channels")),
                                              QStringLiteral("%1 %2").arg(channel->getDisplayName(), tr("Properties")));
        connect(properties, &QAction::triggered, this, [this, channel] { showChannelProperties(channel); });
        menu->addSeparator();
    }
    // Makes an entry that triggers the toolbar action, so both run the same connected slot. The
    // text is copied once, which is enough for a menu built anew on each request.
    auto forward = [menu](QAction* source, char const* icon) {
        QAction* entry = menu->addAction(getIcon(QString::fromLatin1(icon)), source->text());
        entry->setShortcutVisibleInContextMenu(false);
        connect(entry, &QAction::triggered, source, &QAction::trigger);
    };
    forward(zoomInAction, "zoomin");
    forward(zoomOutAction, "zoomout");
    forward(zoomToSelectionAction, "zoomselect");
    forward(zoomToLapAction, "zoomone");
    QAction* exportEntry = menu->addAction(getIcon(QStringLiteral("export")), tr("Export as PNG"));
    connect(exportEntry, &QAction::triggered, this, &GraphsWidget::handlePlotExport);
    return menu;
}

void GraphsWidget::on_plot_customContextMenuRequested(QPoint const& pos)
{
    QMenu* menu = createContextMenu(pos);
    // pos is relative to the plot, as getChannelAt() takes it, while exec() needs screen
    // coordinates. exec() returns only after the menu has closed and the chosen entry's slot has
    // run, so the menu is no longer needed when it is deleted.
    menu->exec(ui.plot->mapToGlobal(pos));
    delete menu;
}

void GraphsWidget::showChannelProperties(JyxReference<Channel> const& channel)
{
    if (channel)
        emit channelPropertiesRequested(channel);
}

void GraphsWidget::handlePlotExport()
{
    // Opens where the other exports open (the last export's folder, the home folder at first),
    // with a name; a name typed without a suffix gets ".png". The folder chosen becomes the
    // last export's.
    QFileDialog dialog(this, tr("Save Plot"), JyxUserSettings::getLastExportDirectory(), tr("PNG Image (*.png)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(dialog.directory().absoluteFilePath(plotFileName(getSelectedLaps())));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString const fileName = dialog.selectedFiles().first();
    // Stored before the image is written, so the folder is remembered even if the write fails; a
    // cancelled dialog leaves the old one in place.
    JyxUserSettings::setLastExportDirectory(QFileInfo(fileName).absolutePath());
    exportPng(fileName);
}

bool GraphsWidget::exportPng(QString const& fileName)
{
    // Width and height 0 take the plot's current size, 1.0 leaves the scale alone and -1 uses the
    // default compression.
    bool const written = ui.plot->savePng(fileName, 0, 0, 1.0, -1);
    if (!written)
        qWarning().noquote() << "Could not write the plot image" << fileName;
    return written;
}
