/*
 * Converts receiver kinds to and from text in two separate forms. The untranslated pair is built
 * to round-trip: for each of the four named kinds, fromString gives back the value that toString
 * was given. The translated form is for display and has no way back.
 */
#include "model/entities/TrackReceiver.h"

#include <QCoreApplication>

namespace TrackReceiver {

QString toString(Type type)
{
    // The cast to int lets a stored number that matches no enumerator reach the default branch.
    switch (static_cast<int>(type)) {
    case MAGNET:
        return QStringLiteral("Magnet");
    case GPS:
        return QStringLiteral("GPS");
    case IR:
        return QStringLiteral("IR");
    case LOOP:
        return QStringLiteral("Loop");
    default:
        return QStringLiteral("Unknown");
    }
}

Type fromString(QString const& text)
{
    if (text == QLatin1String("Magnet"))
        return MAGNET;
    if (text == QLatin1String("GPS"))
        return GPS;
    if (text == QLatin1String("Loop"))
        return LOOP;
    if (text == QLatin1String("IR"))
        return IR;
    return UNKNOWN;
}

QString toTranslatedString(Type type)
{
    // UNKNOWN has its own case here because the default returns an empty text, unlike in toString.
    switch (static_cast<int>(type)) {
    case UNKNOWN:
        return QCoreApplication::translate("QObject", "Unknown");
    case MAGNET:
        return QCoreApplication::translate("QObject", "Magnet");
    case GPS:
        return QCoreApplication::translate("QObject", "GPS");
    case IR:
        // The third argument is part of the lookup key, so translation catalogues must carry the
        // same "infrared" disambiguation.
        return QCoreApplication::translate("QObject", "IR", "infrared");
    case LOOP:
        return QCoreApplication::translate("QObject", "Loop");
    default:
        return QString();
    }
}

} // namespace TrackReceiver
