// The player layer on clips whose pictures show their frame numbers: exact positions, quick seeks,
// playing to the end, files it cannot play, a file cut short, the size bound, sound without a
// device, rescaling, and the clock it plays by.

#include "support_VideoFixture.h"

#include "video/player/ExternalClock.h"
#include "video/player/SoundOutput.h"
#include "video/player/VideoDecoder.h"
#include "video/player/VideoFrameWidget.h"
#include "video/player/VideoPlayer.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>

using namespace videotest;

namespace {

class VideoPlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { quietMediaLibrary(); }

    void SetUp() override
    {
        renderer = std::make_unique<VideoFrameWidget>();
        renderer->resize(160, 120);
        renderer->show();
        player = std::make_unique<VideoPlayer>();
        player->setRenderer(renderer.get());
        player->setTimeSource(time.source());
    }
    void TearDown() override
    {
        player.reset();
        renderer.reset();
    }

    // Seeks and waits for the picture; returns the frame number shown.
    int seekAndShow(qint64 ms)
    {
        QSignalSpy finished(player.get(), &VideoPlayer::seekFinished);
        player->setPosition(ms);
        EXPECT_TRUE(waitFor([&] { return finished.count() > 0; })) << ms;
        return shownFrame(renderer.get());
    }

    // Moves the clock on and waits until the picture due then is shown.
    void advance(qint64 ms)
    {
        time.now += ms;
        waitFor([this] {
            return player->mediaStatus() == VideoPlayer::EndOfMedia
                || player->shownPosition() > player->position() - 40;
        });
    }

    ScreenMessages messages;
    ManualTime time;
    std::unique_ptr<VideoFrameWidget> renderer;
    std::unique_ptr<VideoPlayer> player;
};

TEST_F(VideoPlayerTest, APositionShowsTheFrameOfThatTime)
{
    ASSERT_TRUE(player->load(frameClip(QStringLiteral("four.mp4"), 4.0)));
    EXPECT_EQ(player->mediaStatus(), VideoPlayer::LoadedMedia);
    EXPECT_EQ(player->duration(), 4000);
    EXPECT_DOUBLE_EQ(player->aspectRatio(), 64.0 / 48.0);
    EXPECT_EQ(renderer->aspectRatio(), 64.0 / 48.0);

    struct Case
    {
        qint64 ms;
        int frame;
    };
    // Frames before and after key frames, backwards and forwards, and past both ends.
    for (Case const& c : {Case{0, 0}, Case{39, 0}, Case{40, 1}, Case{1000, 25}, Case{1039, 25}, Case{2519, 62},
                          Case{999, 24}, Case{3960, 99}, Case{3999, 99}, Case{5000, 99}, Case{-100, 0},
                          Case{1520, 38}, Case{1560, 39}, Case{80, 2}}) {
        EXPECT_EQ(seekAndShow(c.ms), c.frame) << c.ms;
        EXPECT_EQ(player->shownPosition(), c.frame * 40) << c.ms;
        EXPECT_EQ(player->position(), c.ms) << c.ms;
    }
}

TEST_F(VideoPlayerTest, QuickSeeksShowTheLastOneAndFinishOnce)
{
    ASSERT_TRUE(player->load(frameClip(QStringLiteral("four.mp4"), 4.0)));
    QSignalSpy finished(player.get(), &VideoPlayer::seekFinished);
    for (qint64 ms : {3900, 120, 2300, 40, 3500, 1000, 2960, 600, 3100, 1840})
        player->setPosition(ms);
    EXPECT_TRUE(player->isSeeking());
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }));
    // Nothing else arrives later.
    waitFor([] { return false; }, 200);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toLongLong(), 1840);
    EXPECT_FALSE(player->isSeeking());
    EXPECT_EQ(shownFrame(renderer.get()), 46);
}

