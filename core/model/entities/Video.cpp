/*
 * Groups a run's videos by angle and quality, finds the clip that covers a given time, and carries
 * edits back to the store. Editing works on plain copies: WorkingVideo reads a stored video once,
 * the copies are changed freely, and applyToRun compares them with the run's stored default videos
 * to decide which rows to update, remove or create. Nothing reaches the store before that call.
 */
#include "model/entities/Video.h"

#include "model/entities/Run.h"
#include "model/entities/SortPredicates.h"

#include <QHash>

#include <algorithm>
#include <limits>

QString const Video::DEFAULT_ANGLE = QStringLiteral("default");
Video::Specifier const Video::DEFAULT_SPECIFIER(QStringLiteral("default"), Video::QUALITY_ORIGINAL);

void Video::setSpecifier(QPair<QString, Quality> const& specifier)
{
    // These are two separate writes, so between them the video has the new angle with the old
    // quality.
    setAngle(specifier.first);
    setQuality(specifier.second);
}

QPair<QString, Video::Quality> Video::getSpecifier()
{
    return qMakePair(getAngle(), getQuality());
}

void VideoMultiMap::insert(QString const& angle, Video::Quality quality, JyxReference<Video> const& video)
{
    QMultiMap<QPair<QString, Video::Quality>, JyxReference<Video>>::insert(qMakePair(angle, quality), video);
}

QList<JyxReference<Video>> VideoMultiMap::getVideos(QPair<QString, Video::Quality> const& specifier) const
{
    QList<JyxReference<Video>> videos = values(specifier);
    // Entries under one key come back newest first, so chapter order has to be made here. The sort
    // is not stable: clips with equal offsets may come in either order.
    std::sort(videos.begin(), videos.end(), videosLessThanByOffset);
    return videos;
}

JyxReference<Video> VideoMultiMap::first(QPair<QString, Video::Quality> const& specifier) const
{
    QList<JyxReference<Video>> const videos = getVideos(specifier);
    return videos.isEmpty() ? JyxReference<Video>::null : videos.first();
}

JyxReference<Video> VideoList::getVideoAt(qint64 const& t) const
{
    for (JyxReference<Video> const& video : *this) {
        if (!video)
            continue;
        qint64 const offset = video->getOffset();
        // t <= offset + duration, written so that no sum can overflow.
        if (offset <= t && t - video->getDuration() <= offset)
            return video;
    }
    return JyxReference<Video>::null;
}

qint64 VideoList::getDuration() const
{
    // Gaps between chapters are not counted and overlaps count twice: clips covering 0 to 10 and
    // 12 to 20 give 18, not 20.
    qint64 total = 0;
    for (JyxReference<Video> const& video : *this) {
        if (video)
            total += video->getDuration();
    }
    return total;
}

// The handle is dereferenced unchecked, so it must not be null.
WorkingVideo::WorkingVideo(JyxReference<Video> const& video)
    : path(video->getPath())
    , duration(video->getDuration())
    , offset(video->getOffset())
    , angle(video->getAngle())
    , quality(video->getQuality())
{
}

void WorkingVideoMultiMap::insert(WorkingVideo const& video)
{
    QMultiMap<QPair<QString, Video::Quality>, WorkingVideo>::insert(qMakePair(video.angle, video.quality), video);
}

QList<WorkingVideo> WorkingVideoMultiMap::getSpecificVideos(QPair<QString, Video::Quality> const& specifier) const
{
    QList<WorkingVideo> videos = values(specifier);
    std::sort(videos.begin(), videos.end(), workingVideosLessThanByOffset);
    return videos;
}

void WorkingVideoMultiMap::applyToRun(JyxReference<Run> const& run) const
{
    if (!run)
        return;
    QList<JyxReference<Video>> const stored = run->getDefaultVideos();
    // An empty map means that no default video is left. A map holding just other specifiers ends
    // the same way through the loops below, as the target stays empty.
    if (isEmpty()) {
        for (JyxReference<Video> const& video : stored)
            video->remove();
        return;
    }

    // The default-specifier videos by (absolute path, offset); a later entry of one key wins.
    using Key = QPair<QString, qint64>;
    QMap<Key, WorkingVideo> target;
    for (auto it = constBegin(); it != constEnd(); ++it) {
        if (qMakePair(it.value().angle, it.value().quality) == Video::DEFAULT_SPECIFIER)
            target.insert(qMakePair(it.value().path.absoluteFilePath(), it.value().offset), it.value());
    }
    // How many stored and working videos each path has: a path that one stored and one working
    // video share names the same clip even when its offset was edited.
    QHash<QString, int> storedPerPath;
    for (JyxReference<Video> const& video : stored)
        ++storedPerPath[video->getPath().absoluteFilePath()];
    QHash<QString, int> targetPerPath;
    for (auto it = target.constBegin(); it != target.constEnd(); ++it)
        ++targetPerPath[it.key().first];

    // Matched entries are taken out of the target as the loop goes, so a second stored video with
    // the same path and offset finds nothing and is removed. The per-path counts are not lowered;
    // they describe the state before matching.
    for (JyxReference<Video> const& video : stored) {
        QString const path = video->getPath().absoluteFilePath();
        auto found = target.find(qMakePair(path, video->getOffset()));
        // A stored clip at offset 0 and a working one at 500 with the same path are paired here
        // when each is the path's sole entry. With two stored clips of that path, a moved one
        // cannot be told from a replaced one, so it is removed and its copy gets a new row.
        if (found == target.end() && storedPerPath.value(path) == 1 && targetPerPath.value(path) == 1) {
            // Keys sort by path first, so the smallest possible offset leads to the path's first
            // entry, whatever its offset is.
            found = target.lowerBound(qMakePair(path, std::numeric_limits<qint64>::min()));
            if (found != target.end() && found.key().first != path)
                found = target.end();
        }
        if (found == target.end()) {
            video->remove();
            continue;
        }
        // This refers into the target map, so the entry may be erased only after its last use
        // below. The path needs no write, since it is what matched.
        WorkingVideo const& working = found.value();
        QPair<QString, Video::Quality> const specifier(working.angle, working.quality);
        if (video->getSpecifier() != specifier)
            video->setSpecifier(specifier);
        video->setDuration(working.duration);
        video->setOffset(working.offset);
        target.erase(found);
    }

    // What is left matched no stored video.
    for (auto it = target.constBegin(); it != target.constEnd(); ++it) {
        JyxReference<Video> const video = run->newVideo();
        video->setDuration(it.value().duration);
        video->setOffset(it.value().offset);
        video->setPath(it.value().path);
        video->setSpecifier(qMakePair(it.value().angle, it.value().quality));
    }
}
