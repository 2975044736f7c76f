/*
 * Gives Qt views a flat, editable list of track layouts, with each layout's data and that of its
 * track served through roles. Reads go through data, which combines layout, track and store
 * counts; writes go through setData to the layout and, for names, country and the official mark,
 * to the track. New rows are created as a track plus a layout, and removal takes both away.
 * objectChanged brings the row list in line with the objects, so removeRows leaves the rows to it,
 * and insertRows adds a row only when no notice has done so.
 */
#include "windows/models/TrackModel.h"

#include "model/entities/Track.h"
#include "model/platform/Icons.h"
#include "model/values/Countries.h"

TrackModel::TrackModel(JyxReference<Store> store, QList<JyxReference<TrackLayout>> const& layouts, QObject* parent)
    : QAbstractItemModel(parent)
    , store(store)
    , layouts(layouts)
{
    // Only the layouts passed in are listed at first. Others already in the store are not read
    // here; the store's next notice appends them.
    if (store)
        store->addMonitor(this);
    for (JyxReference<TrackLayout> const& layout : layouts)
        watch(layout);
}

TrackModel::~TrackModel() = default;

void TrackModel::watch(JyxReference<TrackLayout> const& layout)
{
    // Keeps a layout from being registered twice when objectChanged and insertRows both handle it.
    if (layout && !layout->hasMonitor(this))
        layout->addMonitor(this);
}

QModelIndex TrackModel::index(int row, int column, QModelIndex const& parent) const
{
    // A flat list: rows have no children.
    if (parent.isValid() || !hasIndex(row, column, parent))
        return QModelIndex();
    // The index carries no pointer, just the row, so layoutAt finds the layout by position in the
    // list.
    return createIndex(row, column);
}

QModelIndex TrackModel::parent(QModelIndex const&) const
{
    return QModelIndex();
}

int TrackModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : layouts.size();
}

int TrackModel::columnCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : 1;
}

Qt::ItemFlags TrackModel::flags(QModelIndex const& index) const
{
    // The root is no item: views and proxies expect no flags for it.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

JyxReference<TrackLayout> TrackModel::layoutAt(QModelIndex const& index) const
{
    // Indexes of another model, such as a proxy's, are refused, because their row numbers may mean
    // other layouts here.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= layouts.size())
        return JyxReference<TrackLayout>();
    return layouts.at(index.row());
}

QVariant TrackModel::data(QModelIndex const& index, int role) const
{
    // A row that does not exist gives an empty variant, unlike a null entry in the list, which
    // gets the placeholder values below.
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.model() != this
        || index.row() >= layouts.size())
        return QVariant();
    JyxReference<TrackLayout> const layout = layouts.at(index.row());
    if (!layout) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return tr("Unknown");
        case Qt::DecorationRole:
            return getIcon("new");
        case TypeRole:
        case StartFinishReceiverRole:
        case SplitReceiverRole:
        case MagnetCountRole:
        case MagnetDelayRole:
        case CountryRole:
            return 0;
        case IrDelayTimeRole:
        case LoopDelayTimeRole:
            return qint64(0);
        case LayoutRole:
            return QVariant::fromValue(JyxReference<TrackLayout>());
        case RightAlignedTextRole:
            return getRightAlignedTextFor(store, layout);
        default:
            return QVariant();
        }
    }
    JyxReference<Track> const track = layout->getTrack();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // Track "Harbour" with layout "North" displays as "Harbour (North)", but the edit role
        // gives just "North". A layout named "Harbour North" is shown alone because it already
        // starts with the track's name, in any letter case. An empty layout name falls back to the
        // track's, for editing too.
        QString const l = layout->getName().trimmed();
        if (!track)
            return l;
        QString const t = track->getName().trimmed();
        if (l.isEmpty())
            return t;
        if (t.isEmpty() || role == Qt::EditRole || l.startsWith(t, Qt::CaseInsensitive))
            return l;
        return QString("%1 (%2)").arg(t, l);
    }
    case Qt::DecorationRole: {
        // An official layout gets the link icon whatever its country.
        if (layout->isOfficial())
            return getIcon("linked");
        // A flag icon of the country's code when there is one, else the globe.
        QIcon const flag = getIconIfPresent(track ? getCountryCode(track->getCountry()) : QString());
        return flag.isNull() ? getIcon(QStringLiteral("world")) : flag;
    }
    case RightAlignedTextRole:
        return getRightAlignedTextFor(store, layout);
    case TypeRole:
        return int(layout->getType());
    case StartFinishReceiverRole:
        return int(layout->getStartFinishReceiver());
    case SplitReceiverRole:
        return int(layout->getSplitReceiver());
    case MagnetCountRole:
        return layout->getMagnetCount();
    case MagnetDelayRole:
        return layout->getMagnetDelay();
    case IrDelayTimeRole:
        return layout->getIrDelayTime();
    case LoopDelayTimeRole:
        return layout->getLoopDelayTime();
    case LayoutRole:
        return QVariant::fromValue(layout);
    case CountryRole:
        // Without a track the country is 0, the value of QLocale::AnyCountry, as in a placeholder
        // row.
        return track ? int(track->getCountry()) : 0;
    case OfficialRole:
        return layout->isOfficial();
    default:
        return QVariant();
    }
}

