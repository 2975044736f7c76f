#pragma once
// Countries as the track windows, the online track database and the cloud service exchange them:
// ISO 3166-1 alpha-2 codes, shown by name.
//
// VALID_COUNTRIES is a fixed table built at start-up and only read afterwards. Row 0 is
// QLocale::AnyCountry with a null code: no particular country, shown as "Other". Rows 1 to 220
// hold one country each; every country and every code occurs once. Codes are compared exactly
// (case-sensitive).

#include <QLocale>
#include <QString>
#include <QVector>

struct ValidCountry
{
    QLocale::Country country;
    QString code;
};

extern QVector<ValidCountry> const VALID_COUNTRIES;

// QLocale's name of the country with that code; the translated "Other" for an unknown code and
// for row 0.
QString getCountryName(QString const& code);
// QLocale's name of the country; the translated "Other" for AnyCountry.
QString getCountryName(QLocale::Country const& country);
// The code of the country; a null string when the table lacks it (and for AnyCountry).
QString getCountryCode(QLocale::Country const& country);
// The country with that code; AnyCountry when none has it.
QLocale::Country getCountryFromCode(QString const& code);
// The English name of the country with that code passed through the translator.
QString getTranslatedCountryName(QString const& code);
// "Other" for AnyCountry, the table's English name through the translator (context QObject) for
// a country of the table, QLocale's own name for any other country; all translated.
QString getTranslatedCountryName(QLocale::Country const& country);
