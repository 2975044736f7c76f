#pragma once
// The serial numbers that name Femlox boxes, and the box files named after them. A serial number
// is unsigned 16-bit: 1 to 65533 name one box, 65534 stands for the configuration of any box
// without one of its own, 65535 for no serial number (nothing entered, or text that is not one).

#include <QString>

namespace DramoSensors {

constexpr unsigned short SERIAL_ANY = 65534;
constexpr unsigned short SERIAL_NONE = 65535;

// 1 to 65533.
bool isSerialNumberValid(int serialNumber);
// Five digits with leading zeros ("00007"); the translated "Any" for 65534; empty for 65535.
QString formatSerialNumber(int serialNumber);
// The decimal number of the text when it is a serial number (1 to 65533); 65535 otherwise.
unsigned short parseSerialText(QString const& text);
// "Setup/Femlox_<five digits>.bin", "Setup/Femlox_Default.bin" for 65534; relative to the
// logger volume's root.
QString getConfigurationFilename(int serialNumber);

} // namespace DramoSensors
