#include "model/platform/JyxNetworkAccessManager.h"
#include "model/platform/ProgramIdentity.h"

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
    worker->wait();
    delete worker;
    JyxNetworkAccessManager* const network = getNetwork();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(fromWorker.load(), network);
    EXPECT_EQ(getNetwork(), network);
    EXPECT_EQ(network->parent(), nullptr);
    EXPECT_EQ(network->thread(), QCoreApplication::instance()->thread());
}

TEST(Network, ServiceAddressIsBuiltOnceAndReadsNoEnvironment)
{
    qputenv("PELLWICK_SERVICE_HOST", "elsewhere.example.net");
    QString const host = getHost();
    qunsetenv("PELLWICK_SERVICE_HOST");
    EXPECT_TRUE(host.startsWith(QStringLiteral("https://")));
    EXPECT_GT(host.size(), 8);
    EXPECT_FALSE(host.contains(QStringLiteral("elsewhere")));
    EXPECT_EQ(getHost(), host);
}

TEST(Network, IdentityConstants)
{
    EXPECT_EQ(ORGANIZATION_NAME, QStringLiteral("Pellwick"));
    EXPECT_EQ(PROGRAM_NAME, QStringLiteral("Pellwick"));
    EXPECT_EQ(EDITION_NAME, QStringLiteral("TORVIX"));
    EXPECT_FALSE(ORGANIZATION_DOMAIN.isEmpty());
    EXPECT_TRUE(SUPPORT_EMAIL.contains(QLatin1Char('@')));
}
