#pragma once
// UnmappedChannelWidget: one row of the import window's "Channels" tab: a source column that no
// channel table placed, the choice of what it maps to ("Unmapped", "Ignored", an existing
// channel of the run's store, or a new channel of a type) and the unit its values are in.
// A stored mapping presets the row. Nothing is written until the import reads the row back.

#include "import/framework/Parser.h"
#include "model/channels/Channel.h"
#include "model/storage/Store.h"

#include <QWidget>

class QComboBox;
class QLabel;

class UnmappedChannelWidget : public QWidget
{
    Q_OBJECT

public:
    enum MapState : int {
        Unmapped = 0,
        Ignored = 1,
        ExistingChannel = 2,
        NewChannel = 3,
    };
    Q_ENUM(MapState)

    enum Roles : int {
        ChannelRole = Qt::UserRole + 5, // 261
        UnitRole = 286,
        NewTypeRole = 315,
        MapStateRole = 316,
    };

    // The channel types that users may neither create nor map a source column to: the GPS
    // position and speed family and the series the system computes itself.
    static QSet<Channel::Type> getDisalloweUserCreatedTypes();
    static bool isAllowedUserCreatedType(int type);

    UnmappedChannelWidget(ParserSrcChannelInfo const& info, JyxReference<Store> store, ChannelList channels,
        ParserType parserType, Store::ManualChannelMapping mapping, QWidget* parent);

    MapState getMapState() const;
    JyxReference<Channel> getSelectedDstChannel() const;
    int getSelectedDstChannelType() const;
    // The chosen channel; for a "New ... channel" choice a new channel of the row's store, made
    // on every call (so read it once). Null for "Unmapped" and "Ignored".
    JyxReference<Channel> getOrCreateSelectedDstChannel();
    Unit const* getSelectedUnit() const;
    ParserSrcChannelInfo getParserInfo() const { return info; }
    ParserType getParserType() const { return parserType; }
    void clearMapping();

    QComboBox* channelCombo() const { return comboBoxChannel; }
    QComboBox* unitCombo() const { return comboBoxUnits; }
    QLabel* nameLabel() const { return labelReadableName; }

signals:
    void mappingStateChanged(UnmappedChannelWidget::MapState mapState);

private slots:
    void on_comboBoxChannel_currentIndexChanged(int index);

private:
    JyxReference<Store> store;
    ParserType parserType;
    ChannelList channels;
    ParserSrcChannelInfo info;
    QLabel* labelIcon;
    QLabel* labelReadableName;
    QComboBox* comboBoxChannel;
    QComboBox* comboBoxUnits;
};
