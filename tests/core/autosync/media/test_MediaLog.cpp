// The media library's log reaches Qt's handler with its errors only, one message per line.

#include "autosync/media/MediaLog.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <thread>

namespace {

class MediaLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The level must be read before the routing, which changes it. Level and callback belong
        // to the whole process, so later tests would inherit them if TearDown did not put them
        // back.
        m_level = av_log_get_level();
        media::routeLibraryLogToQt();
    }
    void TearDown() override
    {
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(m_level);
    }

private:
    int m_level = AV_LOG_INFO;
};

TEST_F(MediaLog, ErrorsOnlyEachLineOnceFromAnyThread)
{
    pellwick::test::MessageCatcher catcher;
    av_log(nullptr, AV_LOG_WARNING, "a warning %d\n", 1);
    av_log(nullptr, AV_LOG_INFO, "some information\n");
    // This text has no line end, so it must be held until the next call brings one. Together they
    // make the single message "moov atom not found (7)".
    av_log(nullptr, AV_LOG_ERROR, "moov atom %s", "not found");
    av_log(nullptr, AV_LOG_ERROR, " (%d)\n", 7);
    av_log(nullptr, AV_LOG_FATAL, "fatal\n");
    std::thread worker([] { av_log(nullptr, AV_LOG_ERROR, "from a worker\n"); });
    // Joining first makes sure the worker's message has been logged before the lists are read, and
    // fixes its place as the last.
    worker.join();

    EXPECT_TRUE(catcher.texts(QtWarningMsg).isEmpty());
    EXPECT_TRUE(catcher.texts(QtInfoMsg).isEmpty());
    EXPECT_EQ(catcher.texts(QtCriticalMsg),
              (QStringList{"FFmpeg: moov atom not found (7)", "FFmpeg: fatal", "FFmpeg: from a worker"}));
    EXPECT_EQ(av_log_get_level(), AV_LOG_ERROR);
}

} // namespace
