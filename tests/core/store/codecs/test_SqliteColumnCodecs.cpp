// Column values: what each format function binds (value and QVariant type, which package
// records stream as they are) and what each parse function makes of NULL, text and values out
// of range.

#include "model/values/Countries.h"
#include "model/values/Interpolation.h"
#include "model/values/Units.h"
#include "model/values/ValueFormatter.h"
#include "store/engine/SqliteStore.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// What a NULL column comes back as from the SQLite driver, and other kinds of missing value.
QList<QVariant> const NULLS{
    QVariant(), QVariant(QVariant::String), QVariant(QVariant::Int), QVariant(QVariant::LongLong)};

// The QVariant is a NULL of the given type.
void expectTypedNull(QVariant const& value, QMetaType::Type type)
{
    // A null QVariant still carries a type, so isNull() alone would also pass for a null of
    // another type.
    EXPECT_TRUE(value.isNull());
    EXPECT_EQ(value.userType(), int(type));
}

} // namespace

// NULL and text that is no number both come back as -1, while a stored 0 stays 0, so a caller can
// tell zero from no value.
TEST(ColumnCodecs, ParseInt)
{
    for (QVariant const& null : NULLS)
        EXPECT_EQ(SqliteStore::parseInt(null), -1);
    EXPECT_EQ(SqliteStore::parseInt(QStringLiteral("abc")), -1);
    EXPECT_EQ(SqliteStore::parseInt(0), 0);
    EXPECT_EQ(SqliteStore::parseInt(QStringLiteral("42")), 42);
    EXPECT_EQ(SqliteStore::parseInt(qint64(7)), 7);
}

TEST(ColumnCodecs, DateTime)
{
    // A null date binds NULL and not 0, because 0 would read back as the first instant of 1970.
    expectTypedNull(SqliteStore::formatDateTime(QDateTime()), QMetaType::LongLong);

    QDateTime const oneSecond(QDate(1970, 1, 1), QTime(0, 0, 1), Qt::UTC);
    QVariant const stored = SqliteStore::formatDateTime(oneSecond);
    EXPECT_EQ(stored.userType(), int(QMetaType::LongLong));
    // The column holds milliseconds since the start of 1970 in UTC, so one second after it is
    // 1000.
    EXPECT_EQ(stored.toLongLong(), 1000);
    // The same instant in another zone stores the same number.
    EXPECT_EQ(SqliteStore::formatDateTime(oneSecond.toTimeZone(QTimeZone(3600 * 5))).toLongLong(), 1000);

    QDateTime const read = SqliteStore::parseDateTime(qint64(1000));
    // QDateTime compares instants, so this holds although one side is UTC and the other local
    // time. The time spec needs its own check, as the zone is not stored and reading yields local
    // time.
    EXPECT_EQ(read, oneSecond);
    EXPECT_EQ(read.timeSpec(), Qt::LocalTime);
    for (QVariant const& null : NULLS)
        EXPECT_TRUE(SqliteStore::parseDateTime(null).isNull());
    EXPECT_TRUE(SqliteStore::parseDateTime(QStringLiteral("yesterday")).isNull());
}

TEST(ColumnCodecs, Color)
{
    QVariant const red = SqliteStore::formatColor(QColor(255, 0, 0));
    EXPECT_EQ(red.userType(), int(QMetaType::UInt));
    // The number is 0xFFFF0000: alpha 255 in the top byte, then red 255, green 0 and blue 0. An
    // opaque colour exceeds the range of a signed 32-bit integer, hence the unsigned type.
    EXPECT_EQ(red.toUInt(), 4294901760u);
    // The NULL is typed Int although real colours bind as UInt, so the type of the bound value
    // differs between the two cases.
    expectTypedNull(SqliteStore::formatColor(QColor()), QMetaType::Int);

    // Read byte by byte, 0x80 is alpha 128, the two zero bytes are red and green, and 0xFF is blue
    // 255.
    QColor const halfBlue = SqliteStore::parseColor(qint64(0x800000FF));
    EXPECT_EQ(halfBlue, QColor(0, 0, 255, 128));
    for (QVariant const& null : NULLS)
        EXPECT_FALSE(SqliteStore::parseColor(null).isValid());
    // QColor itself understands the name "red", but the column is read as a number, so names give
    // an invalid colour.
    EXPECT_FALSE(SqliteStore::parseColor(QStringLiteral("red")).isValid());
}

