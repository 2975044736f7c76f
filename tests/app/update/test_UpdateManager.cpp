/*
 * Drives the update manager through its whole course: asking the service, checking the signature
 * of the answer, downloading the package, checking it and handing it to the installer at quit. The
 * fixture announces and serves a valid newer package, and each test changes one answer, key or
 * file and looks at the states passed through. Installer starts are only recorded, never carried
 * out. The settings and the update folder outlive a manager, so they are cleared around every
 * test.
 */
#include "update/UpdateManager.h"

#include "settings/JyxSettings.h"
#include "settings/settingnames.h"
#include "update/UpdatePackage.h"
#include "update/UpdateSignature.h"
#include "TestSupport.h"
#include "LoopbackHttpsServer.h"
#include "support_DebianPackage.h"
#include "UpdateTestKey.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace update_manager_test {

using pellwick::test::debianPackage;
using pellwick::test::LoopbackHttpsServer;
using pellwick::test::MessageCatcher;

namespace {

// A newer version of this program's package.
QByteArray package()
{
    // Packages are built once per argument set, so repeated calls return the same bytes. The
    // announced hash, the served body and the comparisons with the downloaded file all depend on
    // that.
    return debianPackage(QStringLiteral("pellwick"), QStringLiteral("126"));
}

QString sha256(QByteArray const& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// One start of the installer as the manager asked for it, recorded in place of being run.
struct RunnerCall
{
    QString program;
    QStringList arguments;
};

class UpdateManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the test as well as after it, since a run that was broken off leaves its
        // files and settings behind.
        QDir(UpdatePackage::folder()).removeRecursively();
        JyxSettings().clear();
        announce(package());
        m_server.setResponse(QStringLiteral("/pkg/Pellwick.deb"), {200, package(), {}});
    }
    void TearDown() override
    {
        JyxSettings().clear();
        QDir(UpdatePackage::folder()).removeRecursively();
    }

    // The answer announcing a package of these bytes, signed with the tests' update key unless
    // another signature (base64) is given.
    void announce(QByteArray const& expected, QString const& path = QStringLiteral("/pkg/Pellwick.deb"),
                  QString const& signature = QString())
    {
        // Null and empty differ here. The default argument is null and gets a valid signature,
        // whereas QStringLiteral("") is empty but not null and is announced as it stands, as an
        // answer without a signature.
        QString const hash = sha256(expected);
        QString const signed_ = signature.isNull()
            ? QString::fromLatin1(pellwick::test::signWithUpdateKey(UpdateSignature::signedMessage(hash)).toBase64())
            : signature;
        m_server.setResponse(
            QStringLiteral("/v1/clientStatus"),
            {200,
             QStringLiteral(R"(<Status value="needsupdate" downloadUrl="%1%2" sha256="%3" signature="%4"/>)")
                 .arg(m_server.baseUrl(), path, hash, signed_)
                 .toUtf8(),
             {}});
    }

    // An empty base URL stands for the fixture's own server. The manager keeps a callback into the
    // fixture, so it must not outlive the test.
    std::unique_ptr<UpdateManager> makeManager(QString const& baseUrl = QString(),
                                               QByteArray const& publicKey = pellwick::test::updatePublicKey())
    {
        auto manager = std::make_unique<UpdateManager>(nullptr, baseUrl.isEmpty() ? m_server.baseUrl() : baseUrl,
                                                       LoopbackHttpsServer::trustedCas(),
                                                       [this](QString const& program, QStringList const& arguments) {
                                                           // Takes the place of the real start, so that
                                                           // quitting in a test never launches pkexec.
                                                           // Returning true reports the start as successful.
                                                           m_calls.append({program, arguments});
                                                           return true;
                                                       },
                                                       publicKey);
        // A fixed text makes the outcome of the dependency check independent of what is installed
        // on the machine that runs the tests.
        manager->setInstalledDepends(INSTALLED_DEPENDS);
        return manager;
    }

    // What the installed package of the running program needs, as dpkg would report it.
    static inline QString const INSTALLED_DEPENDS
        = QStringLiteral("libc6 (>= 2.34), libqt5core5a (>= 5.15.1), pkexec, libqt5sql5-sqlite | libqt5sql5-mysql");

