#pragma once
// Helpers of the channel-table tests: the expected tables are transcribed from the tables' own
// documentation and compared row by row, in order, duplicates included.

#include "import/channels/ChannelNameTable.h"

#include <QChar>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace pellwick::test {

inline QStringList toStringList(std::vector<char const*> const& names)
{
    QStringList list;
    for (char const* name : names)
        list << QString::fromLatin1(name);
    return list;
}

// Compares id, type and names of every row; extra fields are the caller's to compare.
template <typename Row, typename Expected, std::size_t N>
void expectSameRows(std::vector<Row> const& rows, Expected const (&expected)[N])
{
    ASSERT_EQ(rows.size(), N);
    for (std::size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(int(rows[i].id), expected[i].id);
        EXPECT_EQ(int(rows[i].type), expected[i].type);
        EXPECT_EQ(rows[i].names, toStringList(expected[i].names));
    }
}

// A documented row of a name table: id, channel type and names, in order.
struct TableRow
{
    int id;
    int type;
    std::vector<char const*> names;
};

// A name of a table with the id and channel type of the first row holding it.
struct NameCase
{
    char const* name;
    int id;
    int type;
};

// A row's own display names, with the disambiguation they are translated with.
struct OwnName
{
    int id;
    char const* longName;
    char const* shortName;
    char const* disambiguation;
};

// A name to look up, with the id and channel type of the row it should give.
struct LookupCase
{
    QString name;
    int id;
    int type;
};

// An id with its channel type and display names; a null name means the lookup gives a null string.
struct DisplayCase
{
    int id;
    int type;
    QString longName;
    QString shortName;
};

// A unit text with the unit it should give; -1: no unit (null).
struct UnitCase
{
    QString text;
    int unit;
};

// A header with the id it should give.
struct HeaderCase
{
    QString header;
    int id;
};

// A raw value of a channel with the value it converts to.
struct ConversionCase
{
    double value;
    int id;
    double expected;
};

inline QString caseText(char const* text)
{
    return QString::fromLatin1(text);
}
inline QString const& caseText(QString const& text)
{
    return text;
}
inline char const* traceText(char const* text)
{
    return text;
}
inline std::string traceText(QString const& text)
{
    return text.toStdString();
}

// Looks every case's name up; the row found must have the case's id and channel type.
template <typename Cases, typename IdFromName, typename TypeOf>
void expectNameLookups(Cases const& cases, IdFromName idFromName, TypeOf typeOf)
{
    for (auto const& c : cases) {
        SCOPED_TRACE(traceText(c.name));
        auto const id = idFromName(caseText(c.name));
        EXPECT_EQ(int(id), c.id);
        EXPECT_EQ(int(typeOf(id)), c.type);
    }
}

// Compares type and display names of every case's id, null names included.
template <typename Id, typename Cases>
void expectDisplayNames(Cases const& cases, Channel::Type (*typeOf)(Id const&), QString (*longName)(Id const&),
    QString (*shortName)(Id const&))
{
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        Id const id = Id(c.id);
        EXPECT_EQ(int(typeOf(id)), c.type);
        EXPECT_EQ(longName(id), c.longName);
        EXPECT_EQ(shortName(id), c.shortName);
        EXPECT_EQ(longName(id).isNull(), c.longName.isNull());
        EXPECT_EQ(shortName(id).isNull(), c.shortName.isNull());
    }
}

// Rows whose own display names replace the names of their type.
template <typename Id, typename Cases>
void expectOwnNames(Cases const& cases, QString (*longName)(Id const&), QString (*shortName)(Id const&))
{
    for (auto const& own : cases) {
        SCOPED_TRACE(own.id);
        EXPECT_EQ(longName(Id(own.id)), QString::fromLatin1(own.longName));
        EXPECT_EQ(shortName(Id(own.id)), QString::fromLatin1(own.shortName));
    }
}

// Looks every case's unit text up; a case's unit of -1 expects null.
template <typename Cases, typename UnitFromString>
void expectUnitLookups(Cases const& cases, UnitFromString unitFromString)
{
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Unit const* unit = unitFromString(c.text);
        if (c.unit < 0) {
            EXPECT_EQ(unit, nullptr);
        } else {
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit, Unit::getSpecificUnit(Unit::Specific(c.unit)));
        }
    }
}

template <typename Expected, typename = void> struct HoldsDegreesPerSecond : std::false_type
{
};
template <typename Expected>
struct HoldsDegreesPerSecond<Expected, std::void_t<decltype(Expected::degreesPerSecond)>> : std::true_type
{
};

// The names of an expected unit row; a row marked degreesPerSecond also holds the degree sign
// followed by "/s".
template <typename Expected> QStringList expectedUnitNames(Expected const& expected)
{
    QStringList names = toStringList(expected.names);
    if constexpr (HoldsDegreesPerSecond<Expected>::value) {
        if (expected.degreesPerSecond)
            names << QString(QChar(0x00B0)) + QLatin1String("/s");
    }
    return names;
}

// Compares unit and names of every unit row.
template <typename Expected, std::size_t N>
void expectSameUnitRows(std::vector<UnitNameRow> const& units, Expected const (&expected)[N])
{
    ASSERT_EQ(units.size(), N);
    for (std::size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        // Never null, whatever the order in which the program's statics were built.
        ASSERT_NE(units[i].unit, nullptr);
        EXPECT_EQ(int(units[i].unit->specific), expected[i].unit);
        EXPECT_EQ(units[i].names, expectedUnitNames(expected[i]));
    }
}

// Looks every case's header up; only the id is compared.
template <typename Cases, typename IdFromHeader> void expectHeaderIds(Cases const& cases, IdFromHeader idFromHeader)
{
    for (auto const& c : cases)
        EXPECT_EQ(int(idFromHeader(c.header)), c.id) << c.header.toStdString();
}

// Converts every case's value with the case's id and compares exactly.
template <typename Id, typename Cases>
void expectConvertedValues(Cases const& cases, double (*convert)(double, Id const&))
{
    for (auto const& c : cases)
        EXPECT_EQ(convert(c.value, Id(c.id)), c.expected) << c.value << " with id " << c.id;
}

} // namespace pellwick::test
