// Chapter discovery beside a chosen video (empty files stand for the chapters) and the length probe.

#include "video/VideoManagement.h"

#include "support_VideoFixture.h"

#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace video_management_test {

namespace {

struct Case
{
    QStringList files; // in the folder
    QString chosen;
    QStringList expected; // names in the folder; "=" alone: the chosen path as passed
};

TEST(VideoManagement, FindsTheChaptersOfARecordingBesideTheChosenFile)
{
    QStringList const goPro{"GOPR0123.MP4", "GP010123.MP4", "GP020123.MP4", "GP040123.MP4"};
    QStringList const goProFirstThree{"GOPR0123.MP4", "GP010123.MP4", "GP020123.MP4"};
    QList<Case> const cases{
        {goPro, "GOPR0123.MP4", goProFirstThree},
        {goPro, "GP010123.MP4", goProFirstThree},
        {goPro, "GP020123.MP4", goProFirstThree},
        // The chosen chapter after the gap is not among the chapters found: it stands alone.
        {goPro, "GP040123.MP4", {"="}},
        {{"GP010123.MP4", "GP020123.MP4"}, "GP020123.MP4", {"GP010123.MP4", "GP020123.MP4"}},
        {{"GP050123.MP4"}, "GP050123.MP4", {"="}},
        {{"GOPR0123.LRV", "GP010123.LRV", "GP010123.MP4"}, "GOPR0123.LRV", {"GOPR0123.LRV", "GP010123.LRV"}},
        {{"GOPR0123.MOV", "GP010123.MOV"}, "GOPR0123.MOV", {"="}},
        {{"GH030456.MP4", "GH040456.MP4"}, "GH040456.MP4", {"GH030456.MP4", "GH040456.MP4"}},
        {{"GH030456.MP4", "GH040456.MP4"}, "GH030456.MP4", {"GH030456.MP4", "GH040456.MP4"}},
        {{"GH010456.MP4", "GH030456.MP4"}, "GH010456.MP4", {"GH010456.MP4"}},
        {{"GH010456.MP4", "GH030456.MP4"}, "GH030456.MP4", {"="}},
        {{"GH000456.MP4"}, "GH000456.MP4", {"="}},
        {{"M1230001.MP4", "M1230002.mp4", "M1240001.MP4"}, "M1230002.mp4", {"M1230001.MP4", "M1230002.mp4"}},
        {{"clip.avi"}, "clip.avi", {"="}},
    };
    for (Case const& c : cases) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        for (QString const& file : c.files) {
            QFile empty(folder.filePath(file));
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        // Passed relative to the working folder: the chapters found come back absolute.
        QString const chosen = QDir::current().relativeFilePath(folder.filePath(c.chosen));
        QStringList expected;
        for (QString const& name : c.expected)
            expected.append(name == "=" ? chosen : QDir(folder.path()).absoluteFilePath(name));
        EXPECT_EQ(VideoManagement::getSimilarVideos(chosen), expected) << c.chosen.toStdString();
    }
    QString const missing = QStringLiteral("no/such/GOPR0001.MP4");
    EXPECT_EQ(VideoManagement::getSimilarVideos(missing), QStringList{missing});
}

TEST(VideoManagement, TheGoProExtensionKeepsItsCase)
{
    EXPECT_EQ(VideoManagement::getGoProExtension("clip.Mp4"), "Mp4");
    EXPECT_EQ(VideoManagement::getGoProExtension("GOPR0001.lrv"), "lrv");
    EXPECT_EQ(VideoManagement::getGoProExtension("clip.mp4.bak"), QString());
}

TEST(VideoManagement, TheDurationIsTheFilesLengthInWholeMilliseconds)
{
    videotest::quietMediaLibrary();
    pellwick::test::ClipSpec spec;
    spec.seconds = 2.0;
    spec.sound = false;
    QString const clip = videotest::clip("two-seconds-silent.mp4", spec);
    EXPECT_EQ(VideoManagement::getVideoDuration(clip), 2000000000LL);
    EXPECT_EQ(VideoManagement::getVideoDuration(videotest::missingClip()), 0);
    EXPECT_EQ(VideoManagement::getVideoDuration(videotest::garbageClip()), 0);
}

} // namespace

} // namespace video_management_test