    // Checks and waits until the manager settles; returns the states it passed through.
    QList<int> check(UpdateManager& manager)
    {
        // The spy is connected before the check starts, because the change to Checking may come
        // from within the call itself.
        QSignalSpy spy(&manager, &UpdateManager::stateChanged);
        manager.checkForUpdate();
        EXPECT_TRUE(QTest::qWaitFor(
            [&manager] {
                UpdateManager::State const state = manager.state();
                // Any other state counts as settled, be it UpToDate, Error, ReadyToInstall or
                // Unavailable. A manager that hangs fails the expectation after 30 seconds.
                return state != UpdateManager::Checking && state != UpdateManager::Downloading;
            },
            30000));
        QList<int> states;
        for (QList<QVariant> const& arguments : spy)
            states.append(arguments.first().value<UpdateManager::State>());
        return states;
    }

    // A missing folder gives an empty list as well, so tests that expect no files do not depend on
    // whether the folder was made.
    static QStringList packageFiles()
    {
        return QDir(UpdatePackage::folder()).entryList({QStringLiteral("PellwickUpdate_*")}, QDir::Files | QDir::Hidden);
    }

    // An unreadable file gives an empty array, which no comparison with the package accepts.
    static QByteArray contents(QString const& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    LoopbackHttpsServer m_server;
    // Gathers the calls of all managers in a test, so a check after a loop covers every pass of
    // it.
    QList<RunnerCall> m_calls;
};

} // namespace

TEST_F(UpdateManagerTest, CurrentVersionGoesFromInitialThroughCheckingToUpToDate)
{
    m_server.setResponse(QStringLiteral("/v1/clientStatus"), {200, R"(<Status value="ok"/>)", {}});
    auto manager = makeManager();
    EXPECT_EQ(manager->state(), UpdateManager::Initial);
    EXPECT_EQ(check(*manager), (QList<int>{UpdateManager::Checking, UpdateManager::UpToDate}));
    EXPECT_FALSE(manager->hasPendingUpdate());
}

TEST_F(UpdateManagerTest, UnusableAnswerEndsInErrorInsteadOfCheckingForever)
{
    // A Status element without a value is neither ok nor an update. The check still has to come to
    // an end.
    m_server.setResponse(QStringLiteral("/v1/clientStatus"), {200, "<Status/>", {}});
    auto manager = makeManager();
    EXPECT_EQ(check(*manager), (QList<int>{UpdateManager::Checking, UpdateManager::Error}));
}