TEST_F(VideoPlayerTest, PlayingShowsFramesOnTimeAndPausesOnTheLastAtTheEnd)
{
    ASSERT_TRUE(player->load(frameClip(QStringLiteral("two.mp4"), 2.0)));
    QSignalSpy status(player.get(), &VideoPlayer::mediaStatusChanged);
    ASSERT_EQ(seekAndShow(1500), 37);
    player->play();
    EXPECT_TRUE(player->isPlaying());
    advance(200);
    EXPECT_EQ(player->position(), 1700);
    EXPECT_EQ(shownFrame(renderer.get()), 42);
    // Paused, the clock stands still.
    player->pause();
    time.now += 1000;
    EXPECT_EQ(player->position(), 1700);
    player->play();
    for (int i = 0; i < 10; ++i)
        advance(80);
    ASSERT_TRUE(waitFor([this] { return player->mediaStatus() == VideoPlayer::EndOfMedia; }));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(shownFrame(renderer.get()), 49);
    EXPECT_EQ(player->position(), 1960);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().first().value<VideoPlayer::MediaStatus>(), VideoPlayer::EndOfMedia);
    // Play at the end does nothing; a seek makes it playable again.
    player->play();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(seekAndShow(400), 10);
    EXPECT_EQ(player->mediaStatus(), VideoPlayer::LoadedMedia);
    player->play();
    EXPECT_TRUE(player->isPlaying());
}

// A machine too slow for the stream: pictures that come too late are dropped, and a decoder
// seconds behind its clock jumps ahead instead of falling further behind.
TEST_F(VideoPlayerTest, APlayerFarBehindItsClockCatchesUp)
{
    ASSERT_TRUE(player->load(frameClip(QStringLiteral("whole8.mp4"), 8.0)));
    ASSERT_EQ(seekAndShow(500), 12);
    player->play();
    advance(40);
    EXPECT_EQ(shownFrame(renderer.get()), 13);
    int const dropped = player->droppedFrames();
    // The decoder has filled its queue (frames 14 to 19) before the clock runs away from it.
    ASSERT_TRUE(waitFor([this] { return player->queuedPictures() == VideoDecoder::QUEUE_LENGTH; }));
    // 3 s later (3.54 s): the pictures decoded ahead are all due, the last of them stays while
    // the decoder jumps to the next key frame (4 s).
    time.now += 3000;
    ASSERT_TRUE(waitFor([this] { return shownFrame(renderer.get()) == 19; }));
    time.now += 400;
    // The decoder has jumped: its queue is full again, of pictures from the key frame on, none
    // due yet (the clock moves on only then, or the decoder would find itself behind again).
    ASSERT_TRUE(waitFor([this] { return player->queuedPictures() == VideoDecoder::QUEUE_LENGTH; }));
    EXPECT_EQ(shownFrame(renderer.get()), 19);
    // From the key frame on it plays in step again (5.14 s: frame 128); what it could not show
    // in time is counted.
    time.now += 1200;
    ASSERT_TRUE(waitFor([this] { return shownFrame(renderer.get()) >= 126; })) << shownFrame(renderer.get());
    EXPECT_LE(shownFrame(renderer.get()), 128);
    EXPECT_GT(player->droppedFrames(), dropped);
    for (int i = 0; i < 5; ++i)
        advance(40);
    EXPECT_EQ(player->shownPosition() / 40, player->position() / 40);
}

TEST_F(VideoPlayerTest, FilesItCannotPlayLeaveNoFileLoaded)
{
    ASSERT_TRUE(player->load(frameClip(QStringLiteral("two.mp4"), 2.0)));
    for (QString const& path : {missingClip(), garbageClip(), soundOnlyClip(), clipFolder()}) {
        EXPECT_FALSE(player->load(path)) << path.toStdString();
        EXPECT_EQ(player->mediaStatus(), VideoPlayer::InvalidMedia) << path.toStdString();
        EXPECT_FALSE(player->isLoaded()) << path.toStdString();
        EXPECT_TRUE(player->file().isEmpty()) << path.toStdString();
        EXPECT_FALSE(player->errorString().isEmpty()) << path.toStdString();
        EXPECT_EQ(shownFrame(renderer.get()), -1) << path.toStdString();
        // Asking it to move or play does nothing.
        player->setPosition(500);
        player->play();
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(player->duration(), 0);
        EXPECT_EQ(player->aspectRatio(), 0.0);
    }
    EXPECT_EQ(player->errorString(), QStringLiteral("No such file"));
}

