#include "support_CloudFixture.h"

#include "cloud/sync/QjSyncLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellwick::test {

namespace {

// The shared sync log chooses its file in the current directory on first use: give it a folder
// of its own that outlives every test (the logger, made later, is destroyed first at exit).
QjSyncLogger& sharedLogger()
{
    static QTemporaryDir s_logFolder;
    static bool const s_made = [] {
        QString const previous = QDir::currentPath();
        QDir::setCurrent(s_logFolder.path());
        QjSyncLogger::getLogger();
        QDir::setCurrent(previous);
        return true;
    }();
    Q_UNUSED(s_made);
    return QjSyncLogger::getLogger();
}

qint64 logSize()
{
    return QFileInfo(sharedLogger().fileName()).size();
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
    QFile file(sharedLogger().fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    file.seek(m_logMark);
    QByteArray const added = file.readAll();
    m_logMark += added.size();
    return QString::fromUtf8(added);
}

} // namespace pellwick::test
