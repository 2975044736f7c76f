/*
 * Builds and takes down the surroundings of one account test and supplies the steps its tests
 * share. The GET and PUT handlers of "profile" both work on the fixture's profile member, so an
 * accepted upload shows in the next fetch and a test can change the user by editing that object.
 * SetUp starts the fake service before it points the client at it, and TearDown lets go in the
 * reverse direction: store, client, then service.
 */
#include "support_AccountFixture.h"

#include "settings/JyxSettings.h"
#include "settings/SecretStore.h"
#include "state/GlobalState.h"

#include "SharedSyncLog.h"

#include "cloud/sync/QjSyncLogger.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace pellwick::test {

QString const AccountTest::USER_ID = QStringLiteral("0f2c6a51-93c4-4d1e-9a43-7b2b9c1d5e01");
QString const AccountTest::OTHER_ID = QStringLiteral("5d8e2f10-1c2b-4a7d-8e9f-0a1b2c3d4e5f");
QString const AccountTest::REFRESH_TOKEN = QStringLiteral("saved-refresh-token");

namespace {

// Counts the tests of this process and is never reset, so the first is PellwickAccountTest1, the
// next PellwickAccountTest2, and no two share a name.
int s_testNumber = 0;

} // namespace

// Opens the file afresh on each call, so a test can take the text before and after a step and
// compare from the old length on. A file that cannot be opened reads as empty.
QString AccountTest::syncLogText()
{
    QFile file(sharedSyncLogger().fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void AccountTest::SetUp()
{
    QCoreApplication::setApplicationName(QStringLiteral("PellwickAccountTest%1").arg(++s_testNumber));
    SecretStore::install(nullptr);
    sharedSyncLogger();
    ASSERT_TRUE(m_folder.isValid());
    // Remembered before the switch, because TearDown has to leave m_folder before that member is
    // destroyed and its directory removed.
    m_previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    GlobalState::instance()->setUnitScheme(UNIT_SCHEME_METRIC);

    cloud = std::make_unique<FakeQuorvaneService>();
    // The row version rv1 is what the first upload has to name.
    profile = QJsonObject{{QStringLiteral("id"), USER_ID},
                          {QStringLiteral("handle"), QStringLiteral("racer")},
                          {QStringLiteral("firstName"), QStringLiteral("Ada")},
                          {QStringLiteral("lastName"), QStringLiteral("Byrne")},
                          {QStringLiteral("unitMeasure"), QStringLiteral("m")},
                          {QStringLiteral("rowVersion"), QStringLiteral("rv1")}};
    // The reachability test needs no account.
    cloud->server().handle("GET", QStringLiteral("/api/webappinfo/version"),
                           [](LoopbackHttpsServer::Request const&) {
                               return LoopbackHttpsServer::Response{200, QByteArrayLiteral("{\"version\":\"1\"}")};
                           });
    // Reads profile when the request comes, not now: a field inserted after SetUp, such as
    // avatarUrl, is still served.
    cloud->handleApi("GET", QStringLiteral("profile"), [this](LoopbackHttpsServer::Request const&) {
        return LoopbackHttpsServer::Response{200, QJsonDocument(profile).toJson(QJsonDocument::Compact)};
    });
    cloud->handleApi("PUT", QStringLiteral("profile/*"),
                     [this](LoopbackHttpsServer::Request const& request) { return profileUpload(request); });
    cloud->acceptRefreshToken(REFRESH_TOKEN);
    client().setConfiguration(cloud->configuration());
    client().environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
    // The handler is registered with a bare pointer to a fixture member and its slot's name, so
    // TearDown has to unregister both schemes before browser goes away.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
}

void AccountTest::TearDown()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // A running cycle is stopped while the client is still logged in and the service still
    // answers.
    if (store && store->isSyncing())
        store->stopSyncing();
    store = nullptr;
    client().logout();
    cloud.reset();
    GlobalState::instance()->refreshUnitScheme();
    QDir::setCurrent(m_previousFolder);
    SecretStore::install(nullptr);
    QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
}

// The checks run from path to body id to row version, and the first that fails decides. With rv1
// held, a body naming rv1 gets 200 and the held version becomes rv-uploaded; sending rv1 again
// then gets 412. A body that is no JSON object parses to an empty one, so its id is empty and it
// gets 400.
LoopbackHttpsServer::Response AccountTest::profileUpload(LoopbackHttpsServer::Request const& request)
{
    // The tokens the fake issues are the user's: only that user's profile may be written, only
    // under its own id, and only over the version the service holds (another computer may have
    // written it since this one fetched it).
    QString const pathId = request.url.path().section(QLatin1Char('/'), -1);
    if (pathId != USER_ID)
        return LoopbackHttpsServer::Response{403, QByteArrayLiteral("{\"message\":\"Not your profile.\"}")};
    QJsonObject answer = QJsonDocument::fromJson(request.body).object();
    if (answer.value(QStringLiteral("id")).toString() != pathId)
        return LoopbackHttpsServer::Response{400, QByteArrayLiteral("{\"message\":\"The id is not the id of the path.\"}")};
    if (answer.value(QStringLiteral("rowVersion")).toString() != profile.value(QStringLiteral("rowVersion")).toString())
        return LoopbackHttpsServer::Response{412, QByteArrayLiteral("{\"message\":\"The profile was changed in the meantime.\"}")};
    // Set before the loop, so the new version reaches the held profile as well as the reply. The
    // reply carries just the fields sent plus this version, while fields not sent stay as they
    // were in the held profile.
    answer.insert(QStringLiteral("rowVersion"), QStringLiteral("rv-uploaded"));
    // What GET "profile" answers from now on: the fields written over the held ones.
    for (auto field = answer.constBegin(); field != answer.constEnd(); ++field)
        profile.insert(field.key(), field.value());
    return LoopbackHttpsServer::Response{200, QJsonDocument(answer).toJson(QJsonDocument::Compact)};
}

// The signal alone is not enough: the client must also hold an id token. The spy's wait counts
// just a signal that arrives while it waits, up to 30 s.
bool AccountTest::logIn()
{
    QSignalSpy authenticated(&client(), &Quorvane::Auth::authenticated);
    client().login(REFRESH_TOKEN);
    return authenticated.wait(30000) && !client().idToken().isEmpty();
}

// Handle and row version come from profile as it is at the call, so edits to those two belong
// before it; the name is fixed.
void AccountTest::saveCurrentUser()
{
    JyxSettings::User user;
    user.id = USER_ID;
    user.handle = profile.value(QStringLiteral("handle")).toString();
    user.name = QStringLiteral("Ada Byrne");
    user.refreshToken = REFRESH_TOKEN;
    user.rowVersion = profile.value(QStringLiteral("rowVersion")).toString();
    JyxSettings::setMostRecentUser(user);
}

bool AccountTest::waitFor(std::function<bool()> const& condition)
{
    return QTest::qWaitFor(condition, 10000);
}

// The mark is the log's length at an earlier moment: with mark 3 and five entries, the paths of
// entries 3 and 4 are returned. A mark at the end gives an empty list.
QList<QByteArray> AccountTest::requestsSince(int mark) const
{
    QList<QByteArray> paths;
    QList<LoopbackHttpsServer::Request> const& log = cloud->server().log();
    for (int i = mark; i < log.size(); ++i)
        paths.append(log.at(i).url.path().toUtf8());
    return paths;
}

} // namespace pellwick::test