TEST_F(VideoPlayerTest, ACutFilePlaysToTheCutAndKeepsItsLastGoodFrame)
{
    ASSERT_TRUE(player->load(cutClip()));
    // The index promises eight seconds; the pictures end at the cut.
    EXPECT_EQ(player->duration(), 8000);
    int const last = seekAndShow(7900);
    EXPECT_GT(last, 10);
    EXPECT_LT(last, 190);
    EXPECT_EQ(seekAndShow(200), 5);
    EXPECT_EQ(seekAndShow((last - 3) * 40), last - 3);
    player->play();
    for (int i = 0; i < 10 && player->mediaStatus() != VideoPlayer::EndOfMedia; ++i)
        advance(40);
    ASSERT_TRUE(waitFor([this] { return player->mediaStatus() == VideoPlayer::EndOfMedia; }));
    EXPECT_EQ(shownFrame(renderer.get()), last);
    EXPECT_EQ(seekAndShow(7000), last);
}

// The bound holds for each side on its own; a picture at the bound plays.
TEST_F(VideoPlayerTest, PicturesLargerThanTheBoundAreRefused)
{
    struct Case
    {
        int width;
        int height;
        bool plays;
    };
    for (Case const& c : {Case{8192, 16, true}, Case{8194, 16, false}, Case{16, 8194, false}}) {
        pellwick::test::ClipSpec spec = pellwick::test::frameNumberClip(0.2);
        spec.width = c.width;
        spec.height = c.height;
        QString const path = clip(QStringLiteral("wide%1x%2.mp4").arg(c.width).arg(c.height), spec);
        EXPECT_EQ(player->load(path), c.plays) << c.width << "x" << c.height;
        if (!c.plays) {
            EXPECT_EQ(player->errorString(),
                      QStringLiteral("The picture's size %1 x %2 is not supported.").arg(c.width).arg(c.height));
        }
    }
}

TEST_F(VideoPlayerTest, SoundWithoutADeviceIsSilentAndPlayingGoesOn)
{
    pellwick::test::ClipSpec spec = pellwick::test::frameNumberClip(2.0);
    spec.sound = true;
    ASSERT_TRUE(player->load(clip(QStringLiteral("withsound.mp4"), spec)));
    EXPECT_TRUE(player->isMuted());
    EXPECT_FALSE(player->isSounding());
    player->setMuted(false);
    player->setVolume(0.5);
    EXPECT_FALSE(player->isMuted());
    EXPECT_EQ(player->volume(), 0.5);
    ASSERT_EQ(seekAndShow(200), 5);
    player->play();
    for (int i = 0; i < 5; ++i)
        advance(40);
    EXPECT_EQ(shownFrame(renderer.get()), 10);
    player->setMuted(true);
    EXPECT_FALSE(player->isSounding());
}

TEST_F(VideoPlayerTest, APausedPictureIsScaledAgainToANewSize)
{
    ASSERT_TRUE(player->load(frameClip(QStringLiteral("two.mp4"), 2.0)));
    ASSERT_EQ(seekAndShow(800), 20);
    EXPECT_EQ(renderer->picture().size(), QSize(160, 120));
    renderer->resize(400, 200);
    // The picture keeps the video's shape inside the widget.
    EXPECT_EQ(renderer->videoRect(), QRect(66, 0, 267, 200));
    ASSERT_TRUE(waitFor([this] { return renderer->picture().size() == QSize(267, 200); }));
    EXPECT_EQ(shownFrame(renderer.get()), 20);
}