TEST_F(UpdateManagerTest, AnnouncedPackageIsDownloadedIntoAnOwnerOnlyFileOfAPrivateFolder)
{
    auto manager = makeManager();
    EXPECT_EQ(check(*manager),
              (QList<int>{UpdateManager::Checking, UpdateManager::Downloading, UpdateManager::ReadyToInstall}));
    ASSERT_TRUE(manager->hasPendingUpdate());
    QFileInfo const info(manager->packagePath());
    EXPECT_EQ(info.absolutePath(), UpdatePackage::folder());
    // The six characters in the middle vary, as in PellwickUpdate_aB3x9Z.deb, so the name cannot
    // be compared as a whole.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^PellwickUpdate_\\w{6}\\.deb$")).match(info.fileName()).hasMatch())
        << info.fileName().toStdString();
    EXPECT_EQ(contents(info.filePath()), package());
    struct stat file;
    struct stat folder;
    ASSERT_EQ(::stat(QFile::encodeName(info.filePath()).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(UpdatePackage::folder()).constData(), &folder), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits. The
    // comparison is exact: 0600 lets the owner read and write, and any further bit fails.
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    // The package outlives the manager.
    QString const path = info.filePath();
    manager.reset();
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(UpdateManagerTest, FailedDownloadsEndInErrorAndLeaveNoFile)
{
    // With hashAnnounced false the service announces the hash of the real package, so differing
    // bytes fail by their hash. With true the announced hash fits the bytes sent and is properly
    // signed, so the refusal has to come from a check of the package or its size.
    struct Case
    {
        char const* what;
        LoopbackHttpsServer::Response response;
        qint64 ceiling = UpdateManager::PACKAGE_SIZE_CEILING;
        bool hashAnnounced = false; // the service announces the hash of the bytes sent
    };
    QByteArray const other = debianPackage(QStringLiteral("other-program"), QStringLiteral("200"));
    QByteArray const same = debianPackage(QStringLiteral("pellwick"), QStringLiteral("125"));
    QByteArray const older = debianPackage(QStringLiteral("pellwick"), QStringLiteral("124.9"));
    QByteArray const script = QByteArray("#!/bin/sh\n").append(QByteArray(5000, '#'));
    // The truncated body is sent with its own, shorter length, so HTTP sees a complete answer and
    // only the hash tells. "Other bytes" keeps the length and replaces the one byte at index 100.
    Case const cases[] = {
        {"not found", {404, "gone", {}}},
        {"redirect", {302, "", "Location: https://127.0.0.1:1/elsewhere.deb\r\n"}},
        {"other bytes", {200, QByteArray(package()).replace(100, 1, "X"), {}}},
        {"truncated", {200, package().left(package().size() - 1), {}}},
        // Bytes with the announced hash that are no newer version of this program.
        {"another program's package", {200, other, {}}, UpdateManager::PACKAGE_SIZE_CEILING, true},
        {"the running version", {200, same, {}}, UpdateManager::PACKAGE_SIZE_CEILING, true},
        {"an older version", {200, older, {}}, UpdateManager::PACKAGE_SIZE_CEILING, true},
        {"no package at all", {200, script, {}}, UpdateManager::PACKAGE_SIZE_CEILING, true},
        // Newer packages of this program that would remove or replace others, or bring packages the
        // installed one does not need.
        {"conflicts with a package", {200, debianPackage("pellwick", "126", 100, "Conflicts: openssh-server\n"), {}},
         UpdateManager::PACKAGE_SIZE_CEILING, true},
        {"breaks a package", {200, debianPackage("pellwick", "126", 100, "Breaks: sudo (<< 99)\n"), {}},
         UpdateManager::PACKAGE_SIZE_CEILING, true},
        {"replaces a package", {200, debianPackage("pellwick", "126", 100, "Replaces: libc6\n"), {}},
         UpdateManager::PACKAGE_SIZE_CEILING, true},
        {"needs a new package", {200, debianPackage("pellwick", "126", 100, "Depends: libc6, netcat-openbsd\n"), {}},
         UpdateManager::PACKAGE_SIZE_CEILING, true},
        {"pre-needs a new package", {200, debianPackage("pellwick", "126", 100, "Pre-Depends: openssh-server\n"), {}},
         UpdateManager::PACKAGE_SIZE_CEILING, true},
        // Announced larger than the ceiling, then nothing more: only the cap ends the download.
        {"announced above the ceiling", {200, package().left(100), {}, 1 << 20, true}, 64 * 1024},
        // No size announced: the ceiling ends it.
        {"above the ceiling", {200, package(), {}, -2}, 16 * 1024},
    };
    for (Case const& c : cases) {
        MessageCatcher catcher;
        m_server.setResponse(QStringLiteral("/pkg/Pellwick.deb"), c.response);
        announce(c.hashAnnounced ? c.response.body : package());
        auto manager = makeManager();
        // The last two cases set a low ceiling: 1 << 20 = 1048576 announced bytes against 65536,
        // and a package with 70000 bytes of filler against 16384. The others keep the normal
        // ceiling.
        manager->setPackageSizeCeiling(c.ceiling);
        EXPECT_EQ(check(*manager).last(), UpdateManager::Error) << c.what;
        EXPECT_FALSE(manager->hasPendingUpdate()) << c.what;
        EXPECT_EQ(packageFiles(), QStringList()) << c.what;
        // Quitting after a failure must neither start the installer nor leave a saved version
        // behind. The calls are not cleared between cases, so a single one would fail all cases
        // after it too.
        manager->aboutToQuit();
        EXPECT_TRUE(m_calls.isEmpty()) << c.what;
        EXPECT_FALSE(JyxSettings().contains(SAVED_VERSION)) << c.what;
    }
}

TEST_F(UpdateManagerTest, AServiceAddressThatIsNotHttpsIsNeverAsked)
{
    MessageCatcher catcher;
    auto manager = makeManager(m_server.baseUrl().replace(QStringLiteral("https://"), QStringLiteral("http://")));
    // Checking is entered before the address is refused, so whoever follows the states sees the
    // check begin and fail.
    EXPECT_EQ(check(*manager), (QList<int>{UpdateManager::Checking, UpdateManager::Error}));
    EXPECT_TRUE(m_server.requests().isEmpty());
    ASSERT_EQ(catcher.problems().size(), 1);
    EXPECT_TRUE(catcher.problems().first().startsWith(QStringLiteral("The update service address is not https")));
}

TEST_F(UpdateManagerTest, OnlyAnAnswerSignedWithTheBuildsKeyIsFollowed)
{
    QString const hash = sha256(package());
    auto base64 = [](QByteArray const& bytes) { return QString::fromLatin1(bytes.toBase64()); };
    QByteArray const otherKey = QByteArray::fromBase64("O2onvM62pC1io6jQKm8Nc2UyFXcd4kOmOsBIoYtZ2ik=");
    QByteArray flipped = pellwick::test::signWithUpdateKey(UpdateSignature::signedMessage(hash));
    // Flips the lowest bit of the sixth byte. The length stays right and the base64 text stays
    // valid, so only verifying the signature can tell the difference.
    flipped[5] = char(flipped[5] ^ 1);
    struct Case
    {
        char const* what;
        QString signature;
        QByteArray publicKey;
    };
    // All cases but the last pair the right key with an unusable signature; the last one pairs a
    // correct signature with a key that does not belong to it.
    Case const cases[] = {
        {"no signature", QStringLiteral(""), pellwick::test::updatePublicKey()},
        {"not base64", QStringLiteral("***"), pellwick::test::updatePublicKey()},
        {"the signature of another package",
         base64(pellwick::test::signWithUpdateKey(UpdateSignature::signedMessage(QString(64, QLatin1Char('0'))))),
         pellwick::test::updatePublicKey()},
        {"the hash signed without its prefix", base64(pellwick::test::signWithUpdateKey(hash.toLatin1())),
         pellwick::test::updatePublicKey()},
        {"a signature bit changed", base64(flipped), pellwick::test::updatePublicKey()},
        // Signed correctly, but the program was built with another signer's key.
        {"another signer", base64(pellwick::test::signWithUpdateKey(UpdateSignature::signedMessage(hash))), otherKey},
    };
    for (Case const& c : cases) {
        MessageCatcher catcher;
        // Starts the log afresh, so that the single request expected below belongs to this case.
        m_server.clearLog();
        announce(package(), QStringLiteral("/pkg/Pellwick.deb"), c.signature);
        auto manager = makeManager(QString(), c.publicKey);
        EXPECT_EQ(check(*manager), (QList<int>{UpdateManager::Checking, UpdateManager::Error})) << c.what;
        // The package is never fetched.
        ASSERT_EQ(m_server.requests().size(), 1) << c.what;
        EXPECT_EQ(m_server.requests().first().path(), QStringLiteral("/v1/clientStatus")) << c.what;
        EXPECT_TRUE(packageFiles().isEmpty()) << c.what;
        ASSERT_EQ(catcher.problems().size(), 1) << c.what;
        EXPECT_TRUE(catcher.problems().first().startsWith(QStringLiteral("The announced update is not signed"))) << c.what;
    }
    // The same answer signed with the tests' key goes through.
    announce(package());
    auto manager = makeManager();
    EXPECT_EQ(check(*manager).last(), UpdateManager::ReadyToInstall);
}

TEST_F(UpdateManagerTest, ABuildWithoutAnUpdateKeyAsksNobody)
{
    // No key, as in a build from source; a text that is no 32-byte key counts as none.
    for (QByteArray const& key : {QByteArray(), UpdateManager::decodePublicKey("c2hvcnQ="),
                                  UpdateManager::decodePublicKey("not base64 at all!")}) {
        auto manager = makeManager(QString(), key);
        // Not even Checking is entered, so the list holds this one state.
        EXPECT_EQ(check(*manager), (QList<int>{UpdateManager::Unavailable}));
        EXPECT_FALSE(manager->hasPendingUpdate());
        manager->aboutToQuit();
    }
    // Checked after the loop, so it covers all three managers, their quitting included.
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_TRUE(packageFiles().isEmpty());
    EXPECT_EQ(UpdateManager::buildPublicKey(), QByteArray()); // the test build names none
}

TEST_F(UpdateManagerTest, DownloadAfterAFailedOneHoldsOnlyThePackage)
{
    MessageCatcher catcher;
    // These 100000 bytes do not have the announced hash, and they are more than the package with
    // its 70000 bytes of filler. If the second download wrote over the first without cutting the
    // file, the surplus would show in the comparison of the contents.
    m_server.setResponse(QStringLiteral("/pkg/Pellwick.deb"), {200, QByteArray(100000, 'w'), {}});
    auto manager = makeManager();
    EXPECT_EQ(check(*manager).last(), UpdateManager::Error);

    m_server.setResponse(QStringLiteral("/pkg/Pellwick.deb"), {200, package(), {}});
    // The same manager is asked again: Error is no final state, and a new check starts from the
    // beginning.
    EXPECT_EQ(check(*manager).last(), UpdateManager::ReadyToInstall);
    EXPECT_EQ(contents(manager->packagePath()), package());
    // A single file is left, so the failed attempt took its own file away.
    EXPECT_EQ(packageFiles().size(), 1);
}

TEST_F(UpdateManagerTest, QuitSavesTheVersionThenRunsTheInstallerOnce)
{
    auto manager = makeManager();
    ASSERT_EQ(check(*manager).last(), UpdateManager::ReadyToInstall);
    QString const path = manager->packagePath();
    manager->aboutToQuit();
    JyxSettings settings;
    // The version saved is that of the program now quitting, 125, and not that of the package,
    // 126.
    EXPECT_EQ(settings.value(SAVED_VERSION).toInt(), 125);
    EXPECT_EQ(settings.value(SAVED_UPDATE_PATH).toString(), path);
    EXPECT_EQ(settings.value(SAVED_UPDATE_SHA256).toString(), sha256(package()));
    ASSERT_EQ(m_calls.size(), 1);
    EXPECT_EQ(m_calls.first().program, QStringLiteral("/usr/bin/pkexec"));
    // The arguments go out as a list, without a shell, so the path needs no quoting. With -y
    // apt-get asks no questions, and --no-remove makes it give up if the installation would remove
    // a package.
    EXPECT_EQ(m_calls.first().arguments,
              (QStringList{QStringLiteral("/usr/bin/apt-get"), QStringLiteral("install"), QStringLiteral("-y"),
                           QStringLiteral("--no-remove"), path}));
}

TEST_F(UpdateManagerTest, ForgottenOrMissingUpdateInstallsNothing)
{
    auto idle = makeManager();
    // This manager has never checked for anything, so quitting has nothing to record or to
    // install.
    idle->aboutToQuit();
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_FALSE(JyxSettings().contains(SAVED_VERSION));
    EXPECT_FALSE(JyxSettings().contains(SAVED_UPDATE_PATH));

    auto manager = makeManager();
    ASSERT_EQ(check(*manager).last(), UpdateManager::ReadyToInstall);
    QString const path = manager->packagePath();
    manager->forgetUpdate();
    // Forgetting deletes the downloaded file at once and does not wait for the program to quit.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(manager->hasPendingUpdate());
    manager->aboutToQuit();
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_FALSE(JyxSettings().contains(SAVED_VERSION));
}

// What lies at the package's path at quit is checked before anything is recorded or run.
TEST_F(UpdateManagerTest, PackageChangedAfterItsDownloadIsNeverRunNorRecorded)
{
    QTemporaryDir elsewhere;
    QString const planted = elsewhere.filePath(QStringLiteral("planted.deb"));
    {
        QFile file(planted);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The planted file holds the very bytes of the announced package. Reading through a link
        // to it would give the right hash, so the link itself has to be noticed.
        file.write(package());
    }
    struct Case
    {
        char const* what;
        std::function<void(QString const&)> change;
        bool needsRoot = false;
    };
    // Only the first case changes the bytes. The link, the mode 0644 and the other owner leave
    // them as announced, so comparing the hash alone would let these three through.
    Case const cases[] = {
        {"bytes appended",
            [](QString const& path) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
                file.write("#!/bin/sh\n");
            }},
        {"replaced by a link",
            [&](QString const& path) {
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QFile::link(planted, path));
            }},
        {"readable by others", [](QString const& path) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0); }},
        {"owned by another user",
            [](QString const& path) { ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0); },
            true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can hand a file to another user
        // Each case makes its own manager and download, so a change made to one package does not
        // reach the next case.
        auto manager = makeManager();
        ASSERT_EQ(check(*manager).last(), UpdateManager::ReadyToInstall);
        QString const path = manager->packagePath();
        // A failed ASSERT inside one of these functions returns only from that function; the test
        // fails but goes on with the lines below.
        c.change(path);
        // Created after the download, so the one warning expected at the end comes from quitting.
        MessageCatcher catcher;
        manager->aboutToQuit();
        EXPECT_TRUE(m_calls.isEmpty());
        EXPECT_FALSE(JyxSettings().contains(SAVED_VERSION));
        EXPECT_FALSE(JyxSettings().contains(SAVED_UPDATE_PATH));
        // This follows links, and the planted file still exists, so in the link case a false
        // result means that the link itself is gone.
        EXPECT_FALSE(QFileInfo::exists(path));
        // Removing the rejected package must delete the link and leave the file it points to
        // alone.
        EXPECT_TRUE(QFile::exists(planted));
        EXPECT_EQ(catcher.texts(QtWarningMsg).size(), 1);
    }
}

} // namespace update_manager_test
