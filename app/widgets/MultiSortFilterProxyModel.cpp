/*
 * Filters and sorts table rows by per-column roles, and saves the filters through a storage
 * object. Each column holds a list of filter values: a row passes a column if one value matches,
 * and must pass every column that has values. The role set for a column decides how its data is
 * compared, by one function for filtering and another for sorting. Filter changes are wrapped in a
 * model reset and followed by filteringChanged(). Ranges travel inside QVariants, which is why
 * their types must be registered before values are compared, saved or loaded.
 */
#include "widgets/MultiSortFilterProxyModel.h"

#include "model/foundation/TextUtilities.h"

#include <QDataStream>
#include <QLocale>
#include <QSettings>

using Self = MultiSortFilterProxyModel;

// These operators let a QVariant holding a range be written to and read from settings. Each pair
// must keep the same field order, from before to, or stored ranges come back swapped.
static QDataStream& operator<<(QDataStream& out, Self::DateTimeRange const& r)
{
    return out << r.from << r.to;
}
static QDataStream& operator>>(QDataStream& in, Self::DateTimeRange& r)
{
    return in >> r.from >> r.to;
}
static QDataStream& operator<<(QDataStream& out, Self::DateRange const& r)
{
    return out << r.from << r.to;
}
static QDataStream& operator>>(QDataStream& in, Self::DateRange& r)
{
    return in >> r.from >> r.to;
}
static QDataStream& operator<<(QDataStream& out, Self::TimeRange const& r)
{
    return out << r.from << r.to;
}
static QDataStream& operator>>(QDataStream& in, Self::TimeRange& r)
{
    return in >> r.from >> r.to;
}

namespace {

QString normalizedText(QVariant const& value)
{
    return normalize(value.toString());
}

// Returns the stored value if the type fits, otherwise tries a registered conversion on a copy, as
// convert() changes its object. When that fails the result is a default T; for a ValueRange that
// is 0 to 0, which matches just the value 0.
template <class T> T convertTo(QVariant const& value)
{
    if (value.userType() == qMetaTypeId<T>())
        return value.value<T>();
    QVariant copy = value;
    if (copy.convert(qMetaTypeId<T>()))
        return copy.value<T>();
    return T{};
}

} // namespace

void MultiSortFilterProxyModel::registerMetaTypes()
{
    // The static initialiser runs its body once, however often constructors and the storage call
    // this method.
    static bool const registered = [] {
        // The names become part of the saved data, since a QVariant of a custom type is streamed
        // with its type name. Renaming one makes filters saved earlier unreadable.
        qRegisterMetaType<DateTimeRange>("MultiSortFilterProxyModel::DateTimeRange");
        qRegisterMetaType<DateRange>("MultiSortFilterProxyModel::DateRange");
        qRegisterMetaType<TimeRange>("MultiSortFilterProxyModel::TimeRange");
        qRegisterMetaType<ValueRange>();
        qRegisterMetaTypeStreamOperators<DateTimeRange>("MultiSortFilterProxyModel::DateTimeRange");
        qRegisterMetaTypeStreamOperators<DateRange>("MultiSortFilterProxyModel::DateRange");
        qRegisterMetaTypeStreamOperators<TimeRange>("MultiSortFilterProxyModel::TimeRange");
        qRegisterMetaTypeStreamOperators<ValueRange>("QPair<int,int>");
        // With these comparators two QVariants with equal ranges compare as equal by content.
        // Detecting duplicates in addFilter and finding the value in removeFilter depend on it.
        QMetaType::registerEqualsComparator<DateTimeRange>();
        QMetaType::registerEqualsComparator<DateRange>();
        QMetaType::registerEqualsComparator<TimeRange>();
        QMetaType::registerEqualsComparator<ValueRange>();
        return true;
    }();
    Q_UNUSED(registered)
}

MultiSortFilterProxyModel::MultiSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    registerMetaTypes();
}

// Just stores the role without filtering again, so set it before adding filters. A column without
// an entry uses Qt::DisplayRole.
void MultiSortFilterProxyModel::setColumnFilterRole(int column, int role)
{
    filterRoles[column] = role;
}

void MultiSortFilterProxyModel::setColumnSortRole(int column, int role)
{
    sortRoles[column] = role;
}

void MultiSortFilterProxyModel::addFilter(int column, QVariant const& value)
{
    auto const found = filters.constFind(column);
    // A value the column already has changes nothing, so neither a reset nor a signal follows.
    if (found != filters.constEnd() && found->contains(value))
        return;
    beginResetModel();
    filters[column].append(value);
    endResetModel();
    emit filteringChanged();
}

void MultiSortFilterProxyModel::addStringFilter(int column, QString const& text)
{
    addFilter(column, QVariant(text));
}

