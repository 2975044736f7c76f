/*
 * Converts a fixed-layout big-endian record to and from a property map, driven by one table that
 * gives each field its byte offset, storage kind, slot count and map key. Reading and writing walk
 * the same table, so readValue and writeValue must stay mirror images for each kind. The default
 * image is made from map values through that same writer. The constant tables of languages, shift
 * types and RPM factors are indexed by enum value, and their lookups give an empty result outside
 * the range.
 */
#include "devices/dramo/DramoLocalSetup.h"

#include "devices/dramo/DramoSetupKeys.h"
#include "devices/dramo/DramoValues.h"
#include "model/platform/Icons.h"

#include <QCoreApplication>
#include <QTime>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace DramoSetup {
namespace {

// How a field of the record is held in the map.
enum class Kind {
    UINT32, // uint
    UINT32_ARRAY, // QVector<quint32>
    INT32_ARRAY, // QVector<qint32>
    UINT16, // int
    INT16, // int, sign-extended
    SECONDS16, // QTime: 00:00:00 plus the value in seconds
    TENTHS16, // double: value / 10
    SCALED128, // double: value / 128
    UINT8, // int
    INT8, // int, sign-extended
    BOOL8, // bool: non-zero is true
    UINT8_ARRAY, // QVector<quint8>
    TEXT, // QString: Latin-1 up to the first zero byte
    WARNING_LEDS, // QVector<WarningLEDInformation>
};

// One row of the layout. Kind and count together fix how many bytes a row covers, and the next row
// must not start before they end: GEAR_RATIO at 64 with six 4-byte slots ends at 88, where
// SCREEN_SAVER_TIME begins.
struct Field
{
    // Counted from the start of the record itself; the header that precedes the record in a setup
    // file is not included.
    int offset;
    Kind kind;
    int count; // slots of an array, bytes of a text, 1 otherwise
    // The key's address, followed only when a conversion runs, so the table copies no string.
    QString const* key;
};

// Bytes from one warning rule to the next: four 32-bit numbers, the flag at byte 16, and three
// bytes that are neither read nor written. Five rules from offset 304 end at 404, where
// ANALYZE_CHANNELS starts.
constexpr int WARNING_LED_SIZE = 20;

// The record in offset order; the reserved bytes 303, 418 and 419 have no row.
Field const FIELDS[] = {
    {0, Kind::UINT32, 1, &TOTAL_LAPS},
    {4, Kind::UINT32, 1, &TOTAL_TIME},
    {8, Kind::UINT32, 1, &PACMAN_SCORE},
    {12, Kind::UINT32_ARRAY, 5, &TIRE_WEAR_COUNTER},
    {32, Kind::UINT32_ARRAY, 5, &ENGINE_TIMER},
    {52, Kind::UINT32, 1, &VER_MAJOR},
    {56, Kind::UINT32, 1, &VER_MINOR},
    {60, Kind::UINT32, 1, &VER_BUILD},
    {64, Kind::INT32_ARRAY, 6, &GEAR_RATIO},
    {88, Kind::SECONDS16, 1, &SCREEN_SAVER_TIME},
    {90, Kind::SECONDS16, 1, &POWER_OFF_TIME},
    {92, Kind::UINT16, 1, &WHEEL_SIZE},
    {94, Kind::TENTHS16, 1, &BATTERY_WARNING},
    {96, Kind::UINT16, 1, &BACKLIGHT_OFF_TIME},
    {98, Kind::SECONDS16, 1, &RUN_IN_TIME},
    {100, Kind::SCALED128, 1, &RUN_IN_TEMP},
    {102, Kind::UINT16, 1, &RUN_IN_RPM},
    {104, Kind::UINT16, 1, &RPM_SHIFT},
    {106, Kind::UINT16, 1, &RPM_DELTA},
    {108, Kind::UINT16, 1, &RPM_BAR_MIN},
    {110, Kind::UINT16, 1, &RPM_BAR_MAX},
    {112, Kind::SCALED128, 1, &TEMP_BAR_MIN},
    {114, Kind::SCALED128, 1, &TEMP_BAR_MAX},
    {116, Kind::UINT16, 1, &SOUND_FILE_DATE},
    {118, Kind::UINT16, 1, &SOUND_FILE_TIME},
    {120, Kind::UINT16, 1, &PASSWORD},
    {122, Kind::INT16, 1, &RTC_CORRECTION},
    {124, Kind::UINT8, 1, &AUDIO_VOLUME},
    {125, Kind::UINT8, 1, &WHEEL_MAGNETS},
    {126, Kind::UINT8, 1, &SPLIT_DISP},
    {127, Kind::UINT8, 1, &GEARS},
    {128, Kind::UINT8, 1, &TEMP_TYPE},
    {129, Kind::UINT8, 1, &DISTANCE_TYPE},
    {130, Kind::UINT8, 1, &LAST_LAP_DATA},
    {131, Kind::UINT8, 1, &FREEZE_TIME},
    {132, Kind::UINT8, 1, &BACKLIGHT_BRIGHTNESS},
    {133, Kind::UINT8, 1, &P_BACKLIGHT_BRIGHTNESS},
    {134, Kind::UINT8, 1, &DISP_RUN_MODE},
    {135, Kind::UINT8, 1, &ENGINE_TIMER_NUMBER_IN_USE},
    {136, Kind::UINT8, 1, &ANA_CHANNEL},
    {137, Kind::UINT8, 1, &ANA_ZOOM},
    {138, Kind::UINT8, 1, &ANA_FROM_ZERO},
    {139, Kind::UINT8, 1, &TIRE_WEAR_NUMBER_IN_USE},
    {140, Kind::UINT8, 1, &CLOCK_TYPE},
    {141, Kind::UINT8, 1, &DATE_TYPE},
    {142, Kind::UINT8, 1, &AM_PM},
    {143, Kind::UINT8, 1, &MAIN_MENU_SEL},
    {144, Kind::UINT8, 1, &SETUP_MENU_SEL},
    {145, Kind::UINT8, 1, &LED_BRIGHTNESS},
    {146, Kind::BOOL8, 1, &AUTO_CLEAR_TRANSF_SESSIONS},
    {147, Kind::UINT8, 1, &RPM_FACTOR},
    {148, Kind::UINT8, 1, &SHIFT_TYPE},
    {149, Kind::UINT8, 1, &ANALYSE_MENU_SEL},
    {150, Kind::UINT8, 1, &RUN_IN_TEMP_CHANNEL},
    {151, Kind::UINT8_ARRAY, 20, &DISP_VALUES},
    {171, Kind::TEXT, 3, &LANGUAGE_IN_USE},
    {174, Kind::INT8, 1, &LCD_CONTRAST},
    {175, Kind::TEXT, 32, &KART_NAME_TYPE},
    {207, Kind::TEXT, 32, &DRIVER_NAME},
    {239, Kind::TEXT, 64, &LAST_LAP_FILE},
    {304, Kind::WARNING_LEDS, 5, &WARNING_LEDS},
    {404, Kind::UINT32_ARRAY, 3, &ANALYZE_CHANNELS},
    {416, Kind::UINT8, 1, &DISP_ANALYSE_MODE},
    {417, Kind::UINT8, 1, &AUTO_TRACK_SELECT},
};

// Qt's endian helper gives the same result on every host and puts no alignment demand on the
// address, which a pointer cast would. The bytes 0x03 0x34 read as a 16-bit 820.
template <class T> T readField(quint8 const* at)
{
    return qFromBigEndian<T>(at);
}

// Stores sizeof(T) bytes, so the T named by the caller decides the field's width, not the type of
// the value passed in.
template <class T> void writeField(quint8* at, T value)
{
    qToBigEndian<T>(value, at);
}

template <class T> QVector<T> readArray(quint8 const* at, int count)
{
    QVector<T> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = readField<T>(at + sizeof(T) * std::size_t(i));
    return values;
}

// Fills at most count slots. Extra values are dropped so that the next field is not overwritten;
// with fewer values, the remaining slots keep what the record already held.
template <class T> void writeArray(quint8* at, QVector<T> const& values, int count)
{
    int const stored = std::min(values.size(), count);
    for (int i = 0; i < stored; ++i)
        writeField<T>(at + sizeof(T) * std::size_t(i), values[i]);
}

// Turns one field's bytes into the type the map holds for its kind. Small integers are widened to
// int, so the map shows the same type for 8-bit and 16-bit fields.
QVariant readValue(quint8 const* at, Field const& field)
{
    switch (field.kind) {
    case Kind::UINT32:
        return readField<quint32>(at);
    case Kind::UINT32_ARRAY:
        return QVariant::fromValue(readArray<quint32>(at, field.count));
    case Kind::INT32_ARRAY:
        return QVariant::fromValue(readArray<qint32>(at, field.count));
    case Kind::UINT16:
        return int(readField<quint16>(at));
    case Kind::INT16:
        return int(readField<qint16>(at));
    case Kind::SECONDS16:
        // The largest 16-bit value, 65535, is below the 86400 seconds of a day, so the time never
        // wraps past midnight. A stored 600 reads as 00:10:00.
        return QTime(0, 0).addSecs(readField<quint16>(at));
    case Kind::TENTHS16:
        return readField<quint16>(at) / 10.0;
    case Kind::SCALED128:
        // 0.0078125 is exactly 1/128, a power of two, so no rounding occurs: 7040 reads as 55.0.
        return readField<quint16>(at) * 0.0078125;
    case Kind::UINT8:
        return int(at[0]);
    case Kind::INT8:
        // The cast to qint8 brings in the sign before widening: 0xFF becomes -1, where the UINT8
        // branch gives 255.
        return int(qint8(at[0]));
    case Kind::BOOL8:
        return at[0] != 0;
    case Kind::UINT8_ARRAY:
        return QVariant::fromValue(QVector<quint8>(at, at + field.count));
    case Kind::TEXT: {
        // A text that fills its field has no zero byte after it, as with a three-letter language
        // code in its 3 bytes, so the field's size must also end the scan.
        int length = 0;
        while (length < field.count && at[length] != 0)
            ++length;
        return QString::fromLatin1(reinterpret_cast<char const*>(at), length);
    }
    case Kind::WARNING_LEDS: {
        QVector<WarningLEDInformation> rules(field.count);
        for (int i = 0; i < field.count; ++i) {
            quint8 const* rule = at + WARNING_LED_SIZE * i;
            rules[i].channel = readField<quint32>(rule);
            rules[i].value1 = readField<quint32>(rule + 4);
            rules[i].value2 = readField<quint32>(rule + 8);
            rules[i].value3 = readField<quint32>(rule + 12);
            rules[i].flag = rule[16];
        }
        return QVariant::fromValue(rules);
    }
    }
    // Each Kind returns above; this line only serves a value outside the enum and gives an invalid
    // QVariant.
    return QVariant();
}

// A whole number as Qt converts the value, cut to the field's width by the caller; 0 when the
// value does not convert.
qint64 integerOf(QVariant const& value)
{
    return value.toLongLong();
}

// The value times the factor, truncated toward zero.
qint64 scaledOf(QVariant const& value, double factor)
{
    // For a SCALED128 field 55.0 * 128 gives 7040; for a TENTHS16 field 5.19 * 10 loses its
    // fraction and gives 51.
    return truncatedToInteger(value.toDouble() * factor);
}

// The reverse of readValue. Arrays and texts shorter than their field write only what they have,
// so the record must come in zeroed for the rest to read as zero.
void writeValue(quint8* at, Field const& field, QVariant const& value)
{
    switch (field.kind) {
    case Kind::UINT32:
        writeField<quint32>(at, quint32(integerOf(value)));
        break;
    case Kind::UINT32_ARRAY:
        writeArray(at, value.value<QVector<quint32>>(), field.count);
        break;
    case Kind::INT32_ARRAY:
        writeArray(at, value.value<QVector<qint32>>(), field.count);
        break;
    // One branch serves both signs, since the cast keeps the low 16 bits: -4 is stored as 0xFFFC
    // and the INT16 reader restores -4. A value of 70000 is cut to 4464.
    case Kind::UINT16:
    case Kind::INT16:
        writeField<quint16>(at, quint16(integerOf(value)));
        break;
    case Kind::SECONDS16:
        writeField<quint16>(at, quint16(secondsOf(value)));
        break;
    case Kind::TENTHS16:
        writeField<quint16>(at, quint16(scaledOf(value, 10.0)));
        break;
    case Kind::SCALED128:
        writeField<quint16>(at, quint16(scaledOf(value, 128.0)));
        break;
    case Kind::UINT8:
    case Kind::INT8:
        at[0] = quint8(integerOf(value));
        break;
    // Any non-zero byte reads as true but is written as 1, so a stored 7 comes back as 1 after a
    // trip through the map.
    case Kind::BOOL8:
        at[0] = value.toBool() ? 1 : 0;
        break;
    case Kind::UINT8_ARRAY: {
        // The smaller of the two sizes bounds the copy: a longer vector must not run into the next
        // field, and a shorter one must not be read past its end.
        QVector<quint8> const values = value.value<QVector<quint8>>();
        std::copy_n(values.constBegin(), std::min(values.size(), field.count), at);
        break;
    }
    case Kind::TEXT: {
        // Latin-1 gives one byte per character, so the field's size is also its limit in
        // characters. No terminator is written: a full field has none, and a shorter text ends at
        // the first zero already in the record.
        QByteArray const text = value.toString().toLatin1();
        std::memcpy(at, text.constData(), std::size_t(std::min(text.size(), field.count)));
        break;
    }
    case Kind::WARNING_LEDS: {
        QVector<WarningLEDInformation> const rules = value.value<QVector<WarningLEDInformation>>();
        // Rules beyond the field's count are ignored; missing ones leave their 20 bytes as they
        // are.
        for (int i = 0; i < std::min(rules.size(), field.count); ++i) {
            quint8* rule = at + WARNING_LED_SIZE * i;
            writeField<quint32>(rule, rules[i].channel);
            writeField<quint32>(rule + 4, rules[i].value1);
            writeField<quint32>(rule + 8, rules[i].value2);
            writeField<quint32>(rule + 12, rules[i].value3);
            rule[16] = rules[i].flag;
        }
        break;
    }
    }
}

// The default settings as map values; every key not named here is 0 (or empty).
QMap<QString, QVariant> defaultValues()
{
    // Values are given in the map's own units and types, not as stored bytes, because they pass
    // through writeValue: 55.0 for RUN_IN_TEMP ends up as 7040, and the ten-minute
    // SCREEN_SAVER_TIME is a QTime.
    QMap<QString, QVariant> values;
    values.insert(SCREEN_SAVER_TIME, QTime(0, 10));
    values.insert(POWER_OFF_TIME, QTime(0, 30));
    values.insert(WHEEL_SIZE, 820);
    values.insert(BATTERY_WARNING, 5.0);
    values.insert(RUN_IN_TIME, QTime(0, 14));
    values.insert(RUN_IN_TEMP, 55.0);
    values.insert(RUN_IN_RPM, 15000);
    values.insert(RPM_SHIFT, 18000);
    values.insert(RPM_DELTA, 300);
    values.insert(RPM_BAR_MIN, 6000);
    values.insert(RPM_BAR_MAX, 16000);
    values.insert(TEMP_BAR_MIN, 50.0);
    values.insert(TEMP_BAR_MAX, 60.0);
    values.insert(RTC_CORRECTION, 4);
    values.insert(AUDIO_VOLUME, 30);
    values.insert(WHEEL_MAGNETS, 6);
    values.insert(GEARS, 1);
    values.insert(LAST_LAP_DATA, 3);
    values.insert(FREEZE_TIME, 5);
    values.insert(BACKLIGHT_BRIGHTNESS, 10);
    values.insert(ANA_CHANNEL, 4);
    values.insert(ANA_ZOOM, 1);
    values.insert(CLOCK_TYPE, 1);
    values.insert(AM_PM, 2);
    values.insert(LED_BRIGHTNESS, 50);
    // The casts put a plain int into the map, the type readValue returns for a UINT8 field.
    values.insert(RPM_FACTOR, int(RPM_X1));
    values.insert(SHIFT_TYPE, int(SHIFT_SINGLE_LED));
    values.insert(RUN_IN_TEMP_CHANNEL, 6);
    // Twenty entries, as many as the DISP_VALUES row has slots; a change of one needs a change of
    // the other.
    values.insert(DISP_VALUES,
        QVariant::fromValue(QVector<quint8>{5, 6, 4, 7, 6, 5, 135, 135, 6, 5, 135, 135, 0, 0, 0, 0, 0, 0, 0, 0}));
    values.insert(LANGUAGE_IN_USE, getLanguageCode(LAN_ENGLISH));
    // Five copies match the count in the WARNING_LEDS row, so every rule gets the empty rule's
    // values instead of zeros.
    values.insert(WARNING_LEDS, QVariant::fromValue(QVector<WarningLEDInformation>(5, EMPTY_WARNING_LED)));
    values.insert(ANALYZE_CHANNELS, QVariant::fromValue(QVector<quint32>{4, 5, 6}));
    values.insert(AUTO_TRACK_SELECT, 1);
    return values;
}

// One language's source text, its code as stored in the record, and the name under which its flag
// is looked up.
struct LanguageRow
{
    // The untranslated text. It is translated at each request, so a translator installed later
    // still takes effect.
    char const* name;
    char const* code;
    char const* icon;
};

// Indexed by Language, so the rows must follow the enum and number LAN_COUNT: row 2 is German
// because LAN_GERMAN is 2. A new language belongs in both places, before LAN_COUNT.
LanguageRow const LANGUAGES[] = {
    {QT_TRANSLATE_NOOP("QObject", "English"), "eng", "en-GB"},
    {QT_TRANSLATE_NOOP("QObject", "Danish"), "dan", "da-DK"},
    {QT_TRANSLATE_NOOP("QObject", "German"), "deu", "de-DE"},
    {QT_TRANSLATE_NOOP("QObject", "Norwegian"), "nor", "nb-NO"},
    {QT_TRANSLATE_NOOP("QObject", "Swedish"), "sve", "sv-SE"},
    {QT_TRANSLATE_NOOP("QObject", "French"), "fra", "fr-FR"},
    {QT_TRANSLATE_NOOP("QObject", "Italian"), "ita", "it-IT"},
    {QT_TRANSLATE_NOOP("QObject", "Spanish"), "esn", "es-ES"},
    {QT_TRANSLATE_NOOP("QObject", "Czech"), "cze", "cs-CZ"},
};

// Indexed by ShiftType, from SHIFT_OFF at 0 to SHIFT_ALL_LEDS at 2.
char const* const SHIFT_TYPE_NAMES[] = {
    QT_TRANSLATE_NOOP("QObject", "Off"),
    QT_TRANSLATE_NOOP("QObject", "Single LED"),
    QT_TRANSLATE_NOOP("QObject", "All LEDs"),
};

// Indexed by RPMFactorType, with the speed entries following the RPM ones: SPEED_X2 is 5 and
// selects "Speed x 2".
char const* const RPM_FACTOR_NAMES[] = {
    QT_TRANSLATE_NOOP("QObject", "RPM x 2"),
    QT_TRANSLATE_NOOP("QObject", "RPM x 1"),
    QT_TRANSLATE_NOOP("QObject", "RPM / 2"),
    QT_TRANSLATE_NOOP("QObject", "RPM / 3"),
    QT_TRANSLATE_NOOP("QObject", "RPM / 4"),
    QT_TRANSLATE_NOOP("QObject", "Speed x 2"),
    QT_TRANSLATE_NOOP("QObject", "Speed x 1"),
    QT_TRANSLATE_NOOP("QObject", "Speed / 2"),
    QT_TRANSLATE_NOOP("QObject", "Speed / 3"),
    QT_TRANSLATE_NOOP("QObject", "Speed / 4"),
};

// The array's length is deduced as N, so the range check follows the table when rows are added.
// With the ten RPM factors, 9 gives the last name and 10 an empty string.
template <std::size_t N> QString translatedName(char const* const (&names)[N], int value)
{
    if (value < 0 || value >= int(N))
        return QString();
    return QCoreApplication::translate("QObject", names[value]);
}

// The one range check for languages. LAN_COUNT, LAN_UNKNOWN and negative values give a null
// pointer, which callers test before they use the row.
LanguageRow const* languageRow(Language language)
{
    return language >= 0 && language < LAN_COUNT ? &LANGUAGES[language] : nullptr;
}

} // namespace

