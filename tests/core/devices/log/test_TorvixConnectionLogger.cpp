// The Torvix connection log: its file and the enable count.

#include "devices/log/TorvixConnectionLogger.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QStringList lines(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class TorvixConnectionLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    QTemporaryDir m_dir;
    QString m_previous;
};

TEST_F(TorvixConnectionLoggerTest, FileIsFixedAtConstructionAndEnabledOnceAppends)
{
    QFile old(m_dir.filePath(TorvixConnectionLogger::LOG_FILE_NAME));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier line\n");
    old.close();

    TorvixConnectionLogger logger;
    QDir::setCurrent(QDir::tempPath()); // the file stays where the log was made
    EXPECT_EQ(logger.fileName(), m_dir.filePath(TorvixConnectionLogger::LOG_FILE_NAME));
    logger.log(QStringLiteral("before enable")); // not enabled: nothing
    logger.enable();
    logger.enable();
    logger.log(QStringLiteral("frame sent"));
    EXPECT_EQ(logger.enableCount(), 2);

    QStringList const written = lines(logger.fileName());
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0], QStringLiteral("earlier line"));
    EXPECT_TRUE(written[1].contains(QStringLiteral(" Logging enabled on "))) << written[1].toStdString();
    EXPECT_TRUE(written[2].endsWith(QStringLiteral(" frame sent")));
}

} // namespace
