// Unpacking archives from outside: entries lie flat in the target folder (no folder of the archive
// is ever made) when they are one set of files, links become plain files, entries are unpacked
// only when opened, the bytes and entries an archive may unpack are bounded, and the directory is
// read to its end.

#include "support_RecordingShapes.h"
#include "support_TorvixFiles.h"

#include "import/torvix/ZipExtraction.h"
#include "model/foundation/Exception.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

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

    // Opened as a parser opens it, which unpacks it; a refusal at a bound gives its message.
    static QByteArray contents(QString const& path)
    {
        Parser::FileWithProgressReport file(path, nullptr, nullptr);
        try {
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
        } catch (GzipInflater::LimitException const& e) {
            return "(refused) " + e.getMessage().toUtf8();
        }
    }

    // The message with which the archive is refused before anything is laid out.
    QString refusal(QByteArray const& archive)
    {
        try {
            defer(archive);
        } catch (DataException const& e) {
            EXPECT_EQ(e.getCode(), 0);
            return e.getMessage();
        }
        return QStringLiteral("no refusal");
    }

    void emptyTarget()
    {
        QDir(target()).removeRecursively();
        QDir().mkpath(target());
    }

    QTemporaryDir m_folder;
    GzipInflater::Budget m_budget{1 << 20, 0};
    Parser::CompanionScope m_scope{m_budget};
};

QString const NOT_ONE_EXPORT = "I'm sorry. I could not read that file. It holds more than one export ('%1' and "
                               "'%2' lie in different folders); import each export on its own.";
QString const TWO_OF_ONE_NAME
    = "I'm sorry. I could not read that file. It holds two files named '%1', so it is more than one export.";

TEST_F(ZipExtractionTest, EntriesLieFlatInsideTheFolder)
{
    ZipEntry link{"export/link.csv", "../../../etc/passwd"};
    link.unixMode = 0120777;
    QList<ZipEntry> const entries = {
        {"export/SN1.csv", "meta", true},
        {"../escape.csv", "no"},
        {"export/../../escape2.csv", "no"},
        {"/tmp/absolute.csv", "no"},
        {"export/", ""},
        {"export/LAP_1_A.csv", "1,2\r\n3,4\r\n"},
        {"./export/./LAP_2_A.csv", "5"},
        link,
    };
    QStringList const files = defer(entries);
    EXPECT_EQ(files,
        (QStringList{
            target() + "/SN1.csv", target() + "/LAP_1_A.csv", target() + "/LAP_2_A.csv", target() + "/link.csv"}));
    EXPECT_EQ(everythingWritten(),
        (QStringList{"target", "target/LAP_1_A.csv", "target/LAP_2_A.csv", "target/SN1.csv", "target/link.csv"}));
    // Nothing is unpacked before it is opened.
    EXPECT_EQ(QFileInfo(target() + "/SN1.csv").size(), 0);
    EXPECT_EQ(m_budget.used, 0);
    EXPECT_EQ(contents(target() + "/SN1.csv"), "meta");
    EXPECT_EQ(contents(target() + "/LAP_1_A.csv"), "1,2\r\n3,4\r\n");
    EXPECT_EQ(m_budget.used, 14);
    // The link is a file holding the link's text.
    QFileInfo const info(target() + "/link.csv");
    EXPECT_FALSE(info.isSymLink());
    EXPECT_EQ(contents(info.filePath()), "../../../etc/passwd");
    EXPECT_TRUE(QFileInfo(info.filePath()).isFile());
}

// Laid out flat, the files of two exports would merge, one replacing another of its name: an
// archive whose wanted files lie in more than one folder, or name two files alike (letter case
// aside, as a file system that ignores it sees them), is refused before anything is made. Files
// that are not wanted may lie anywhere.
TEST_F(ZipExtractionTest, MoreThanOneExportIsRefused)
{
    struct Case
    {
        char const* what;
        QList<ZipEntry> entries;
        QString message;
    };
    Case const cases[] = {
        {"two sessions",
            {{"Session1/SN4711.csv", "m1"}, {"Session1/LAP_1_A.csv", "1"}, {"Session1/LAP_2_A.csv", "2"},
                {"Session2/SN4711.csv", "m2"}, {"Session2/LAP_1_A.csv", "3"}},
            NOT_ONE_EXPORT.arg("Session1/SN4711.csv", "Session2/SN4711.csv")},
        {"a file beside a folder", {{"SN1.csv", "m"}, {"data/LAP_1_A.csv", "1"}},
            NOT_ONE_EXPORT.arg("SN1.csv", "data/LAP_1_A.csv")},
        {"one name twice", {{"SN1.csv", "m"}, {"LAP_1_A.csv", "1"}, {"LAP_1_A.csv", "2"}},
            TWO_OF_ONE_NAME.arg("LAP_1_A.csv")},
        {"one name in two cases", {{"x/SN1.csv", "m"}, {"x/LAP_1_A.csv", "1"}, {"X/lap_1_a.csv", "2"}},
            TWO_OF_ONE_NAME.arg("lap_1_a.csv")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(zipArchive(c.entries)), c.message);
        EXPECT_EQ(everythingWritten(), QStringList{"target"});
    }
    QStringList const wanted = ZipExtraction::deferArchive(
        write(zipArchive({{"notes/read-me.txt", "x"}, {"e/SN1.csv", "m"}, {"e/LAP_1_A.csv", "1"}, {"video.mp4", "v"}})),
        target(), m_scope, [](QString const& name) { return name.endsWith(".csv"); });
    EXPECT_EQ(wanted, (QStringList{target() + "/SN1.csv", target() + "/LAP_1_A.csv"}));
}

