#pragma once
// TrackModel: a flat one-column list of track layouts, shown as "Track (Layout)" with the
// country's flag, their run and lap counts and their timing settings through item-data roles.
//
// The rows are the layouts given, then the layouts that arrive in the store (the model observes
// the store); a layout leaves its row when it is removed. Edits go straight to the layouts (and
// their tracks). Holds handles of the store and of every listed layout; GUI thread only.

#include "model/entities/TrackLayout.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/storage/Store.h"

#include <QAbstractItemModel>

class TrackModel : public QAbstractItemModel, public virtual ChangeMonitor
{
    Q_OBJECT

public:
    enum Roles : int {
        RightAlignedTextRole = 272,
        TypeRole = 278,
        StartFinishReceiverRole = 279,
        SplitReceiverRole = 280,
        MagnetCountRole = 281,
        MagnetDelayRole = 282,
        IrDelayTimeRole = 283,
        LoopDelayTimeRole = 284,
        LayoutRole = Qt::UserRole + 49, // 305: "TrackLayoutRef"
        CountryRole = 306,
        SetOfficialRole = 311,
        OfficialRole = 312,
    };

    TrackModel(JyxReference<Store> store, QList<JyxReference<TrackLayout>> const& layouts, QObject* parent);
    ~TrackModel() override;

    QModelIndex index(int row, int column, QModelIndex const& parent = QModelIndex()) const override;
    QModelIndex parent(QModelIndex const& index) const override;
    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;
    bool removeRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;

    int rowOf(JyxReference<TrackLayout> const& layout) const;
    // "%n run(s), %n lap(s)" of the layout in the store.
    static QString getRightAlignedTextFor(JyxReference<Store> const& store, JyxReference<TrackLayout> const& layout);

    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;

private:
    JyxReference<TrackLayout> layoutAt(QModelIndex const& index) const;
    void watch(JyxReference<TrackLayout> const& layout);

    JyxReference<Store> store;
    QList<JyxReference<TrackLayout>> layouts;
};
