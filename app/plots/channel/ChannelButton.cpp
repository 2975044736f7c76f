/*
 * Lets the user choose channels from a popup menu and watches the chosen ones for changes. The
 * menu is filled from the runs each time it opens; an exclusive choice arrives through an entry's
 * trigger, while multi-choice ticks are collected when the menu hides. Both end in
 * selectChannels(), which alone changes the chosen set and keeps the monitors in step with it. Its
 * signal refreshes the button text and tells the views.
 */
#include "plots/channel/ChannelButton.h"

#include "model/platform/Icons.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include <QMouseEvent>

#include <algorithm>

// ---- ChannelButtonMenu ------------------------------------------------------------------------

ChannelButtonMenu::ChannelButtonMenu(bool keepOpen, QWidget* parent)
    : QMenu(parent)
    , keepOpen(keepOpen)
{
}

// QAction::toggle() changes the tick without emitting triggered, so handleChannelSelection() does
// not run for these clicks and handleMenuAboutToHide() reads the ticks later. An exclusive menu
// leaves every click to QMenu.
void ChannelButtonMenu::mouseReleaseEvent(QMouseEvent* event)
{
    QAction* action = actionAt(event->pos());
    if (keepOpen && action) {
        if (action->isEnabled() && action->isCheckable()) {
            // Ticks without triggering: the menu stays open, the choice waits for the close.
            action->toggle();
            event->accept();
            return;
        }
        action->activate(QAction::Trigger);
    }
    QMenu::mouseReleaseEvent(event);
}

// ---- ChannelButton ----------------------------------------------------------------------------

ChannelButton::ChannelButton(RunList const& runs, DefaultTypes const& carDefaults, DefaultTypes const& kartDefaults,
                             DefaultTypes const& speedwayDefaults, bool exclusive, bool showChannelName,
                             QWidget* parent)
    : QToolButton(parent)
    , runs(runs)
    , carDefaultTypes(carDefaults)
    , kartDefaultTypes(kartDefaults)
    , speedwayDefaultTypes(speedwayDefaults)
    , exclusive(exclusive)
    , showChannelName(showChannelName)
{
    setIcon(getIcon(QStringLiteral("prioritychannels")));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(GlobalState::instance(), &GlobalState::modeChanged, this, &ChannelButton::handleModeChanged);
    setPopupMode(QToolButton::InstantPopup);
    menu = new ChannelButtonMenu(!exclusive, this);
    setMenu(menu);
    // Since the entries are made anew on each opening, a change of runs or of the choice needs no
    // update of a closed menu.
    connect(menu, &QMenu::aboutToShow, this, &ChannelButton::rebuildMenu);
    connect(menu, &QMenu::aboutToHide, this, &ChannelButton::handleMenuAboutToHide);
    connect(this, &ChannelButton::channelSelectionChanged, this, &ChannelButton::refreshButtonText);
    refreshButtonText();
}

ChannelButton::~ChannelButton()
{
    // Detach before the menu and the widget go: a channel change must not reach a half-gone button.
    selectChannels(ChannelSet(), false);
}

// The choice stays as it is and no signal goes out, even when the new runs lack a chosen channel.
// Only the text is renewed, as it depends on what the runs offer.
void ChannelButton::setRuns(RunList const& newRuns)
{
    runs = newRuns;
    refreshButtonText();
}

// A channel offered by several runs appears once in the union, and null runs are skipped. The mode
// is a parameter so that handleModeChanged() can ask for the mode it was given.
ChannelSet ChannelButton::selectableChannels(Jyx::Mode mode) const
{
    ChannelSet result;
    for (JyxReference<Run> const& run : runs)
        if (run)
            result.unite(run->getChannelsWithDataView(mode));
    return result;
}

ChannelSet ChannelButton::getSelectableChannels() const
{
    return selectableChannels(JyxSettings::getMode());
}

ChannelList ChannelButton::sortedByName(ChannelSet const& channels)
{
    return channels.getChannelListSortedByName();
}

