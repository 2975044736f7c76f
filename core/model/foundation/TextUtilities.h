#pragma once
// Text, number and name helpers: name normalisation, free names, CSV quoting, text
// eliding, NaN-tolerant min/max/clamp, rounded axis values, human-readable ages, the merge of
// channel priority lists, numeric derivatives and the user-interface languages.
//
// All functions are free and reentrant; the accent table is built once on first use (thread-safe
// static initialisation) and only read afterwards.

#include "model/values/Measurement.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QFontMetrics;

// A user-interface language: its own name and its locale.
struct JyxLocale
{
    QString name;
    QLocale locale;
};

// The languages the program offers, in menu order (English first).
extern QList<JyxLocale> const SUPPORTED_LANGUAGES;
// A copy of the first entry of SUPPORTED_LANGUAGES (English, United Kingdom).
extern JyxLocale const DEFAULT_LANGUAGE;
// Orders languages by name in plain QString order.
bool jyxLocaleLessThanByName(JyxLocale const& a, JyxLocale const& b);

// The text with every character of the accent table replaced (À -> A, Æ -> AE, ß -> ss, ð -> o,
// ¥ -> Y, µ -> u, ...). Characters outside the table stay as they are.
QString removeAccents(QString const& text);
// removeAccents, then lower case: the form in which names are compared.
QString normalize(QString const& text);
// A name whose normalised form is not yet in `taken` (normalised names); records that form
// there. Returns `name` itself, or "name N" with the first free N.
QString getAvailableName(QString name, QStringList& taken);
// Double quotes replaced by apostrophes, the whole enclosed in double quotes.
QString csvSanitize(QString text);
// The piece of a store file name and of a settings group name that stands for a cloud user: "guest"
// for the empty id (nobody signed in); otherwise the id with its letters, digits, '-', '_' and '|'
// kept and every other byte of its UTF-8 form written as "=" and two upper-case hexadecimal digits.
// The piece is always one plain name ('/', '.', '%' and spaces never survive), and distinct
// non-empty ids keep distinct pieces.
QString userNamePart(QString const& userId);

// The text shortened with "..." until `metrics` measures it no wider than `width` pixels.
QString elideTextWithinWidth(QString const& text, QFontMetrics const& metrics, int width);
// The same algorithm with any measure of a text's width in pixels.
QString elideTextWithinWidth(QString const& text, std::function<int(QString const&)> const& measure, int width);

// b when a is NaN, a when b is NaN, else the smaller / larger.
double nanSafeMin(double a, double b);
double nanSafeMax(double a, double b);
// lower when value is NaN; value when lower or upper is NaN; else value clamped to [lower, upper].
double nanSafeBound(double lower, double value, double upper);

// A round axis value near `value` (1, 2, 2.5, 4, 5, 6, 8 times a power of ten), up or down.
double roundRange(double value, bool up);
// value rounded up or down to a whole multiple of `step`; roundRange when step is 0. Quotients
// beyond the 32-bit range are kept whole instead of overflowing.
double roundValue(double value, double step, bool up);

// "about %n year(s) ago" ... "just now" for an age given in days and in seconds.
QString agoText(qint64 days, qint64 seconds);
// The age of `when` as text; "a point in time" when invalid, "in the future" when later than now.
QString agoText(QDateTime const& when);

// Puts the new order of a visible subset (`reordered`) back into the full priority list.
QList<int> mergeIdPriorities(QList<int> const& reordered, QList<int> const& priorities);

// Derivatives: central differences inside, one-sided at the ends.
QVector<double> differentiateValues(QVector<double> const& values, double spacing);
QVector<double> differentiateWithRespectTo(QVector<double> const& y, QVector<double> const& x);
// Derivative per second of a series with nanosecond times; samples with dt = 0 are left out.
QVector<Measurement> differentiateMeasurements(QVector<Measurement> const& measurements);
