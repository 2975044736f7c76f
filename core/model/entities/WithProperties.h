#pragma once
// Per-object properties: a map from a shared numbering of keys to values, stored by the store in
// its properties tables. Setting a property sends a PropertyPair (key and new value) as the
// change value. Objects are always destroyed through JyxObject, hence the protected,
// non-virtual destructor.

#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QVariant>

class WithProperties
{
public:
    // Keys 1 to 4, 7, 8 and 15 are not used.
    enum PropertyKey : int {
        CLOUD_ID = 0,
        DRAMO_CHANNEL_ID = 5, // unset reads as 136
        HARVEL_CHANNEL_ID = 6,
        RACEPAK_CHANNEL_ID = 9,
        TORVIX_CHANNEL_ID = 10,
        PE_CHANNEL_ID = 11,
        BOSCH_CSV_CHANNEL_ID = 12,
        RACELOGIC_VBO_CHANNEL_ID = 13,
        AUTOSPORTLABS_CHANNEL_ID = 14,
        DIRTY_FLAG = 16,
        ROW_VERSION = 17,
        HANDLE = 18,
        AVATAR_URL = 19,
        OWNER_ID = 20,
        AIM_CHANNEL_ID = 21,
        MOTEC_CHANNEL_ID = 22, // unset reads as -1
        TRAQMATE_CHANNEL_ID = 23,
        UNSYNCABLE_REASON = 24,
        UNSYNCABLE_COUNT = 25,
        APEXPRO_CHANNEL_ID = 26,
        SOURCE_FILES_ID = 27,
        SOURCE_FILES_ROW_VERSION = 28,
        SOURCE_FILES_DIRTY_FLAG = 29, // read with default 2 (clean)
        IRACING_CHANNEL_ID = 30,
        CMS_LAP_TIMER_CHANNEL_ID = 31,
        RACE_TECHNOLOGY_CHANNEL_ID = 32,
        GENERIC_TEXT_CHANNEL_ID = 33,
        ASSETTO_CORSA_CHANNEL_ID = 34, // unset reads as -1
        DATA_DOWNLOADED = 35,
    };

    // Key and new value of a property change; QVariant type name "WithProperties::PropertyPair".
    typedef QPair<PropertyKey, QVariant> PropertyPair;

    virtual QMap<PropertyKey, QVariant> getProperties() const = 0;
    virtual void setProperty(PropertyKey key, QVariant const& value) = 0;
    virtual void clearProperty(PropertyKey const& key) = 0;
    // The value stored under the key, or defaultValue when there is none.
    virtual QVariant getProperty(PropertyKey key, QVariant const& defaultValue = QVariant()) const;

    // The change value that setProperty sends.
    static QVariant makeChangeValue(PropertyKey key, QVariant const& value);

protected:
    ~WithProperties() = default;
};

Q_DECLARE_METATYPE(WithProperties::PropertyPair)
