#pragma once
// The local setup ("LocalSetup.bin"): the conversions of its 420-byte record to and from the
// property map's 64 local keys, its default image, and the tables of languages, shift-light
// modes and RPM factors the setup window shows.
//
// The conversions never fail: a missing or unconvertible value becomes 0 (texts empty, vectors
// zero-filled), a value too large for its field is cut to the field's width.

#include "devices/dramo/DramoSetupRecords.h"

#include <QIcon>
#include <QMap>
#include <QString>
#include <QVariant>

namespace DramoSetup {

// The logger's display language. 9 and 10 lie outside the table; 10 stands for a code that is
// not in it.
enum Language : int {
    LAN_ENGLISH = 0,
    LAN_DANISH = 1,
    LAN_GERMAN = 2,
    LAN_NORWEGIAN = 3,
    LAN_SWEDISH = 4,
    LAN_FRENCH = 5,
    LAN_ITALIAN = 6,
    LAN_SPANISH = 7,
    LAN_CZECH = 8,
    LAN_COUNT = 9,
    LAN_UNKNOWN = 10,
};

// The shift-light mode.
enum ShiftType : int {
    SHIFT_OFF = 0,
    SHIFT_SINGLE_LED = 1,
    SHIFT_ALL_LEDS = 2,
};

// What the RPM input counts.
enum RPMFactorType : int {
    RPM_X2 = 0,
    RPM_X1 = 1,
    RPM_DIV2 = 2,
    RPM_DIV3 = 3,
    RPM_DIV4 = 4,
    SPEED_X2 = 5,
    SPEED_X1 = 6,
    SPEED_DIV2 = 7,
    SPEED_DIV3 = 8,
    SPEED_DIV4 = 9,
};

// `properties` with the 64 local keys and "LocalSetupVersion" (= version) set; other keys kept.
QMap<QString, QVariant> buildDramoSetupFromSetupStruct(
    LocalSetup const& record, QMap<QString, QVariant> properties, int version);
// The record of the map's local keys, big-endian, ready to be framed.
LocalSetup buildLocalSetupStructFromDramoSetup(QMap<QString, QVariant> const& properties);
// Fills the record with the default image.
void writeLocalDefaultSetup(LocalSetup* record);

// The three-letter code ("eng", "dan", …); empty for 9 and above.
QString getLanguageCode(Language language);
// The language whose code is exactly `code` (case-sensitive); LAN_UNKNOWN when none is.
Language getLanguageFromCode(QString const& code);
// The language's flag icon; an empty icon for 9 and above, and for a flag the resources lack.
QIcon getLanguageIcon(Language language);
// Translated names; empty for a value outside the lists.
QString getLanguageName(Language language);
QString getShiftTypeName(ShiftType type);
QString getRPMFactorTypeName(RPMFactorType type);

} // namespace DramoSetup
