#pragma once
// Fixture of the cloud account tests: a fresh data folder as the current directory, a fresh
// settings file and in-memory secret store, the fake cloud (with the reachability test, the
// profile and its upload served) as the cloud client's service, and the system browser replaced
// by a catcher of the addresses it is asked to open.

#include "FakeQuorvaneService.h"

#include "cloud/QuorvaneSyncManager.h"
#include "cloud/sync/QjStore.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace pellwick::test {

// Receives what QDesktopServices::openUrl is asked to open.
class BrowserCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(QUrl const& url) { opened.append(url); }
};

// A manager whose complete-profile box answers from a list (Cancel when it runs out).
class AnsweringSyncManager : public QuorvaneSyncManager
{
public:
    using QuorvaneSyncManager::QuorvaneSyncManager;
    QList<ProfileAnswer> answers;
    int asked = 0;

protected:
    ProfileAnswer askToCompleteProfile() override
    {
        ++asked;
        return answers.isEmpty() ? ProfileAnswer::Cancel : answers.takeFirst();
    }
};

class AccountTest : public ::testing::Test
{
protected:
    static QString const USER_ID;      // the profile's id
    static QString const OTHER_ID;
    static QString const REFRESH_TOKEN; // accepted by the fake provider

    void SetUp() override;
    void TearDown() override;

    static Quorvane::Auth& client() { return Quorvane::Auth::instance(); }
    // Logs the client in with REFRESH_TOKEN; true once authenticated.
    bool logIn();
    // Saves the most recent user with the profile's id, handle, row version and REFRESH_TOKEN.
    void saveCurrentUser();
    // Runs the event loop until the condition holds (or 10 s pass: a failure).
    static bool waitFor(std::function<bool()> const& condition);
    // What the shared sync log holds.
    static QString syncLogText();
    // The requests the fake answered since the mark.
    QList<QByteArray> requestsSince(int mark) const;

    // The service's answer to a PUT of "profile/<id>": refused for another user (403), for a
    // body of another id (400) and for a row version that is not the held profile's (412);
    // otherwise the held profile takes the fields sent and a new row version, and is answered.
    LoopbackHttpsServer::Response profileUpload(LoopbackHttpsServer::Request const& request);

    std::unique_ptr<FakeQuorvaneService> cloud;
    QJsonObject profile; // what GET "profile" answers
    JyxReference<QjStore> store;
    BrowserCatcher browser;

private:
    QTemporaryDir m_folder;
    QString m_previousFolder;
};

} // namespace pellwick::test