void MultiSortFilterProxyModel::addDateTimeRangeFilter(int column, QDateTime const& from, QDateTime const& to)
{
    addFilter(column, QVariant::fromValue(DateTimeRange{from, to}));
}

void MultiSortFilterProxyModel::addDateRangeFilter(int column, QDate const& from, QDate const& to)
{
    addFilter(column, QVariant::fromValue(DateRange{from, to}));
}

void MultiSortFilterProxyModel::addTimeRangeFilter(int column, QTime const& from, QTime const& to)
{
    addFilter(column, QVariant::fromValue(TimeRange{from, to}));
}

void MultiSortFilterProxyModel::addValueRangeFilter(int column, int from, int to)
{
    addFilter(column, QVariant::fromValue(ValueRange(from, to)));
}

QList<QVariant> MultiSortFilterProxyModel::getFilters(int column) const
{
    return filters.value(column);
}

void MultiSortFilterProxyModel::removeFilter(int column)
{
    beginResetModel();
    filters.remove(column);
    endResetModel();
    emit filteringChanged();
}

// Removes every entry equal to the value. This may leave an empty list under the column, which
// acceptsRow treats like no filter. The signal is emitted even if nothing was removed.
void MultiSortFilterProxyModel::removeFilter(int column, QVariant const& value)
{
    auto const found = filters.find(column);
    if (found != filters.end()) {
        beginResetModel();
        found->removeAll(value);
        endResetModel();
    }
    emit filteringChanged();
}

void MultiSortFilterProxyModel::clearFilter()
{
    if (filters.isEmpty())
        return;
    beginResetModel();
    filters.clear();
    endResetModel();
    emit filteringChanged();
}

// Tells how many top-level source rows would remain if this value were the column's sole filter
// while the other columns kept theirs. With A set on column 0 and X on column 1, asking for Y on
// column 1 counts the rows that have A and Y.
int MultiSortFilterProxyModel::filteredRowCount(int column, QVariant const& value) const
{
    QAbstractItemModel const* source = sourceModel();
    if (!source)
        return 0;
    // Working on a copy leaves the active filters alone, so no reset or signal is needed.
    QMap<int, QList<QVariant>> trial = filters;
    trial[column] = QList<QVariant>{value};
    int count = 0;
    int const rows = source->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (acceptsRow(trial, row, QModelIndex()))
            ++count;
    }
    return count;
}

void MultiSortFilterProxyModel::saveFilters(QString const& key)
{
    if (m_storage)
        m_storage->setFilters(key, filters);
}

// Replaces all current filters instead of adding to them, so an empty stored set removes them.
// Without a storage the filters stay and no signal is emitted.
void MultiSortFilterProxyModel::restoreFilters(QString const& key)
{
    if (!m_storage)
        return;
    QMap<int, QList<QVariant>> const stored = m_storage->getFilters(key);
    beginResetModel();
    filters = stored;
    endResetModel();
    emit filteringChanged();
}

Self::DateRange MultiSortFilterProxyModel::toDateRange(QVariant const& value)
{
    return convertTo<DateRange>(value);
}

Self::TimeRange MultiSortFilterProxyModel::toTimeRange(QVariant const& value)
{
    return convertTo<TimeRange>(value);
}

Self::DateTimeRange MultiSortFilterProxyModel::toDateTimeRange(QVariant const& value)
{
    return convertTo<DateTimeRange>(value);
}

Self::ValueRange MultiSortFilterProxyModel::toValueRange(QVariant const& value)
{
    return convertTo<ValueRange>(value);
}

// Ranges include both ends: 10 to 20 accepts 10 and 20, while a reversed range such as 20 to 10
// accepts nothing. Numeric roles convert both sides, and a value that can't be converted counts as
// 0.
bool MultiSortFilterProxyModel::matches(int role, QVariant const& value, QVariant const& filter)
{
    switch (role) {
    case Qt::DisplayRole:
        // Compares whole texts without regard to case: "Jazz" matches "jazz" but not "jazz rock".
        return value.toString().toLower() == filter.toString().toLower();
    case DateRole: {
        DateRange const range = toDateRange(filter);
        QDate const date = value.toDate();
        return range.from <= date && date <= range.to;
    }
    case TimeRole: {
        TimeRange const range = toTimeRange(filter);
        QTime const time = value.toTime();
        return range.from <= time && time <= range.to;
    }
    case DateTimeRole: {
        DateTimeRange const range = toDateTimeRange(filter);
        QDateTime const dateTime = value.toDateTime();
        return !(dateTime < range.from) && !(range.to < dateTime);
    }
    case Int64Role:
        return value.toLongLong() == filter.toLongLong();
    case IntRole:
    case CountryRole:
        return value.toInt() == filter.toInt();
    case DoubleRole:
        return value.toDouble() == filter.toDouble();
    case ValueRangeRole: {
        ValueRange const range = toValueRange(filter);
        int const v = value.toInt();
        return range.first <= v && v <= range.second;
    }
    default:
        return value == filter;
    }
}

