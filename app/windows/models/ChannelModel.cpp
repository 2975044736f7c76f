/*
 * Presents a list of channels to Qt views and writes edits back to the channels. Rows mostly
 * change in answer to notifications: setData() and removeRows() act on the channels, and
 * objectChanged() emits the model signals. insertRows() is the exception, as it inserts the row
 * itself if the store's notification has not done so yet.
 */
#include "windows/models/ChannelModel.h"

#include "state/GlobalState.h"

#include "store/codecs/SqliteBlobCodecs.h"

#include "model/channels/ColorManager.h"
#include "model/values/Units.h"

#include <QCoreApplication>

ChannelModel::ChannelModel(JyxReference<Store> store, QObject* parent)
    : QAbstractListModel(parent)
    , store(store)
{
    if (store) {
        for (ChannelRef const& channel : store->getChannels())
            channels.append(channel);
        store->addMonitor(this);
    }
}

// No store is kept here, so insertRows() refuses to add rows to such a model.
ChannelModel::ChannelModel(ChannelList const& channels, ChannelSet const& disabledChannels, QObject* parent)
    : QAbstractListModel(parent)
    , channels(channels)
    , disabledChannels(disabledChannels)
{
    for (ChannelRef const& channel : channels)
        watch(channel);
}

ChannelModel::~ChannelModel() = default;

void ChannelModel::watch(ChannelRef const& channel)
{
    // The check keeps the model from registering twice, for instance when objectChanged() has
    // watched a new channel before insertRows() does.
    if (channel && !channel->hasMonitor(this))
        channel->addMonitor(this);
}

bool ChannelModel::isValidRow(QModelIndex const& index) const
{
    // Indexes of another model, such as a proxy's, are refused, since their rows mean something
    // else.
    return index.isValid() && index.model() == this && index.row() >= 0 && index.column() >= 0
           && index.row() < channels.size();
}

int ChannelModel::rowCount(QModelIndex const& parent) const
{
    // Rows have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : channels.size();
}

Qt::ItemFlags ChannelModel::flags(QModelIndex const& index) const
{
    // The root is no item: views and proxies expect no flags for it.
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (isValidRow(index)) {
        ChannelRef const& channel = channels.at(index.row());
        if (channel && disabledChannels.contains(channel))
            return Qt::ItemIsSelectable;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QVariant ChannelModel::data(QModelIndex const& index, int role) const
{
    bool const nameRole = role == Qt::DisplayRole || role == Qt::EditRole;
    if (!isValidRow(index)) {
        // An index left over past the end still reads as a name: with 3 channels, row 3 gives
        // Unknown for the name roles and nothing for the others.
        if (nameRole && index.isValid() && index.row() >= channels.size())
            return QCoreApplication::translate("ChannelModel", "Unknown");
        return QVariant();
    }
    ChannelRef const& channel = channels.at(index.row());
    if (!channel)
        return nameRole ? QVariant(QCoreApplication::translate("ChannelModel", "Unknown")) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return channel->getDisplayName();
    case Qt::DecorationRole:
        return ColorManager::newIcon(channel->getColor(), 16, 16);
    case ChannelRole:
        return QVariant::fromValue(channel);
    case ShortNameRole:
        return channel->getShortDisplayName();
    case UnitRole:
        // A channel without a unit reads as 0.
        return channel->getUnit() ? int(channel->getUnit()->specific) : 0;
    case DisplayUnitRole:
        return channel->getDisplayUnit() ? int(channel->getDisplayUnit()->specific) : 0;
    case ColorRole:
        return channel->getColor();
    case DramoChannelIdRole:
        return channel->getDramoChannelId();
    case SmoothingRole:
        return channel->getSmoothing();
    case DisplayBoundsRole:
        return SqliteBlobCodecs::formatPairOfDoubles(channel->getDisplayBounds());
    default:
        return QVariant();
    }
}

bool ChannelModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    if (!isValidRow(index))
        return false;
    ChannelRef const channel = channels.at(index.row());
    if (!channel)
        return false;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // An empty name is ignored but still reported as handled, so the old name stays.
        if (!value.toString().isEmpty())
            channel->setDisplayName(value.toString());
        return true;
    case Qt::DecorationRole:
        // Accepted without effect: the icon is drawn from the color, which ColorRole sets.
        return true;
    case ShortNameRole:
        if (!value.toString().isEmpty())
            channel->setShortDisplayName(value.toString());
        return true;
    case UnitRole:
        channel->setUnit(Unit::getSpecificUnit(Unit::Specific(value.toInt())));
        return true;
    case DisplayUnitRole:
        channel->setDisplayUnit(Unit::getSpecificUnit(Unit::Specific(value.toInt())));
        GlobalState::instance()->refreshUnitScheme();
        return true;
    case ColorRole:
        // A value that cannot become a color sets an invalid QColor.
        channel->setColor(value.canConvert<QColor>() ? value.value<QColor>() : QColor());
        return true;
    case DramoChannelIdRole:
        channel->setDramoChannelId(value.toInt());
        return true;
    case SmoothingRole:
        channel->setSmoothing(value.toDouble());
        return true;
    case DisplayBoundsRole:
        channel->setDisplayBounds(SqliteBlobCodecs::parsePairOfDoubles(value));
        return true;
    default:
        return false;
    }
}

