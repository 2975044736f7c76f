#pragma once
// SqliteChannel: a channel of the store's library, one object per row of the table channels.
//
// The columns are loaded together on the first read and kept (ChannelData); setters write one
// column each. A setter compares with the loaded value and returns when it is equal; before
// anything was loaded it always writes, and then it sends no change value (nobody can have seen
// the old one). Names are cut to 256 characters when written and when loaded.
//
// Device channel ids (the ids under which each logger family's files name the channel) are not
// columns but properties of the row, one property key per family; a missing property reads as
// the family's "none" value, and setting the "none" value deletes the property. Every id change
// makes the store forget its cached device-id map of that key.
//
// Removal is soft: the removed flag is set and the schema's trigger marks the channel's data
// rows removed; restoring the channel restores the data rows of runs that are not removed
// themselves. GUI thread only.

#include "model/channels/Channel.h"
#include "model/storage/Store.h"
#include "store/rows/SqliteObject.h"

#include <QColor>
#include <QPair>
#include <QScopedPointer>
#include <QString>

class SqliteChannel : public SqliteStore::Object, public virtual Channel
{
public:
    static Store::ObjectType const s_objectType = Store::CHANNEL;

    // The longest name kept, in UTF-16 code units.
    static int const MAX_NAME_LENGTH = 256;

    // A row object for an existing row; nothing is read.
    SqliteChannel(JyxReference<SqliteStore> const& store, int id);
    ~SqliteChannel() override;

    // Inserts a new row with every column at its default and returns an object for it (not
    // entered into the store's identity map: the store's factory does that).
    static JyxReference<SqliteChannel> createObject(JyxReference<SqliteStore> const& store);

    QString getObjectTypeName() const override;
    QString getTableName() const override;

    // Loads the row's values unless they are loaded; throws when the row does not exist.
    void ensureData() const;
    // Drops the loaded values; the next read loads them again.
    void forgetData();
    bool isDataLoaded() const { return !m_data.isNull(); }

    void setRemoved(bool removed) override;
    bool isRemoved() const override;
    QString getDisplayName() const override;
    void setDisplayName(QString const& name) override;
    QString getShortDisplayName() const override;
    void setShortDisplayName(QString const& name) override;
    Unit const* getUnit() const override;
    void setUnit(Unit const* unit) override;
    Unit const* getDisplayUnit() const override;
    void setDisplayUnit(Unit const* unit) override;
    InterpolationMethod const* getInterpolationMethod() const override;
    void setInterpolationMethod(InterpolationMethod const* method) override;
    QColor getColor() const override;
    void setColor(QColor const& color) override;
    Type getType() const override;
    void setType(Type type) override;
    // The stored formatter, or without one a shared default chosen by the type.
    JyxReference<ValueFormatter> getFormatter() const override;
    void setFormatter(JyxReference<ValueFormatter> const& formatter) override;
    double getSmoothing() const override;
    void setSmoothing(double smoothing) override;
    QPair<double, double> getDisplayBounds() const override;
    void setDisplayBounds(QPair<double, double> const& bounds) override;

    // The package record: the row id first, which the package reader consumes itself;
    // readFromStream starts after it. version is the version of the package being read.
    void writeToStream(JyxDataStream& stream) override;
    bool readFromStream(QDataStream& stream, ExportablePackage& package, int version) override;

    bool hasData() const override;

    // The device channel id under the key, or the default when the channel has none.
    int getChannelId(WithProperties::PropertyKey const& key, int defaultValue) const;
    // Stores the id (the default deletes it), makes the store forget its id map of the key and
    // sends the change value, whether or not the id changed.
    void setChannelId(
        WithProperties::PropertyKey const& key, int value, int defaultValue, Channel::Fields const& fields);
    using Channel::getChannelId;
    using Channel::setChannelId;

#define PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Family)                                                                      \
    int get##Family##ChannelId() const override;                                                                       \
    void set##Family##ChannelId(int id) override;
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Dramo)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Harvel)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(AIM)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(IRacing)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Motec)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(AssettoCorsa)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Racepak)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Torvix)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(PE)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(BoschCSV)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(RaceLogicVBO)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Traqmate)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(ApexPro)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(CmsLapTimer)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(RaceTechnology)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(GenericTextParser)
    PELLWICK_SQLITE_CHANNEL_LOGGER_ID(ASLabs)
#undef PELLWICK_SQLITE_CHANNEL_LOGGER_ID

private:
    // The loaded columns.
    struct ChannelData
    {
        bool removed = false;
        QString displayName;
        QString shortDisplayName;
        Unit const* unit = nullptr;
        Unit const* displayUnit = nullptr;
        InterpolationMethod const* interpolationMethod = nullptr;
        QColor color;
        Channel::Type type = Channel::TYPE_NONE;
        JyxReference<ValueFormatter> formatter;
        double smoothing = 0.0;
        QPair<double, double> displayBounds;
    };

    // Runs one column UPDATE with the new value bound under the placeholder and the id under
    // ":id"; then, when values are loaded, applies the new value and notifies.
    template <class Apply>
    void writeColumn(QString const& sql, QString const& placeholder, QVariant const& value, QString const& errorText,
        Channel::Fields field, Apply&& apply);
    int getLoggerId(Channel::LoggerFamily family) const;
    void setLoggerId(Channel::LoggerFamily family, int id);

    mutable QScopedPointer<ChannelData> m_data;
};