// Overwrites every key of the table in the map it was given and leaves the others alone. Reserved
// bytes have no key, so their content does not survive a trip through the map.
QMap<QString, QVariant> buildDramoSetupFromSetupStruct(
    LocalSetup const& record, QMap<QString, QVariant> properties, int version)
{
    registerSetupTypes();
    for (Field const& field : FIELDS)
        properties.insert(*field.key, readValue(record.bytes.data() + field.offset, field));
    properties.insert(LOCAL_SETUP_VERSION_PROP, version);
    return properties;
}

// Walks the table in the other direction. A key absent from the map yields an invalid QVariant,
// which the conversions treat as zero or empty. The version key plays no part here, as the record
// itself carries no version.
LocalSetup buildLocalSetupStructFromDramoSetup(QMap<QString, QVariant> const& properties)
{
    registerSetupTypes();
    LocalSetup record;
    for (Field const& field : FIELDS)
        writeValue(record.bytes.data() + field.offset, field, properties.value(*field.key));
    return record;
}

// Replaces the whole record, so nothing of its earlier content remains. The pointer must not be
// null.
void writeLocalDefaultSetup(LocalSetup* record)
{
    *record = buildLocalSetupStructFromDramoSetup(defaultValues());
}

QString getLanguageCode(Language language)
{
    LanguageRow const* row = languageRow(language);
    return row ? QString::fromLatin1(row->code) : QString();
}

