#pragma once
// Row types and lookups shared by the channel-name tables of the logger and file formats.
//
// A table is a constant list of rows {id, channel type, names}. Every lookup visits the rows in
// table order and the first matching row wins; a table may hold an id or a name twice on
// purpose, and only the first occurrence is ever found. Names are compared whole and
// case-sensitively: a table whose names are stored in lower case lower-cases the name first.

#include "model/channels/Channel.h"
#include "model/values/Units.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <iterator>
#include <vector>

template <typename Id> struct ChannelNameRow
{
    Id id;
    Channel::Type type;
    QStringList names;
};

// A unit of a format's unit texts: a pointer into the shared unit table, never owned.
struct UnitNameRow
{
    Unit const* unit;
    QStringList names;
};

namespace ChannelNameTable {

// The first row whose names hold `name` exactly, or null.
template <typename Row> Row const* findByName(std::vector<Row> const& rows, QString const& name)
{
    for (Row const& row : rows) {
        if (row.names.contains(name))
            return &row;
    }
    return nullptr;
}

// The first row with the id, or null. Any table that can be walked in order will do.
template <typename Rows, typename Id> auto findById(Rows const& rows, Id const& id) -> decltype(&*std::begin(rows))
{
    for (auto const& row : rows) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// The row at index `id` of a table that holds the row of id i at index i; null for an id outside
// the table.
template <typename Rows, typename Id> auto rowAtIndex(Rows const& rows, Id const& id) -> decltype(&*std::begin(rows))
{
    qint64 const index = qint64(id);
    return index >= 0 && index < qint64(std::size(rows)) ? &*(std::begin(rows) + index) : nullptr;
}

// The id of the first row whose names hold `name` exactly, or `notFound`.
template <typename Row> auto idFromName(std::vector<Row> const& rows, QString const& name, decltype(Row::id) notFound)
{
    Row const* row = findByName(rows, name);
    return row ? row->id : notFound;
}

// The channel type of the first row with the id; 0 (no type) when no row has it.
template <typename Row, typename Id> Channel::Type typeOfId(std::vector<Row> const& rows, Id const& id)
{
    Row const* row = findById(rows, id);
    return row ? row->type : Channel::TYPE_NONE;
}

// The unit of the first row whose names hold `text` exactly, or null.
inline Unit const* unitFromText(std::vector<UnitNameRow> const& rows, QString const& text)
{
    UnitNameRow const* row = findByName(rows, text);
    return row ? row->unit : nullptr;
}

} // namespace ChannelNameTable