// As many empty entries as an archive may hold, all in one folder 123 deep, with names longer
// than QuaZIP's short name buffer: no folder is made, only the entries the filter wants are laid
// out, under their whole file names.
TEST_F(ZipExtractionTest, DeepEntriesMakeNoFolders)
{
    QList<ZipEntry> const deep = deepEntries(ZipExtraction::MAX_ENTRIES, 123, "LAP_", true, "_A.csv");
    ASSERT_GT(deep.first().name.size(), 300);
    QStringList const files = defer(deep);
    ASSERT_EQ(files.size(), ZipExtraction::MAX_ENTRIES);
    EXPECT_EQ(files.last(), target() + QString("/LAP_%1_A.csv").arg(ZipExtraction::MAX_ENTRIES - 1));
    QStringList const written = everythingWritten();
    EXPECT_EQ(written.size(), 1 + ZipExtraction::MAX_ENTRIES);
    int folders = 0;
    for (QString const& path : written)
        folders += path != "target" && QFileInfo(m_folder.filePath("outer/" + path)).isDir() ? 1 : 0;
    EXPECT_EQ(folders, 0);

    // Entries in trees of their own that the filter does not want are not looked at.
    emptyTarget();
    QList<ZipEntry> const trees = deepEntries(ZipExtraction::MAX_ENTRIES - 1, 123, "LAP_", false, "_A.csv");
    QStringList const wanted = ZipExtraction::deferArchive(write(zipArchive(trees + QList<ZipEntry>{{"SN1.csv", "m"}})),
        target(), m_scope, [](QString const& name) { return name.startsWith("SN"); });
    EXPECT_EQ(wanted, QStringList{target() + "/SN1.csv"});
    EXPECT_EQ(everythingWritten(), (QStringList{"target", "target/SN1.csv"}));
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
    // 2 MiB of zeros deflate to a few kilobytes. An entry stopped at the budget is removed, and its
    // open tells why.
    QByteArray const big(2 << 20, '\0');
    QList<ZipEntry> const entries = {{"SN1.csv", "meta"}, {"LAP_1_A.csv", big, true}};
    EXPECT_LT(zipArchive(entries).size(), 10000);
    QStringList files = defer(entries);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(contents(files.at(0)), "meta");
    QByteArray const pastTheBudget
        = "(refused) I'm sorry. I could not read that file. It unpacks to more than 1 MB, the most this program "
          "imports.";
    EXPECT_EQ(contents(files.at(1)), pastTheBudget);
    EXPECT_FALSE(QFile::exists(files.at(1)));
    EXPECT_EQ(m_budget.used, (1 << 20) + 1);

    // The budget counts every entry together.
    m_budget = GzipInflater::Budget{1 << 20, 0};
    emptyTarget();
    files = defer(QList<ZipEntry>{{"a", QByteArray(600000, 'a'), true}, {"b", QByteArray(600000, 'b'), true}});
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(contents(files.at(0)).size(), 600000);
    EXPECT_EQ(contents(files.at(1)), pastTheBudget);
}

