#pragma once
// Fixture of the cloud client tests: a fake cloud (FakeQuorvaneService) and a fresh client on it
// in the production environment, in the temporary data folder of CloudFolderTest.

#include "support_CloudFixture.h"

#include "FakeQuorvaneService.h"

#include "cloud/client/QuorvaneAuth.h"

#include <QSignalSpy>

#include <memory>

namespace pellwick::test {

class CloudClientTest : public CloudFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Logs the client in with a refresh token the fake accepts; true once authenticated.
    bool logIn();
    // Runs the event loop until the condition holds or 5 s pass.
    static bool waitFor(std::function<bool()> const& condition);
    // Waits until the fake has answered or dropped every request and closed every connection, then
    // delivers what the client was sent: whatever comes later would come from the client alone.
    bool waitForQuietService();

    std::unique_ptr<FakeQuorvaneService> cloud;
    std::unique_ptr<Quorvane::Auth> auth;
};

// "status/error/text" of an error record, for comparisons.
QString describe(JyxOAuth::Error const& error);

} // namespace pellwick::test
