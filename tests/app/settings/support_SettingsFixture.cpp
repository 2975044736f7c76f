/*
 * Gives each settings test its own file by changing the application name, from which QSettings
 * derives its path, so the helpers reach that file only between SetUp() and TearDown().
 */
#include "support_SettingsFixture.h"

#include "settings/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
// Shared by all tests of the process and raised before use, so names start at 1 and do not repeat
// within a run.
int s_testNumber = 0;
}

void SettingsFixture::SetUp()
{
    QCoreApplication::setApplicationName(QStringLiteral("PellwickSettingsTest%1").arg(++s_testNumber));
    ASSERT_FALSE(QFile::exists(settingsFile()));
    SecretStore::install(nullptr);
}

void SettingsFixture::TearDown()
{
    SecretStore::install(nullptr);
    QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
}

QString SettingsFixture::settingsFile()
{
    return QSettings().fileName();
}

void SettingsFixture::writeSettingsFile(QByteArray const& text)
{
    QString const path = settingsFile();
    // Opening a QFile for writing creates the file but not its directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray SettingsFixture::settingsFileBytes()
{
    QFile file(settingsFile());
    // A file that cannot be opened, such as one not yet written, reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
