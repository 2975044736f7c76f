/*
 * Gives the tests the path of a clip in a folder under the temporary home, writing the clip there
 * first if needed, and silences FFmpeg's log.
 */
#include "support_Clips.h"

#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

namespace autosynctest {

QString clipFolder()
{
    QString const folder = pellwick::test::temporaryHome() + QStringLiteral("/clips");
    QDir().mkpath(folder);
    return folder;
}

QString clip(QString const& name, pellwick::test::ClipSpec const& spec)
{
    QString const path = clipFolder() + QLatin1Char('/') + name;
    QString const error = pellwick::test::writeClipOnce(path, spec);
    // This records a failure without stopping, so the path is returned even then.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return path;
}

void quietMediaLibrary()
{
    av_log_set_level(AV_LOG_QUIET);
}

} // namespace autosynctest
