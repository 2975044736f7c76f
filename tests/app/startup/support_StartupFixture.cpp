/*
 * Runs the start-up sequence inside the test process against a scripted host. SetUp prepares the
 * folder, the settings name, the host and the state; start() runs Startup, which calls back into
 * FakeHost, whose public fields steer the answers and record the calls. The working folder and the
 * application name belong to the whole process, so TearDown puts them back.
 */
#include "support_StartupFixture.h"

#include "settings/JyxUserSettings.h"
#include "state/StatePrompts.h"

#include "UpdateTestKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QTimer>

namespace {
// Grows with each SetUp, so each gets an application name that no earlier one in this process had.
int s_testNumber = 0;
} // namespace

StartupHost::AgreementAnswer FakeHost::askForAgreement(bool allowedToCollectData)
{
    ++agreementsAsked;
    consentOffered = allowedToCollectData;
    return agreement;
}

void FakeHost::recoverStore(QString const& userId, QString const& message, QString const& detail)
{
    // One call adds three entries, so a single recovery shows as a size of 3: user, message,
    // detail.
    recoveries << userId << message << detail;
}

bool FakeHost::openPackage(QString const& path)
{
    packagesOpened << path;
    return packageOpens;
}

void FakeHost::tellUpdateNotInstalled(QString const& text)
{
    notices << text;
}

std::unique_ptr<QWidget> FakeHost::createMainWindow(StoreRef& store)
{
    ++windowsCreated;
    windowHadStore = bool(store);
    auto created = std::make_unique<QWidget>();
    // The caller owns the widget; this QPointer just watches it and turns null once it is
    // destroyed.
    window = created.get();
    return created;
}

UpdateManager* FakeHost::createUpdateManager(QWidget* parent)
{
    updates = new UpdateManager(parent, m_statusUrl, pellwick::test::LoopbackHttpsServer::trustedCas(),
        [](QString const&, QStringList const&) { return true; }, pellwick::test::updatePublicKey());
    return updates;
}

int FakeHost::runEventLoop()
{
    ++loopsRun;
    windowShownInLoop = window && window->isVisible();
    QEventLoop loop;
    // Holds the loop by reference. Both connections below name the loop as their context, so this
    // cannot run after the loop is gone.
    auto finish = [this, &loop] {
        if (duringLoop)
            duringLoop();
        if (window)
            window->close();
        loop.quit();
    };
    // The loop ends once the update check has its answer, as a user would wait for it.
    if (updates && updates->state() == UpdateManager::Checking)
        QObject::connect(updates.data(), &UpdateManager::stateChanged, &loop, finish);
    else
        QTimer::singleShot(0, &loop, finish);
    // Upper limit: without an answer in 20 seconds the loop quits without finish, so duringLoop
    // has not run and the window is not closed here.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return loopResult;
}

void StartupTest::SetUp()
{
    m_data = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_data->isValid());
    ASSERT_TRUE(m_server.isListening());
    m_server.setResponse(QStringLiteral("/v1/clientStatus"), {200, R"(<Status value="ok"/>)", {}});
    QCoreApplication::setApplicationName(QStringLiteral("PellwickStartupTest%1").arg(++s_testNumber));
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_data->path());
    host = std::make_unique<FakeHost>(m_server.baseUrl());
    state = std::make_unique<GlobalState>();
    JyxUserSettings::setSampleDataVersion(Startup::SAMPLE_DATA_ADDED);
}

void StartupTest::TearDown()
{
    // The state can hold the store, so it goes before the folder that contains the store file is
    // removed.
    state.reset();
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StatePrompts::setGuestStoreQuestion({});
    QDir::setCurrent(m_previousFolder);
    m_data.reset();
    QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
}

int StartupTest::start(StartupOptions::StoreOpener opener, bool dataFolderReady)
{
    StartupOptions options;
    options.dataFolderReady = dataFolderReady;
    options.state = state.get();
    options.openStore = std::move(opener);
    int result = -1;
    QList<pellwick::test::CaughtMessage> messages;
    {
        // This catcher ends with the block, before the messages are sent again below; otherwise it
        // would catch the repeats itself.
        pellwick::test::MessageCatcher catcher;
        Startup startup(*host, options);
        result = startup.run();
        messages = catcher.messages();
    }
    // The reference lives just for this statement, so it does not keep the store alive when the
    // state is replaced.
    if (StoreRef const store = state->getStore())
        store->close();
    // The state's selection holds the store: a fresh state lets it go, file and all.
    state = std::make_unique<GlobalState>();
    for (pellwick::test::CaughtMessage const& message : messages) {
        QByteArray const text = message.text.toUtf8();
        switch (message.type) {
        case QtDebugMsg: qDebug("%s", text.constData()); break;
        case QtInfoMsg: qInfo("%s", text.constData()); break;
        case QtWarningMsg: qWarning("%s", text.constData()); break;
        default: qCritical("%s", text.constData()); break;
        }
    }
    // The progress dialog and other objects scheduled for deletion go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

void StartupTest::writeFile(QString const& path, QByteArray const& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

int StartupTest::openConnections(QString const& fileName)
{
    int open = 0;
    for (QString const& name : QSqlDatabase::connectionNames()) {
        // The false argument keeps the lookup from opening a closed connection, which would then
        // be counted.
        QSqlDatabase const db = QSqlDatabase::database(name, false);
        // Compares the name as text, so the caller passes it in the form used to open the file,
        // not as another path to it.
        if (db.databaseName() == fileName && db.isOpen())
            ++open;
    }
    return open;
}