TEST(ColumnCodecs, ChannelType)
{
    QVariant const stored = SqliteStore::formatChannelType(Channel::TYPE_THROTTLE_POSITION);
    EXPECT_EQ(stored.userType(), int(QMetaType::Int));
    EXPECT_EQ(stored.toInt(), 12);
    EXPECT_EQ(SqliteStore::parseChannelType(12), Channel::TYPE_THROTTLE_POSITION);
    EXPECT_EQ(SqliteStore::parseChannelType(255), Channel::TYPE_OTHER);
    // These values end as the same type that 255 gives, so a parsed TYPE_OTHER does not tell
    // whether the column held 255, NULL, text or a number such as 61 or 300.
    for (QVariant const& value : QList<QVariant>{250, 249, 254, 0, 300, -1, 61, QStringLiteral("x")} + NULLS) {
        SCOPED_TRACE(value.toString().toStdString());
        EXPECT_EQ(SqliteStore::parseChannelType(value), Channel::TYPE_OTHER);
    }
}

TEST(ColumnCodecs, LapAndTrackLayoutTypes)
{
    QVariant const lap = SqliteStore::formatLapType(Lap::OUT_LAP);
    EXPECT_EQ(lap.userType(), int(QMetaType::Int));
    EXPECT_EQ(lap.toInt(), 2);
    EXPECT_EQ(SqliteStore::parseLapType(1), Lap::IN_LAP);
    EXPECT_EQ(SqliteStore::parseLapType(2), Lap::OUT_LAP);
    // Numbers past either end of the range, text and NULL all fall back to a normal lap.
    for (QVariant const& value : QList<QVariant>{3, -1, QStringLiteral("x")} + NULLS)
        EXPECT_EQ(SqliteStore::parseLapType(value), Lap::NORMAL_LAP);

    QVariant const layout = SqliteStore::formatTrackLayoutType(TrackLayout::CAR);
    EXPECT_EQ(layout.userType(), int(QMetaType::UInt));
    EXPECT_EQ(layout.toUInt(), 2u);
    // Carried without a check.
    EXPECT_EQ(int(SqliteStore::parseTrackLayoutType(17)), 17);
    // NULL and text fall back to UNKNOWN, but a number such as the 17 above does not, so code that
    // switches on a parsed layout type must cope with values outside the enumeration.
    EXPECT_EQ(SqliteStore::parseTrackLayoutType(QVariant()), TrackLayout::UNKNOWN);
    EXPECT_EQ(SqliteStore::parseTrackLayoutType(QStringLiteral("kart")), TrackLayout::UNKNOWN);
}

TEST(ColumnCodecs, InterpolationMethod)
{
    struct Case
    {
        InterpolationMethod const* method;
        char const* name;
    };
    for (Case const& c :
        {Case{InterpolationMethod::s_noMethod, "no"}, Case{InterpolationMethod::s_averagingMethod, "averaging"},
            Case{InterpolationMethod::s_marksMethod, "marks"}}) {
        QVariant const stored = SqliteStore::formatInterpolationMethod(c.method);
        EXPECT_EQ(stored.userType(), int(QMetaType::QString));
        EXPECT_EQ(stored.toString(), QLatin1String(c.name));
        // Parsing returns the very same shared instance, so methods can be compared by pointer.
        EXPECT_EQ(SqliteStore::parseInterpolationMethod(stored), c.method);
    }
    // A channel without a method keeps having none after a reload.
    QVariant const none = SqliteStore::formatInterpolationMethod(nullptr);
    // The text bound for no method can be neither null nor empty: those parse to the marks method
    // below, while this one must parse to nullptr.
    EXPECT_EQ(none.userType(), int(QMetaType::QString));
    EXPECT_EQ(SqliteStore::parseInterpolationMethod(none), nullptr);

    // Names match by exact case, so "Averaging" and "NO" count as unknown and get the default, the
    // marks method.
    for (QVariant const& value :
        QList<QVariant>{QStringLiteral("Averaging"), QStringLiteral(""), QStringLiteral("NO")} + NULLS)
        EXPECT_EQ(SqliteStore::parseInterpolationMethod(value), InterpolationMethod::s_marksMethod);
}

