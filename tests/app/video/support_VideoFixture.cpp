/*
 * Builds the media files the video tests play and reads back what the player shows. Files are made
 * on first request in one folder under the temporary home and found again by name, so tests share
 * them. The picture helpers turn a rendered image into a number that tests poll for while the
 * event loop runs.
 */
#include "support_VideoFixture.h"

#include "video/player/VideoFrameWidget.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

namespace videotest {

void quietMediaLibrary()
{
    av_log_set_level(AV_LOG_QUIET);
}

QString clipFolder()
{
    QString const folder = pellwick::test::temporaryHome() + QStringLiteral("/videoclips");
    QDir().mkpath(folder);
    return folder;
}

QString clip(QString const& name, pellwick::test::ClipSpec const& spec)
{
    // The path depends on the name alone, so one name must stand for one spec.
    QString const path = clipFolder() + QLatin1Char('/') + name;
    QString const error = pellwick::test::writeClipOnce(path, spec);
    // A failed write marks the test as failed but does not stop it; the path is returned either
    // way.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return path;
}

QString frameClip(QString const& name, double seconds)
{
    return clip(name, pellwick::test::frameNumberClip(seconds));
}

QString missingClip()
{
    return clipFolder() + QStringLiteral("/missing.mp4");
}

QString garbageClip()
{
    QString const path = clipFolder() + QStringLiteral("/garbage.mp4");
    if (!QFileInfo::exists(path))
        pellwick::test::writeRandomBytes(path, 200000, 7);
    return path;
}

QString cutClip()
{
    QString const path = clipFolder() + QStringLiteral("/cut.mp4");
    if (!QFileInfo::exists(path))
        pellwick::test::writeCutCopy(frameClip(QStringLiteral("whole8.mp4"), 8.0), path, 0.5);
    return path;
}

QString soundOnlyClip()
{
    pellwick::test::ClipSpec spec;
    spec.video = false;
    return clip(QStringLiteral("soundonly.mp4"), spec);
}

ScreenMessages::~ScreenMessages()
{
    // Judged at destruction, so messages a test has cleared from the catcher by then are not
    // counted.
    for (QString const& problem : m_catcher.problems()) {
        EXPECT_TRUE(problem == QStringLiteral("This plugin does not support propagateSizeHints()")
                    || problem.startsWith(QStringLiteral("PulseAudioService")))
            << problem.toStdString();
    }
}

int frameOf(QImage const& picture)
{
    if (picture.isNull())
        return -1;
    // One colour channel holds 0 to 255, so frame numbers wrap: frame 275 (11 s at 25 fps) reads
    // as 19.
    return qRed(picture.pixel(picture.width() / 2, picture.height() / 2));
}

int shownFrame(VideoFrameWidget const* renderer)
{
    return renderer ? frameOf(renderer->picture()) : -1;
}

bool waitFor(std::function<bool()> const& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time limit, so one met during the last pass still counts.
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace videotest
