#pragma once
// ChannelModel: a one-column list of channels that reads and writes the channels' properties
// through item-data roles.
//
// Built over a store, the rows are the store's channels and follow the store's notifications
// (new channels are appended); built over a given list, the rows are that list and channels of
// the disabled set are listed selectable but neither enabled nor editable. Rows leave when an
// observed channel is removed. Writes go straight to the channels, which notify the model.
// GUI thread only.

#include "model/channels/Channel.h"
#include "model/foundation/SimpleChangeMonitor.h"
#include "model/storage/Store.h"

#include <QAbstractListModel>

class ChannelModel : public QAbstractListModel, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    enum Roles : int {
        ChannelRole = Qt::UserRole + 5, // 261: the row's channel ("ChannelRef")
        ShortNameRole = 285,
        UnitRole = 286,
        DisplayUnitRole = 287,
        ColorRole = 288,
        DramoChannelIdRole = 289,
        SmoothingRole = 290,
        DisplayBoundsRole = 317,
    };

    ChannelModel(JyxReference<Store> store, QObject* parent);
    ChannelModel(ChannelList const& channels, ChannelSet const& disabledChannels, QObject* parent);
    ~ChannelModel() override;

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;
    bool removeRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;

    ChannelList const& getChannels() const { return channels; }

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

private:
    bool isValidRow(QModelIndex const& index) const;
    void watch(JyxReference<Channel> const& channel);

    ChannelList channels;
    ChannelSet disabledChannels;
    JyxReference<Store> store;
};