// An entry is bounded by the most its reader takes, and by nothing like a ratio to its compressed
// size: a logger's recording of a standing car at 1 kHz (a few accelerometers flickering) deflates
// over 100 times, and unpacks whole; an entry past the reader's bound is stopped at its first byte
// past it.
TEST_F(ZipExtractionTest, AnEntryUnpacksToNoMoreThanItsReaderTakes)
{
    namespace shapes = pellwick::test::shapes;
    shapes::Recording const shape = shapes::standingThroughout(20);
    QList<QByteArray> const names = shapes::numberedNames(shape.channels());
    QString const drk = m_folder.filePath("standing.drk");
    ASSERT_TRUE(shapes::writeDrk(drk, shape, names));
    QFile file(drk);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray const recording = file.readAll();
    QByteArray const archive = zipArchive({{"LAP_1_A.csv", recording, true}, {"LAP_2_A.csv", recording, true}});
    ASSERT_GT(recording.size() / rawDeflate(recording).size(), 100);
    m_budget = GzipInflater::budgetFor(archive.size(), qint64(1) << 40, -1);
    qint64 const readerTakes = recording.size() + 1000;
    QStringList const files = ZipExtraction::deferArchive(write(archive), target(), m_scope, {}, {}, readerTakes);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(contents(files.at(0)), recording);

    m_budget = GzipInflater::budgetFor(archive.size(), qint64(1) << 40, -1);
    emptyTarget();
    QStringList const bounded
        = ZipExtraction::deferArchive(write(archive), target(), m_scope, {}, {}, recording.size() - 1);
    EXPECT_EQ(contents(bounded.at(0)),
        QByteArray("(refused) I'm sorry. I could not read that file. LAP_1_A.csv in it unpacks to more than 2 MB, "
                   "more than such a file holds."));
    EXPECT_FALSE(QFile::exists(bounded.at(0)));
    EXPECT_EQ(m_budget.used, recording.size());
}

// Both the count the directory claims and the entries it holds are bounded, and an archive past
// either is refused before anything is made.
TEST_F(ZipExtractionTest, EntryCountIsBounded)
{
    QList<ZipEntry> entries;
    for (int i = 0; i < ZipExtraction::MAX_ENTRIES; ++i)
        entries.append(ZipEntry{"LAP_" + QByteArray::number(i) + "_A.csv", ""});
    EXPECT_EQ(defer(entries).size(), ZipExtraction::MAX_ENTRIES);
    QDir(target()).removeRecursively();
    QDir().mkpath(target());

    QList<ZipEntry> const more = entries + QList<ZipEntry>{{"one.csv", "1"}};
    struct Case
    {
        char const* name;
        QByteArray archive;
    };
    Case const cases[] = {
        {"one entry too many", zipArchive(more)},
        {"a directory that claims more",
            zipArchive({{"SN1.csv", "m"}, {"LAP_1_A.csv", "1"}}, ZipExtraction::MAX_ENTRIES + 1)},
        {"a directory that holds more than it claims", zipArchive(more, 2)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            defer(c.archive);
            ADD_FAILURE() << "no failure";
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(),
                QString("I'm sorry. I could not read that file. It holds more than %1 files.")
                    .arg(ZipExtraction::MAX_ENTRIES));
        }
        EXPECT_EQ(everythingWritten(), QStringList{"target"});
    }
}

// The directory is read to its end, whatever count the end record claims: an archive whose end
// record claims fewer entries than its directory holds (or more) is refused before anything is
// made, rather than read in part. The same holds of the ZIP64 end record, through which an archive
// of the right count reads as any other.
TEST_F(ZipExtractionTest, TheDirectoryAndItsEndRecordAgree)
{
    QList<ZipEntry> const entries = {{"SN1.csv", "m"}, {"LAP_1_A.csv", "1"}, {"LAP_2_A.csv", "2"}};
    QString const disagree = "I'm sorry. I could not read that file. Its directory lists 3 files where its end says %1.";
    struct Case
    {
        char const* what;
        QByteArray archive;
        QString message;
    };
    Case const cases[] = {
        {"one entry too few", zipArchive(entries, 2), disagree.arg(2)},
        {"one too many", zipArchive(entries, 4), disagree.arg(4)},
        {"ZIP64, one too few", zip64Archive(entries, 2), disagree.arg(2)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(c.archive), c.message);
        EXPECT_EQ(everythingWritten(), QStringList{"target"});
    }
    QStringList const files = defer(zip64Archive(entries));
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(contents(files.at(2)), "2");
}