// The reverse map is built from LANGUAGES on the first call and reused, so it cannot drift from
// the codes getLanguageCode returns. "deu" gives LAN_GERMAN, while "DEU" is not found.
Language getLanguageFromCode(QString const& code)
{
    static QMap<QString, Language> const CODE_TO_LANGUAGE = [] {
        QMap<QString, Language> codes;
        for (int i = 0; i < LAN_COUNT; ++i)
            codes.insert(QString::fromLatin1(LANGUAGES[i].code), Language(i));
        return codes;
    }();
    return CODE_TO_LANGUAGE.value(code, LAN_UNKNOWN);
}

QIcon getLanguageIcon(Language language)
{
    LanguageRow const* row = languageRow(language);
    return row ? getIconIfPresent(QString::fromLatin1(row->icon)) : QIcon();
}

// The context "QObject" must equal the one in the QT_TRANSLATE_NOOP entries, or the translation
// would not be found and the English text would show.
QString getLanguageName(Language language)
{
    LanguageRow const* row = languageRow(language);
    return row ? QCoreApplication::translate("QObject", row->name) : QString();
}

QString getShiftTypeName(ShiftType type)
{
    return translatedName(SHIFT_TYPE_NAMES, type);
}

QString getRPMFactorTypeName(RPMFactorType type)
{
    return translatedName(RPM_FACTOR_NAMES, type);
}

} // namespace DramoSetup
