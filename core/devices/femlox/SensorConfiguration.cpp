/*
 * Checks, packs and unpacks the sensor records of a box file. Writing runs isValid first, which
 * applies the rules of the record's port, then stamps the serial number and lays the fields out in
 * a fixed byte buffer. Reading takes a whole record from the stream, spreads it over the fields
 * and then pulls values out of range back to neutral ones. getStreamBits and setStreamBits are the
 * two halves of the packed bit field and must change together.
 */
#include "devices/femlox/SensorConfiguration.h"

#include "import/channels/DramoChannels.h"
#include "model/foundation/JyxDataStream.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace DramoSensors {
namespace {

// Highest channel that goes to or comes from a stream. A new record's channel 135 passes isValid
// but is above this limit, so it is not written.
constexpr quint16 LAST_CHANNEL = 75;

// Sensor types that isValid ties to the low analog input at 3.3 V on a flex port.
bool isPositionSensor(FemloxSensorType type)
{
    return type == TYPE_POWER_VALVE || type == TYPE_THROTTLE_POSITION || type == TYPE_BRAKE;
}

bool isFlexPort(FemloxPort port)
{
    return port >= PORT_FLEX_A && port <= PORT_FLEX_D;
}

// The input a flex port takes on each of its positions.
bool flexInputAllowed(SensorConfiguration const& record)
{
    FemloxInput const input = record.inputType;
    bool const portD = record.port == PORT_FLEX_D;
    // Ruled out on every position: the module bus on port D, MyLaps on ports A to C.
    if (input == (portD ? INPUT_MODULE_BUS : INPUT_MYLAPS))
        return false;
    switch (record.splitter) {
    case SPLITTER_1:
        return input == INPUT_ANALOG_LOW || input == INPUT_FLEX_RPM;
    case SPLITTER_2:
        return input == INPUT_ANALOG_HIGH || input == (portD ? INPUT_MYLAPS : INPUT_MODULE_BUS);
    // The whole port takes any other input. An unset splitter never gets here from isValid, which
    // rejects it first.
    default:
        return true;
    }
}

} // namespace

SensorConfiguration SensorConfiguration::getInvalidSensorConfiguration()
{
    // Built once, on the first call; callers get a copy. The frequency is cleared because a new
    // record starts with 10.
    static SensorConfiguration const invalid = [] {
        SensorConfiguration record;
        record.channelId = DramoChannels::DRAMO_CHANNEL_INVALID;
        record.loggingFrequency = 0;
        return record;
    }();
    return invalid;
}

SensorConfiguration SensorConfiguration::make(quint16 channelId, FemloxPort port, FemloxSplitter splitter,
    FemloxInput input, FemloxSensorType type, FemloxVoltage voltage, FemloxRange range)
{
    // Frequency, data type, serial number and data keep their defaults. The combination is not
    // checked here; isValid does that.
    SensorConfiguration record;
    record.channelId = channelId;
    record.port = port;
    record.splitter = splitter;
    record.inputType = input;
    record.sensorType = type;
    record.supplyVoltage = voltage;
    record.analogRange = range;
    return record;
}

SensorId SensorConfiguration::getSensorId() const
{
    return getSensorIdFromTypeAndInput(sensorType, inputType);
}

ModuleId SensorConfiguration::getModuleId() const
{
    return getModuleIdFromType(sensorType);
}

bool SensorConfiguration::isValid() const
{
    if (channelId == DramoChannels::DRAMO_CHANNEL_INVALID || splitter == SPLITTER_UNSET)
        return false;
    bool portRules = false;
    switch (port) {
    case PORT_RECV_SPEED:
        portRules = supplyVoltage == VOLTAGE_3V3
            && ((inputType == INPUT_SPEED && sensorType == TYPE_SPEED)
                || (inputType == INPUT_RECEIVER && sensorType == TYPE_RECEIVER));
        break;
    case PORT_TEMP_A:
    case PORT_TEMP_B:
        portRules = inputType == INPUT_TEMPERATURE && sensorType == TYPE_TEMPERATURE;
        break;
    case PORT_FLEX_A:
    case PORT_FLEX_B:
    case PORT_FLEX_C:
    case PORT_FLEX_D:
        portRules = flexInputAllowed(*this);
        break;
    case PORT_RPM:
        portRules = inputType == INPUT_RPM && sensorType == TYPE_RPM;
        break;
    // The internal port accepts any input and type here, but a position sensor still fails the
    // last check, as this is not a flex port.
    case PORT_INTERNAL:
        portRules = true;
        break;
    default: // no port, the expansion port and values above 10
        return false;
    }
    if (!portRules)
        return false;
    // Together with the flex rules this leaves a position sensor only splitter 1 or the whole
    // port, since splitter 2 does not take the low analog input.
    return !isPositionSensor(sensorType)
        || (inputType == INPUT_ANALOG_LOW && supplyVoltage == VOLTAGE_3V3 && isFlexPort(port));
}

