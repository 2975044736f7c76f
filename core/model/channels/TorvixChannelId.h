#pragma once
// The id of a Torvix lap timer's channel: {model, port, 16-bit channel code}, kept by a channel as
// one int32 (its Torvix channel id) equal to deviceType + 256 x portId + 65536 x channelCode.
// The int32 is computed from the fields (and back) arithmetically, whatever the machine's byte
// order. The catalogue that gives ids their types and names lives with the importers
// (import/channels/TorvixChannels.h); the store reaches it through the logger channel tables,
// whose operations take one int: tableKey() packs the model flag into it.

#include <QtGlobal>

namespace TorvixChannels {

// The model byte of an id: the logger's Torvix::DeviceType.
constexpr quint8 MODEL_DASTIK = 0;
constexpr quint8 MODEL_BRENLOW = 3;
constexpr quint8 MODEL_NOT_FOUND = 4;
// The port byte meaning "no port".
constexpr quint8 NO_PORT = 64;

union ChannelIdUnion
{
    struct
    {
        quint8 deviceType;
        quint8 portId;
        quint16 channelCode;
    };

    // The not-found id {4, 64, 0}.
    constexpr ChannelIdUnion()
        : deviceType(MODEL_NOT_FOUND)
        , portId(NO_PORT)
        , channelCode(0)
    {
    }
    constexpr ChannelIdUnion(quint8 model, quint8 port, quint16 code)
        : deviceType(model)
        , portId(port)
        , channelCode(code)
    {
    }

    constexpr qint32 toInt() const
    {
        return qint32(quint32(deviceType) | quint32(portId) << 8 | quint32(channelCode) << 16);
    }
    static constexpr ChannelIdUnion fromInt(qint32 value)
    {
        return ChannelIdUnion(quint8(quint32(value) & 0xFF), quint8((quint32(value) >> 8) & 0xFF),
            quint16(quint32(value) >> 16));
    }

    // Whether the id is one of the model's (Dastik when isDastik, else Brenlow).
    constexpr bool belongsTo(bool isDastik) const
    {
        return deviceType == (isDastik ? MODEL_DASTIK : MODEL_BRENLOW);
    }

    constexpr bool operator==(ChannelIdUnion const& other) const { return toInt() == other.toInt(); }
    constexpr bool operator!=(ChannelIdUnion const& other) const { return toInt() != other.toInt(); }
};

// {4, 64, 0}: 16388.
constexpr ChannelIdUnion NOT_FOUND_ID{};

// Port 0 of either model holds the logger's time count: such an id never stands for a channel.
constexpr bool namesNoChannel(ChannelIdUnion const& id)
{
    return (id.deviceType == MODEL_DASTIK || id.deviceType == MODEL_BRENLOW) && id.portId == 0;
}

// The id as the logger channel table's key for the model: the id itself when it is one of the
// model's ids (its model byte then tells the model), otherwise the not-found id, which no
// catalogue row and no name answers, just as an id of the other model finds none.
constexpr qint32 tableKey(ChannelIdUnion const& id, bool isDastik)
{
    return id.belongsTo(isDastik) ? id.toInt() : NOT_FOUND_ID.toInt();
}

} // namespace TorvixChannels
