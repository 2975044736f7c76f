/*
 * Checks, formats and parses box serial numbers and derives the box file's name from them.
 */
#include "devices/femlox/FemloxSerialNumbers.h"

#include <QCoreApplication>

namespace DramoSensors {

bool isSerialNumberValid(int serialNumber)
{
    return serialNumber >= 1 && serialNumber <= 65533;
}

QString formatSerialNumber(int serialNumber)
{
    if (serialNumber == SERIAL_ANY)
        return QCoreApplication::translate("QObject", "Any", "Any device");
    if (serialNumber == SERIAL_NONE)
        return QString();
    return QStringLiteral("%1").arg(serialNumber, 5, 10, QLatin1Char('0'));
}

unsigned short parseSerialText(QString const& text)
{
    bool ok = false;
    int const number = text.toInt(&ok, 10);
    // 70000 parses but is out of range, and 65534 is not accepted as text either, so both give
    // 65535.
    return ok && isSerialNumberValid(number) ? static_cast<unsigned short>(number) : SERIAL_NONE;
}

QString getConfigurationFilename(int serialNumber)
{
    // The fixed word is needed because formatSerialNumber would return a translated one, and the
    // file name must not vary with the language.
    QString const name = serialNumber == SERIAL_ANY ? QStringLiteral("Default") : formatSerialNumber(serialNumber);
    return QStringLiteral("Setup/Femlox_") + name + QStringLiteral(".bin");
}

} // namespace DramoSensors
