// The uploads an upload step still awaits.

#include "cloud/sync/QjEntityUploader.h"
#include "support_CloudFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The sync log, which names unknown answers, goes to the fixture's folder.
using QjEntityUploaderTest = pellwick::test::CloudFolderTest;

TEST_F(QjEntityUploaderTest, TheServicesAnswerMatchesWhateverTheLetterCase)
{
    QjEntityUploader uploader;
    QSignalSpy finished(&uploader, &QjEntityUploader::finished);
    uploader.await(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    uploader.await(QStringLiteral("0b3c1b52-5a0e-4f7c-9d1c-2f3f1e6a9b01"));

    // An answer for an id that was not sent does not end the step.
    uploader.entityUploadFinished(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    EXPECT_EQ(finished.size(), 0);
    uploader.entityUploadFinished(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    EXPECT_EQ(finished.size(), 0);
    EXPECT_FALSE(uploader.isAwaiting(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
    uploader.entityUploadFinished(QStringLiteral("0B3C1B52-5A0E-4F7C-9D1C-2F3F1E6A9B01"));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(uploader.isEmpty());
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Unknown entity with id 11111111-2222-3333-4444-555555555555 upload finished")));
}

} // namespace
