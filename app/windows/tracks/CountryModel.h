#pragma once
// CountryModel: every country the program knows (VALID_COUNTRIES) with its translated name and
// flag, the whole world ("Other") first, then by name in plain string order. Filled once at
// construction; read-only. A row's flag is read from the resources when it is first asked for.

#include <QAbstractListModel>
#include <QIcon>
#include <QList>
#include <QLocale>
#include <QString>

class CountryModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles : int {
        CountryRole = 306, // QLocale::Country as int
        CodeRole = 307, // the two-letter code; empty for the whole world
    };

    struct Country
    {
        QLocale::Country country;
        QString name;
        QIcon icon;
        QString code;
    };

    explicit CountryModel(QObject* parent = nullptr);

    // The entries, flags included.
    QList<Country> getSortedCountries() const;

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;

    // The flag of the country by its code; null for a country without one (and the whole world).
    static QIcon flagIcon(QLocale::Country country);
    // The flag, or the "world" icon where there is none.
    static QIcon flagOrWorldIcon(QLocale::Country country);

private:
    QList<Country> sortedCountries(bool withIcons) const;

    // Flags are filled in by data() on first use.
    mutable QList<Country> countries;
};
