#pragma once
// Tests of the readers: the logger channel tables installed, and a temporary folder for the files
// they write at test time.

#include "import/channels/LoggerChannelTableSetup.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellwick::test {

class LoggerFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installLoggerChannelTables();
        ASSERT_TRUE(m_folder.isValid());
    }

    // Writes the bytes to a file of that name in the folder; its path.
    QString write(QString const& name, QByteArray const& bytes)
    {
        QString const path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_folder;
};

} // namespace pellwick::test
