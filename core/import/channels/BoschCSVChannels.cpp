/*
 * Identifies CSV columns by their exact header and describes them by id. Two constant tables carry
 * the data: CHANNELS, indexed by the id itself, gives header, factor and type, and OWN_NAMES,
 * indexed by the id less 21, gives the texts. getBoschCSVChannelId leads from a header to an id
 * and consults a growing cache before it scans CHANNELS. The functions that take an id never touch
 * the cache, so they need no earlier lookup. Display names are translated at each call rather than
 * stored.
 */
#include "import/channels/BoschCSVChannels.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>
#include <iterator>
#include <limits>

namespace BoschCSVChannels {
namespace {

// Marks rows without a factor and ids outside the table alike; since NaN never equals anything,
// callers must use std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct BoschCSVChannelInfo
{
    char const* header; // matched exactly; empty: never matched
    double divisionFactor;
    Channel::Type type; // 0: no type
};

// Row i is the row of id i. The "yaw" column carries the type of the gyroscope's X axis rather than
// a yaw rate; channels already hold that type under this id, so the row stays as it is.
constexpr BoschCSVChannelInfo CHANNELS[] = {
    // --- rows ---
    {"", NaN, Channel::TYPE_NONE}, {"xtime", NaN, Channel::TYPE_NONE}, {"", 1, Channel::TYPE_OTHER},
    {"gpsTime", NaN, Channel::TYPE_NONE}, {"Laptrigger_outcnt_dls", NaN, Channel::TYPE_NONE},
    {"Laptrigger_laptimeold_dls", NaN, Channel::TYPE_NONE}, {"Laptrigger_lapctr_dls", NaN, Channel::TYPE_NONE},
    {"Laptrigger_lapcurr_dls", NaN, Channel::TYPE_NONE}, {"Laptrigger_laptime_dls", NaN, Channel::TYPE_NONE},
    {"Laptrigger_laptimeseg_dls", NaN, Channel::TYPE_NONE}, {"Laptrigger_laptimevalid_dls", NaN, Channel::TYPE_NONE},
    {"Laptrigger_maintrig_dls", NaN, Channel::TYPE_NONE}, {"Laptrigger_signal_dls", NaN, Channel::TYPE_NONE},
    {"Laptrigger_lapsegctr_dls", NaN, Channel::TYPE_NONE}, {"Laptrigger_maintrigsig_dls", NaN, Channel::TYPE_NONE},
    {"time_year", NaN, Channel::TYPE_NONE}, {"time_mon", NaN, Channel::TYPE_NONE},
    {"time_day", NaN, Channel::TYPE_NONE}, {"time_hour", NaN, Channel::TYPE_NONE},
    {"time_min", NaN, Channel::TYPE_NONE}, {"time_sec", NaN, Channel::TYPE_NONE}, {"xdist", 1, Channel::TYPE_DISTANCE},
    {"lapdist", NaN, Channel::TYPE_NONE}, {"accv", 1, Channel::TYPE_LONGITUDINAL_ACCELERATION},
    {"accx", 1, Channel::TYPE_LONGITUDINAL_ACCELERATION}, {"accy", 1, Channel::TYPE_LATERAL_ACCELERATION},
    {"ath", 100, Channel::TYPE_THROTTLE_POSITION}, {"ath2", 100, Channel::TYPE_THROTTLE_POSITION},
    {"gpsAltitude", 1, Channel::TYPE_ALTITUDE}, {"gpsLatitude", 1, Channel::TYPE_LATITUDE},
    {"gpsLongitude", 1, Channel::TYPE_LONGITUDE}, {"gpsSpeed", 1, Channel::TYPE_GPS_SPEED},
    {"gear", 1, Channel::TYPE_GEAR}, {"lambda", 100, Channel::TYPE_LAMBDA}, {"lambda2", 100, Channel::TYPE_LAMBDA},
    {"lsuh_out", 1, Channel::TYPE_LAMBDA_HEATING_ELEMENT_TEMPERATURE},
    {"lsuh_out2", 1, Channel::TYPE_LAMBDA_HEATING_ELEMENT_TEMPERATURE}, {"nmot", 1, Channel::TYPE_RPM},
    {"speed", 1, Channel::TYPE_SPEED}, {"steer", 1, Channel::TYPE_STEERING_ANGLE},
    {"t_tyre_fl", 1, Channel::TYPE_TIRE_TEMPERATURE_FRONT_LEFT},
    {"t_tyre_fr", 1, Channel::TYPE_TIRE_TEMPERATURE_FRONT_RIGHT},
    {"t_tyre_rl", 1, Channel::TYPE_TIRE_TEMPERATURE_REAR_LEFT},
    {"t_tyre_rr", 1, Channel::TYPE_TIRE_TEMPERATURE_REAR_RIGHT}, {"t_water", 1, Channel::TYPE_WATER_TEMPERATURE},
    {"texh", 1, Channel::TYPE_EXHAUST_TEMPERATURE}, {"texh2", 1, Channel::TYPE_EXHAUST_TEMPERATURE},
    {"ub", 1, Channel::TYPE_BATTERY_VOLTAGE}, {"vwheel_fl", 1, Channel::TYPE_SPEED_FRONT_LEFT},
    {"vwheel_fr", 1, Channel::TYPE_SPEED_FRONT_RIGHT}, {"vwheel_rl", 1, Channel::TYPE_SPEED_REAR_LEFT},
    {"vwheel_rr", 1, Channel::TYPE_SPEED_REAR_RIGHT}, {"yaw", 1, Channel::TYPE_GYROSCOPE_X_AXIS},
    {"pbrake_f", 1, Channel::TYPE_FRONT_BRAKE_PRESSURE}, {"toil", 1, Channel::TYPE_OIL_TEMPERATURE},
    // --- end of rows ---
};

constexpr quint32 CHANNEL_COUNT = quint32(std::size(CHANNELS));
// Catches a row added or lost, but not two rows swapped, which would silently give both columns
// each other's id.
static_assert(CHANNEL_COUNT == 55, "55 Bosch CSV channels");
// First id with a name of its own, the position of "xdist". OWN_NAMES starts at this id, so the
// two must change together.
constexpr quint32 FIRST_DATA_CHANNEL = 21;

// Takes the braced {text, comment} pair that QT_TRANSLATE_NOOP3 expands to, so the order of the
// two fields must stay as it is.
struct TranslatableText
{
    char const* source;
    char const* disambiguation;
};

// Names per id, not per type, keep columns of one type apart: "accv" (23) and "accx" (24) are both
// longitudinal acceleration, and only the text tells them apart. The long name has no
// disambiguation, so it is a plain string.
struct OwnName
{
    char const* longName;
    TranslatableText shortName;
};

// Names of ids 21 to 54 in id order (translated in the QObject context).
constexpr OwnName OWN_NAMES[] = {
    // --- own names ---
    {QT_TRANSLATE_NOOP("QObject", "Distance"), QT_TRANSLATE_NOOP3("QObject", "Dist", "distance")},
    {QT_TRANSLATE_NOOP("QObject", "Lap Distance"), QT_TRANSLATE_NOOP3("QObject", "Lap Dist", "lap distance")},
    {QT_TRANSLATE_NOOP("QObject", "Longitudinal Acceleration (Calculated)"),
        QT_TRANSLATE_NOOP3("QObject", "Lon Acc Calc", "longitudinal acceleration calculated")},
    {QT_TRANSLATE_NOOP("QObject", "Longitudinal Acceleration"),
        QT_TRANSLATE_NOOP3("QObject", "Lon Acc", "longitudinal acceleration")},
    {QT_TRANSLATE_NOOP("QObject", "Lateral Acceleration"),
        QT_TRANSLATE_NOOP3("QObject", "Lat Acc", "lateral acceleration")},
    {QT_TRANSLATE_NOOP("QObject", "Throttle"), QT_TRANSLATE_NOOP3("QObject", "Thrtl", "throttle")},
    {QT_TRANSLATE_NOOP("QObject", "Throttle Bank 2"), QT_TRANSLATE_NOOP3("QObject", "Thrtl 2", "throttle 2")},
    {QT_TRANSLATE_NOOP("QObject", "Altitude"), QT_TRANSLATE_NOOP3("QObject", "Alt", "altitude")},
    {QT_TRANSLATE_NOOP("QObject", "Latitude"), QT_TRANSLATE_NOOP3("QObject", "Lat", "latitude")},
    {QT_TRANSLATE_NOOP("QObject", "Longitude"), QT_TRANSLATE_NOOP3("QObject", "Lon", "longitude")},
    {QT_TRANSLATE_NOOP("QObject", "GPS Speed"), QT_TRANSLATE_NOOP3("QObject", "GPS Spd", "gps speed")},
    {QT_TRANSLATE_NOOP("QObject", "Gear"), QT_TRANSLATE_NOOP3("QObject", "Gear", "")},
    {QT_TRANSLATE_NOOP("QObject", "Lambda"), QT_TRANSLATE_NOOP3("QObject", "Lmda", "lambda")},
    {QT_TRANSLATE_NOOP("QObject", "Lambda Bank 2"), QT_TRANSLATE_NOOP3("QObject", "Lmda 2", "lambda 2")},
    {QT_TRANSLATE_NOOP("QObject", "Lambda Heating Element"),
        QT_TRANSLATE_NOOP3("QObject", "Lmda H", "lambda heating element")},
    {QT_TRANSLATE_NOOP("QObject", "Lambda Heating Element Bank 2"),
        QT_TRANSLATE_NOOP3("QObject", "Lmda H 2", "lambda heating element 2")},
    {QT_TRANSLATE_NOOP("QObject", "RPM"), QT_TRANSLATE_NOOP3("QObject", "RPM", "")},
    {QT_TRANSLATE_NOOP("QObject", "Speed"), QT_TRANSLATE_NOOP3("QObject", "Spd", "speed")},
    {QT_TRANSLATE_NOOP("QObject", "Steering"), QT_TRANSLATE_NOOP3("QObject", "Str", "steering")},
    {QT_TRANSLATE_NOOP("QObject", "Tire Temperature Front Left"),
        QT_TRANSLATE_NOOP3("QObject", "TTemp FL", "tire temperature front left")},
    {QT_TRANSLATE_NOOP("QObject", "Tire Temperature Front Right"),
        QT_TRANSLATE_NOOP3("QObject", "TTemp FR", "tire temperature front right")},
    {QT_TRANSLATE_NOOP("QObject", "Tire Temperature Rear Left"),
        QT_TRANSLATE_NOOP3("QObject", "TTemp RL", "tire temperature rear left")},
    {QT_TRANSLATE_NOOP("QObject", "Tire Temperature Rear Right"),
        QT_TRANSLATE_NOOP3("QObject", "TTemp RR", "tire temperature rear right")},
    {QT_TRANSLATE_NOOP("QObject", "Water Temperature"), QT_TRANSLATE_NOOP3("QObject", "H2O Temp", "")},
    {QT_TRANSLATE_NOOP("QObject", "Exhaust Temperature"),
        QT_TRANSLATE_NOOP3("QObject", "Exh Temp", "exhaust temperature")},
    {QT_TRANSLATE_NOOP("QObject", "Exhaust Temperature Bank 2"),
        QT_TRANSLATE_NOOP3("QObject", "Exh Temp 2", "exhaust temperature 2")},
    {QT_TRANSLATE_NOOP("QObject", "Battery Voltage"), QT_TRANSLATE_NOOP3("QObject", "Volt", "voltage")},
    {QT_TRANSLATE_NOOP("QObject", "Speed Front Left"), QT_TRANSLATE_NOOP3("QObject", "Spd FL", "speed front left")},
    {QT_TRANSLATE_NOOP("QObject", "Speed Front Right"), QT_TRANSLATE_NOOP3("QObject", "Spd FR", "speed front right")},
    {QT_TRANSLATE_NOOP("QObject", "Speed Rear Left"), QT_TRANSLATE_NOOP3("QObject", "Spd RL", "speed rear left")},
    {QT_TRANSLATE_NOOP("QObject", "Speed Rear Right"), QT_TRANSLATE_NOOP3("QObject", "Spd RR", "speed rear right")},
    {QT_TRANSLATE_NOOP("QObject", "Yaw"), QT_TRANSLATE_NOOP3("QObject", "Yaw", "")},
    {QT_TRANSLATE_NOOP("QObject", "Front Brake Pressure"),
        QT_TRANSLATE_NOOP3("QObject", "F Brk Prs", "front brake pressure")},
    {QT_TRANSLATE_NOOP("QObject", "Oil Temperature"), QT_TRANSLATE_NOOP3("QObject", "Oil Temp", "")},
    // --- end of own names ---
};
// Keeps the index used in getShortOrLongDisplayName inside the array: 55 - 21 = 34 names, the last
// at index 33 for id 54. The order of the names is not checked.
static_assert(std::size(OWN_NAMES) == CHANNEL_COUNT - FIRST_DATA_CHANNEL, "one name per data channel");

QString translated(char const* source, char const* disambiguation)
{
    // Looked up at call time, so the result follows the translators installed then. The null test
    // comes first because long names pass no disambiguation; an empty one, as for "Gear", is also
    // passed on as null, meaning none.
    return QCoreApplication::translate("QObject", source, disambiguation && *disambiguation ? disambiguation : nullptr);
}

QString translated(TranslatableText const& text)
{
    return translated(text.source, text.disambiguation);
}

// Returned by mutable reference because the lookup inserts into it; headerCacheSize reads the same
// object. Entries never go stale, as CHANNELS is constant.
QHash<QString, ChannelId>& headerCache()
{
    static QHash<QString, ChannelId> cache;
    return cache;
}

QString getShortOrLongDisplayName(ChannelId id, bool shortName)
{
    // Unsigned, so a negative id becomes a huge index: -1 turns into 4294967295, fails both range
    // checks below and ends as "Unknown".
    quint32 const index = quint32(id);
    // Has to come before the subtraction below, which would wrap round for a smaller index. Id 2
    // also lands here, although its type is TYPE_OTHER.
    if (index < FIRST_DATA_CHANNEL)
        return shortName ? translated(QT_TRANSLATE_NOOP3("QObject", "Inv", "invalid"))
                         : translated(QT_TRANSLATE_NOOP("QObject", "Invalid"), nullptr);
    if (index < CHANNEL_COUNT) {
        // Id 22 reads entry 1, "Lap Distance", although its row has no type; id 38 reads entry 17,
        // "Speed".
        OwnName const& own = OWN_NAMES[index - FIRST_DATA_CHANNEL];
        return shortName ? translated(own.shortName.source, own.shortName.disambiguation)
                         : translated(own.longName, nullptr);
    }
    return shortName ? translated(QT_TRANSLATE_NOOP3("QObject", "Unkn", "unknown"))
                     : translated(QT_TRANSLATE_NOOP("QObject", "Unknown"), nullptr);
}

} // namespace

ChannelId getBoschCSVChannelId(QString const& header)
{
    // Returns before the cache is touched, so an empty header is never stored.
    if (header.isEmpty())
        return BOSCH_CSV_CHANNEL_NONE;
    QHash<QString, ChannelId>& cache = headerCache();
    auto const cached = cache.constFind(header);
    // A remembered miss is found here as well and returns 0 without a second scan.
    if (cached != cache.constEnd())
        return cached.value();
    ChannelId id = BOSCH_CSV_CHANNEL_NONE;
    for (quint32 i = 0; i < CHANNEL_COUNT; ++i) {
        // The first test skips the rows of ids 0 and 2, whose header is empty, so id 2 is never an
        // answer here. Headers are compared whole: "ath2" does not stop at "ath" (26) but at 27,
        // and "Ath" matches nothing.
        if (*CHANNELS[i].header && header == QLatin1String(CHANNELS[i].header)) {
            id = static_cast<ChannelId>(i);
            break;
        }
    }
    // Misses are stored too, as 0. The key is the header as written, so "Speed" and "speed" take
    // two entries, the first holding 0 and the second 38.
    cache.insert(header, id);
    return id;
}

Channel::Type getChannelType(ChannelId id)
{
    // TYPE_NONE is also the stored type of known columns such as "time_sec" (20), so it does not
    // show that an id is outside the table.
    return quint32(id) < CHANNEL_COUNT ? CHANNELS[quint32(id)].type : Channel::TYPE_NONE;
}

double getDivisionFactor(ChannelId id)
{
    // Id 26 ("ath") gives 100; id 22, whose row has no factor, and id -1, which has no row, both
    // give NaN.
    return quint32(id) < CHANNEL_COUNT ? CHANNELS[quint32(id)].divisionFactor : NaN;
}

QString getDisplayName(ChannelId id)
{
    return getShortOrLongDisplayName(id, false);
}

QString getShortDisplayName(ChannelId id)
{
    return getShortOrLongDisplayName(id, true);
}

int headerCacheSize()
{
    return headerCache().size();
}

} // namespace BoschCSVChannels
