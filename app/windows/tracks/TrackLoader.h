#pragma once
// TrackLoader: the base of the windows that bring track layouts into the user's store from
// outside (track files, the online track database). It decides, asking the user through
// TrackPrompts, which loaded layouts may overwrite layouts the user already has. It keeps nothing
// between calls.

#include "model/entities/TrackLayout.h"
#include "model/storage/Store.h"
#include "widgets/JyxWidget.h"

#include <QList>

#include <functional>

class QIODevice;

class TrackLoader : public JyxDialog
{
    Q_OBJECT

public:
    struct NewTrackLayoutPackage
    {
        // The layout to load, held in a scratch store (never one of the user's store).
        JyxReference<TrackLayout> newLayout;
        // The user's layout of the same normalized name that it would overwrite; null when none.
        JyxReference<TrackLayout> existingLayout;

        bool operator==(NewTrackLayoutPackage const& other) const
        {
            return newLayout == other.newLayout && existingLayout == other.existingLayout;
        }
    };

    struct TrackLoaderResult
    {
        TrackLoaderResult(bool overwriteAccepted, bool cancelled, QList<NewTrackLayoutPackage> packages);

        // The user answered Yes or YesToAll at least once (before any Cancel).
        bool overwriteAccepted;
        // The user answered Cancel: nothing is to be loaded (packages is empty).
        bool cancelled;
        // The packages to load, in input order.
        QList<NewTrackLayoutPackage> packages;
    };

    explicit TrackLoader(QWidget* parent = nullptr);

    // Reads one track file (the bytes of a ".otrack" file) with the track-file reader into a scratch
    // store of its own, closed again before returning, and copies its one layout, with its track,
    // into a new track and layout of `into`. Null when the file holds no layout or several. The
    // reader's DataException and StoreException pass on.
    static JyxReference<TrackLayout> readTrackFile(
        QIODevice& file, QString const& countryCode, JyxReference<Store> const& into);
    // Writes the packages that have a layout to load into the store, all of them as one
    // transaction: each target (the package's existing layout, or else a new track and layout)
    // takes the loaded track's and then the loaded layout's properties. `progress` hears the index
    // of each package before it is written. Returns the layouts it created, in package order; a
    // StoreException passes on with nothing written.
    static QList<JyxReference<TrackLayout>> writePackages(JyxReference<Store> const& store,
        QList<NewTrackLayoutPackage> const& packages, std::function<void(int)> const& progress = {});

protected:
    // Asks about each package that would overwrite a layout, in order. With more than one such
    // package every question offers Yes, YesToAll, No, NoToAll and Cancel, otherwise Yes, No and
    // Cancel. Packages of new layouts stay without a question.
    TrackLoaderResult determineNewTracksOverwrites(QList<NewTrackLayoutPackage> const& packages);
};
