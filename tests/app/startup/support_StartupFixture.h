#pragma once
// Fixture of the start-up tests: a data folder of its own as the working folder, a fresh
// settings file, its own GlobalState, a host that answers every prompt as the test says and
// records what start-up asked of it, and an HTTPS status service on loopback that reports "ok" to
// the update check. The guest has had the sample session already unless a test says
// otherwise.

#include "startup/Startup.h"
#include "startup/StartupHost.h"

#include "state/GlobalState.h"
#include "update/UpdateManager.h"

#include "TestSupport.h"
#include "LoopbackHttpsServer.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

class FakeHost : public StartupHost
{
public:
    explicit FakeHost(QString statusUrl)
        : m_statusUrl(std::move(statusUrl))
    {
    }

    AgreementAnswer agreement{true, true, false};
    int loopResult = 0;
    // Runs inside the event loop, before the window is closed.
    std::function<void()> duringLoop;

    int agreementsAsked = 0;
    bool consentOffered = false;
    QStringList recoveries;
    QStringList packagesOpened;
    bool packageOpens = true;
    QStringList notices; // what tellUpdateNotInstalled said
    int windowsCreated = 0;
    int loopsRun = 0;
    bool windowShownInLoop = false;
    bool windowHadStore = false;
    QPointer<QWidget> window;
    QPointer<UpdateManager> updates;

    AgreementAnswer askForAgreement(bool allowedToCollectData) override;
    void recoverStore(QString const& userId, QString const& message, QString const& detail) override;
    bool openPackage(QString const& path) override;
    void tellUpdateNotInstalled(QString const& text) override;
    std::unique_ptr<QWidget> createMainWindow(StoreRef& store) override;
    UpdateManager* createUpdateManager(QWidget* window) override;
    int runEventLoop() override;

private:
    QString m_statusUrl;
};

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One start with the fixture's host and state; the store opener may be replaced. The store is
    // closed afterwards, as the application object does at quit, and the state replaced. Every
    // message goes on to the test main or the test's catcher.
    int start(StartupOptions::StoreOpener opener = {}, bool dataFolderReady = true);

    QString dataPath(QString const& name) const { return m_data->filePath(name); }
    static void writeFile(QString const& path, QByteArray const& bytes);
    // Database connections of the process that are open on the file.
    static int openConnections(QString const& fileName);

    std::unique_ptr<QTemporaryDir> m_data;
    QString m_previousFolder;
    // Answers "<Status value="ok"/>" to the update check.
    pellwick::test::LoopbackHttpsServer m_server;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<GlobalState> state;
};