bool MultiSortFilterProxyModel::lessThanByRole(int role, QVariant const& left, QVariant const& right)
{
    switch (role) {
    case DateRole:
        return left.toDate() < right.toDate();
    case TimeRole: {
        QTime const l = left.toTime();
        QTime const r = right.toTime();
        // Invalid times sort before valid ones. Two invalid times are equal, neither being less
        // than the other, which keeps the order consistent as sorting requires.
        if (!l.isValid() || !r.isValid())
            return !l.isValid() && r.isValid();
        return l < r;
    }
    case DateTimeRole:
        return left.toDateTime() < right.toDateTime();
    case Int64Role:
        return left.toLongLong() < right.toLongLong();
    case IntRole:
        return left.toInt() < right.toInt();
    case DoubleRole:
        return left.toDouble() < right.toDouble();
    case CountryRole:
        // Sorts by country name, not by the enum number that the model stores, whereas filtering
        // compares the number.
        return normalize(QLocale::countryToString(QLocale::Country(left.toInt())))
            < normalize(QLocale::countryToString(QLocale::Country(right.toInt())));
    default:
        return normalizedText(left) < normalizedText(right);
    }
}

bool MultiSortFilterProxyModel::filterAcceptsRow(int sourceRow, QModelIndex const& sourceParent) const
{
    return acceptsRow(filters, sourceRow, sourceParent);
}

// Takes the filter set as a parameter so that the real filtering and the trial count in
// filteredRowCount share the same rules. A source model must be set. Filters on columns the source
// doesn't have are ignored.
bool MultiSortFilterProxyModel::acceptsRow(QMap<int, QList<QVariant>> const& filterSet, int sourceRow,
                                           QModelIndex const& sourceParent) const
{
    QAbstractItemModel const* source = sourceModel();
    int const columns = source->columnCount();
    for (int column = 0; column < columns; ++column) {
        auto const found = filterSet.constFind(column);
        // An empty list must not reach the matching loop, where it would match nothing and reject
        // every row.
        if (found == filterSet.constEnd() || found->isEmpty())
            continue;
        int const role = filterRoles.value(column, Qt::DisplayRole);
        QVariant const value = source->index(sourceRow, column, sourceParent).data(role);
        bool matched = false;
        for (QVariant const& filter : *found) {
            if (matches(role, value, filter)) {
                matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    return true;
}

// Both indexes belong to the source model and lie in the sorted column, so the left one's column
// is enough to find the role.
bool MultiSortFilterProxyModel::lessThan(QModelIndex const& left, QModelIndex const& right) const
{
    int const role = sortRoles.value(left.column(), Qt::DisplayRole);
    return lessThanByRole(role, left.data(role), right.data(role));
}

// Keeps a reference to the settings object, which must outlive this storage.
SettingsFilterStorage::SettingsFilterStorage(QSettings& settings)
    : m_settings(settings)
{
}

QMap<int, QList<QVariant>> SettingsFilterStorage::getFilters(QString const& key)
{
    // Range values can be decoded just after their types are registered, and the storage may be
    // used before any proxy model has been constructed.
    MultiSortFilterProxyModel::registerMetaTypes();
    QMap<int, QList<QVariant>> result;
    // A key that was never saved gives size 0 and thus an empty map. If a column occurs twice, its
    // last entry wins.
    int const size = m_settings.beginReadArray(key);
    for (int i = 0; i < size; ++i) {
        m_settings.setArrayIndex(i);
        result[m_settings.value(QStringLiteral("FilterColumn")).toInt()]
            = m_settings.value(QStringLiteral("FilterVariants")).toList();
    }
    m_settings.endArray();
    return result;
}

void SettingsFilterStorage::setFilters(QString const& key, QMap<int, QList<QVariant>> const& filters)
{
    MultiSortFilterProxyModel::registerMetaTypes();
    // Removing the old array first keeps entries of a longer earlier one from staying behind, for
    // example when three filtered columns shrink to one.
    m_settings.remove(key);
    m_settings.beginWriteArray(key, filters.size());
    int i = 0;
    // The map iterator and the array index advance together, so each column with its list of
    // values takes one array entry.
    for (auto it = filters.constBegin(); it != filters.constEnd(); ++it, ++i) {
        m_settings.setArrayIndex(i);
        m_settings.setValue(QStringLiteral("FilterColumn"), it.key());
        m_settings.setValue(QStringLiteral("FilterVariants"), QVariantList(*it));
    }
    m_settings.endArray();
}