bool ChannelModel::insertRows(int row, int count, QModelIndex const&)
{
    if (count <= 0)
        return true;
    if (!store)
        return false;
    for (int i = 0; i < count; ++i) {
        ChannelRef const channel = store->newChannel();
        if (!channel)
            return false;
        // newChannel() may already have led to objectChanged(), which appends the channel; a
        // second insertion would show it twice.
        if (!channels.contains(channel)) {
            // Clamped to the list: asking for row 5 with 3 channels inserts at 3.
            int const at = qBound(0, row + i, channels.size());
            beginInsertRows(QModelIndex(), at, at);
            channels.insert(at, channel);
            endInsertRows();
        }
        watch(channel);
    }
    return true;
}

bool ChannelModel::removeRows(int row, int count, QModelIndex const&)
{
    if (count <= 0)
        return true;
    // Read every row's channel first: each removal takes its row out at once.
    ChannelList doomed;
    // One bad row refuses the whole call before anything is removed: row 1, count 3 with 3
    // channels fails at row 3.
    for (int r = row; r < row + count; ++r) {
        if (r < 0 || r >= channels.size() || !channels.at(r))
            return false;
        doomed.append(channels.at(r));
    }
    // No row signals are sent here: objectChanged() takes the row out, between beginRemoveRows()
    // and endRemoveRows(), when the channel reports its removal.
    for (ChannelRef const& channel : doomed)
        channel->remove();
    return true;
}

void ChannelModel::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    if (ChannelRef const channel = object.dynamicCast<Channel>()) {
        // The row is looked up on every notification, as insertions and removals shift it; a
        // channel that is not listed is ignored.
        int const row = channels.indexOf(channel);
        if (row < 0)
            return;
        if (channel->isRemoved()) {
            beginRemoveRows(QModelIndex(), row, row);
            channels.removeAt(row);
            channel->removeMonitor(this);
            endRemoveRows();
        } else {
            emit dataChanged(index(row), index(row));
        }
        return;
    }
    if (JyxReference<Store> const changedStore = object.dynamicCast<Store>()) {
        // Only adds, at the end and in the store's order; a row leaves through its channel's own
        // notification.
        for (ChannelRef const& channel : changedStore->getChannels()) {
            if (channels.contains(channel))
                continue;
            beginInsertRows(QModelIndex(), channels.size(), channels.size());
            watch(channel);
            channels.append(channel);
            endInsertRows();
        }
    }
}
