#pragma once
// A circuit of the user's library; its track layouts are the ways of driving it.
// An interface: the store's track row supplies the stored fields.

#include "model/foundation/Identifiable.h"
#include "model/foundation/JyxExportableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/values/Location2D.h"
#include "model/entities/Syncable.h"
#include "model/entities/WithAlternateNames.h"

#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QVariant>

class TrackLayout;

class Track : public virtual JyxRemovableObject,
              public virtual Identifiable,
              public virtual JyxExportableObject,
              public virtual WithAlternateNames,
              public virtual Syncable
{
public:
    // Change values; 0 to 5 are Syncable's.
    enum Fields : int {
        REMOVED = 7,
        NAME = 8,
        OFFICIAL = 9,
        LOCATION = 10,
        COUNTRY = 11,
    };

    virtual QList<JyxReference<TrackLayout>> getLayouts() = 0;
    // Copies name, alternate names, official flag, country and location from `other`, each
    // through its own setter; nothing for a null handle. Identity, layouts and sync state stay.
    virtual void overwriteFrom(JyxReference<Track> const& other);
    // True when names (exactly), official flags, latitudes, longitudes (exact doubles, so a NaN
    // never matches) and countries are equal; false for a null handle.
    virtual bool nonIdMatches(JyxReference<Track> const& other);
    virtual bool isOfficial() = 0;
    virtual void setOfficial(bool official) = 0;
    virtual QLocale::Country getCountry() = 0;
    virtual void setCountry(QLocale::Country const& country) = 0;
    virtual Location2D getLocation() = 0;
    virtual void setLocation(Location2D const& location) = 0;
    virtual QString getName() = 0;
    virtual void setName(QString const& name) = 0;
    virtual JyxReference<TrackLayout> newTrackLayout() = 0;

    // The name as matching compares it (accents removed, lower case).
    QString getNormalizedName();

protected:
    Track() = default;
};

JYX_DECLARE_REFERENCE(Track)

Q_DECLARE_METATYPE(Track::Fields)