TEST(ColumnCodecs, Unit)
{
    Unit const* const kilometres = Unit::getSpecificUnit(Unit::KILOMETERS);
    QVariant const stored = SqliteStore::formatUnit(kilometres);
    EXPECT_EQ(stored.userType(), int(QMetaType::Int));
    EXPECT_EQ(stored.toInt(), 10);
    EXPECT_EQ(SqliteStore::parseUnit(stored), kilometres);

    // No unit binds an invalid QVariant, without the type that the NULL of a date or colour
    // carries.
    QVariant const none = SqliteStore::formatUnit(nullptr);
    EXPECT_FALSE(none.isValid());
    for (QVariant const& null : NULLS)
        EXPECT_EQ(SqliteStore::parseUnit(null), nullptr);
    EXPECT_EQ(SqliteStore::parseUnit(999), nullptr);
    EXPECT_EQ(SqliteStore::parseUnit(-3), nullptr);
    // Text gives the UNKNOWN unit object, whereas NULL and numbers without a unit give nullptr, so
    // callers can meet both forms of a missing unit.
    EXPECT_EQ(SqliteStore::parseUnit(QStringLiteral("km")), Unit::getSpecificUnit(Unit::UNKNOWN));
}

TEST(ColumnCodecs, ValueFormatter)
{
    QVariant const empty = SqliteStore::formatValueFormatter(JyxReference<ValueFormatter>());
    EXPECT_EQ(empty.userType(), int(QMetaType::QString));
    // No formatter is stored as empty text and not as NULL; parsing turns either one back into a
    // null reference.
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.toString().isEmpty());

    JyxReference<ValueFormatter> const precision(new PrecisionValueFormatter(3));
    QVariant const stored = SqliteStore::formatValueFormatter(precision);
    EXPECT_EQ(stored.toString(), QStringLiteral("prec(3)"));
    JyxReference<ValueFormatter> const read = SqliteStore::parseValueFormatter(stored);
    ASSERT_FALSE(read.isNull());
    // Parsing builds a new formatter, unlike units and interpolation methods, so equality is
    // checked through the serialized text.
    EXPECT_NE(read, precision);
    EXPECT_EQ(read->serialize(), QStringLiteral("prec(3)"));
    EXPECT_EQ(SqliteStore::parseValueFormatter(QStringLiteral("temp(1)"))->serialize(), QStringLiteral("temp(1)"));

    for (QVariant const& value :
        QList<QVariant>{QStringLiteral("time"), QStringLiteral(""), QStringLiteral("x")} + NULLS)
        EXPECT_TRUE(SqliteStore::parseValueFormatter(value).isNull());
}

