#include "model/export/FolderArchive.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace folder_archive_test {

using pellwick::test::MessageCatcher;

namespace {

void writeFile(QString const& path, QByteArray const& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// The big-endian bytes of an int32.
QByteArray int32Bytes(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
    return bytes;
}

// A record written out by hand: uint32 byte count and UTF-16BE path, uint32 byte count and data.
QByteArray record(QString const& path, QByteArray const& data)
{
    QByteArray bytes = int32Bytes(quint32(path.size() * 2));
    for (QChar const c : path) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    bytes += int32Bytes(quint32(data.size()));
    bytes += data;
    return bytes;
}

QByteArray const HEADER = QByteArray::fromHex("C3D46FD500000001");
qint64 const NO_LIMIT = std::numeric_limits<qint64>::max();

class FolderArchiveTest : public ::testing::Test
{
protected:
    QTemporaryDir temp;
    QString path(QString const& relative) const { return temp.path() + QLatin1Char('/') + relative; }

    // Unpacks hand-made archive bytes into "out".
    bool unpack(QByteArray const& bytes)
    {
        writeFile(path("in.archive"), bytes);
        QFile archive(path("in.archive"));
        return decompressFolder(archive, QDir(path("out")), NO_LIMIT);
    }
    // After a failure: "out", which the unpacking made, is gone again with all it held.
    bool nothingLeft() const { return !QFileInfo::exists(path("out")); }
};

} // namespace

TEST_F(FolderArchiveTest, EmptyFolderIsTheHeaderAlone)
{
    QDir().mkpath(path("empty"));
    QFile archive(path("empty.archive"));
    ASSERT_TRUE(compressFolder(QDir(path("empty")), archive));
    EXPECT_EQ(readFile(archive.fileName()), HEADER);
}

TEST_F(FolderArchiveTest, RecordsFollowTheLayoutAndRoundTrip)
{
    writeFile(path("src/a.txt"), "alpha");
    writeFile(path("src/sub/b.txt"), "bravo bravo bravo");
    writeFile(path("src/empty.bin"), QByteArray());
    QFile archive(path("src.archive"));
    ASSERT_TRUE(compressFolder(QDir(path("src")), archive));

    // Subfolders first, then the folder's own files by name, ignoring case.
    QByteArray const expected = HEADER + record("/sub/b.txt", qCompress(QByteArray("bravo bravo bravo")))
        + record("/a.txt", qCompress(QByteArray("alpha"))) + record("/empty.bin", qCompress(QByteArray()));
    EXPECT_EQ(readFile(archive.fileName()).toHex(), expected.toHex());

    QFile packed(path("src.archive"));
    ASSERT_TRUE(decompressFolder(packed, QDir(path("out/deeper")), NO_LIMIT));
    EXPECT_EQ(readFile(path("out/deeper/a.txt")), QByteArray("alpha"));
    EXPECT_EQ(readFile(path("out/deeper/sub/b.txt")), QByteArray("bravo bravo bravo"));
    EXPECT_EQ(readFile(path("out/deeper/empty.bin")), QByteArray());
}

TEST_F(FolderArchiveTest, HandWrittenArchiveUnpacks)
{
    QByteArray const bytes = HEADER + record("/a.txt", qCompress(QByteArray("one")))
        + record("/sub/deep/c.txt", qCompress(QByteArray(5000, 'x')));
    ASSERT_TRUE(unpack(bytes));
    EXPECT_EQ(readFile(path("out/a.txt")), QByteArray("one"));
    EXPECT_EQ(readFile(path("out/sub/deep/c.txt")), QByteArray(5000, 'x'));
}

TEST_F(FolderArchiveTest, BadHeaderIsRefusedAndNothingWritten)
{
    struct Case
    {
        char const* name;
        QByteArray header;
        char const* warning;
    };
    Case const cases[] = {
        {"magic", QByteArray::fromHex("C3D46FD600000001"),
            "Decompressing src file error: unexpected magic -1009487914 or version 1"},
        {"version", QByteArray::fromHex("C3D46FD500000002"),
            "Decompressing src file error: unexpected magic -1009487915 or version 2"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCatcher catcher;
        EXPECT_FALSE(unpack(c.header + record("/a.txt", qCompress(QByteArray("one")))));
        EXPECT_EQ(catcher.texts(QtWarningMsg), QStringList{QString::fromLatin1(c.warning)});
        EXPECT_TRUE(nothingLeft());
    }
}

TEST_F(FolderArchiveTest, PathsLeavingTheFolderAreRefusedAndNothingWritten)
{
    QByteArray const good = record("/a.txt", qCompress(QByteArray("one")));
    char const* const paths[] = {
        "/../x",
        "/sub/../../x",
        "../x",
        "x",
        "/",
        "//etc/passwd",
        "/sub//x",
        "/./x",
        "/sub/..",
        "/a\\..\\..\\x",
    };
    for (char const* bad : paths) {
        SCOPED_TRACE(bad);
        MessageCatcher catcher;
        // The valid record comes first: nothing may be written before the bad one is found.
        EXPECT_FALSE(unpack(HEADER + good + record(QString::fromLatin1(bad), qCompress(QByteArray("evil")))));
        EXPECT_FALSE(catcher.problems().isEmpty());
        EXPECT_TRUE(nothingLeft());
        EXPECT_FALSE(QFile::exists(path("x")));
    }
}

TEST_F(FolderArchiveTest, DamagedOrTruncatedDataFailsAndNothingWritten)
{
    QByteArray const good = record("/a.txt", qCompress(QByteArray("one")));
    QByteArray corrupt = qCompress(QByteArray(1000, 'z'));
    for (int i = 6; i < corrupt.size(); ++i)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    QByteArray const full = HEADER + good + record("/b.txt", qCompress(QByteArray("two")));
    struct Case
    {
        char const* name;
        QByteArray bytes;
    };
    Case const cases[] = {
        {"corrupt zlib stream", HEADER + good + record("/b.txt", corrupt)},
        {"size claim too large", HEADER + good + record("/b.txt", int32Bytes(0x7FFFFFFF) + corrupt.mid(4))},
        {"longer than the size",
            HEADER + good + record("/b.txt", int32Bytes(10) + qCompress(QByteArray(100000, 'z')).mid(4))},
        {"shorter than the size", HEADER + good + record("/b.txt", int32Bytes(1001) + qCompress("z").mid(4))},
        {"data under four bytes", HEADER + good + record("/b.txt", QByteArray("ab"))},
        {"truncated record", full.left(full.size() - 3)},
        {"truncated path", HEADER + good + int32Bytes(400) + "ab"},
        {"odd path length", HEADER + good + int32Bytes(3) + "abc"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCatcher catcher;
        EXPECT_FALSE(unpack(c.bytes));
        EXPECT_FALSE(catcher.problems().isEmpty());
        EXPECT_TRUE(nothingLeft());
    }
}

// All records share one budget: twenty files of 1 MiB of zeros (each far under the limit, the
// archive tiny) stop at 8 MiB, and nothing is left behind. Up to the limit they unpack.
TEST_F(FolderArchiveTest, RecordsShareOneBudget)
{
    qint64 const mebibyte = 1024 * 1024;
    QByteArray const zeros = qCompress(QByteArray(int(mebibyte), '\0'));
    QByteArray archive = HEADER;
    for (int i = 0; i < 20; ++i)
        archive += record(QStringLiteral("/sub/zeros%1.bin").arg(i), zeros);
    writeFile(path("zeros.archive"), archive);
    {
        MessageCatcher catcher;
        QFile file(path("zeros.archive"));
        EXPECT_FALSE(decompressFolder(file, QDir(path("out")), 8 * mebibyte));
        EXPECT_EQ(catcher.texts(QtWarningMsg),
            QStringList{QStringLiteral("Decompressing src file error: the files unpack to more than 8388608 bytes, "
                                       "the limit of unpacked data.")});
        EXPECT_TRUE(nothingLeft());
    }
    // The twenty files and their folder.
    QFile file(path("zeros.archive"));
    EXPECT_TRUE(decompressFolder(file, QDir(path("out")), 20 * mebibyte + 4096));
    EXPECT_EQ(QDir(path("out/sub")).entryList(QDir::Files | QDir::Hidden).size(), 20);
    EXPECT_EQ(QFileInfo(path("out/sub/zeros19.bin")).size(), mebibyte);
}

// Folders cost the budget as the least file does: a small archive of deeply nested records (here
// 3 empty files, each 10 folders down) cannot make folders without end. Each folder is charged
// once, when it is made.
TEST_F(FolderArchiveTest, FoldersAreChargedAgainstTheBudget)
{
    qint64 const block = 4096;
    QByteArray nested = HEADER;
    for (int i = 0; i < 3; ++i)
        nested += record(QStringLiteral("/f%1").arg(i) + QStringLiteral("/d").repeated(9) + QStringLiteral("/x"),
            qCompress(QByteArray()));
    QByteArray const shared = HEADER + record("/a/b/one.txt", qCompress(QByteArray("one")))
        + record("/a/b/two.txt", qCompress(QByteArray("two"))) + record("/a/three.txt", qCompress(QByteArray("three")));
    struct Case
    {
        char const* what;
        QByteArray bytes;
        qint64 limit;
        bool unpacks;
    };
    Case const cases[] = {
        // The files alone would take 3 blocks; their 30 folders ten times more.
        {"3 nested records, room for 20 blocks", nested, 20 * block, false},
        {"3 nested records, room for their folders too", nested, 33 * block, true},
        {"two folders and three files, a byte short", shared, 5 * block - 1, false},
        {"two folders and three files, exactly", shared, 5 * block, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path("out")).removeRecursively();
        MessageCatcher catcher;
        writeFile(path("in.archive"), c.bytes);
        QFile archive(path("in.archive"));
        EXPECT_EQ(decompressFolder(archive, QDir(path("out")), c.limit), c.unpacks);
        if (c.unpacks) {
            EXPECT_TRUE(catcher.problems().isEmpty());
            continue;
        }
        EXPECT_EQ(catcher.texts(QtWarningMsg),
            QStringList{QStringLiteral("Decompressing src file error: the files unpack to more than %1 bytes, "
                                       "the limit of unpacked data.")
                            .arg(c.limit)});
        EXPECT_TRUE(nothingLeft());
    }
    EXPECT_EQ(readFile(path("out/a/b/two.txt")), QByteArray("two"));
}

// A run's source files are a handful of logger files: an archive may make 64 files and folders
// together, under names of at most 255 characters, and whatever is past that is refused with
// nothing left behind, however small the archive and however large the limit.
TEST_F(FolderArchiveTest, FilesFoldersAndNamesAreBounded)
{
    QByteArray const empty = qCompress(QByteArray());
    auto files = [&](int count) {
        QByteArray bytes = HEADER;
        for (int i = 0; i < count; ++i)
            bytes += record(QStringLiteral("/f%1.bin").arg(i), empty);
        return bytes;
    };
    // `folders` folders, one in the other, and a file in the deepest.
    auto nested = [&](int folders) {
        return HEADER + record(QStringLiteral("/d").repeated(folders) + QStringLiteral("/x.bin"), empty);
    };
    QString const tooMany = QStringLiteral(
        "Decompressing src file error: the archive holds more than 64 files and folders, the most a run's source "
        "files take.");
    QString const longName(256, QLatin1Char('n'));
    struct Case
    {
        char const* what;
        QByteArray bytes;
        bool unpacks;
        QString warning;
    };
    Case const cases[] = {
        {"64 files", files(64), true, {}},
        {"65 files", files(65), false, tooMany},
        {"a file in 63 folders", nested(63), true, {}},
        {"a file in 64 folders", nested(64), false, tooMany},
        {"a name of 255 characters", HEADER + record("/" + longName.left(255), empty), true, {}},
        {"a name of 256 characters", HEADER + record("/" + longName, empty), false,
            "Decompressing src file error: refused path \"/" + longName + "\""},
        {"a folder name of 256 characters", HEADER + record("/" + longName + "/x", empty), false,
            "Decompressing src file error: refused path \"/" + longName + "/x\""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path("out")).removeRecursively();
        MessageCatcher catcher;
        EXPECT_EQ(unpack(c.bytes), c.unpacks);
        if (c.unpacks) {
            EXPECT_TRUE(catcher.problems().isEmpty());
            EXPECT_FALSE(QDir(path("out")).isEmpty());
            continue;
        }
        EXPECT_EQ(catcher.texts(QtWarningMsg), QStringList{c.warning});
        EXPECT_TRUE(nothingLeft());
    }
}

// An archive whose files may only lie in the folder itself refuses any record in a subfolder,
// and leaves nothing of the records before it.
TEST_F(FolderArchiveTest, RefusedSubfoldersFailTheArchive)
{
    QByteArray const top = HEADER + record("/a.txt", qCompress(QByteArray("one"))) + record("/b.txt", qCompress(QByteArray("two")));
    writeFile(path("top.archive"), top);
    QFile plain(path("top.archive"));
    ASSERT_TRUE(decompressFolder(plain, QDir(path("out")), NO_LIMIT, ArchiveSubfolders::Refused));
    EXPECT_EQ(readFile(path("out/b.txt")), QByteArray("two"));
    QDir(path("out")).removeRecursively();

    MessageCatcher catcher;
    writeFile(path("sub.archive"), top + record("/sub/c.txt", qCompress(QByteArray("three"))));
    QFile nested(path("sub.archive"));
    EXPECT_FALSE(decompressFolder(nested, QDir(path("out")), NO_LIMIT, ArchiveSubfolders::Refused));
    EXPECT_EQ(catcher.texts(QtWarningMsg),
        QStringList{QStringLiteral("Decompressing src file error: refused path in a subfolder \"/sub/c.txt\"")});
    EXPECT_TRUE(nothingLeft());
}

// A failed unpacking takes away the folders it made for the target, and only those: a folder that
// was there before stays, empty as it was.
TEST_F(FolderArchiveTest, FailureRemovesOnlyTheFoldersItMade)
{
    QByteArray const damaged = HEADER + record("/a.txt", qCompress(QByteArray("one"))) + record("/../x", QByteArray());
    writeFile(path("in.archive"), damaged);
    ASSERT_TRUE(QDir().mkpath(path("kept")));
    struct Case
    {
        char const* target;
        char const* gone; // the outermost folder the call made
    };
    Case const cases[] = {
        {"kept", nullptr},
        {"kept/one", "kept/one"},
        {"kept/one/two/three", "kept/one"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.target);
        MessageCatcher catcher;
        QFile archive(path("in.archive"));
        EXPECT_FALSE(decompressFolder(archive, QDir(path(c.target)), NO_LIMIT));
        EXPECT_FALSE(catcher.problems().isEmpty());
        EXPECT_TRUE(QDir(path("kept")).exists());
        EXPECT_TRUE(QDir(path("kept")).isEmpty());
        if (c.gone)
            EXPECT_FALSE(QFileInfo::exists(path(c.gone)));
    }
}

TEST_F(FolderArchiveTest, MissingInputsFail)
{
    QFile archive(path("none.archive"));
    EXPECT_FALSE(compressFolder(QDir(path("missing")), archive));
    EXPECT_FALSE(decompressFolder(archive, QDir(path("out")), NO_LIMIT));
    EXPECT_FALSE(QFile::exists(path("out")));
}

// An entry that cannot be read as a file ends the archive with a failure; what was written before
// it stays. The pipe and the dangling link stop the superuser as well, so the case runs as root.
TEST_F(FolderArchiveTest, UnreadableEntryFailsAndKeepsEarlierRecords)
{
    struct Case
    {
        char const* what;
        std::function<bool(QString const&)> make;
        bool stopsRoot;
    };
    Case const cases[] = {
        {"a named pipe", [](QString const& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, true},
        {"a link to nothing", [](QString const& p) { return QFile::link(p + QStringLiteral(".gone"), p); }, true},
        {"a file without read permission",
            [](QString const& p) {
                writeFile(p, "bravo");
                return QFile(p).setPermissions(QFileDevice::Permissions());
            },
            false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.stopsRoot && ::geteuid() == 0)
            continue; // permissions do not stop the superuser
        QDir(path("src")).removeRecursively();
        writeFile(path("src/a.txt"), "alpha");
        ASSERT_TRUE(c.make(path("src/b.txt")));
        QFile archive(path("src.archive"));
        EXPECT_FALSE(compressFolder(QDir(path("src")), archive));
        EXPECT_EQ(readFile(archive.fileName()), HEADER + record("/a.txt", qCompress(QByteArray("alpha"))));
    }
}

} // namespace folder_archive_test
