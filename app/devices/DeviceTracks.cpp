// Device::areTracksSyncedWith: the logger's stored tracks against tracks of the store.

#include "devices/DeviceNotifier.h"

#include "cloud/sync/QjStore.h"
#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoTracks.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "settings/JyxSettings.h"

#include <QAbstractItemModel>

#include <cstring>

namespace {

// The roles of the track-layout list models.
enum TrackModelRole {
    StartFinishReceiverRole = Qt::UserRole + 23, // 279
    SplitReceiverRole = Qt::UserRole + 24,       // 280
    MagnetCountRole = Qt::UserRole + 25,         // 281
    MagnetDelayRole = Qt::UserRole + 26,         // 282
    IrDelayTimeRole = Qt::UserRole + 27,         // 283
    LoopDelayTimeRole = Qt::UserRole + 28,       // 284
    LayoutRole = Qt::UserRole + 49,              // 305
};

} // namespace

// Asks only whether the given tracks are on the logger: extra stored tracks and their order do not
// matter. An empty list is true before the file is read, so even a missing file passes then.
bool Device::areTracksSyncedWith(QVector<DramoSetup::TrackInfo> const& tracks) const
{
    if (tracks.isEmpty())
        return true;
    QVector<DramoSetup::TrackInfo> logger;
    try {
        logger = DramoSetup::buildTracksFromFile(mountPath + QStringLiteral("/Setup"));
    } catch (DataException const&) {
        return false;
    }
    for (DramoSetup::TrackInfo const& track : tracks)
        if (!logger.contains(track))
            return false;
    return true;
}

bool Device::areTracksSyncedWith(QList<JyxReference<TrackLayout>> const& layouts) const
{
    return areTracksSyncedWith(DramoSetup::getTrackInfosFromTrackLayouts(layouts));
}

// Rebuilds the record each row would give on the logger, then uses the comparison of the first
// overload. The model must not be null.
bool Device::areTracksSyncedWith(QAbstractItemModel* model) const
{
    bool const loggedIn = JyxSettings::profileDownloaded();
    QString const userId = loggedIn ? JyxSettings::getMostRecentUser().id : QString();
    QVector<DramoSetup::TrackInfo> tracks;
    for (int row = 0; row < model->rowCount(); ++row) {
        QModelIndex index = model->index(row, 0);
        JyxReference<TrackLayout> layout = index.data(LayoutRole).value<JyxReference<TrackLayout>>();
        // Official layouts, and when logged in those of another owner, are left out and so cannot
        // make the answer false. Without a login the owner is not checked. If every row is
        // skipped, the list stays empty and the result is true.
        if (layout && layout->isOfficial())
            continue;
        if (layout && loggedIn
            && QjStore::getQjOwnerId(dynamic_cast<WithProperties*>(layout.data()), userId) != userId)
            continue;
        DramoSetup::TrackInfo track = layout ? DramoSetup::getTrackInfoFromTrackLayout(layout, true)
                                             : DramoSetup::TrackInfo();
        QByteArray name = index.data(Qt::EditRole).toString().trimmed().toLatin1();
        int zero = name.indexOf('\0');
        if (zero >= 0)
            name.truncate(zero);
        if (name.size() > DramoSetup::TRACK_NAME_SIZE)
            continue;
        // Clears the whole name before copying, since bytes left from the layout's own name would
        // make equal short names compare unequal. The size check above keeps the copy inside the
        // field.
        track.name.fill(0);
        std::memcpy(track.name.data(), name.constData(), size_t(name.size()));
        // A role without a number reads as 0, which becomes 1 magnet here.
        track.magnetCount = quint8(qMax(index.data(MagnetCountRole).toInt(), 1));
        track.magnetDelay = quint8(qMax(index.data(MagnetDelayRole).toInt(), 0));
        track.splitReceiver = quint8(
            DramoSetup::getReceiverType(TrackReceiver::Type(index.data(SplitReceiverRole).toInt())));
        int startFinish = index.data(StartFinishReceiverRole).toInt();
        track.startFinishReceiver = quint8(DramoSetup::getReceiverType(TrackReceiver::Type(startFinish)));
        // Only 4 (loop) and 3 (IR) take a delay from the model; any other receiver keeps one
        // second, stored as 1. The division drops fractions: 2.5 seconds are stored as 2.
        qint64 delay = TD_ONE_SECOND;
        if (startFinish == 4)
            delay = index.data(LoopDelayTimeRole).toLongLong();
        else if (startFinish == 3)
            delay = index.data(IrDelayTimeRole).toLongLong();
        // The record holds the seconds as a plain number, as the layouts' own records do.
        track.irOrLoopDelay = quint16(delay / TD_ONE_SECOND);
        tracks.append(track);
    }
    return areTracksSyncedWith(tracks);
}
