#pragma once
// Fixture of the alignment dialog tests: runs with channels of chosen types over a chosen length
// (a sample a second), working chains of chapters whose durations the test sets (the file is a
// short real clip unless said otherwise), a dialog on a clock the test moves, and the message box
// the dialog shows, read and closed.

#include "support_VideoLaps.h"

#include "video/VideoSyncDialog.h"
#include "video/player/ExternalClock.h"

#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"

#include "model/channels/Channel.h"

#include <QApplication>
#include <QMessageBox>

#include <functional>
#include <memory>

namespace videotest {

struct ShownBox
{
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString detail;
};

class SyncDialogFixture : public VideoLapsFixture
{
protected:
    void SetUp() override
    {
        VideoLapsFixture::SetUp();
        JyxUserSettings::writeIdsTo({}, VIDEO_SYNC_SELECTED_CHANNELS);
    }

    // A run whose channels of the types hold value(t) at every second from 0 to `seconds`.
    RunRef runWith(QList<Channel::Type> const& types, double seconds,
                   std::function<double(double)> const& value = [](double t) { return 20 + t / 10; })
    {
        RunRef const run = store->newRun();
        for (Channel::Type type : types)
            addChannel(run, type, seconds, value);
        return run;
    }

    JyxReference<Channel> addChannel(RunRef const& run, Channel::Type type, double seconds,
                                     std::function<double(double)> const& value)
    {
        JyxReference<Channel> const channel = store->newChannel();
        channel->setType(type);
        channel->setUnit(Channel::getUnitByType(type));
        channel->setDisplayUnit(Channel::getUnitByType(type));
        channel->setInterpolationMethod(Channel::getInterpolationMethodByType(type));
        QVector<Measurement> samples;
        for (int i = 0; i <= int(seconds); ++i)
            samples.append(Measurement(qint64(i) * TD_ONE_SECOND, value(i)));
        run->newData(channel, false)->setRawValues(samples);
        return channel;
    }

    // Chapters of the given durations back to back from `offset` (s), all of the file.
    static WorkingVideoMultiMap chain(double offset, QList<double> const& durations, QString const& file = QString())
    {
        QString const path = file.isEmpty() ? frameClip(QStringLiteral("sync.mp4"), 2.0) : file;
        WorkingVideoMultiMap videos;
        qint64 start = qint64(std::llround(offset * double(TD_ONE_SECOND)));
        for (double seconds : durations) {
            WorkingVideo video;
            video.path = QFileInfo(path);
            video.duration = qint64(std::llround(seconds * double(TD_ONE_SECOND)));
            video.offset = start;
            video.angle = Video::DEFAULT_ANGLE;
            start += video.duration;
            videos.insert(video);
        }
        return videos;
    }

    std::unique_ptr<VideoSyncDialog> open(RunRef const& run, WorkingVideoMultiMap const& videos)
    {
        auto dialog = std::make_unique<VideoSyncDialog>(store, run, videos, nullptr);
        dialog->setTimeSource(time.source());
        dialog->setAutosyncModelFile(QStringLiteral("no-such-model.bin"));
        settle();
        return dialog;
    }

    static double dataTime(VideoSyncDialog const& dialog) { return dialog.getDataClock()->value(); }
    static double chainTime(VideoSyncDialog const& dialog) { return dialog.getVideoClock()->value(); }

    // Runs the action; the first message box shown meanwhile (or until `milliseconds` after it)
    // is read and closed.
    static ShownBox boxDuring(std::function<void()> const& action, std::function<bool()> const& done)
    {
        ShownBox box;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&box] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            box.shown = true;
            box.icon = shown->icon();
            box.title = shown->windowTitle();
            box.text = shown->text();
            box.detail = shown->detailedText();
            shown->done(0);
        });
        poll.start();
        action();
        waitFor(done, 20000);
        return box;
    }
};

} // namespace videotest