// The sound path a device would read: decoded while playing into the buffer, in the device's
// format, from the position asked for; sound of an earlier serial is turned away.
TEST_F(VideoPlayerTest, SoundIsDecodedIntoTheBufferWhilePlaying)
{
    pellwick::test::ClipSpec spec = pellwick::test::frameNumberClip(2.0);
    spec.sound = true;
    QString error;
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(clip(QStringLiteral("withsound.mp4"), spec), &error);
    ASSERT_TRUE(decoder) << error.toStdString();
    ASSERT_TRUE(decoder->hasSound());
    auto buffer = std::make_shared<SoundBuffer>(48000, 2);
    std::atomic<int> answers{0};
    VideoDecoder::Callbacks callbacks;
    callbacks.seekDone = [&answers](VideoDecoder::Picture const&) { ++answers; };
    callbacks.rescaled = [](VideoDecoder::Picture const&) {};
    decoder->start(callbacks);
    buffer->restart(1);
    decoder->setSound(buffer);
    // The tone pattern's first second is a 1 kHz tone.
    decoder->seek(300, 1);
    ASSERT_TRUE(waitFor([&] { return answers == 1; }));
    EXPECT_EQ(buffer->bufferedBytes(), 0); // nothing while not playing
    decoder->setPlaying(true);
    ASSERT_TRUE(waitFor([&] { return buffer->bufferedBytes() >= 48000 * 4 / 10; }));
    decoder->setPlaying(false);
    QByteArray const pcm = buffer->read(48000 * 4 / 10);
    ASSERT_EQ(pcm.size(), 48000 * 4 / 10);
    auto const* samples = reinterpret_cast<qint16 const*>(pcm.constData());
    int loudest = 0;
    for (int i = 0; i < pcm.size() / 2; ++i)
        loudest = std::max(loudest, std::abs(int(samples[i])));
    EXPECT_GT(loudest, 12000);
    EXPECT_LT(loudest, 20000);

    // Sound of another serial is not taken; an empty buffer reads as silence, whole frames only.
    buffer->restart(2);
    buffer->push(1, QByteArray(400, 'x'));
    EXPECT_EQ(buffer->bufferedBytes(), 0);
    buffer->push(2, QByteArray(10, 'x'));
    EXPECT_EQ(buffer->bufferedBytes(), 8);
    QByteArray const read = buffer->read(15);
    EXPECT_EQ(read, QByteArray(8, 'x') + QByteArray(4, '\0'));
    // At most a second is held.
    buffer->push(2, QByteArray(48000 * 4 + 400, 'y'));
    EXPECT_EQ(buffer->bufferedBytes(), 48000 * 4);
}

TEST(ExternalClock, RunsByItsSourceFromWhereItWasSet)
{
    ManualTime time;
    ExternalClock clock(nullptr, time.source());
    EXPECT_FALSE(clock.isActive());
    EXPECT_EQ(clock.value(), 0.0);
    clock.updateExternalClock(2500);
    time.now += 100;
    EXPECT_EQ(clock.valueMs(), 2500);
    clock.start();
    EXPECT_TRUE(clock.isActive());
    time.now += 250;
    EXPECT_DOUBLE_EQ(clock.value(), 2.75);
    clock.pause(true);
    EXPECT_FALSE(clock.isActive());
    time.now += 1000;
    EXPECT_EQ(clock.valueMs(), 2750);
    clock.pause(false);
    time.now += 50;
    EXPECT_EQ(clock.valueMs(), 2800);
    // Set while running, it runs on from the new value.
    clock.updateExternalClock(-400);
    time.now += 100;
    EXPECT_EQ(clock.valueMs(), -300);
    clock.reset();
    EXPECT_FALSE(clock.isActive());
    EXPECT_EQ(clock.valueMs(), 0);
}

} // namespace
