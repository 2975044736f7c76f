// Decoding a video's sound: rate, channels, timing, progress, failures and damaged files.

#include "autosync/sound/PcmDecoding.h"

#include "support_Clips.h"
#include "TestSupport.h"

#include <QSemaphore>
#include <QThread>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using autosynctest::clip;
using pellwick::test::ClipSpec;

constexpr int RATE = 48000;

struct ProgressLog
{
    QList<double> values;
    ProgressReceiver receiver()
    {
        return [this](double x) { values.append(x); };
    }
};

// The first sample from `from` whose magnitude exceeds a quarter of the loudest one.
int onset(QVector<short> const& pcm, int from)
{
    // The threshold comes from the whole sound, not just the part from `from` on, so an onset
    // searched for in the silence is still measured against the tones.
    int loudest = 0;
    // Widening to int first lets -32768 have a magnitude, which a short could not hold.
    for (short const s : pcm)
        loudest = std::max(loudest, std::abs(int(s)));
    for (int i = from; i < pcm.size(); ++i) {
        if (std::abs(int(pcm[i])) > loudest / 4)
            return i;
    }
    // An entirely silent sound ends here too, since 0 > 0 is false. The -1 lies far from the
    // expected onset, so the caller's check fails.
    return -1;
}

// Sign changes in [from, to): twice the frequency for a tone of that many seconds.
int crossings(QVector<short> const& pcm, int from, int to)
{
    // Zero counts as positive, so digital silence has no crossings. The loop reads pcm[from] to
    // pcm[to - 1], so `to` must not exceed the size.
    int count = 0;
    for (int i = from + 1; i < to; ++i) {
        if ((pcm[i - 1] < 0) != (pcm[i] < 0))
            ++count;
    }
    return count;
}

class PcmDecoding : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite.
    static void SetUpTestSuite() { autosynctest::quietMediaLibrary(); }
};

TEST_F(PcmDecoding, MonoAt48kHzWithTheTonesWhereTheyWere)
{
    // The same checks run on an MP4 and a WAV file, so the timing has to hold whatever the
    // container.
    ClipSpec wav;
    wav.container = ClipSpec::Container::Wav;
    for (QString const& path : {clip("tones.mp4"), clip("tones.wav", wav)}) {
        SCOPED_TRACE(path.toStdString());
        ProgressLog progress;
        QVector<short> const pcm = getRawPcmFromVideo(path, RATE, progress.receiver());
        // 3 s of sound; AAC's priming and the last frame's padding are trimmed by the container.
        EXPECT_NEAR(pcm.size(), 3 * RATE, 1200);
        // 1 kHz, silence, 3 kHz.
        EXPECT_NEAR(crossings(pcm, RATE / 5, 4 * RATE / 5), 2 * 600, 12);
        // From 1.2 s to 1.8 s, well inside the silent second. A tone would give over a thousand
        // crossings, and the bound of 40 leaves room for coding noise.
        EXPECT_LT(crossings(pcm, 6 * RATE / 5, 9 * RATE / 5), 40);
        // From 2.2 s to 2.8 s: 0.6 s of 3 kHz are 1800 periods with two sign changes each, and 36
        // is one per cent of that.
        EXPECT_NEAR(crossings(pcm, 11 * RATE / 5, 14 * RATE / 5), 2 * 1800, 36);
        // The search starts at 1.5 s, in the silence, so it cannot find the first tone. The second
        // must begin within 480 samples, 10 ms, of 2 s.
        EXPECT_NEAR(onset(pcm, 3 * RATE / 2), 2 * RATE, RATE / 100);

        // Stops the test here if too little was reported, as first(), last() and the index size()
        // - 2 below need the entries.
        ASSERT_GE(progress.values.size(), 3);
        EXPECT_EQ(progress.values.first(), 0.0);
        EXPECT_EQ(progress.values.last(), 1.0);
        for (int i = 1; i < progress.values.size(); ++i)
            EXPECT_GT(progress.values[i], progress.values[i - 1]);
        EXPECT_LT(progress.values[progress.values.size() - 2], 1.0);
    }
}

TEST_F(PcmDecoding, OtherRatesAndMonoSources)
{
    ClipSpec mono;
    mono.channels = 1;
    mono.sampleRate = 22050;
    QVector<short> const pcm = getRawPcmFromVideo(clip("mono22.mp4", mono), 8000, nullProgressReceiver);
    EXPECT_NEAR(pcm.size(), 3 * 8000, 300);
    // The window is 0.2 s to 0.8 s again, samples 1600 to 6400 at this rate. The count of
    // crossings depends on the tone and the time, not on the sample rate, so it stays 1200.
    EXPECT_NEAR(crossings(pcm, 8000 / 5, 4 * 8000 / 5), 2 * 600, 12);
}