// Meant for a choice of one: with several chosen, the set's own order decides which is returned.
// Null when nothing is chosen.
JyxReference<Channel> ChannelButton::getSelectedChannel() const
{
    return selectedChannels.isEmpty() ? JyxReference<Channel>() : *selectedChannels.cbegin();
}

ChannelSet ChannelButton::getDefaultChannels() const
{
    Jyx::Mode const mode = JyxSettings::getMode();
    DefaultTypes const& groups = mode == Jyx::MODE_CAR        ? carDefaultTypes
                                 : mode == Jyx::MODE_SPEEDWAY ? speedwayDefaultTypes
                                                              : kartDefaultTypes;
    // Sorting first makes the result repeatable: find_if takes the first match by name.
    ChannelList const sorted = sortedByName(getSelectableChannels());
    ChannelSet result;
    for (QList<Channel::Type> const& group : groups) {
        // For a group of types P, Q where the runs offer no P but two Q channels named "a" and
        // "b", P finds nothing, Q yields "a", and the break ends the group. A group without a
        // match adds nothing.
        for (Channel::Type type : group) {
            auto const found = std::find_if(sorted.cbegin(), sorted.cend(),
                                            [type](JyxReference<Channel> const& c) { return c->getType() == type; });
            if (found != sorted.cend()) {
                result.insert(*found);
                break;
            }
        }
    }
    return result;
}

// Both loops compare with the old set, so it may be replaced only after them. Going from {A, B} to
// {B, C} drops the monitor on A, adds one on C and leaves B alone, so that no channel is
// registered twice. Without notify the button text is not refreshed either.
void ChannelButton::selectChannels(ChannelSet const& channels, bool notify)
{
    for (JyxReference<Channel> const& channel : qAsConst(selectedChannels))
        if (channel && !channels.contains(channel))
            channel->removeMonitor(static_cast<ChangeMonitor*>(this));
    for (JyxReference<Channel> const& channel : channels)
        if (channel && !selectedChannels.contains(channel))
            channel->addMonitor(static_cast<ChangeMonitor*>(this));
    selectedChannels = channels;
    if (notify)
        emit channelSelectionChanged();
}

void ChannelButton::selectChannel(JyxReference<Channel> const& channel)
{
    selectChannels(ChannelSet{channel}, true);
}

void ChannelButton::selectDefaultChannels()
{
    selectChannels(getDefaultChannels(), true);
}

// Fills in the defaults only when nothing is chosen, so an existing choice, such as one loaded
// from the settings, is kept.
void ChannelButton::refreshChannelSelection()
{
    if (selectedChannels.isEmpty())
        selectDefaultChannels();
}

void ChannelButton::setSelectionExclusivity(bool exclusiveChoice)
{
    menu->keepOpen = !exclusiveChoice;
    exclusive = exclusiveChoice;
    // Two or more chosen channels are replaced by the defaults, whichever way the switch goes; a
    // choice of one or none stays and no signal is sent.
    if (selectedChannels.size() >= 2)
        selectChannels(getDefaultChannels(), true);
}

// Ids that the store does not know or whose channel is removed are passed over, so an exclusive
// button takes the first usable id, not simply the first. A null store or no usable id leaves an
// empty choice, which is still announced.
void ChannelButton::loadChannelSelectionFromSettings(JyxReference<Store> const& store, QString const& key)
{
    ChannelSet channels;
    if (store) {
        for (int id : JyxUserSettings::getIdsFrom(key)) {
            JyxReference<Channel> const channel = store->getChannelById(id);
            if (!channel || channel->isRemoved())
                continue;
            channels.insert(channel);
            if (exclusive)
                break;
        }
    }
    selectChannels(channels, true);
}

void ChannelButton::saveChannelSelectionToSettings(QString const& key)
{
    // In name order: the set's own order changes from one run of the program to the next.
    QList<int> ids;
    for (JyxReference<Channel> const& channel : selectedChannels.getChannelListSortedByName())
        if (channel)
            ids.append(channel->getId());
    JyxUserSettings::writeIdsTo(ids, key);
}

