#include "support_ClientFixture.h"

#include <QtTest/QTest>

namespace pellwick::test {

void CloudClientTest::SetUp()
{
    CloudFolderTest::SetUp();
    cloud = std::make_unique<FakeQuorvaneService>();
    auth = std::make_unique<Quorvane::Auth>(cloud->configuration());
    auth->environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
}

void CloudClientTest::TearDown()
{
    auth.reset();
    cloud.reset();
    CloudFolderTest::TearDown();
}

bool CloudClientTest::logIn()
{
    cloud->acceptRefreshToken(QStringLiteral("saved-refresh-token"));
    QSignalSpy authenticated(auth.get(), &Quorvane::Auth::authenticated);
    auth->login(QStringLiteral("saved-refresh-token"));
    return authenticated.wait(30000) && !auth->idToken().isEmpty();
}

bool CloudClientTest::waitFor(std::function<bool()> const& condition)
{
    // A safety net, not a measure: a loaded machine takes seconds for a few MiB of loopback TLS
    // under the sanitizers (the service and the client share this thread).
    return QTest::qWaitFor(condition, 30000);
}

bool CloudClientTest::waitForQuietService()
{
    if (!waitFor([this] { return cloud->server().isQuiet(); }))
        return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}

QString describe(JyxOAuth::Error const& error)
{
    return QStringLiteral("%1/%2/%3").arg(error.httpStatus).arg(error.networkError).arg(error.errorString);
}

} // namespace pellwick::test
