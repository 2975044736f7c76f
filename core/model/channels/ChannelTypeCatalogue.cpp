// The channel type catalogue: static members of Channel that answer, for a channel
// type, its names, units, colour, formatter, interpolation method, DashWare name and cloud
// category id. The tables themselves are data (ChannelTypeCatalogueData.inc); this file only
// looks them up.

#include "model/channels/Channel.h"

#include <QCoreApplication>
#include <QHash>

#include <utility>

namespace {

struct CatalogueNames
{
    char const* longName;
    char const* shortName;
};

struct QuorvaneRow
{
    int id;
    int type;
};

#include "model/channels/ChannelTypeCatalogueData.inc"

// Cloud category rows that the published table lacks. The four valid types 203 (ABS Setting), 221
// (Absolute Humidity), 225 (Mass Air Flow) and 226 (Intake Air Temperature) have no row there, so
// they would upload as 2000, come back as type 249 and be refused as an invalid type: their data
// would never reach another device. They get ids after the largest published one (2262), which
// no published row uses; every type with a published row keeps its published id.
QuorvaneRow const kQuorvaneExtraRows[] = {
    {2263, 203},
    {2264, 221},
    {2265, 225},
    {2266, 226},
};

constexpr int NO_QUORVANE_ID = 2000;

bool inCatalogue(int type)
{
    return type >= 0 && type < Channel::TYPE_COUNT;
}

template <std::size_t N> QSet<Channel::Type> typeSet(int const (&types)[N])
{
    QSet<Channel::Type> set;
    for (int type : types)
        set.insert(static_cast<Channel::Type>(type));
    return set;
}

// The two lookup maps of the cloud category table. In table order a later row with an equal key
// wins (as if every row were inserted in front of the earlier ones with the same key and the
// first one read), so plain hashes filled in table order give the same answers.
struct QuorvaneMaps
{
    QHash<int, int> typeToId;
    QHash<int, int> idToType;

    QuorvaneMaps()
    {
        for (QuorvaneRow const& row : kQuorvaneIdTypeMap)
            add(row);
        for (QuorvaneRow const& row : kQuorvaneExtraRows)
            add(row);
    }
    void add(QuorvaneRow const& row)
    {
        typeToId.insert(row.type, row.id);
        idToType.insert(row.id, row.type);
    }
};

// Built once, on first use, by whichever thread asks first (a function-local static is
// initialised exactly once, and other threads wait for it); afterwards only read.
QuorvaneMaps const& quorvaneMaps()
{
    static QuorvaneMaps const maps;
    return maps;
}

} // namespace

QString Channel::getDisplayNameByType(Type type, bool shortName)
{
    if (!inCatalogue(type))
        return QString();
    CatalogueNames const& names = kNames[type];
    char const* const text = shortName ? names.shortName : names.longName;
    if (!text)
        return QString();
    return QCoreApplication::translate("QObject", text);
}

QString Channel::getShortDisplayNameByType(Type type)
{
    return getDisplayNameByType(type, true);
}

QString Channel::getDashWareNameByType(Type type)
{
    if (!inCatalogue(type) || !kDashWareNames[type])
        return QString();
    return QString::fromLatin1(kDashWareNames[type]);
}

Unit::UnitType Channel::getUnitTypeByChannelType(Type type)
{
    if (!inCatalogue(type))
        return static_cast<Unit::UnitType>(10);
    return static_cast<Unit::UnitType>(kUnitType[type]);
}

Unit const* Channel::getUnitByType(Type type)
{
    if (!inCatalogue(type))
        return Unit::getDefaultUnitByType(getUnitTypeByChannelType(type));
    return Unit::getSpecificUnit(static_cast<Unit::Specific>(kStorageUnit[type]));
}

bool Channel::isTypeSchemed(Type type)
{
    Unit const* const unit = getUnitByType(type);
    return unit && unit->scheme != 0;
}

Unit const* Channel::getUnitBySchemeAndChannelType(UnitScheme scheme, Type type)
{
    if (!inCatalogue(type))
        return Unit::getSpecificUnit(static_cast<Unit::Specific>(0));
    bool const metric = static_cast<int>(scheme) == 1 || static_cast<int>(scheme) == 3;
    quint8 const specific = metric ? kMetricDisplayUnit[type] : kImperialDisplayUnit[type];
    return Unit::getSpecificUnit(static_cast<Unit::Specific>(specific));
}

QColor Channel::getColorByType(Type type)
{
    if (!inCatalogue(type))
        return QColor();
    return colourOfClass(kColourClass[type]);
}

JyxReference<ValueFormatter> Channel::getNewFormatterByType(Type type)
{
    if (!inCatalogue(type))
        return JyxReference<ValueFormatter>();
    int const decimals = kFormatterDecimals[type];
    switch (kFormatterKind[type]) {
    case 1:
        return JyxReference<ValueFormatter>(new PrecisionValueFormatter(decimals));
    case 2:
        return JyxReference<ValueFormatter>(new TemperatureValueFormatter(decimals));
    default:
        return JyxReference<ValueFormatter>();
    }
}

