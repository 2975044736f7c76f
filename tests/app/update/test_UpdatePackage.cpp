// The checks a package passes before it is handed on: the file itself in the private update
// folder, and a newer version of this program's Debian package.

#include "update/UpdatePackage.h"

#include "support_DebianPackage.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace update_package_test {

using pellwick::test::debianPackage;
using Check = UpdatePackage::Check;

namespace {

// Each test writes small files into the folder that UpdatePackage::folder() names, asks
// UpdatePackage's static functions about them and compares the answers with a table. The first
// test varies a file's place, type, mode, owner and bytes. The later ones build Debian packages
// with debianPackage and vary their name, version and relation fields. The fixture deletes that
// folder with all it holds before and after each test, so nothing worth keeping may lie there. The
// dependency parser works on plain text and is tested without the fixture.
QByteArray const BYTES = "downloaded package";

QString sha256(QByteArray const& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Opening with WriteOnly empties an existing file, so loops below can reuse one name for each row.
// The default mode is the one the passing package has. A failure is recorded but does not stop the
// caller, since ASSERT macros need a function returning void.
QString writePackage(QString const& path, QByteArray const& bytes, mode_t mode = 0600)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Sets the exact mode: the mode of a new file depends on the umask, and a rewritten file keeps
    // its old one.
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path;
}

class UpdatePackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an aborted run may have left, including a folder mode the first test
        // loosens. If preparing then fails, the ASSERT keeps the test body from running.
        QDir(UpdatePackage::folder()).removeRecursively();
        ASSERT_TRUE(UpdatePackage::prepareFolder());
    }
    void TearDown() override { QDir(UpdatePackage::folder()).removeRecursively(); }

    static QString inFolder(QString const& name) { return UpdatePackage::folder() + QLatin1Char('/') + name; }
};

TEST_F(UpdatePackageTest, OnlyTheDownloadedFileItselfPasses)
{
    QString const good = writePackage(inFolder(QStringLiteral("PellwickUpdate_Ab12Cd.deb")), BYTES);
    QTemporaryDir elsewhere;
    struct Case
    {
        char const* what;
        // Called only when the loop reaches the row, so a skipped row touches nothing on disk. The
        // lambdas hold references to good and elsewhere, which must outlive the loop.
        std::function<QString()> make;
        Check expected;
        bool needsRoot = false;
    };
    // Each failing row should differ from the good package in one respect, so that the expected
    // answer has a single cause. The misplaced files that get written, for example, have the right
    // bytes and mode.
    Case const cases[] = {
        {"the package", [&] { return good; }, Check::Ok},
        {"gone", [&] { return inFolder(QStringLiteral("PellwickUpdate_zzzzzz.deb")); }, Check::Missing},
        {"other bytes", [&] { return writePackage(inFolder(QStringLiteral("PellwickUpdate_Other1.deb")), "other"); },
            Check::WrongContent},
        {"a link to the package",
            [&] {
                QString const link = inFolder(QStringLiteral("PellwickUpdate_Link01.deb"));
                // The link's target would pass every check, so a check that followed links would
                // wrongly answer Ok here.
                EXPECT_TRUE(QFile::link(good, link));
                return link;
            },
            Check::NotRegular},
        {"a folder",
            [&] {
                QString const folder = inFolder(QStringLiteral("PellwickUpdate_Folder.deb"));
                EXPECT_TRUE(QDir().mkpath(folder));
                return folder;
            },
            Check::NotRegular},
        {"readable by others",
            [&] { return writePackage(inFolder(QStringLiteral("PellwickUpdate_Open01.deb")), BYTES, 0644); },
            Check::WrongMode},
        {"owned by another user",
            [&] {
                QString const path = writePackage(inFolder(QStringLiteral("PellwickUpdate_Nobody.deb")), BYTES);
                EXPECT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
                return path;
            },
            Check::ForeignOwner, true},
        {"outside the folder",
            [&] { return writePackage(elsewhere.filePath(QStringLiteral("PellwickUpdate_Ab12Cd.deb")), BYTES); },
            Check::Misplaced},
        {"another name", [&] { return writePackage(inFolder(QStringLiteral("PellwickUpdate_Ab1.deb")), BYTES); },
            Check::Misplaced},
        {"a name with more after it",
            [&] { return writePackage(inFolder(QStringLiteral("PellwickUpdate_Ab12Cd.deb.sh")), BYTES); },
            Check::Misplaced},
        {"a relative path", [] { return QStringLiteral("Updates/PellwickUpdate_Ab12Cd.deb"); }, Check::Misplaced},
        {"an empty path", [] { return QString(); }, Check::Misplaced},
    };
    for (Case const& c : cases) {
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can hand a file to another user
        // The expected hash is that of BYTES in every row, even where the file holds something
        // else.
        EXPECT_EQ(UpdatePackage::check(c.make(), sha256(BYTES)), c.expected) << c.what;
    }

    // A folder others may enter is no place to trust a package in.
    ASSERT_EQ(::chmod(QFile::encodeName(UpdatePackage::folder()).constData(), 0755), 0);
    EXPECT_EQ(UpdatePackage::check(good, sha256(BYTES)), Check::Misplaced);
    // Preparing an existing folder must tighten its mode again and keep its contents, since the
    // same file passes afterwards.
    EXPECT_TRUE(UpdatePackage::prepareFolder());
    EXPECT_EQ(UpdatePackage::check(good, sha256(BYTES)), Check::Ok);
}

