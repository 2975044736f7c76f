/*
 * Checks the program-wide network object, the choice of the service address and the identity
 * constants. The manager and the address are both created on first use and then kept for the
 * process, so the tests depend on which call comes first.
 */
#include "JyxNetworkAccessManager.h"
#include "ProgramIdentity.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>

TEST(Network, OneManagerForTheWholeProgram)
{
    // The first call may come from any thread: the manager is made once and lives on the
    // application's thread.
    std::atomic<JyxNetworkAccessManager*> fromWorker{nullptr};
    QThread* worker = QThread::create([&fromWorker] { fromWorker = getNetwork(); });
    worker->start();
    // Joins the worker, so its result is complete before it is read and the thread has ended
    // before it is deleted.
    worker->wait();
    delete worker;
    JyxNetworkAccessManager* const network = getNetwork();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(fromWorker.load(), network);
    EXPECT_EQ(getNetwork(), network);
    EXPECT_EQ(network->parent(), nullptr);
    EXPECT_EQ(network->thread(), QCoreApplication::instance()->thread());
}

TEST(Network, ServiceAddressFollowsTheEnvironment)
{
    // Must run before anything else in the process calls getHost, because the first address built
    // is the one kept.
    qputenv("PELLWICK_SERVICE_HOST", "staging.example.net:8443");
    EXPECT_EQ(getHost(), QStringLiteral("https://staging.example.net:8443"));
    // Built once and kept.
    qputenv("PELLWICK_SERVICE_HOST", "other.example.net");
    EXPECT_EQ(getHost(), QStringLiteral("https://staging.example.net:8443"));
    qunsetenv("PELLWICK_SERVICE_HOST");

    QString const builtIn = serviceHostFor(QString());
    EXPECT_FALSE(builtIn.isEmpty());
    // Rejected in turn for a path, a user part, a space, a scheme, a leading hyphen and empty
    // labels.
    char const* const refused[] = {"evil.example/path", "user@host", "host name", "http://x", "-bad.example", ".."};
    for (char const* value : refused)
        EXPECT_EQ(serviceHostFor(QString::fromLatin1(value)), builtIn) << value;
    // Surrounding spaces are trimmed, and no scheme is added to the result.
    EXPECT_EQ(serviceHostFor(QStringLiteral(" api.example.org ")), QStringLiteral("api.example.org"));
}

TEST(Network, IdentityConstants)
{
    EXPECT_EQ(ORGANIZATION_NAME, QStringLiteral("Pellwick"));
    EXPECT_EQ(PROGRAM_NAME, QStringLiteral("Pellwick"));
    EXPECT_EQ(EDITION_NAME, QStringLiteral("TORVIX"));
    EXPECT_FALSE(ORGANIZATION_DOMAIN.isEmpty());
    EXPECT_TRUE(SUPPORT_EMAIL.contains(QLatin1Char('@')));
}
