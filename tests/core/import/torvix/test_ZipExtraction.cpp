// Unpacking archives from outside: entries land below the target folder only, links become plain
// files, and the bytes and entries an archive may unpack are bounded.

#include "support_TorvixFiles.h"

#include "import/torvix/ZipExtraction.h"
#include "model/foundation/Exception.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellwick::test::torvix;

namespace {

class ZipExtractionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        QDir().mkpath(target());
    }

    QString target() const { return m_folder.filePath("outer/target"); }

    QString write(QByteArray const& bytes)
    {
        QString const path = m_folder.filePath("archive.zip");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QStringList extract(QList<ZipEntry> const& entries, qint64 limit = 1 << 20)
    {
        return ZipExtraction::extractArchive(write(zipArchive(entries)), target(), limit);
    }

    // Every path below the outer folder, relative to it.
    QStringList everythingWritten() const
    {
        QStringList paths;
        QDirIterator it(m_folder.filePath("outer"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(QDir(m_folder.filePath("outer")).relativeFilePath(it.next()));
        paths.sort();
        return paths;
    }

    static QByteArray contents(QString const& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    QTemporaryDir m_folder;
};

TEST_F(ZipExtractionTest, EntriesStayInsideTheFolder)
{
    ZipEntry link{"link.csv", "../../../etc/passwd"};
    link.unixMode = 0120777;
    QList<ZipEntry> const entries = {
        {"SN1.csv", "meta", true},
        {"../escape.csv", "no"},
        {"sub/../../escape2.csv", "no"},
        {"/tmp/absolute.csv", "no"},
        {"data/", ""},
        {"data/LAP_1_A.csv", "1,2\r\n3,4\r\n"},
        {"./dot/./LAP_2_A.csv", "5"},
        link,
    };
    QStringList const files = extract(entries);
    EXPECT_EQ(files, (QStringList{target() + "/SN1.csv", target() + "/data/LAP_1_A.csv", target() + "/dot/LAP_2_A.csv",
                         target() + "/link.csv"}));
    EXPECT_EQ(everythingWritten(), (QStringList{"target", "target/SN1.csv", "target/data", "target/data/LAP_1_A.csv",
                                       "target/dot", "target/dot/LAP_2_A.csv", "target/link.csv"}));
    EXPECT_EQ(contents(target() + "/SN1.csv"), "meta");
    EXPECT_EQ(contents(target() + "/data/LAP_1_A.csv"), "1,2\r\n3,4\r\n");
    // The link is a file holding the link's text.
    QFileInfo const info(target() + "/link.csv");
    EXPECT_FALSE(info.isSymLink());
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(contents(info.filePath()), "../../../etc/passwd");
}

TEST_F(ZipExtractionTest, UnreadableArchivesExtractNothing)
{
    EXPECT_TRUE(ZipExtraction::extractArchive(write("not an archive"), target(), 1 << 20).isEmpty());
    EXPECT_TRUE(ZipExtraction::extractArchive(m_folder.filePath("missing.zip"), target(), 1 << 20).isEmpty());
    // A damaged entry (its checksum no longer fits) spoils the whole archive.
    QByteArray damaged = zipArchive({{"SN1.csv", "meta data"}, {"LAP_1_A.csv", "1,2"}});
    damaged.replace("meta data", "meta date");
    EXPECT_TRUE(ZipExtraction::extractArchive(write(damaged), target(), 1 << 20).isEmpty());
}

TEST_F(ZipExtractionTest, BytesAreCountedAsWritten)
{
    // 2 MiB of zeros deflate to a few kilobytes.
    QByteArray const big(2 << 20, '\0');
    QList<ZipEntry> const entries = {{"SN1.csv", "meta"}, {"LAP_1_A.csv", big, true}};
    EXPECT_EQ(zipArchive(entries).size() < 10000, true);
    EXPECT_EQ(extract(entries, 3 << 20).size(), 2);
    try {
        extract(entries, 1 << 20);
        ADD_FAILURE() << "no failure";
    } catch (DataException const& e) {
        EXPECT_EQ(e.getMessage(),
            "I'm sorry. I could not read that file. It unpacks to more than 1 MB, the most this program imports.");
    }
    // The limit counts every entry together.
    QList<ZipEntry> const halves = {{"a", QByteArray(600000, 'a'), true}, {"b", QByteArray(600000, 'b'), true}};
    EXPECT_THROW(extract(halves, 1 << 20), DataException);
}

TEST_F(ZipExtractionTest, EntryCountIsBounded)
{
    // Skipped entries count too (and write nothing, which keeps this quick).
    QList<ZipEntry> entries;
    for (int i = 0; i < ZipExtraction::MAX_ENTRIES; ++i)
        entries.append(ZipEntry{"../skipped", ""});
    EXPECT_TRUE(extract(entries).isEmpty());
    entries.append(ZipEntry{"one.csv", "1"});
    try {
        extract(entries);
        ADD_FAILURE() << "no failure";
    } catch (DataException const& e) {
        EXPECT_EQ(e.getMessage(), "I'm sorry. I could not read that file. It holds more than 10000 files.");
    }
    EXPECT_EQ(everythingWritten(), QStringList{"target"});
}

} // namespace
