#include "update/UpdateManager.h"

#include "settings/JyxSettings.h"
#include "settings/settingnames.h"
#include "TestSupport.h"
#include "LoopbackHttpsServer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using pellwick::test::LoopbackHttpsServer;
using pellwick::test::MessageCatcher;

namespace {

QByteArray const PACKAGE = QByteArray("!<arch>\ndebian-binary   ") + QByteArray(70000, 'p') + "end";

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
        ASSERT_TRUE(m_temp.isValid());
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toUtf8());
        JyxSettings().clear();
        announce(PACKAGE);
        m_server.setResponse(QStringLiteral("/pkg/Pellwick.deb"), {200, PACKAGE, {}});
    }
    void TearDown() override
    {
        qputenv("TMPDIR", m_oldTemp);
        JyxSettings().clear();
    }

    void announce(QByteArray const& expected, QString const& path = QStringLiteral("/pkg/Pellwick.deb"))
    {
        QString const hash = QString::fromLatin1(QCryptographicHash::hash(expected, QCryptographicHash::Sha256).toHex());
        m_server.setResponse(QStringLiteral("/v1/clientStatus"),
                             {200,
                              QStringLiteral(R"(<Status value="needsupdate" downloadUrl="%1%2" sha256="%3"/>)")
                                  .arg(m_server.baseUrl(), path, hash)
                                  .toUtf8(),
                              {}});
    }

    std::unique_ptr<UpdateManager> makeManager()
    {
        return std::make_unique<UpdateManager>(nullptr, m_server.baseUrl(), LoopbackHttpsServer::trustedCas(),
                                               [this](QString const& program, QStringList const& arguments) {
                                                   m_calls.append({program, arguments});
                                                   return true;
                                               });
    }

    // Checks and waits until the manager settles; returns the states it passed through.
    QList<int> check(UpdateManager& manager)
    {
        QSignalSpy spy(&manager, &UpdateManager::stateChanged);
        manager.checkForUpdate();
        for (int i = 0; i < 200; ++i) {
            UpdateManager::State const state = manager.state();
            if (state != UpdateManager::Checking && state != UpdateManager::Downloading)
                break;
            QTest::qWait(25);
        }
        QList<int> states;
        for (QList<QVariant> const& arguments : spy)
            states.append(arguments.first().value<UpdateManager::State>());
        return states;
    }

    QStringList packageFiles() const
    {
        return QDir(m_temp.path()).entryList({QStringLiteral("PellwickUpdate_*")}, QDir::Files | QDir::Hidden);
    }

    static QByteArray contents(QString const& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_temp;
    QByteArray m_oldTemp;
    LoopbackHttpsServer m_server;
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
    m_server.setResponse(QStringLiteral("/v1/clientStatus"), {200, "<Status/>", {}});
    auto manager = makeManager();
    EXPECT_EQ(check(*manager), (QList<int>{UpdateManager::Checking, UpdateManager::Error}));
}

