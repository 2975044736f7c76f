#pragma once
// Fixture of the cloud store tests: a fresh temporary data folder as the current directory for
// every test, and the shared sync log in a folder that lasts as long as the test program.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellwick::test {

class CloudFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString dataPath(QString const& name) const;

    // What the shared sync log received since the last call (or since the test began).
    QString takeSyncLog();

private:
    QTemporaryDir m_folder;
    QString m_previous;
    qint64 m_logMark = 0;
};

} // namespace pellwick::test
