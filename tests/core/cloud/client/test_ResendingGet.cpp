// GETs of the cloud client against a loopback server: one that never got an answer because a
// sibling connection to the same host broke off is sent again; an answer cut midway or a cancel
// is not. Requests on a connection the server keeps alive.

#include "support_ClientFixture.h"

#include "LoopbackHttpsServer.h"

#include "cloud/client/JyxOAuth.h"
#include "model/platform/JyxNetworkAccessManager.h"

#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QtTest/QTest>

#include <memory>
#include <vector>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace pellwick::test::resending_get_test {
namespace {

using Request = LoopbackHttpsServer::Request;
using Response = LoopbackHttpsServer::Response;

class ResendingGet : public CloudClientTest
{
protected:
    QNetworkRequest request(QString const& path) const
    {
        QNetworkRequest request(QUrl(server.baseUrl() + path));
        JyxOAuth::addTrust(request, LoopbackHttpsServer::trustedCas());
        return request;
    }

    int logged(char const* path) const
    {
        int n = 0;
        for (Request const& request : server.log())
            n += request.url.path() == QLatin1String(path);
        return n;
    }

    LoopbackHttpsServer server;
};

TEST_F(ResendingGet, QueuedGetOutlivesASiblingCutMidway)
{
    server.handle("GET", QStringLiteral("/held/*"), [](Request const&) { return Response::faulty(Response::Fault::Hold); });
    Response cut(200, QByteArray(5000, 'c'));
    cut.cutAfter = 1000;
    cut.delayMs = 200;
    server.setResponse(QStringLiteral("/cut"), cut);
    server.setResponse(QStringLiteral("/queued"), Response(200, "whole"));

    // Qt opens six connections to a host: five held requests and the cut one take them all, the
    // last request waits in the host's queue. When the cut connection breaks off, Qt fails the
    // queued request with the same error although it never went out.
    std::vector<std::unique_ptr<QNetworkReply>> held;
    for (int i = 0; i < 5; ++i)
        held.emplace_back(getNetwork()->get(request(QStringLiteral("/held/%1").arg(i))));
    std::unique_ptr<QNetworkReply> const cutReply(getNetwork()->getResending(request(QStringLiteral("/cut"))));
    std::unique_ptr<QNetworkReply> const queued(getNetwork()->getResending(request(QStringLiteral("/queued"))));
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 5 && cutReply->isFinished(); }));

    // Part of the answer arrived: the cut request ends in its error and is not sent again.
    EXPECT_EQ(cutReply->error(), QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(cutReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(logged("/cut"), 1);

    server.releaseHeld(Response(200));
    ASSERT_TRUE(waitFor([&] { return queued->isFinished(); }));
    EXPECT_EQ(queued->error(), QNetworkReply::NoError) << queued->errorString().toStdString();
    EXPECT_EQ(queued->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(queued->header(QNetworkRequest::ContentLengthHeader).toInt(), 5);
    EXPECT_EQ(queued->readAll(), QByteArray("whole"));
    EXPECT_EQ(logged("/queued"), 1);
}

TEST_F(ResendingGet, UnansweredUntilTheResendsRunOutOrCancelled)
{
    // A server that closes every connection unanswered: the last attempt's error, after a bounded
    // number of attempts.
    server.setResponse(QStringLiteral("/closed"), Response::faulty(Response::Fault::Close));
    std::unique_ptr<QNetworkReply> const closed(getNetwork()->getResending(request(QStringLiteral("/closed")), 2));
    QSignalSpy finished(closed.get(), &QNetworkReply::finished);
    ASSERT_TRUE(waitFor([&] { return closed->isFinished(); }));
    EXPECT_EQ(closed->error(), QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(finished.size(), 1);
    int const attempts = logged("/closed");
    EXPECT_GE(attempts, 3);
    EXPECT_LE(attempts, 12); // Qt itself sends a request again up to 3 times

    // A cancelled GET stays cancelled.
    server.handle("GET", QStringLiteral("/held"), [](Request const&) { return Response::faulty(Response::Fault::Hold); });
    std::unique_ptr<QNetworkReply> const cancelled(getNetwork()->getResending(request(QStringLiteral("/held"))));
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
    cancelled->abort();
    ASSERT_TRUE(waitFor([&] { return cancelled->isFinished(); }));
    EXPECT_EQ(cancelled->error(), QNetworkReply::OperationCanceledError);
    server.releaseHeld(Response::faulty(Response::Fault::Close));
    ASSERT_TRUE(waitFor([&] { return server.isQuiet(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(logged("/held"), 1);
}

// A server that keeps connections alive answers the client's requests in turn on one connection;
// a scripted fault still reaches the client as the failure of its request, and the next request
// goes out on a new connection.
TEST_F(ResendingGet, KeptConnectionCarriesRequestsInTurnAndFaultsStillFail)
{
    server.setKeepAlive(true);
    server.handle(QByteArray(), QStringLiteral("/echo"), [](Request const& r) { return Response(200, r.body); });
    server.setResponse(QStringLiteral("/busy"), Response(503, "busy"));
    Response cut(200, QByteArray(5000, 'c'));
    cut.cutAfter = 1000;
    server.setResponse(QStringLiteral("/cut"), cut);
    server.dropRequestsAfter("PUT", QStringLiteral("/dropped"), 1000);

    auto send = [&](QByteArray const& verb, QString const& path, QByteArray const& body) {
        std::unique_ptr<QNetworkReply> reply(getNetwork()->sendCustomRequest(request(path), verb, body));
        EXPECT_TRUE(waitFor([&] { return reply->isFinished(); })) << path.toStdString();
        return reply;
    };
    QByteArray const upload(200000, 'u');
    EXPECT_EQ(send("PUT", QStringLiteral("/echo"), upload)->readAll(), upload);
    EXPECT_EQ(send("POST", QStringLiteral("/echo"), "small")->readAll(), QByteArray("small"));
    EXPECT_EQ(send("GET", QStringLiteral("/echo"), QByteArray())->error(), QNetworkReply::NoError);
    std::unique_ptr<QNetworkReply> const busy = send("POST", QStringLiteral("/busy"), "x");
    EXPECT_EQ(busy->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);
    EXPECT_EQ(server.connectionCount(), 1);
    ASSERT_EQ(server.log().size(), 4);
    EXPECT_EQ(server.log().at(0).body, upload);

    EXPECT_NE(send("GET", QStringLiteral("/cut"), QByteArray())->error(), QNetworkReply::NoError);
    EXPECT_EQ(logged("/cut"), 1);
    EXPECT_NE(send("PUT", QStringLiteral("/dropped"), upload)->error(), QNetworkReply::NoError);
    EXPECT_EQ(send("POST", QStringLiteral("/echo"), "again")->readAll(), QByteArray("again"));
    EXPECT_GE(server.connectionCount(), 3);
}

} // namespace
} // namespace pellwick::test::resending_get_test