TEST_F(UpdateManagerTest, AnnouncedPackageIsDownloadedIntoAnOwnerOnlyFile)
{
    auto manager = makeManager();
    EXPECT_EQ(check(*manager),
              (QList<int>{UpdateManager::Checking, UpdateManager::Downloading, UpdateManager::ReadyToInstall}));
    ASSERT_TRUE(manager->hasPendingUpdate());
    QFileInfo const info(manager->packagePath());
    EXPECT_EQ(info.absolutePath(), QFileInfo(m_temp.path()).absoluteFilePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^PellwickUpdate_\\w{6}\\.deb$")).match(info.fileName()).hasMatch())
        << info.fileName().toStdString();
    EXPECT_EQ(contents(info.filePath()), PACKAGE);
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                    | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The package outlives the manager.
    QString const path = info.filePath();
    manager.reset();
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(UpdateManagerTest, FailedDownloadsEndInErrorAndLeaveNoFile)
{
    struct Case
    {
        char const* what;
        LoopbackHttpsServer::Response response;
    };
    Case const cases[] = {
        {"not found", {404, "gone", {}}},
        {"redirect", {302, "", "Location: https://127.0.0.1:1/elsewhere.deb\r\n"}},
        {"other bytes", {200, QByteArray(PACKAGE).replace(100, 1, "X"), {}}},
        {"truncated", {200, PACKAGE.left(PACKAGE.size() - 1), {}}},
    };
    for (Case const& c : cases) {
        MessageCatcher catcher;
        m_server.setResponse(QStringLiteral("/pkg/Pellwick.deb"), c.response);
        auto manager = makeManager();
        EXPECT_EQ(check(*manager).last(), UpdateManager::Error) << c.what;
        EXPECT_FALSE(manager->hasPendingUpdate()) << c.what;
        EXPECT_EQ(packageFiles(), QStringList()) << c.what;
        manager->aboutToQuit();
        EXPECT_TRUE(m_calls.isEmpty()) << c.what;
        EXPECT_FALSE(JyxSettings().contains(SAVED_VERSION)) << c.what;
    }
}

TEST_F(UpdateManagerTest, DownloadAfterAFailedOneHoldsOnlyThePackage)
{
    MessageCatcher catcher;
    m_server.setResponse(QStringLiteral("/pkg/Pellwick.deb"), {200, QByteArray(100000, 'w'), {}});
    auto manager = makeManager();
    EXPECT_EQ(check(*manager).last(), UpdateManager::Error);

    m_server.setResponse(QStringLiteral("/pkg/Pellwick.deb"), {200, PACKAGE, {}});
    EXPECT_EQ(check(*manager).last(), UpdateManager::ReadyToInstall);
    EXPECT_EQ(contents(manager->packagePath()), PACKAGE);
    EXPECT_EQ(packageFiles().size(), 1);
}

TEST_F(UpdateManagerTest, QuitSavesTheVersionThenRunsTheInstallerOnce)
{
    auto manager = makeManager();
    ASSERT_EQ(check(*manager).last(), UpdateManager::ReadyToInstall);
    QString const path = manager->packagePath();
    manager->aboutToQuit();
    JyxSettings settings;
    EXPECT_EQ(settings.value(SAVED_VERSION).toInt(), 125);
    EXPECT_EQ(settings.value(SAVED_UPDATE_PATH).toString(), path);
    ASSERT_EQ(m_calls.size(), 1);
    EXPECT_EQ(m_calls.first().program, QStringLiteral("/usr/bin/pkexec"));
    EXPECT_EQ(m_calls.first().arguments,
              (QStringList{QStringLiteral("/usr/bin/apt-get"), QStringLiteral("install"), QStringLiteral("-y"), path}));
}

TEST_F(UpdateManagerTest, ForgottenOrMissingUpdateInstallsNothing)
{
    auto idle = makeManager();
    idle->aboutToQuit();
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_FALSE(JyxSettings().contains(SAVED_VERSION));
    EXPECT_FALSE(JyxSettings().contains(SAVED_UPDATE_PATH));

    auto manager = makeManager();
    ASSERT_EQ(check(*manager).last(), UpdateManager::ReadyToInstall);
    QString const path = manager->packagePath();
    manager->forgetUpdate();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(manager->hasPendingUpdate());
    manager->aboutToQuit();
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_FALSE(JyxSettings().contains(SAVED_VERSION));
}

TEST_F(UpdateManagerTest, PackageChangedAfterItsDownloadIsNeverRun)
{
    auto manager = makeManager();
    ASSERT_EQ(check(*manager).last(), UpdateManager::ReadyToInstall);
    QString const path = manager->packagePath();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write("#!/bin/sh\n");
    }
    MessageCatcher catcher;
    manager->aboutToQuit();
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(catcher.texts(QtWarningMsg).size(), 1);
}
