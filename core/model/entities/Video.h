#pragma once
// A clip of a run's video, placed on the run's time line by its offset, and the value types in
// which a run's videos are handled. Videos are grouped by their specifier (angle, quality);
// one specifier may hold several clips (chapters).
// An interface: the store's video row supplies the stored fields; its setters send an empty
// change value.

#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/entities/Syncable.h"

#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

class Run;

class Video : public virtual JyxRemovableObject, public virtual Syncable
{
public:
    // 0 is the recorded file; 1 and 2 are the other valid qualities.
    enum Quality : int {
        QUALITY_ORIGINAL = 0,
    };
    using Specifier = QPair<QString, Quality>;

    static QString const DEFAULT_ANGLE; // "default"
    static Specifier const DEFAULT_SPECIFIER; // (DEFAULT_ANGLE, 0)

    virtual QFileInfo getPath() = 0;
    virtual void setPath(QFileInfo const& path) = 0;
    virtual QString getAngle() = 0;
    virtual void setAngle(QString const& angle) = 0;
    virtual qint64 getDuration() = 0; // ns
    virtual void setDuration(qint64 const& duration) = 0;
    virtual qint64 getOffset() = 0; // ns
    virtual void setOffset(qint64 const& offset) = 0;
    virtual Quality getQuality() = 0;
    virtual void setQuality(Quality const& quality) = 0;
    // setAngle(first), then setQuality(second).
    virtual void setSpecifier(QPair<QString, Quality> const& specifier);
    // (getAngle(), getQuality()).
    virtual QPair<QString, Quality> getSpecifier();
    virtual JyxReference<Run> getRun() = 0;

protected:
    Video() = default;
};

JYX_DECLARE_REFERENCE(Video)

// A run's videos keyed by specifier, several per specifier, specifiers in ascending order.
class VideoMultiMap : public QMultiMap<QPair<QString, Video::Quality>, JyxReference<Video>>
{
public:
    using QMultiMap<QPair<QString, Video::Quality>, JyxReference<Video>>::insert;
    // Adds one more entry under (angle, quality).
    void insert(QString const& angle, Video::Quality quality, JyxReference<Video> const& video);
    // Every video under the specifier, by ascending offset (null handles last).
    QList<JyxReference<Video>> getVideos(QPair<QString, Video::Quality> const& specifier) const;
    // The first of getVideos, or null.
    JyxReference<Video> first(QPair<QString, Video::Quality> const& specifier) const;
};

// The chapters of one recording: the videos of one specifier in chapter order, as
// VideoMultiMap::getVideos gives them. Chapter k covers the run's video time line from its offset
// to its offset plus its duration (ns, both ends included).
class VideoList : public QList<JyxReference<Video>>
{
public:
    VideoList() = default;
    VideoList(QList<JyxReference<Video>> const& videos)
        : QList<JyxReference<Video>>(videos)
    {
    }

    // The first chapter, in list order, that holds the time t (so at a boundary two chapters
    // share, the earlier one); null when none does.
    JyxReference<Video> getVideoAt(qint64 const& t) const;
    // The sum of the chapters' durations (ns); 0 for no chapter.
    qint64 getDuration() const;
};

// An editable value copy of a video, as the alignment and properties windows handle it.
struct WorkingVideo
{
    QFileInfo path;
    qint64 duration = 0; // ns
    qint64 offset = 0; // ns
    QString angle;
    Video::Quality quality = Video::QUALITY_ORIGINAL;

    WorkingVideo() = default;
    // Reads path, duration, offset, angle and quality of the video.
    explicit WorkingVideo(JyxReference<Video> const& video);
};

// Working copies of a run's videos keyed by their (angle, quality), several per key.
class WorkingVideoMultiMap : public QMultiMap<QPair<QString, Video::Quality>, WorkingVideo>
{
public:
    using QMultiMap<QPair<QString, Video::Quality>, WorkingVideo>::insert;
    // Adds one more entry under the video's (angle, quality).
    void insert(WorkingVideo const& video);
    // The working videos under the specifier, by ascending offset.
    QList<WorkingVideo> getSpecificVideos(QPair<QString, Video::Quality> const& specifier) const;
    // Writes the working videos of the default specifier back into the run; other specifiers are
    // left alone. A stored video whose (absolute path, offset) is in the map is updated, one
    // whose path only one stored and one working video share is updated too (its offset was
    // edited: the row keeps its identity), every other stored one is removed, and the working
    // videos left get new rows, in order of path and offset. One write at a time, no transaction.
    void applyToRun(JyxReference<Run> const& run) const;
};
