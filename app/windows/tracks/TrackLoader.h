#pragma once
// TrackLoader: the base of the windows that bring track layouts into the user's store from
// outside (track files, the online track database). It decides, asking the user through
// TrackPrompts, which loaded layouts may overwrite layouts the user already has. It keeps nothing
// between calls.

#include "model/entities/TrackLayout.h"
#include "widgets/JyxWidget.h"

#include <QList>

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

protected:
    // Asks about each package that would overwrite a layout, in order. With more than one such
    // package every question offers Yes, YesToAll, No, NoToAll and Cancel, otherwise Yes, No and
    // Cancel. Packages of new layouts stay without a question.
    TrackLoaderResult determineNewTracksOverwrites(QList<NewTrackLayoutPackage> const& packages);
};
