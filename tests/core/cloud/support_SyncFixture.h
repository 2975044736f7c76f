#pragma once
// Fixture of the sync-cycle tests: a fake cloud (FakeQuorvaneService), the program's client on it
// in the production environment, and the cloud store of user "u1" (handle "h1"), in the temporary
// data folder of CloudFolderTest.

#include "support_CloudFixture.h"

#include "FakeQuorvaneService.h"

#include "cloud/sync/QjStore.h"

#include <memory>

namespace pellwick::test {

// Waits until neither the store (when there is one) nor the program's client has anything in
// flight, then delivers what was posted: any late step has had its chance to show. False when
// that takes too long.
bool settled(QjStore const* store);

class CloudStoreTest : public CloudFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Logs the client in with a refresh token the fake accepts; true once authenticated.
    bool logIn();
    // Runs one cycle of the store to its end: its result, or SYNC_RESULT_NONE when it did not
    // start or end within the time-out. A second report of the cycle fails the test.
    SyncResult cycle();

    std::unique_ptr<FakeQuorvaneService> cloud;
    JyxReference<QjStore> store;
};

} // namespace pellwick::test