bool TrackModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    JyxReference<TrackLayout> const layout = layoutAt(index);
    // Placeholder rows cannot be edited, as there is no layout to write to.
    if (!layout)
        return false;
    JyxReference<Track> const track = layout->getTrack();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The name goes to both objects. Renaming "Harbour (North)" to "South" makes layout and
        // track "South", and data then shows the word once because one starts with the other.
        layout->setName(value.toString());
        if (track)
            track->setName(value.toString());
        return true;
    case TypeRole:
        layout->setType(TrackLayout::Type(value.toInt()));
        return true;
    case StartFinishReceiverRole:
        layout->setStartFinishReceiver(TrackReceiver::Type(value.toInt()));
        return true;
    case SplitReceiverRole:
        layout->setSplitReceiver(TrackReceiver::Type(value.toInt()));
        return true;
    case MagnetCountRole:
        layout->setMagnetCount(value.toInt());
        return true;
    case MagnetDelayRole:
        layout->setMagnetDelay(value.toInt());
        return true;
    case IrDelayTimeRole:
        layout->setIrDelayTime(value.toLongLong());
        return true;
    case LoopDelayTimeRole:
        layout->setLoopDelayTime(value.toLongLong());
        return true;
    case CountryRole:
        // The country belongs to the track, so it cannot be stored for a layout that has none.
        if (!track)
            return false;
        track->setCountry(QLocale::Country(value.toInt()));
        return true;
    // The official mark is written through this role but read through OfficialRole; neither role
    // works in the other direction.
    case SetOfficialRole:
        layout->setOfficial(value.toBool());
        if (track)
            track->setOfficial(value.toBool());
        return true;
    default:
        return false;
    }
}

bool TrackModel::insertRows(int row, int count, QModelIndex const&)
{
    if (count <= 0)
        return true;
    for (int i = 0; i < count; ++i) {
        // Each row needs a track of its own to hold the new layout; if either cannot be created,
        // rows added before stay and the call reports failure.
        JyxReference<Track> const track = store->newTrack();
        JyxReference<TrackLayout> const layout = track ? track->newTrackLayout() : JyxReference<TrackLayout>();
        if (!layout)
            return false;
        // A store that announces new layouts has had the model append this one already.
        if (!layouts.contains(layout)) {
            // With 5 layouts, row 7 is clamped to 5, the end of the list.
            int const at = qBound(0, row + i, layouts.size());
            beginInsertRows(QModelIndex(), at, at);
            layouts.insert(at, layout);
            endInsertRows();
        }
        watch(layout);
    }
    return true;
}

bool TrackModel::removeRows(int row, int count, QModelIndex const&)
{
    if (count <= 0)
        return true;
    QList<JyxReference<TrackLayout>> doomed;
    // Layouts are gathered before any is removed, since rows shift: once row 2 goes, the old row 3
    // is row 2. A row without a layout stops the call before anything is removed.
    for (int r = row; r < row + count; ++r) {
        JyxReference<TrackLayout> const layout = layoutAt(index(r, 0));
        if (!layout)
            return false;
        doomed.append(layout);
    }
    for (JyxReference<TrackLayout> const& layout : doomed) {
        // The track is fetched first, so finding it does not depend on a layout that is already
        // removed.
        JyxReference<Track> const track = layout->getTrack();
        layout->remove();
        if (track)
            track->remove();
    }
    return true;
}

int TrackModel::rowOf(JyxReference<TrackLayout> const& layout) const
{
    return layouts.indexOf(layout);
}

QString TrackModel::getRightAlignedTextFor(JyxReference<Store> const& store, JyxReference<TrackLayout> const& layout)
{
    // Without a store both counts are 0, so the text keeps its shape.
    int const runs = store ? store->getRunCount(layout) : 0;
    int const laps = store ? store->getLapCount(layout) : 0;
    return QString("%1, %2").arg(tr("%n run(s)", nullptr, runs), tr("%n lap(s)", nullptr, laps));
}

void TrackModel::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value)
{
    if (JyxReference<TrackLayout> const layout = object.dynamicCast<TrackLayout>()) {
        // A value that cannot become an int counts as 0 and is processed. Values 1 to 3 end the
        // call before the row is looked up, so such notices neither repaint nor remove a row.
        int const field = value.canConvert<int>() ? value.toInt() : 0;
        if (field >= 1 && field <= 3)
            return;
        int const row = layouts.indexOf(layout);
        if (row < 0)
            return;
        // The list shrinks between the begin and end calls, and the monitor is dropped along with
        // the row.
        if (layout->isRemoved()) {
            beginRemoveRows(QModelIndex(), row, row);
            layouts.removeAt(row);
            layout->removeMonitor(this);
            endRemoveRows();
        } else {
            emit dataChanged(index(row, 0), index(row, 0));
        }
        return;
    }
    JyxReference<Store> const changed = object.dynamicCast<Store>();
    // Just the model's own store may add rows; past this line the store is not null.
    if (!changed || changed != store)
        return;
    // In the store's order, so that rows arrive the same way every time.
    for (JyxReference<TrackLayout> const& layout : store->getTrackLayouts()) {
        if (!layout || layouts.contains(layout))
            continue;
        beginInsertRows(QModelIndex(), layouts.size(), layouts.size());
        watch(layout);
        layouts.append(layout);
        endInsertRows();
    }
}
