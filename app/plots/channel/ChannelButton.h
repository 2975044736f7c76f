#pragma once
// ChannelButton: the toolbar button with which the user picks the channels a view shows. Its
// menu offers the channels of a set of runs, one checkable entry per channel sorted by name, then
// a separator and "Reset" (back to the defaults). Exclusive: one channel, a click chooses it and
// closes the menu. Multi-choice: clicks tick and untick while the menu stays open, and the ticked
// set becomes the choice when the menu closes (an empty set changes nothing).
//
// The defaults depend on the vehicle mode: per mode a list of groups, each group a list of
// channel types in order of preference; a group contributes the first channel, by name, of its
// first type that any run offers.
//
// The button monitors every chosen channel and reports its changes (channelChanged). The choice
// can be stored under a settings key as a list of channel ids (JyxUserSettings id arrays).
//
// ChannelButtonMenu keeps itself open for multi-choice.

#include "model/channels/Channel.h"
#include "model/entities/ModelTypes.h"
#include "model/entities/Run.h"
#include "widgets/ClickableLineEdit.h"
#include "model/foundation/SimpleChangeMonitor.h"
#include "model/storage/Store.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

class ChannelButtonMenu : public QMenu
{
    Q_OBJECT

public:
    ChannelButtonMenu(bool keepOpen, QWidget* parent);

    bool keepOpen;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class ChannelButton : public QToolButton, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    typedef QList<QList<Channel::Type>> DefaultTypes;

    ChannelButton(RunList const& runs, DefaultTypes const& carDefaults, DefaultTypes const& kartDefaults,
                  DefaultTypes const& speedwayDefaults, bool exclusive, bool showChannelName,
                  QWidget* parent = nullptr);
    ~ChannelButton() override;

    void setRuns(RunList const& runs);
    ChannelSet getSelectableChannels() const;
    ChannelSet getSelectedChannels() const { return selectedChannels; }
    JyxReference<Channel> getSelectedChannel() const;
    ChannelSet getDefaultChannels() const;
    void selectChannels(ChannelSet const& channels, bool notify);
    void selectChannel(JyxReference<Channel> const& channel);
    void refreshChannelSelection();
    void setSelectionExclusivity(bool exclusive);
    bool isExclusive() const { return exclusive; }
    void loadChannelSelectionFromSettings(JyxReference<Store> const& store, QString const& key);
    void saveChannelSelectionToSettings(QString const& key);
    void retranslateUi();

    ChannelButtonMenu* channelMenu() const { return menu; }

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

signals:
    void channelSelectionChanged();
    void channelChanged(ChannelRef ch);

public slots:
    void rebuildMenu();
    void handleChannelSelection();
    void handleMenuAboutToHide();
    void refreshButtonText();
    void handleModeChanged(Jyx::Mode mode);
    void selectDefaultChannels();

private:
    static ChannelList sortedByName(ChannelSet const& channels);
    ChannelSet selectableChannels(Jyx::Mode mode) const;

    RunList runs;
    ChannelSet selectedChannels;
    DefaultTypes carDefaultTypes;
    DefaultTypes kartDefaultTypes;
    DefaultTypes speedwayDefaultTypes;
    bool exclusive;
    bool showChannelName;
    ChannelButtonMenu* menu = nullptr;
};