InterpolationMethod const* Channel::getInterpolationMethodByType(Type type)
{
    if (!inCatalogue(type))
        return nullptr;
    switch (kInterpolation[type]) {
    case 1:
        return InterpolationMethod::s_averagingMethod;
    case 2:
        return InterpolationMethod::s_noMethod;
    default:
        return nullptr;
    }
}

bool Channel::isSteppedType(Type type)
{
    switch (type) {
    case TYPE_GEAR:
    case TYPE_NUMBER_OF_SATELLITES:
    case TYPE_LAMBDA_STATUS:
    case TYPE_POSITION:
    case TYPE_YELLOW_FLAG:
    case TYPE_ABS_ACTIVE:
    case TYPE_IS_DRIVER_ON_TRACK:
    case TYPE_IS_CAR_ON_TRACK:
    case TYPE_ON_PIT_ROAD:
    case TYPE_PUSH_TO_PASS_PRESSED:
    case TYPE_ABS_SETTING:
    case TYPE_FUEL_MIXTURE_SETTING:
    case TYPE_HEADLIGHTS_FLASHING:
    case TYPE_TRACTION_CONTROL_SETTING:
    case TYPE_LAP_NUMBER:
    case TYPE_ESC_ACTIVE:
        return true;
    default:
        return false;
    }
}

Quorvane::SubCategoryId Channel::getQuorvaneIdByType(Type type)
{
    return quorvaneMaps().typeToId.value(type, NO_QUORVANE_ID);
}

Channel::Type Channel::getTypeByQuorvaneId(Quorvane::SubCategoryId id)
{
    return static_cast<Type>(quorvaneMaps().idToType.value(id, 0));
}

void Channel::initializeQuorvaneChannelMaps()
{
    quorvaneMaps();
}

QSet<Channel::Type> Channel::getDistanceTypes()
{
    static QSet<Type> const types = typeSet(kDistanceTypes);
    return types;
}

QSet<Channel::Type> Channel::getSpeedTypes()
{
    static QSet<Type> const types = typeSet(kSpeedTypes);
    return types;
}

QSet<Channel::Type> Channel::getRatioTypes()
{
    static QSet<Type> const types{TYPE_THROTTLE_POSITION, TYPE_BRAKE, TYPE_POWER_VALVE, TYPE_LAMBDA,
        TYPE_POTENTIOMETER, TYPE_RATIO, TYPE_AIR_FUEL_RATIO, TYPE_THROTTLE_BODY_POSITION, TYPE_BRAKE_BIAS_SETTING,
        TYPE_WHEEL_SLIP_CALCULATED};
    return types;
}

QSet<Channel::Type> Channel::getGPSTypes()
{
    static QSet<Type> const types = typeSet(kGPSTypes);
    return types;
}

QSet<Channel::Type> Channel::getTempTypes()
{
    // 7, 22, 23, 30, 31, 32, 38 to 41, 83, 91, 92 to 95, 124 to 127, 137, 233 to 248.
    static QSet<Type> const types = [] {
        QSet<Type> set{TYPE_TEMPERATURE, TYPE_INTERNAL_TEMPERATURE, TYPE_BAROMETRIC_TEMPERATURE, TYPE_WATER_TEMPERATURE,
            TYPE_CYLINDER_TEMPERATURE, TYPE_EXHAUST_TEMPERATURE, TYPE_AIR_INTAKE_TEMPERATURE,
            TYPE_TRANSMISSION_OIL_TEMPERATURE, TYPE_COCKPIT_TEMPERATURE};
        for (int type = TYPE_TIRE_TEMPERATURE_FRONT_RIGHT; type <= TYPE_TIRE_TEMPERATURE_REAR_LEFT; ++type)
            set.insert(static_cast<Type>(type));
        for (int type = TYPE_BRAKE_TEMPERATURE_FRONT_RIGHT; type <= TYPE_BRAKE_TEMPERATURE_REAR_LEFT; ++type)
            set.insert(static_cast<Type>(type));
        for (int type = TYPE_WATER_TEMPERATURE_IN; type <= TYPE_ENGINE_OIL_TEMPERATURE_OUT; ++type)
            set.insert(static_cast<Type>(type));
        for (int type = TYPE_EXHAUST_TEMPERATURE_CYLINDER_1; type <= TYPE_EXHAUST_TEMPERATURE_CYLINDER_16; ++type)
            set.insert(static_cast<Type>(type));
        return set;
    }();
    return types;
}

QSet<Channel::Type> Channel::getArrayTempTypes()
{
    static QSet<Type> const types{TYPE_TIRE_TEMPERATURE_ARRAY_FRONT_RIGHT, TYPE_TIRE_TEMPERATURE_ARRAY_FRONT_LEFT,
        TYPE_TIRE_TEMPERATURE_ARRAY_REAR_RIGHT, TYPE_TIRE_TEMPERATURE_ARRAY_REAR_LEFT};
    return types;
}

bool Channel::isValidType(int type)
{
    if (type < 1 || type > 255)
        return false;
    if (getDeprecatedTypes().contains(static_cast<Type>(type)))
        return false;
    return type < 249 || type > 254;
}

QSet<Channel::Type> Channel::getDeprecatedTypes()
{
    static QSet<Type> const types{static_cast<Type>(61)};
    return types;
}