void ChannelButton::retranslateUi()
{
    refreshButtonText();
}

void ChannelButton::rebuildMenu()
{
    // QMenu::clear() deletes the actions the menu owns, and their connections go with them, so
    // reopening does not pile up handlers.
    menu->clear();
    for (JyxReference<Channel> const& channel : sortedByName(getSelectableChannels())) {
        QAction* action = menu->addAction(channel->getDisplayName());
        action->setData(QVariant::fromValue(channel));
        action->setCheckable(true);
        action->setChecked(selectedChannels.contains(channel));
        connect(action, &QAction::triggered, this, &ChannelButton::handleChannelSelection);
    }
    menu->addSeparator();
    QAction* reset = menu->addAction(tr("Reset"));
    connect(reset, &QAction::triggered, this, &ChannelButton::selectDefaultChannels);
}

void ChannelButton::handleChannelSelection()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    JyxReference<Channel> const channel = action->data().value<ChannelRef>();
    if (!channel)
        return;
    if (exclusive) {
        selectChannel(channel);
        return;
    }
    // Works from the stored choice, not from the entry's tick: a triggered channel that is already
    // chosen is taken out, any other is added.
    ChannelSet channels = selectedChannels;
    if (channels.contains(channel))
        channels.remove(channel);
    else
        channels.insert(channel);
    selectChannels(channels, true);
}

void ChannelButton::handleMenuAboutToHide()
{
    if (exclusive)
        return;
    ChannelSet checked;
    ChannelSet offered;
    for (QAction* action : menu->actions()) {
        // Leaves out the separator and the reset entry, which carry no channel.
        if (!action->isCheckable())
            continue;
        JyxReference<Channel> const channel = action->data().value<ChannelRef>();
        if (!channel)
            continue;
        offered.insert(channel);
        if (action->isChecked())
            checked.insert(channel);
    }
    // This test comes before the channels without an entry are added back. With {A, X} chosen and
    // only A and B offered, unticking A alone changes nothing, while ticking B as well gives {B,
    // X}.
    if (checked.isEmpty())
        return;
    // A chosen channel that the shown laps lack had no entry to untick: it stays chosen, so that its
    // graph comes back with laps that have it.
    for (JyxReference<Channel> const& channel : qAsConst(selectedChannels))
        if (channel && !offered.contains(channel))
            checked.insert(channel);
    if (checked != selectedChannels)
        selectChannels(checked, true);
}

void ChannelButton::refreshButtonText()
{
    // The name is shown only if every chosen channel is offered by the current runs in the current
    // mode; one that is not brings back the general text. An empty choice never reaches
    // getSelectedChannel() below.
    bool named = !selectedChannels.isEmpty();
    if (named && showChannelName) {
        ChannelSet const selectable = getSelectableChannels();
        for (JyxReference<Channel> const& channel : qAsConst(selectedChannels))
            if (!selectable.contains(channel))
                named = false;
    }
    if (showChannelName && named)
        setText(tr("Channel: %1").arg(getSelectedChannel()->getDisplayName()));
    else
        setText(tr("Channels"));
}

// Chosen channels that the runs do not offer in the new mode are dropped, which can leave the
// choice empty; the defaults are not filled in here. When all are kept no signal is sent.
void ChannelButton::handleModeChanged(Jyx::Mode mode)
{
    ChannelSet const selectable = selectableChannels(mode);
    ChannelSet kept;
    for (JyxReference<Channel> const& channel : qAsConst(selectedChannels))
        if (selectable.contains(channel))
            kept.insert(channel);
    if (kept != selectedChannels)
        selectChannels(kept, true);
}

// Reached through the monitors that selectChannels() sets. Objects that are not channels are
// ignored.
void ChannelButton::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    JyxReference<Channel> const channel = object.dynamicCast<Channel>();
    if (channel)
        emit channelChanged(channel);
}
