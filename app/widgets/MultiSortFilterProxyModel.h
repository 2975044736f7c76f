#pragma once
// A sort/filter proxy that filters by any number of accepted values per source column and sorts
// each column by the kind of value it holds.
//
// Each column has a role from which its values are read; the role also chooses how a value is
// matched and ordered (text, dates, times, date-times, integers, doubles, countries, integer
// ranges). A row is shown when, in every column that has filter values, at least one matches.
//
// Saved filters go through a FilterStorage (the per-user settings implement it); without one,
// saveFilters/restoreFilters do nothing. The storage is not owned. GUI thread only.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QSortFilterProxyModel>
#include <QTime>
#include <QVariant>

class QSettings;

// Where a proxy's filters are kept across program runs, by a key of the caller's choice.
class FilterStorage
{
public:
    virtual ~FilterStorage() = default;
    virtual QMap<int, QList<QVariant>> getFilters(QString const& key) = 0;
    virtual void setFilters(QString const& key, QMap<int, QList<QVariant>> const& filters) = 0;
};

// Filters kept in a settings file: under the key, an array of {"column", "value"} entries.
class SettingsFilterStorage : public FilterStorage
{
public:
    explicit SettingsFilterStorage(QSettings& settings);
    QMap<int, QList<QVariant>> getFilters(QString const& key) override;
    void setFilters(QString const& key, QMap<int, QList<QVariant>> const& filters) override;

private:
    QSettings& m_settings;
};

class MultiSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum FilterRole {
        DateRole = Qt::UserRole + 35,
        TimeRole = Qt::UserRole + 36,
        DateTimeRole = Qt::UserRole + 37,
        Int64Role = Qt::UserRole + 38,
        IntRole = Qt::UserRole + 39,
        DoubleRole = Qt::UserRole + 40,
        CountryRole = Qt::UserRole + 50,
        ValueRangeRole = Qt::UserRole + 58,
    };

    struct DateTimeRange
    {
        QDateTime from;
        QDateTime to;
        bool operator==(DateTimeRange const& o) const { return from == o.from && to == o.to; }
    };
    struct DateRange
    {
        QDate from;
        QDate to;
        bool operator==(DateRange const& o) const { return from == o.from && to == o.to; }
    };
    struct TimeRange
    {
        QTime from;
        QTime to;
        bool operator==(TimeRange const& o) const { return from == o.from && to == o.to; }
    };
    using ValueRange = QPair<int, int>;

    explicit MultiSortFilterProxyModel(QObject* parent = nullptr);

    // Registers the range types for QVariant, comparison and settings files; safe to repeat.
    static void registerMetaTypes();

    void setColumnFilterRole(int column, int role);
    void setColumnSortRole(int column, int role);

    void addFilter(int column, QVariant const& value);
    void addStringFilter(int column, QString const& text);
    void addDateTimeRangeFilter(int column, QDateTime const& from, QDateTime const& to);
    void addDateRangeFilter(int column, QDate const& from, QDate const& to);
    void addTimeRangeFilter(int column, QTime const& from, QTime const& to);
    void addValueRangeFilter(int column, int from, int to);
    QList<QVariant> getFilters(int column) const;
    void removeFilter(int column);
    void removeFilter(int column, QVariant const& value);
    void clearFilter();

    // Rows that would show if `value` were the only filter value of `column`, the other columns'
    // filters still applying. Changes nothing and emits nothing.
    int filteredRowCount(int column, QVariant const& value) const;

    void setFilterStorage(FilterStorage* storage) { m_storage = storage; }
    void saveFilters(QString const& key);
    void restoreFilters(QString const& key);

    // The filter value converted to the type the role's rule works on.
    static DateRange toDateRange(QVariant const& value);
    static TimeRange toTimeRange(QVariant const& value);
    static DateTimeRange toDateTimeRange(QVariant const& value);
    static ValueRange toValueRange(QVariant const& value);

    // Whether `filter` accepts the cell value `value` read in `role`.
    static bool matches(int role, QVariant const& value, QVariant const& filter);
    // The sort rule of `role`: whether `left` orders before `right`.
    static bool lessThanByRole(int role, QVariant const& left, QVariant const& right);

signals:
    void filteringChanged();

protected:
    bool filterAcceptsRow(int sourceRow, QModelIndex const& sourceParent) const override;
    bool lessThan(QModelIndex const& left, QModelIndex const& right) const override;

private:
    bool acceptsRow(QMap<int, QList<QVariant>> const& filterSet, int sourceRow, QModelIndex const& sourceParent) const;

    QMap<int, QList<QVariant>> filters;
    QMap<int, int> filterRoles;
    QMap<int, int> sortRoles;
    FilterStorage* m_storage = nullptr;
};

Q_DECLARE_METATYPE(MultiSortFilterProxyModel::DateTimeRange)
Q_DECLARE_METATYPE(MultiSortFilterProxyModel::DateRange)
Q_DECLARE_METATYPE(MultiSortFilterProxyModel::TimeRange)
