// The program pellwick-autosync itself, run in a home of its own: the data files it reads put
// their temporaries in the program's data folder, whose "Temp" every start of the program empties.

#include "AutosyncExamples.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <zlib.h>

namespace autosync_program_test {
namespace {

// Compresses the whole buffer into a gzip file at the path; true means that all bytes were
// accepted and the file closed without error. An empty buffer also succeeds, since 0 bytes written
// equals its size.
bool writeGzip(QString const& path, QByteArray const& bytes)
{
    gzFile file = gzopen(QFile::encodeName(path).constData(), "wb6");
    if (!file)
        return false;
    bool const written = gzwrite(file, bytes.constData(), unsigned(bytes.size())) == bytes.size();
    // gzclose stands first in the && so that the handle is closed even after a short write. It
    // also flushes what zlib still holds, so its result counts as much as that of the write.
    return gzclose(file) == Z_OK && written;
}

TEST(AutosyncProgram, ReadsItsDataFilesInTheProgramsScratchFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir const folder(home.path());
    ASSERT_TRUE(folder.mkpath("data") && folder.mkpath("config") && folder.mkpath("tmp") && folder.mkpath("work"));
    // Two runs in a compressed package: inflated into the scratch folder, then refused (6).
    pellwick::test::SyntheticExampleSpec spec;
    spec.videoSeconds = 4.0;
    spec.runSeconds = 6.0;
    spec.runs = 2;
    ASSERT_EQ(pellwick::test::writeSyntheticExample(folder.filePath("work"), "two", spec), QString());
    QFile package(folder.filePath("work/two.jyx"));
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    ASSERT_TRUE(writeGzip(folder.filePath("work/two.jyx.gz"), package.readAll()));

    QProcess tool;
    // The child keeps the rest of the caller's environment; just its home, data, config and
    // temporary folders move below the test's own folder, which is removed with everything in it
    // at the end.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", folder.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
    environment.insert("TMPDIR", folder.filePath("tmp"));
    tool.setProcessEnvironment(environment);
    tool.setWorkingDirectory(folder.filePath("work"));
    tool.start(QStringLiteral(PELLWICK_AUTOSYNC_PROGRAM),
        {"align", pellwick::test::testDataPath("autosync/synthetic-model.bin"), "two.mp4", "two.jyx.gz"});
    // Allows five minutes. The wait also returns false if the program could not be started.
    ASSERT_TRUE(tool.waitForFinished(300000));
    QString const errors = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_EQ(tool.exitCode(), 6) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Need exactly one run")) << errors.toStdString();

    EXPECT_EQ(
        QDir(folder.filePath("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Pellwick"});
    QDir const temp(folder.filePath("data/Pellwick/Pellwick/Temp"));
    // Needed beside the next check, because isEmpty is also true for a folder that does not exist.
    // Hidden entries count there, so a leftover dot file fails the test.
    EXPECT_TRUE(temp.exists());
    EXPECT_TRUE(temp.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
} // namespace autosync_program_test
