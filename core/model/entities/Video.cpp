#include "model/entities/Video.h"

QString const Video::DEFAULT_ANGLE = QStringLiteral("default");
Video::Specifier const Video::DEFAULT_SPECIFIER(QStringLiteral("default"), Video::QUALITY_ORIGINAL);

void Video::setSpecifier(QPair<QString, Quality> const& specifier)
{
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
    return values(specifier);
}

JyxReference<Video> VideoMultiMap::first(QPair<QString, Video::Quality> const& specifier) const
{
    auto const it = constFind(specifier);
    return it == constEnd() ? JyxReference<Video>::null : it.value();
}

WorkingVideo::WorkingVideo(JyxReference<Video> const& video)
    : path(video->getPath())
    , duration(video->getDuration())
    , offset(video->getOffset())
    , angle(video->getAngle())
    , quality(video->getQuality())
{
}
