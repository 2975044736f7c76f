/*
 * Lists the countries of VALID_COUNTRIES for Qt views, with AnyCountry first and the others by
 * translated name. The constructor builds the rows without icons, and data() loads an icon when a
 * view first asks for it. getSortedCountries builds a separate list with the icons looked up at
 * once.
 */
#include "windows/tracks/CountryModel.h"

#include "model/platform/Icons.h"
#include "model/values/Countries.h"

#include <QMap>

CountryModel::CountryModel(QObject* parent)
    : QAbstractListModel(parent)
    , countries(sortedCountries(false))
{
}

QIcon CountryModel::flagIcon(QLocale::Country country)
{
    return getIconIfPresent(getCountryCode(country));
}

QIcon CountryModel::flagOrWorldIcon(QLocale::Country country)
{
    QIcon const flag = flagIcon(country);
    return flag.isNull() ? getIcon(QStringLiteral("world")) : flag;
}

QList<CountryModel::Country> CountryModel::getSortedCountries() const
{
    return sortedCountries(true);
}

QList<CountryModel::Country> CountryModel::sortedCountries(bool withIcons) const
{
    Country world{QLocale::AnyCountry, getTranslatedCountryName(QLocale::AnyCountry),
                  withIcons ? getIcon(QStringLiteral("world")) : QIcon(), QString()};
    // Keyed by the translated name: plain string order (code units, case-sensitive).
    QMap<QString, Country> byName;
    for (ValidCountry const& row : VALID_COUNTRIES) {
        // The AnyCountry row only supplies its code to the entry made above, so it stays out of
        // the sorting and appears once.
        if (row.country == QLocale::AnyCountry) {
            world.code = row.code;
            continue;
        }
        QString const name = getTranslatedCountryName(row.country);
        // Should two countries share a translated name, the later row replaces the earlier one.
        byName.insert(name, Country{row.country, name, withIcons ? getIconIfPresent(row.code) : QIcon(), row.code});
    }
    QList<Country> sorted{world};
    sorted.append(byName.values());
    return sorted;
}

int CountryModel::rowCount(QModelIndex const&) const
{
    return countries.size();
}

QVariant CountryModel::data(QModelIndex const& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= countries.size())
        return QVariant();
    // A reference, so that the icon loaded below stays in the row for later calls. A country
    // without an icon stays null and is looked up again on each request.
    Country& entry = countries[index.row()];
    if (role == Qt::DecorationRole && entry.icon.isNull())
        entry.icon = entry.country == QLocale::AnyCountry ? getIcon(QStringLiteral("world")) : getIconIfPresent(entry.code);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return entry.name;
    case Qt::DecorationRole:
        return entry.icon;
    case CountryRole:
        return int(entry.country);
    case CodeRole:
        return entry.code;
    default:
        return QVariant();
    }
}
