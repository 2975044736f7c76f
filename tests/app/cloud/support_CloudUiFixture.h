#pragma once
// Fixture of the sharing and download window tests: a temporary data folder as the current
// directory, the program's cloud client (Quorvane::Auth::instance()) on a fake cloud service,
// and a cloud-backed store of the user "u1" (handle "me") that is the current store and the most
// recent user. logIn() signs the client in; without it every request fails unsent.

#include "FakeQuorvaneService.h"
#include "TestSupport.h"

#include "cloud/sync/QjStore.h"
#include "model/entities/Driver.h"
#include "model/entities/Run.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace pellwick::test {

class CloudUiTest : public ::testing::Test
{
protected:
    static QString const USER_ID; // "u1"

    void SetUp() override;
    void TearDown() override;

    bool logIn();
    // Runs the event loop until the condition holds (at most 5 s).
    static bool waitFor(std::function<bool()> const& condition);

    // A driver of the store with a cloud id and handle.
    JyxReference<Driver> cloudDriver(QString const& id, QString const& handle, QString const& name);
    // A session of the store with a cloud id, owned by owner (none: no owner id).
    JyxReference<::Run> cloudRun(QString const& id, QString const& owner = QString());

    // The messages of the test; at the end only the offscreen platform's notes about windows
    // it cannot raise or grab (the completion list) may be among their problems.
    std::unique_ptr<MessageCatcher> messages;
    std::unique_ptr<FakeQuorvaneService> cloud;
    JyxReference<QjStore> store;

private:
    QTemporaryDir m_folder;
    QString m_previous;
};

} // namespace pellwick::test
