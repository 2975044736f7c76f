// Where an import keeps its temporaries: the data folder's own "Temp", never what a link there
// points to.

#include "import/framework/ImportedFiles.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

TEST(ImportedFiles, TemporariesGoToAFolderOfTheirOwnNotWhereALinkPoints)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    bool const hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    QByteArray const oldData = qgetenv("XDG_DATA_HOME");
    auto const restore = qScopeGuard([&] {
        if (hadData)
            qputenv("XDG_DATA_HOME", oldData);
        else
            qunsetenv("XDG_DATA_HOME");
    });
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    QString const dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_TRUE(QDir().mkpath(dataFolder));
    // "Temp" links to a folder of the user's, as a sync tool may have brought it back.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("user/session 12")));
    ASSERT_TRUE(QFile::link(dir.filePath("user"), dataFolder + "/Temp"));

    pellwick::test::MessageCatcher messages;
    QString const temp = importTemporaryFolder();
    EXPECT_EQ(temp, dataFolder + "/Temp");
    QFileInfo const made(temp);
    EXPECT_TRUE(made.isDir() && !made.isSymLink());
    QTemporaryDir import(QDir(temp).filePath("import-XXXXXX"));
    EXPECT_TRUE(import.isValid());
    EXPECT_EQ(QDir(dir.filePath("user")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"session 12"});
    EXPECT_EQ(messages.problems().size(), 1);
}

} // namespace
