/*
 * Shows one source channel as a row and lets the user leave it unmapped, ignore it, or map it to
 * an existing or new channel with a unit. The channel box holds the choice: its entries carry a
 * map state and, where it applies, a channel or a type under item roles, and the getters read the
 * current entry. Changing the entry refills the unit box, updates the icon and name, and then
 * emits mappingStateChanged(). Choosing a new channel creates nothing until
 * getOrCreateSelectedDstChannel() is called.
 */
#include "windows/import/UnmappedChannelWidget.h"

#include "model/platform/Icons.h"
#include "model/values/Units.h"
#include "widgets/ListViews.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>

QSet<Channel::Type> UnmappedChannelWidget::getDisalloweUserCreatedTypes()
{
    static QSet<Channel::Type> const types{Channel::TYPE_GPS_SPEED, Channel::TYPE_SLIP, Channel::TYPE_LATITUDE,
        Channel::TYPE_LONGITUDE, Channel::TYPE_GPS_DISTANCE, Channel::TYPE_NUMBER_OF_SATELLITES,
        Channel::TYPE_INVERSE_CORNER_RADIUS, Channel::TYPE_TIME, Channel::TYPE_CORNER_RADIUS,
        Channel::TYPE_TOTAL_ACCELERATION, Channel::TYPE_GPS_TOTAL_ACCELERATION};
    return types;
}

bool UnmappedChannelWidget::isAllowedUserCreatedType(int type)
{
    // Tests the exclusion list only. Whether the number is a channel type at all has to be checked
    // apart from this, as the constructor does with isValidType().
    return !getDisalloweUserCreatedTypes().contains(static_cast<Channel::Type>(type));
}

UnmappedChannelWidget::UnmappedChannelWidget(ParserSrcChannelInfo const& info, JyxReference<Store> store,
    ChannelList channels, ParserType parserType, Store::ManualChannelMapping mapping, QWidget* parent)
    : QWidget(parent)
    , store(store)
    , parserType(parserType)
    , channels(channels)
    , info(info)
{
    // Lets mappingStateChanged() carry its argument through a queued connection.
    qRegisterMetaType<UnmappedChannelWidget::MapState>("UnmappedChannelWidget::MapState");
    if (objectName().isEmpty())
        setObjectName("UnmappedChannelWidget");
    resize(500, 30);
    setMinimumSize(120, 30);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    labelIcon = new QLabel(this);
    labelIcon->setPixmap(getIcon("warning").pixmap(16, 16));
    labelReadableName = new QLabel(info.name, this);
    labelReadableName->setMinimumWidth(160);
    if (!info.description.isNull())
        labelReadableName->setToolTip(info.description);
    comboBoxChannel = new QComboBox(this);
    comboBoxChannel->setObjectName("comboBoxChannel");
    comboBoxUnits = new QComboBox(this);
    comboBoxUnits->setObjectName("comboBoxUnits");
    comboBoxUnits->setFixedWidth(160);
    layout->addWidget(labelIcon);
    layout->addWidget(labelReadableName, 2);
    layout->addWidget(comboBoxChannel, 3);
    layout->addWidget(comboBoxUnits, 3);
    // Adding the first entry below makes it current and runs this slot at once, so the labels and
    // comboBoxUnits have to exist by now.
    connect(comboBoxChannel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &UnmappedChannelWidget::on_comboBoxChannel_currentIndexChanged);

    comboBoxChannel->addItem(tr("Unmapped"));
    // Rows 0 and 1 are fixed: the constructor and clearMapping() select them by number.
    comboBoxChannel->setItemData(0, int(Unmapped), MapStateRole);
    comboBoxChannel->addItem(tr("Ignored"));
    comboBoxChannel->setItemData(1, int(Ignored), MapStateRole);
    comboBoxChannel->insertSeparator(comboBoxChannel->count());
    for (JyxReference<Channel> const& channel : channels) {
        // Separators count as rows, so the position is read from the box. Three channels take rows
        // 3 to 5, the next separator row 6, and the new types start at row 7.
        int const row = comboBoxChannel->count();
        comboBoxChannel->addItem(channel->getDisplayName());
        comboBoxChannel->setItemData(row, channel->getDisplayName(), Qt::ToolTipRole);
        comboBoxChannel->setItemData(row, QVariant::fromValue(channel), ChannelRole);
        comboBoxChannel->setItemData(row, int(ExistingChannel), MapStateRole);
    }
    if (!channels.isEmpty())
        comboBoxChannel->insertSeparator(comboBoxChannel->count());
    // One entry per creatable type, by long name; of two types of one name the higher stays.
    QMap<QString, int> creatable;
    for (int type = 0; type < 256; ++type) {
        if (!Channel::isValidType(type) || !isAllowedUserCreatedType(type))
            continue;
        QString const name = Channel::getDisplayNameByType(Channel::Type(type), false);
        if (!name.isEmpty())
            creatable.insert(name, type);
    }
    // The map is sorted by key, so the entries appear in name order, not in type order.
    for (auto it = creatable.cbegin(); it != creatable.cend(); ++it) {
        int const row = comboBoxChannel->count();
        QString const text = tr("New %1 channel", "eg: New Temperature channel").arg(it.key());
        comboBoxChannel->addItem(text);
        comboBoxChannel->setItemData(row, text, Qt::ToolTipRole);
        comboBoxChannel->setItemData(row, it.value(), NewTypeRole);
        comboBoxChannel->setItemData(row, int(NewChannel), MapStateRole);
    }
    // Every choice shows whole ("New Battery Voltage channel"): the row is at least that wide.
    comboBoxChannel->setMinimumWidth(comboBoxWidthForItems(comboBoxChannel));
    comboBoxUnits->setCurrentIndex(0);
    comboBoxUnits->setEnabled(false);

    if (mapping.channel) {
        // The remembered channel is replaced by the most similar one in this store before the
        // entries are searched. If there is none, or it is not listed, the row stays at Unmapped.
        JyxReference<Channel> const counterpart
            = store ? store->getMostSimilarChannel(mapping.channel, ChannelSet()) : JyxReference<Channel>();
        // Testing counterpart matters: entries without a channel give a null reference, which a
        // null counterpart could match.
        for (int row = 0; counterpart && row < comboBoxChannel->count(); ++row) {
            if (comboBoxChannel->itemData(row, ChannelRole).value<JyxReference<Channel>>() == counterpart) {
                comboBoxChannel->setCurrentIndex(row);
                break;
            }
        }
    } else if (mapping.ignored) {
        comboBoxChannel->setCurrentIndex(1);
    } else {
        comboBoxChannel->setCurrentIndex(0);
        // Row 0 became current when it was added, before it had its map state, so
        // setCurrentIndex(0) changes nothing and emits nothing. The direct call brings the row in
        // line with the finished entry.
        on_comboBoxChannel_currentIndexChanged(0);
    }
    // Comes after the channel, because choosing a channel clears the unit box and fills it again.
    // A unit missing from the new list leaves the selection as it was.
    if (mapping.parserUnit) {
        for (int row = 0; row < comboBoxUnits->count(); ++row) {
            if (comboBoxUnits->itemData(row, UnitRole).toInt() == int(mapping.parserUnit->specific)) {
                comboBoxUnits->setCurrentIndex(row);
                break;
            }
        }
    }
}

