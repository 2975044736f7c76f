// Unpacking archives from outside: entries land below the target folder only, links become plain
// files, entries are unpacked only when opened, and the bytes and entries an archive may unpack
// are bounded.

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

    QStringList defer(QByteArray const& archive)
    {
        return ZipExtraction::deferArchive(write(archive), target(), m_scope);
    }
    QStringList defer(QList<ZipEntry> const& entries) { return defer(zipArchive(entries)); }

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

    // Opened as a parser opens it, which unpacks it.
    static QByteArray contents(QString const& path)
    {
        Parser::FileWithProgressReport file(path, nullptr, nullptr);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    QTemporaryDir m_folder;
    GzipInflater::Budget m_budget{1 << 20, 0};
    Parser::CompanionScope m_scope{m_budget};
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
        {"SN1.csv", "later meta"},
    };
    QStringList const files = defer(entries);
    EXPECT_EQ(files, (QStringList{target() + "/SN1.csv", target() + "/data/LAP_1_A.csv", target() + "/dot/LAP_2_A.csv",
                         target() + "/link.csv"}));
    EXPECT_EQ(everythingWritten(), (QStringList{"target", "target/SN1.csv", "target/data", "target/data/LAP_1_A.csv",
                                       "target/dot", "target/dot/LAP_2_A.csv", "target/link.csv"}));
    // Nothing is unpacked before it is opened.
    EXPECT_EQ(QFileInfo(target() + "/SN1.csv").size(), 0);
    EXPECT_EQ(m_budget.used, 0);
    // A name met twice holds the later entry.
    EXPECT_EQ(contents(target() + "/SN1.csv"), "later meta");
    EXPECT_EQ(contents(target() + "/data/LAP_1_A.csv"), "1,2\r\n3,4\r\n");
    EXPECT_EQ(m_budget.used, 20);
    // The link is a file holding the link's text.
    QFileInfo const info(target() + "/link.csv");
    EXPECT_FALSE(info.isSymLink());
    EXPECT_EQ(contents(info.filePath()), "../../../etc/passwd");
    EXPECT_TRUE(QFileInfo(info.filePath()).isFile());
}

TEST_F(ZipExtractionTest, DamagedArchivesAndEntries)
{
    EXPECT_TRUE(defer(QByteArray("not an archive")).isEmpty());
    EXPECT_TRUE(ZipExtraction::deferArchive(m_folder.filePath("missing.zip"), target(), m_scope).isEmpty());
    // A damaged entry (its checksum no longer fits) cannot be opened; the others can.
    QByteArray damaged = zipArchive({{"SN1.csv", "meta data"}, {"LAP_1_A.csv", "1,2"}});
    damaged.replace("meta data", "meta date");
    QStringList const files = defer(damaged);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(contents(files.at(0)), "(unreadable)");
    EXPECT_FALSE(QFile::exists(files.at(0)));
    EXPECT_EQ(contents(files.at(1)), "1,2");
}

TEST_F(ZipExtractionTest, BytesAreCountedAsWritten)
{
    // 2 MiB of zeros deflate to a few kilobytes.
    QByteArray const big(2 << 20, '\0');
    QList<ZipEntry> const entries = {{"SN1.csv", "meta"}, {"LAP_1_A.csv", big, true}};
    EXPECT_LT(zipArchive(entries).size(), 10000);
    QStringList files = defer(entries);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(contents(files.at(0)), "meta");
    EXPECT_EQ(contents(files.at(1)), "(unreadable)");
    EXPECT_FALSE(QFile::exists(files.at(1)));
    EXPECT_GT(m_budget.used, 1 << 20);

    // The budget counts every entry together.
    m_budget = GzipInflater::Budget{1 << 20, 0};
    QDir(target()).removeRecursively();
    QDir().mkpath(target());
    files = defer(QList<ZipEntry>{{"a", QByteArray(600000, 'a'), true}, {"b", QByteArray(600000, 'b'), true}});
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(contents(files.at(0)).size(), 600000);
    EXPECT_EQ(contents(files.at(1)), "(unreadable)");
}

TEST_F(ZipExtractionTest, EntryCountIsBounded)
{
    // Skipped entries count too (and write nothing, which keeps this quick).
    QList<ZipEntry> entries;
    for (int i = 0; i < ZipExtraction::MAX_ENTRIES; ++i)
        entries.append(ZipEntry{"../skipped", ""});
    EXPECT_TRUE(defer(entries).isEmpty());
    entries.append(ZipEntry{"one.csv", "1"});
    try {
        defer(entries);
        ADD_FAILURE() << "no failure";
    } catch (DataException const& e) {
        EXPECT_EQ(e.getMessage(), "I'm sorry. I could not read that file. It holds more than 10000 files.");
    }
    EXPECT_EQ(everythingWritten(), QStringList{"target"});
}

} // namespace
