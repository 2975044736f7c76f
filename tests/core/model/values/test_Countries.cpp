/*
 * Checks the country table and the lookups built on it. The table is tested first by itself, for
 * size and duplicates, then against the locale data of Qt, and last through the functions that
 * turn codes into names or countries and back. Unknown codes end in a common fallback, the name
 * Other and AnyCountry.
 */
#include "model/values/Countries.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(Countries, TableHoldsEveryCountryAndCodeOnce)
{
    // An assertion that stops the test, because the last row is read by index below.
    ASSERT_EQ(VALID_COUNTRIES.size(), 221);
    EXPECT_EQ(VALID_COUNTRIES[0].country, QLocale::AnyCountry);
    // The first row stands for no particular country; its null code counts as one of the 221
    // distinct codes.
    EXPECT_TRUE(VALID_COUNTRIES[0].code.isNull());
    EXPECT_EQ(VALID_COUNTRIES[1].code, QStringLiteral("AL"));
    EXPECT_EQ(VALID_COUNTRIES[220].code, QStringLiteral("ZW"));
    QSet<int> countries;
    QSet<QString> codes;
    for (ValidCountry const& row : VALID_COUNTRIES) {
        countries.insert(int(row.country));
        codes.insert(row.code);
    }
    // Sets drop duplicates, so a size equal to the row count proves that no country or code occurs
    // twice.
    EXPECT_EQ(countries.size(), 221);
    EXPECT_EQ(codes.size(), 221);
}

// Wherever QLocale knows a locale of the country, its name ends with the table's code.
TEST(Countries, CodesAgreeWithTheLocaleData)
{
    int checked = 0;
    // Starts after the first row, which has no code to compare.
    for (int i = 1; i < VALID_COUNTRIES.size(); ++i) {
        ValidCountry const& row = VALID_COUNTRIES[i];
        QList<QLocale> const locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, row.country);
        if (locales.isEmpty())
            continue;
        ++checked;
        // A locale name has the form de_DE. Including the underscore makes the whole country part
        // match, not just its last letters.
        EXPECT_TRUE(locales.first().name().endsWith(QLatin1Char('_') + row.code))
            << qPrintable(row.code) << " " << qPrintable(locales.first().name());
    }
    // Countries without a locale are skipped above, so this keeps the test from passing with
    // hardly any row compared.
    EXPECT_GT(checked, 150);
}

TEST(Countries, Lookups)
{
    QString const other = QStringLiteral("Other");
    struct Case
    {
        QString code;
        QString name;
        QLocale::Country country;
    };
    // A null and an empty code behave alike, and lower case isn't converted.
    Case const cases[] = {
        {QString(), other, QLocale::AnyCountry},
        {QStringLiteral(""), other, QLocale::AnyCountry},
        {QStringLiteral("de"), other, QLocale::AnyCountry}, // case-sensitive
        {QStringLiteral("XX"), other, QLocale::AnyCountry},
        {QStringLiteral("DE"), QLocale::countryToString(QLocale::Germany), QLocale::Germany},
        {QStringLiteral("CD"), QLocale::countryToString(QLocale::CongoKinshasa), QLocale::CongoKinshasa},
        {QStringLiteral("GB"), QLocale::countryToString(QLocale::UnitedKingdom), QLocale::UnitedKingdom},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(qPrintable(c.code));
        EXPECT_EQ(getCountryName(c.code), c.name);
        EXPECT_EQ(getCountryFromCode(c.code), c.country);
    }
    EXPECT_EQ(getCountryName(QLocale::AnyCountry), other);
    EXPECT_EQ(getCountryName(QLocale::France), QLocale::countryToString(QLocale::France));
    EXPECT_EQ(getCountryCode(QLocale::Switzerland), QStringLiteral("CH"));
    // Qt knows Antarctica but the table doesn't, so its code is null, just as for AnyCountry.
    EXPECT_TRUE(getCountryCode(QLocale::Antarctica).isNull());
    EXPECT_TRUE(getCountryCode(QLocale::AnyCountry).isNull());
}

TEST(Countries, TranslatedNamesUseTheTableTexts)
{
    EXPECT_EQ(getTranslatedCountryName(QStringLiteral("CG")), QStringLiteral("Republic of Congo"));
    // The name as UTF-8 bytes. A hex escape runs on through every following hex digit, so the
    // letter after each one must not be one; here o, a space and n follow.
    EXPECT_EQ(getTranslatedCountryName(QStringLiteral("ST")),
        QString::fromUtf8("S\xC3\xA3o Tom\xC3\xA9 and Pr\xC3\xADncipe"));
    EXPECT_EQ(getTranslatedCountryName(QStringLiteral("zz")), QStringLiteral("Other"));
    EXPECT_EQ(getTranslatedCountryName(QLocale::AnyCountry), QStringLiteral("Other"));
    // A country the table lacks keeps QLocale's name.
    EXPECT_EQ(getTranslatedCountryName(QLocale::Antarctica), QLocale::countryToString(QLocale::Antarctica));
}