UnmappedChannelWidget::MapState UnmappedChannelWidget::getMapState() const
{
    return MapState(comboBoxChannel->currentData(MapStateRole).toInt());
}

JyxReference<Channel> UnmappedChannelWidget::getSelectedDstChannel() const
{
    return comboBoxChannel->currentData(ChannelRole).value<JyxReference<Channel>>();
}

int UnmappedChannelWidget::getSelectedDstChannelType() const
{
    if (JyxReference<Channel> const channel = getSelectedDstChannel())
        return int(channel->getType());
    // An entry for a new channel has just a type. Unmapped and Ignored have neither, and an
    // invalid QVariant converts to 0.
    return comboBoxChannel->currentData(NewTypeRole).toInt();
}

JyxReference<Channel> UnmappedChannelWidget::getOrCreateSelectedDstChannel()
{
    MapState const state = getMapState();
    if (state == Unmapped || state == Ignored)
        return JyxReference<Channel>();
    if (JyxReference<Channel> const channel = getSelectedDstChannel())
        return channel;
    QVariant const type = comboBoxChannel->currentData(NewTypeRole);
    if (!type.isValid() || !Channel::isValidType(type.toInt()) || !store)
        return JyxReference<Channel>();
    Channel::Type const t = Channel::Type(type.toInt());
    // The entry still stands for a new channel afterwards, so another call goes to the store
    // again; a caller that needs the channel twice should keep the result.
    return store->createDeviceChannel(t, Channel::getDisplayNameByType(t, false), Channel::getDisplayNameByType(t, true));
}

Unit const* UnmappedChannelWidget::getSelectedUnit() const
{
    // No current unit entry gives null, so callers have to check the result.
    QVariant const value = comboBoxUnits->currentData(UnitRole);
    if (!value.isValid())
        return nullptr;
    return Unit::getSpecificUnit(Unit::Specific(value.toInt()));
}

void UnmappedChannelWidget::clearMapping()
{
    // The change signal does the rest; when row 0 is already current, nothing is emitted.
    comboBoxChannel->setCurrentIndex(0);
}

void UnmappedChannelWidget::on_comboBoxChannel_currentIndexChanged(int)
{
    comboBoxUnits->clear();
    QList<Unit const*> units
        = Unit::getUnitsByType(Channel::getUnitTypeByChannelType(Channel::Type(getSelectedDstChannelType())));
    // A type without units falls back to a single unit, so the box is not left empty unless that
    // unit is null, which the loop skips.
    if (units.isEmpty())
        units.append(Unit::getSpecificUnit(Unit::Specific(0)));
    for (Unit const* unit : units) {
        if (!unit)
            continue;
        comboBoxUnits->addItem(unit->getName());
        comboBoxUnits->setItemData(comboBoxUnits->count() - 1, int(unit->specific), UnitRole);
    }
    MapState const state = getMapState();
    if (state == Unmapped || state == Ignored) {
        labelIcon->setPixmap(getIcon(state == Ignored ? "unlinked" : "warning").pixmap(16, 16));
        comboBoxUnits->setCurrentIndex(0);
        comboBoxUnits->setEnabled(false);
    } else {
        labelIcon->setPixmap(getIcon("tick").pixmap(16, 16));
        comboBoxUnits->setEnabled(true);
    }
    QFont font = labelReadableName->font();
    // Set in both directions, so the strike-out goes away once the channel is no longer ignored.
    font.setStrikeOut(state == Ignored);
    labelReadableName->setFont(font);
    // Emitted last, so that a listener calling the getters sees the new state and units.
    emit mappingStateChanged(state);
}