TEST_F(PcmDecoding, FilesWithoutSoundFailWithTheirMessage)
{
    ClipSpec silentVideo;
    silentVideo.sound = false;
    QString const garbage = autosynctest::clipFolder() + QStringLiteral("/garbage.mp4");
    pellwick::test::writeRandomBytes(garbage, 4096);
    struct Case
    {
        QString path;
        char const* message;
    };
    // Random bytes, a missing file and a folder are refused when the file is opened. The clip
    // without sound is a readable file, so it gets past that and fails at the decoder.
    QList<Case> const cases = {
        {garbage, "Demuxer failed loading file."},
        {autosynctest::clipFolder() + QStringLiteral("/missing.mp4"), "Demuxer failed loading file."},
        {autosynctest::clipFolder(), "Demuxer failed loading file."},
        {clip("video-only.mp4", silentVideo), "Decoder failed to open."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            getRawPcmFromVideo(c.path, RATE, nullProgressReceiver);
            ADD_FAILURE() << "no exception";
        } catch (Exception const& e) {
            EXPECT_EQ(e.getMessage(), QLatin1String(c.message));
        }
    }
}

TEST_F(PcmDecoding, AReceiverStopsTheDecodingWithItsOwnException)
{
    QString const path = clip("tones.mp4");
    int calls = 0;
    try {
        // The exception must arrive with its type and code intact, and a count still at 5 shows
        // that the receiver was not called again after it threw.
        getRawPcmFromVideo(path, RATE, [&](double) {
            if (++calls == 5)
                throw AutosyncException(QStringLiteral("stop here"), 42);
        });
        ADD_FAILURE() << "no exception";
    } catch (AutosyncException const& e) {
        EXPECT_EQ(e.getCode(), 42);
        EXPECT_EQ(calls, 5);
    }

    // The interruptible receiver, on a thread that was asked to stop.
    QSemaphore asked;
    QString message;
    QThread* thread = QThread::create([&] {
        asked.acquire();
        try {
            getRawPcmFromVideo(path, RATE, interruptibleProgressReceiver);
        } catch (Exception const& e) {
            message = e.getMessage();
        }
    });
    // The order matters: QThread ignores an interruption request made before the start, and the
    // semaphore holds the worker until the request is in place, so the decoding cannot finish
    // first.
    thread->start();
    thread->requestInterruption();
    asked.release();
    // The worker writes `message` without a lock, so it may be read only after this wait. On a
    // timeout the test returns before the delete, because destroying a running QThread aborts the
    // program.
    ASSERT_TRUE(thread->wait(60000));
    delete thread;
    EXPECT_EQ(message, QStringLiteral("Thread was interrupted."));
}

TEST_F(PcmDecoding, DamagedPacketsLoseOnlyTheirOwnSound)
{
    // The undamaged clip is the yardstick, so the difference in length shows just what the damage
    // cost.
    QVector<short> const whole = getRawPcmFromVideo(clip("tones.mp4"), RATE, nullProgressReceiver);

    ClipSpec damaged;
    damaged.damagedSoundPackets = {40, 41};
    pellwick::test::MessageCatcher catcher;
    QVector<short> const pcm = getRawPcmFromVideo(clip("damaged.mp4", damaged), RATE, nullProgressReceiver);
    // Two AAC packets of 1024 samples at 44.1 kHz, about 2230 samples at 48 kHz.
    EXPECT_NEAR(pcm.size(), whole.size() - 2230, 400);
    // Two damaged packets in a row give one message with their count, not one message each. The
    // assertion also guards first() below.
    ASSERT_EQ(catcher.problems().size(), 1);
    EXPECT_TRUE(catcher.problems().first().startsWith(QStringLiteral("Skipped 2 audio packets")))
        << catcher.problems().first().toStdString();

    ClipSpec ruined;
    // With no packet left to decode, the result must be an exception and not an empty sound.
    ruined.damageAllSound = true;
    try {
        getRawPcmFromVideo(clip("ruined.mp4", ruined), RATE, nullProgressReceiver);
        ADD_FAILURE() << "no exception";
    } catch (Exception const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Error while decoding"));
    }
}

TEST_F(PcmDecoding, AFileCutShortGivesTheSoundUpToTheCut)
{
    ClipSpec longer;
    longer.seconds = 10.0;
    QString const whole = clip("ten-seconds.mp4", longer);
    QString const half = autosynctest::clipFolder() + QStringLiteral("/half.mp4");
    pellwick::test::writeCutCopy(whole, half, 0.5);
    pellwick::test::MessageCatcher catcher;
    QVector<short> const pcm = getRawPcmFromVideo(half, RATE, nullProgressReceiver);
    // Half of the file need not hold exactly half of the 10 s, so anything between 3 s and 7 s
    // passes.
    EXPECT_GT(pcm.size(), 3 * RATE);
    EXPECT_LT(pcm.size(), 7 * RATE);
    // The packet the cut went through, if it was a sound packet.
    EXPECT_LE(catcher.problems().size(), 1);
}

} // namespace