TEST_F(UpdatePackageTest, OnlyANewerVersionOfThisProgramIsInstalled)
{
    struct Case
    {
        QString package;
        QString version;
        bool accepted;
    };
    // The rows fit a running version of 125: 125 itself is refused and 125.1 accepted. They must
    // move along with the program's version. In Debian's ordering the epoch in 1:100 outranks any
    // version without one, and a tilde sorts before the end, so 125~beta1 is older than 125. The
    // last row is newer but has another package name.
    for (Case const& c : {Case{"pellwick", "126", true}, Case{"pellwick", "125.1", true},
             Case{"pellwick", "1:100", true}, Case{"pellwick", "125", false}, Case{"pellwick", "124.9", false},
             Case{"pellwick", "125~beta1", false}, Case{"pellwick-tools", "200", false}}) {
        QString const path = writePackage(inFolder(QStringLiteral("PellwickUpdate_Versio.deb")),
            debianPackage(c.package, c.version, 10));
        EXPECT_EQ(UpdatePackage::isNewerVersionOfThisProgram(path), c.accepted)
            << c.package.toStdString() << " " << c.version.toStdString();
    }
    // Starts with the signature of an ar archive, so looking at the first bytes alone would not
    // reject it. For such a file each function must give the answer that stops the installation,
    // which for removesOrReplacesOthers is true.
    QString const junk = writePackage(inFolder(QStringLiteral("PellwickUpdate_Junk01.deb")), "!<arch>\njunk");
    EXPECT_FALSE(UpdatePackage::isNewerVersionOfThisProgram(junk));
    EXPECT_TRUE(UpdatePackage::removesOrReplacesOthers(junk));
    EXPECT_FALSE(UpdatePackage::dependsOnlyOn(junk, QStringLiteral("libc6")));
    EXPECT_FALSE(UpdatePackage::isNewerVersionOfThisProgram(inFolder(QStringLiteral("PellwickUpdate_Gone01.deb"))));
}

TEST(UpdatePackageFields, DependencyNamesOfAField)
{
    struct Case
    {
        char const* field;
        QStringList names;
    };
    // Versions and the :any suffix are dropped, and alternatives are listed in order like separate
    // entries. One malformed part empties the whole result, even where a name such as libc6 could
    // be read before it.
    for (Case const& c : {Case{"", {}}, Case{"libc6", {"libc6"}},
             Case{"libc6 (>= 2.34), libqt5core5a (>= 5.15.1)", {"libc6", "libqt5core5a"}},
             Case{"aa | bb (<< 2), cc:any", {"aa", "bb", "cc"}}, Case{"libc6, ", {"libc6"}},
             // Not a field: nothing, so that nothing passes for allowed.
             Case{"libc6 [amd64]", {}}, Case{"Libc6", {}}, Case{"libc6 (>= 2) extra", {}}}) {
        EXPECT_EQ(UpdatePackage::dependencyNames(QString::fromLatin1(c.field)), c.names) << c.field;
    }
}

TEST_F(UpdatePackageTest, OnlyAPackageThatRemovesNothingAndNeedsNothingNewIsInstalled)
{
    QString const allowed = QStringLiteral("libc6 (>= 2.34), libqt5core5a (>= 5.15.1), pkexec, libqt5sql5-sqlite | libqt5sql5-mysql");
    struct Case
    {
        char const* fields;
        bool removes;
        bool dependsOnlyOnAllowed;
    };
    // Only names count: libc6 (>= 2.36) passes although the allowed text says 2.34. Every
    // alternative must be allowed, so libc6 | netcat-openbsd fails. The two answers are
    // independent: Replaces: libc6 counts as replacing although libc6 is an allowed dependency.
    for (Case const& c : {Case{"", false, true}, Case{"Depends: libc6 (>= 2.36), pkexec\n", false, true},
             Case{"Depends: libqt5sql5-mysql\nPre-Depends: libc6\n", false, true},
             Case{"Depends: libc6, netcat-openbsd\n", false, false},
             Case{"Depends: libc6 | netcat-openbsd\n", false, false},
             Case{"Pre-Depends: openssh-server\n", false, false}, Case{"Conflicts: openssh-server\n", true, true},
             Case{"Breaks: sudo (<< 99)\n", true, true}, Case{"Replaces: libc6\n", true, true},
             Case{"Recommends: openssh-server\nSuggests: netcat-openbsd\n", false, true}}) {
        QString const path = writePackage(inFolder(QStringLiteral("PellwickUpdate_Fields.deb")),
            debianPackage(QStringLiteral("pellwick"), QStringLiteral("126"), 10, QString::fromLatin1(c.fields)));
        EXPECT_EQ(UpdatePackage::removesOrReplacesOthers(path), c.removes) << c.fields;
        EXPECT_EQ(UpdatePackage::dependsOnlyOn(path, allowed), c.dependsOnlyOnAllowed) << c.fields;
        // A program not installed from its package installs no update.
        EXPECT_FALSE(UpdatePackage::dependsOnlyOn(path, QString())) << c.fields;
    }
}

} // namespace

} // namespace update_package_test