TEST(ColumnCodecs, SmallEnumerations)
{
    QVariant const parser = SqliteStore::formatParserType(PARSER_TYPE_ASSETTO_CORSA);
    EXPECT_EQ(parser.userType(), int(QMetaType::UInt));
    EXPECT_EQ(parser.toUInt(), 30u);
    EXPECT_EQ(SqliteStore::formatVideoQuality(Video::Quality(2)).userType(), int(QMetaType::UInt));
    EXPECT_EQ(SqliteStore::formatVisibility(SessionVisibility(2)).userType(), int(QMetaType::UInt));

    struct Case
    {
        QVariant value;
        int parser;
        int quality;
        int visibility;
    };
    // Each row sends one raw value through three parsers with different ranges and fallbacks. For
    // example, 3 is a valid parser type but too large for the other two, which give quality 0 and
    // visibility 1. The parser type still accepts 32 and turns 33 into 0. For visibility, NULL
    // gives 1 while a stored 0 stays 0.
    Case const cases[] = {
        {QVariant(), 0, 0, 1},
        {QVariant(QVariant::String), 0, 0, 1},
        {0, 0, 0, 0},
        {2, 2, 2, 2},
        {3, 3, 0, 1},
        {32, 32, 0, 1},
        {33, 0, 0, 1},
        {-1, 0, 0, 1},
        {QStringLiteral("x"), 0, 0, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(int(SqliteStore::parseParserType(c.value)), c.parser);
        EXPECT_EQ(int(SqliteStore::parseVideoQuality(c.value)), c.quality);
        EXPECT_EQ(int(SqliteStore::parseVisibility(c.value)), c.visibility);
    }
}

TEST(ColumnCodecs, Properties)
{
    QMap<WithProperties::PropertyKey, QVariant> const properties{
        {WithProperties::CLOUD_ID, QStringLiteral("abc")}, {WithProperties::DIRTY_FLAG, 2}};
    QVariant const stored = SqliteStore::formatProperties(properties);
    EXPECT_EQ(stored.userType(), int(QMetaType::QVariantMap));
    QVariantMap const map = stored.toMap();
    // Property keys become decimal text, and QVariantMap sorts them as text, not as numbers.
    EXPECT_EQ(map.keys(), (QStringList{QStringLiteral("0"), QStringLiteral("16")}));
    EXPECT_EQ(map.value(QStringLiteral("16")), QVariant(2));
    EXPECT_EQ(SqliteStore::parseProperties(stored), properties);

    QVariantMap const mixed{
        {QStringLiteral("16"), 2}, {QStringLiteral("36"), 1}, {QStringLiteral("x"), 5}, {QStringLiteral("-1"), 4}};
    // Entries whose key is out of range or no number are dropped one by one; the valid "16" beside
    // them survives.
    EXPECT_EQ(SqliteStore::parseProperties(mixed),
        (QMap<WithProperties::PropertyKey, QVariant>{{WithProperties::DIRTY_FLAG, 2}}));
    // "07" comes before "7" in text order, so "7" is visited last and wins.
    QVariantMap const twice{
        {QStringLiteral("7"), QStringLiteral("later")}, {QStringLiteral("07"), QStringLiteral("earlier")}};
    EXPECT_EQ(
        SqliteStore::parseProperties(twice).value(WithProperties::PropertyKey(7)), QVariant(QStringLiteral("later")));
    EXPECT_TRUE(SqliteStore::parseProperties(QVariant()).isEmpty());
}

TEST(ColumnCodecs, Country)
{
    QVariant const germany = SqliteStore::formatCountry(QLocale::Germany);
    EXPECT_EQ(germany.userType(), int(QMetaType::QString));
    EXPECT_EQ(germany.toString(), QStringLiteral("DE"));
    EXPECT_EQ(SqliteStore::parseCountry(germany), QLocale::Germany);

    // A country the table lacks is a null text.
    QLocale::Country missing = QLocale::AnyCountry;
    // The test searches for a country missing from the table, so it keeps working when rows are
    // added. Counting starts at 1 because 0 is AnyCountry, which here means that none was found
    // yet.
    for (int c = 1; c <= int(QLocale::LastCountry) && missing == QLocale::AnyCountry; ++c) {
        bool listed = false;
        for (ValidCountry const& row : VALID_COUNTRIES)
            listed = listed || row.country == QLocale::Country(c);
        if (!listed)
            missing = QLocale::Country(c);
    }
    // If the table listed all countries, the checks below would have nothing to test, so the test
    // stops here.
    ASSERT_NE(missing, QLocale::AnyCountry);
    QVariant const none = SqliteStore::formatCountry(missing);
    EXPECT_EQ(none.userType(), int(QMetaType::QString));
    EXPECT_TRUE(none.toString().isNull());

    // The lookup is case-sensitive: "DE" is found above, "de" is not.
    for (QVariant const& value :
        QList<QVariant>{QStringLiteral("de"), QStringLiteral("XX"), QStringLiteral("")} + NULLS)
        EXPECT_EQ(SqliteStore::parseCountry(value), QLocale::AnyCountry);
}