// A directory record that claims more compressed data than the archive holds after the entry's data
// start marks a damaged entry, refused before a byte is written. 2 MiB of zeros deflate to about
// 2 KiB and are followed by 64 KiB of another entry and the directory.
TEST_F(ZipExtractionTest, ClaimsPastTheArchiveMarkDamagedEntries)
{
    m_budget = GzipInflater::Budget{qint64(64) << 20, 0};
    QByteArray const zeros(2 << 20, '\0');
    QByteArray other(64 << 10, '\0');
    for (int i = 0; i < other.size(); ++i)
        other[i] = char(i * 7919 % 251);
    QByteArray const honest = zipArchive({{"LAP_1_A.csv", zeros, true}, {"LAP_2_A.csv", other}});
    int const present = honest.size() - dataOffset(honest, 0);
    struct Case
    {
        char const* name;
        quint32 claim;
        bool readable;
    };
    Case const cases[] = {
        {"to the archive's last byte", quint32(present), true},
        {"one byte past it", quint32(present + 1), false},
        {"16 MiB", 16u << 20, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(target()).removeRecursively();
        QDir().mkpath(target());
        m_budget.used = 0;
        QByteArray archive = honest;
        claimCompressedSize(archive, 0, c.claim);
        QStringList const files = defer(archive);
        ASSERT_EQ(files.size(), 2);
        EXPECT_EQ(contents(files.at(0)) == zeros, c.readable);
        EXPECT_EQ(m_budget.used, c.readable ? zeros.size() : 0);
        EXPECT_EQ(contents(files.at(1)), other);
    }
}

// Entries that all point at the same data unpack, together, to no more than the budget charged
// against the archive's size allows (1,024 times it): 100 entries of one deflated MiB of zeros in
// an archive of about 7 KB.
TEST_F(ZipExtractionTest, EntriesSharingTheirDataUnpackToNoMoreThanTheArchiveAllows)
{
    QByteArray const data(1 << 20, '\0');
    // Names of one length, as the header before the data has.
    QList<QByteArray> names;
    for (int i = 0; i < 100; ++i)
        names.append("LAP_" + QByteArray::number(i).rightJustified(3, '0') + "_A.csv");
    QByteArray const archive = sharedDataArchive(data, names, true);
    m_budget = GzipInflater::budgetFor(archive.size(), qint64(1) << 40, -1);
    qint64 const allowance = m_budget.limit();
    ASSERT_LT(allowance, 100 * qint64(data.size()));
    QStringList const files = defer(archive);
    ASSERT_EQ(files.size(), 100);
    int readable = 0;
    for (QString const& file : files) {
        QByteArray const read = contents(file);
        if (read == data)
            ++readable;
        else
            EXPECT_TRUE(read.startsWith("(refused) I'm sorry. I could not read that file. It unpacks to more than"))
                << read.left(200).constData();
    }
    EXPECT_LE(readable * qint64(data.size()), allowance);
    EXPECT_GT((readable + 1) * qint64(data.size()), allowance);
    // The refused entry is stopped at its first byte past the bound, and the ones after it at once.
    EXPECT_LE(m_budget.used, allowance + 100);
}

// The archive is read once for all its entries, which come from the archive that was walked even
// when its file is replaced before they are opened.
TEST_F(ZipExtractionTest, EntriesComeFromTheArchiveThatWasWalked)
{
    QStringList const files = defer(QList<ZipEntry>{{"SN1.csv", "metadata", true}, {"LAP_1_A.csv", "1,2\n3,4\n"}});
    ASSERT_EQ(files.size(), 2);
    QString const path = m_folder.filePath("archive.zip");
    ASSERT_TRUE(QFile::remove(path));
    write(zipArchive({{"README.txt", "another archive altogether"}, {"LAP_1_A.csv", "9", true}, {"SN1.csv", "other"}}));
    EXPECT_EQ(contents(files.at(1)), "1,2\n3,4\n");
    EXPECT_EQ(contents(files.at(0)), "metadata");
}

// Unpacking tells how far into the entry's compressed data it is, block by block; what it throws
// leaves the open that unpacks the entry.
TEST_F(ZipExtractionTest, UnpackingReportsItsShareAndCanBeStopped)
{
    // About 900 KB of varied text (within the budget), unpacked in blocks of 64 KiB.
    QByteArray text;
    for (int i = 0; text.size() < 900000; ++i)
        text += QByteArray::number(i * 7919 % 100003) + ",";
    QString const path = write(zipArchive({{"LAP_1_A.csv", text, true}}));
    QList<double> shares;
    QStringList files
        = ZipExtraction::deferArchive(path, target(), m_scope, {}, [&](double share) { shares.append(share); });
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(contents(files.first()), text);
    ASSERT_GT(shares.size(), 10);
    EXPECT_EQ(shares.first(), 0.0);
    EXPECT_EQ(shares.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_LT(shares.at(shares.size() / 2), 0.9);

    QDir(target()).removeRecursively();
    QDir().mkpath(target());
    int calls = 0;
    files = ZipExtraction::deferArchive(path, target(), m_scope, {}, [&](double) {
        if (++calls == 3)
            throw ParsingCancelledException();
    });
    ASSERT_EQ(files.size(), 1);
    Parser::FileWithProgressReport file(files.first(), nullptr, nullptr);
    EXPECT_THROW(file.open(QIODevice::ReadOnly), ParsingCancelledException);
    // What was written before the stop stays for the caller's folder to take away.
    EXPECT_GT(QFileInfo(files.first()).size(), 0);
    EXPECT_LT(QFileInfo(files.first()).size(), text.size());
}

} // namespace
