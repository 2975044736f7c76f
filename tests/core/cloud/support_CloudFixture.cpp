/*
 * Moves a test into its own temporary directory and back, and reads the shared sync log from a
 * byte offset marked in SetUp().
 */
#include "support_CloudFixture.h"

#include "SharedSyncLog.h"

#include "cloud/sync/QjSyncLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellwick::test {

namespace {

qint64 logSize()
{
    return QFileInfo(sharedSyncLogger().fileName()).size();
}

} // namespace

void CloudFolderTest::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    m_previous = QDir::currentPath();
    m_logMark = logSize();
    ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
}

void CloudFolderTest::TearDown()
{
    QDir::setCurrent(m_previous);
}

QString CloudFolderTest::dataPath(QString const& name) const
{
    return m_folder.filePath(name);
}

QString CloudFolderTest::takeSyncLog()
{
    QFile file(sharedSyncLogger().fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    file.seek(m_logMark);
    QByteArray const added = file.readAll();
    // Advancing by the bytes read, not the decoded length, keeps the mark a valid file offset when
    // the text holds multi-byte UTF-8.
    m_logMark += added.size();
    return QString::fromUtf8(added);
}

} // namespace pellwick::test
