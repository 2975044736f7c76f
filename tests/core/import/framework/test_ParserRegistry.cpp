/*
 * Checks the parser registry from two sides. The first two tests look at the built-in slots: which
 * types they cover, their order, and whether each slot holds a parser of its own type. The other
 * two pass fake parsers to canParseFile and getFileNameFilters, so that the rules on letter case,
 * compression and merged lines show without the real parsers. No state is carried from one test to
 * the next.
 */
#include "import/framework/ParserRegistry.h"

#include "support_FakeParser.h"

#include <gtest/gtest.h>

using pellwick::test::FakeParser;

namespace {

TEST(ParserRegistry, AvailableTypesAreTheSixSlotsAndNone)
{
    // A set says nothing about order; the list compared at the end of this test fixes that.
    QSet<ParserType> const expected{PARSER_TYPE_NONE, PARSER_TYPE_JYX, PARSER_TYPE_AIM_CSV, PARSER_TYPE_TORVIX,
        PARSER_TYPE_TVX, PARSER_TYPE_AIM_DRK, PARSER_TYPE_TORVIX_CSV};
    EXPECT_EQ(getParserTypesAvailable(), expected);
    EXPECT_TRUE(isParserTypeAvailable(PARSER_TYPE_NONE));
    EXPECT_TRUE(isParserTypeAvailable(PARSER_TYPE_TORVIX));
    // These two are ordinary ParserType values, but no slot has them, so a type that exists need
    // not be available.
    EXPECT_FALSE(isParserTypeAvailable(PARSER_TYPE_AIM_XRK));
    EXPECT_FALSE(isParserTypeAvailable(PARSER_TYPE_ASSETTO_CORSA));

    QList<ParserSlot> const& registry = getParserRegistry();
    // One fewer than the types above, because PARSER_TYPE_NONE counts as available but has no
    // slot.
    ASSERT_EQ(registry.size(), 6);
    QList<ParserType> order;
    for (ParserSlot const& slot : registry)
        order.append(slot.type);
    EXPECT_EQ(order,
        (QList<ParserType>{PARSER_TYPE_JYX, PARSER_TYPE_AIM_CSV, PARSER_TYPE_AIM_DRK, PARSER_TYPE_TORVIX,
            PARSER_TYPE_TORVIX_CSV, PARSER_TYPE_TVX}));
}

TEST(ParserRegistry, EverySlotHoldsItsParser)
{
    // The CSV slot compares letter case exactly, unlike those below. Extensions must match whole:
    // ".zipx" is longer than ".zip" and ".tv" shorter than ".tvx".
    for (QString const name : {"a.CSV", "a.zipx", "a.tv"})
        EXPECT_FALSE(canParseFile(QFileInfo(name))) << name.toStdString();
    // The package, DRK, the Torvix container, Tvx and ZIP take their extensions in any case.
    for (QString const name : {"a.jyx", "a.jyx.gz", "a.JYX", "a.Jyx.GZ", "a.csv", "a.csv.gz", "a.drk", "a.drk.gz",
             "RUN1.DRK", "Run1.jyxtvx", "Run1.JYXTVX", "Run1.jyxtvx.gz", "a.tvx", "a.TVX", "a.zip", "a.ZIP"})
        EXPECT_TRUE(canParseFile(QFileInfo(name))) << name.toStdString();
    for (ParserSlot const& slot : getParserRegistry()) {
        // Must stop the test on null, since the next line follows the pointer.
        ASSERT_NE(slot.parser, nullptr) << slot.type;
        EXPECT_EQ(slot.parser->getType(), slot.type);
    }
    // Sorting puts the "Compressed" lines between "AIM" and "Pellwick"; the "All Formats" line
    // stays last, outside the sort.
    EXPECT_EQ(getFileNameFilters(),
        QStringList({"AIM CSV file(*.csv)", "AIM DRK file(*.drk)", "Compressed AIM CSV file(*.csv.gz)",
            "Compressed AIM DRK file(*.drk.gz)", "Compressed Pellwick file(*.jyx.gz)",
            "Compressed TORVIX Quillmark file(*.tvx.gz)", "Compressed TORVIX file(*.jyxtvx.gz)",
            "Compressed TORVIX zipped csv files(*.zip.gz)", "Pellwick file(*.jyx)", "TORVIX Quillmark file(*.tvx)",
            "TORVIX file(*.jyxtvx)", "TORVIX zipped csv files(*.zip)",
            "All Formats (*.csv *.csv.gz *.drk *.drk.gz *.jyx *.jyx.gz *.jyxtvx *.jyxtvx.gz *.tvx *.tvx.gz *.zip "
            "*.zip.gz)"}));
}

TEST(ParserRegistry, CanParseFileLooksAtTheExtensionAsWritten)
{
    // Exact letter case: the fake takes ".drk" and ".DRK" only as listed.
    FakeParser lower(PARSER_TYPE_AIM_DRK, {{".drk", "AIM DRK file"}});
    FakeParser upper(PARSER_TYPE_AIM_CSV, {{".DRK", "upper"}});
    struct Case
    {
        char const* name;
        bool lowerOnly;
        bool upperOnly;
    };
    Case const cases[] = {
        {"session.drk", true, false},
        {"/data/x.y/session.drk.gz", true, false},
        {"data.DRK.gz", false, true}, // the inner extension keeps its capitals
        {".drk", false, false}, // nothing before the dot
        {".drk.gz", false, false},
        {"name", false, false},
        {"x.gz", false, false},
        {"session.drk.GZ", true, false}, // ".gz" is looked through in any letter case
        {"data.DRK.Gz", false, true},
        {"session.gz.drk", true, false},
    };
    // For "data.DRK.gz" the ".gz" is looked through and ".DRK" remains, which only upper lists. In
    // "session.gz.drk" the last extension is already ".drk", so the ".gz" is just part of the
    // name.
    for (Case const& c : cases) {
        EXPECT_EQ(canParseFile(QFileInfo(c.name), {&lower}), c.lowerOnly) << c.name;
        EXPECT_EQ(canParseFile(QFileInfo(c.name), {&upper}), c.upperOnly) << c.name;
    }
}

TEST(ParserRegistry, FileNameFilters)
{
    FakeParser drk(PARSER_TYPE_AIM_DRK, {{".drk", "AIM DRK file"}});
    FakeParser csv(PARSER_TYPE_AIM_CSV, {{".csv", "AIM CSV file"}});
    FakeParser other(PARSER_TYPE_JYX, {{".csv", "Other CSV"}, {".B", "Capital"}});
    // The order matters for the last check: other comes after csv, so its description leads the
    // shared line.
    QList<Parser const*> const parsers{&drk, &csv, &other};

    // A single line gets no "All Formats" line; with compression there are two patterns, and it
    // appears.
    EXPECT_EQ(getFileNameFilters(parsers, {PARSER_TYPE_AIM_DRK}, false), QStringList{"AIM DRK file(*.drk)"});
    EXPECT_EQ(getFileNameFilters(parsers, {PARSER_TYPE_AIM_DRK}, true),
        (QStringList{"AIM DRK file(*.drk)", "Compressed AIM DRK file(*.drk.gz)", "All Formats (*.drk *.drk.gz)"}));
    EXPECT_TRUE(getFileNameFilters(parsers, {PARSER_TYPE_TORVIX}, true).isEmpty());

    // Lines sorted by code unit (capitals first); one extension of two parsers is one line,
    // the description added last first.
    EXPECT_EQ(getFileNameFilters(parsers, {PARSER_TYPE_AIM_DRK, PARSER_TYPE_AIM_CSV, PARSER_TYPE_JYX}, false),
        (QStringList{
            "AIM DRK file(*.drk)", "Capital(*.B)", "Other CSV, AIM CSV file(*.csv)", "All Formats (*.B *.csv *.drk)"}));
}

} // namespace
