#pragma once
// CloudTrack: one entry of the online track database's list of a mode, and what became of its
// track file once downloaded. A copyable value, passed by value in the client's signals.

#include "model/entities/TrackLayout.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>

struct CloudTrack
{
    enum Status {
        UnknownStatus = 0, // listed, file not downloaded (yet)
        UpToDateStatus = 1, // downloaded; the user's layout equals it
        DownloadableStatus = 2, // downloaded; new to the user, or the user's layout differs
        ErrorStatus = 3, // the download failed
    };

    // The same list entry before and after its download: name, normalized name, type and URL equal.
    bool matchByNameAndType(CloudTrack const& other) const;
    // matchByNameAndType, the same local layout object (or both none), equal data, status and
    // country code.
    bool operator==(CloudTrack const& other) const;
    bool operator!=(CloudTrack const& other) const { return !(*this == other); }

    // Whether the downloaded file holds exactly one layout that equals localLayout in everything but
    // its identity (its track included). Reads the file into the given store; false without a local
    // layout or a store, without reading. The reader's DataException and StoreException pass on.
    bool isSynced(JyxReference<Store> const& store) const;

    QString name;
    int type = 0; // TrackLayout::Type 0 to 3, or 5 for a type text the program does not know
    JyxReference<TrackLayout> localLayout;
    QByteArray data;
    int status = UnknownStatus;
    QString normalizedName;
    QUrl url;
    QString countryCode;
};

Q_DECLARE_METATYPE(CloudTrack)