quint16 SensorConfiguration::getStreamBits() const
{
    // Port 5, splitter 1, input 4, voltage 1 and range 2 give 0x5000 + 0x0400 + 0x0100 + 0x0010 +
    // 0x0008 = 0x5518. The masks keep a value that is too large from spilling into its neighbour.
    return quint16((unsigned(port) & 0xF) << 12 | (unsigned(splitter) & 0x3) << 10 | (unsigned(inputType) & 0xF) << 6
        | (unsigned(supplyVoltage) & 0x3) << 4 | (unsigned(analogRange) & 0x3) << 2);
}

void SensorConfiguration::setStreamBits(quint16 bits)
{
    // The shift binds tighter than the mask: 0x5518 gives port 5, splitter 1, input 4, voltage 1,
    // range 2. The results may lie outside the enumerations; only readConfiguration repairs them.
    port = FemloxPort(bits >> 12 & 0xF);
    splitter = FemloxSplitter(bits >> 10 & 0x3);
    inputType = FemloxInput(bits >> 6 & 0xF);
    supplyVoltage = FemloxVoltage(bits >> 4 & 0x3);
    analogRange = FemloxRange(bits >> 2 & 0x3);
}

bool SensorConfiguration::writeConfiguration(JyxDataStream& stream, unsigned short serial)
{
    // A skipped record also returns true, so the result does not tell whether bytes were written.
    if (!isValid() || channelId > LAST_CHANNEL)
        return true;
    // Writing changes the record itself: it keeps the serial number and loses what lay beyond
    // dataLength.
    serialNumber = serial;
    // Clears old settings behind the meaningful bytes so that they do not reach the file. The
    // minimum keeps the start inside the array when dataLength exceeds 228.
    std::fill(data.begin() + std::min<quint32>(dataLength, DATA_SIZE), data.end(), quint8(0));
    reserved = 0;

    char bytes[RECORD_SIZE];
    qToBigEndian<quint16>(channelId, bytes);
    bytes[2] = char(loggingFrequency);
    bytes[3] = char(dataType);
    qToBigEndian<quint16>(serialNumber, bytes + 4);
    qToBigEndian<quint16>(getStreamBits(), bytes + 6);
    qToBigEndian<quint16>(quint16(sensorType), bytes + 8);
    qToBigEndian<quint16>(0, bytes + 10);
    qToBigEndian<quint32>(dataLength, bytes + 12);
    std::memcpy(bytes + 16, data.data(), DATA_SIZE);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.writeRawData(bytes, RECORD_SIZE);
    return true;
}

void SensorConfiguration::readConfiguration(JyxDataStream& stream)
{
    stream.setByteOrder(QDataStream::BigEndian);
    char bytes[RECORD_SIZE];
    // A short stream throws here, before any field is assigned, so the record then keeps its old
    // values.
    stream.readRawData(bytes, RECORD_SIZE);
    channelId = qFromBigEndian<quint16>(bytes);
    loggingFrequency = quint8(bytes[2]);
    dataType = quint8(bytes[3]);
    serialNumber = qFromBigEndian<quint16>(bytes + 4);
    setStreamBits(qFromBigEndian<quint16>(bytes + 6));
    sensorType = FemloxSensorType(qFromBigEndian<quint16>(bytes + 8));
    dataLength = qFromBigEndian<quint32>(bytes + 12);
    std::memcpy(data.data(), bytes + 16, DATA_SIZE);

    // This also turns a stored 135 into 136, which makes the record invalid.
    if (channelId > LAST_CHANNEL)
        channelId = DramoChannels::DRAMO_CHANNEL_INVALID;
    // A frequency of 0 does not make the record invalid, as isValid does not look at it.
    if (std::find(LOGGING_FREQUENCIES.begin(), LOGGING_FREQUENCIES.end(), loggingFrequency)
        == LOGGING_FREQUENCIES.end())
        loggingFrequency = 0;
    if (dataType >= 40)
        dataType = 0;
    // isValid rejects PORT_NONE, so such a record is not written again. The splitter needs no
    // repair: two bits hold just 0 to 3.
    if (port > PORT_INTERNAL)
        port = PORT_NONE;
    if (inputType > INPUT_GYROSCOPE)
        inputType = INPUT_NONE;
    if (supplyVoltage > VOLTAGE_5V0)
        supplyVoltage = VOLTAGE_UNSET;
    if (analogRange > RANGE_5V5)
        analogRange = RANGE_UNSET;
    if (sensorType > SENSOR_TYPE_MAX)
        sensorType = TYPE_NONE;
    // Keeps later users of the length inside the data array.
    dataLength = std::min<quint32>(dataLength, DATA_SIZE);
}

bool SensorConfiguration::operator==(SensorConfiguration const& other) const
{
    // With the serial number and data left out, a record still equals its earlier copy after
    // writeConfiguration has stamped it.
    return channelId == other.channelId && loggingFrequency == other.loggingFrequency && dataType == other.dataType
        && port == other.port && splitter == other.splitter && inputType == other.inputType
        && supplyVoltage == other.supplyVoltage && analogRange == other.analogRange && sensorType == other.sensorType;
}

} // namespace DramoSensors
