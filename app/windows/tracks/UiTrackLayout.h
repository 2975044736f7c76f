#pragma once
// UiTrackLayout: the value copy of one track layout and its track that the track management
// window edits. The window writes copies back to the store only when the user applies; a copy
// without a stored layout stands for a track created in the window, a copy flagged removed for a
// deletion not applied yet.
//
// Copies share the referenced layout (a counted handle). The type EMPTY_TYPE marks the empty copy
// that stands for "no layout" where the window asks for the current copy while no row is current.

#include "model/entities/ModelTypes.h"
#include "model/entities/SplitSource.h"
#include "model/entities/TrackLayout.h"
#include "model/storage/Store.h"

#include <QLocale>
#include <QMetaType>
#include <QString>

struct UiTrackLayout
{
    static int const EMPTY_TYPE = 5;

    // The empty copy: no layout, no name, type EMPTY_TYPE, every number 0.
    UiTrackLayout() = default;
    // The copy of a stored layout (country 0 when it has no track).
    explicit UiTrackLayout(JyxReference<TrackLayout> const& layout);
    // A track the user typed in: the type of the vehicle mode, GPS receivers, 60 s delays, one
    // magnet.
    static UiTrackLayout newTrack(QString const& name, Jyx::Mode mode);

    bool isEmpty() const { return type == EMPTY_TYPE; }

    // Writes the copy to the store: a removal removes the layout (its track stays); an unchanged
    // copy writes nothing; a copy without a layout creates a track and a layout first. The name,
    // country, official flag and location (the first GPS split point, when there is one) go to the
    // layout's track as well. All of it is one transaction of the store: a failure writes nothing
    // and leaves the copy as it was. Afterwards `layout` is the stored layout, null after a removal.
    void apply(JyxReference<Store> const& store);

    // Same layout object (or both none) and equal fields; split points compared exactly, in order.
    bool operator==(UiTrackLayout const& other) const;
    bool operator!=(UiTrackLayout const& other) const { return !(*this == other); }

    JyxReference<TrackLayout> layout;
    QString name;
    int type = EMPTY_TYPE; // TrackLayout::Type, or EMPTY_TYPE
    TrackReceiverInfo receiverInfo;
    bool official = false;
    QLocale::Country country = QLocale::AnyCountry;
    bool removed = false;
};

Q_DECLARE_METATYPE(UiTrackLayout)
