// The cloud-backed store offline: opening the users' inner stores, switching users, forwarding
// with change capture, and the cloud bookkeeping properties.

#include "cloud/sync/QjStore.h"
#include "model/foundation/Exception.h"
#include "model/foundation/SimpleChangeMonitor.h"
#include "model/foundation/TextUtilities.h"
#include "model/values/Data.h"
#include "model/values/Measurement.h"
#include "store/engine/SqliteStore.h"
#include "support_CloudFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUuid>

#include <functional>
#include <iterator>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace qj_store_test {

namespace {

using pellwick::test::CloudFolderTest;
using pellwick::test::MessageCatcher;

class CountingMonitor : public SimpleChangeMonitor
{
public:
    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const&) override { ++count; }
    int count = 0;
};

QVariant storeVersion(Store& store)
{
    auto& sqlite = dynamic_cast<SqliteStore&>(store);
    SqliteStore::Query query = sqlite.exec(QStringLiteral("SELECT value FROM settings WHERE key = 'version'"));
    return query.next() ? query.value(0) : QVariant();
}

// A store file with one run of the name, made and closed before the test goes on.
void makeStoreFile(QString const& fileName, QString const& runName, bool removedUnsynced = false)
{
    JyxReference<SqliteStore> store = SqliteStore::getStore(fileName, nullptr, false);
    RunRef const run = store->newRun();
    run->setName(runName);
    if (removedUnsynced)
        run->remove();
    store->close();
}

QStringList runNames(Store& store, bool withRemoved = false)
{
    QStringList names;
    for (RunRef const& run : withRemoved ? store.getRunsWithRemoved() : store.getRuns())
        names << run->getName();
    return names;
}

class QjStoreTest : public CloudFolderTest
{
};

TEST_F(QjStoreTest, GuestStoreInAnEmptyFolder)
{
    JyxReference<QjStore> qj = QjStore::getStore(QString(), QString(), nullptr);
    ASSERT_TRUE(qj);
    EXPECT_TRUE(QFile::exists(dataPath(QStringLiteral("E5-qjstore-guest.jyxdb"))));
    EXPECT_EQ(storeVersion(*qj->getInnerStore()).toInt(), 95);
    EXPECT_TRUE(qj->getUserId().isEmpty());
    EXPECT_EQ(qj->getInnerStoreCount(), 1);
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("[INFO]: Opening store: E5-qjstore-guest.jyxdb")));
}

// Construction never reports a missing file; the signed-in flag reaches the purge of removed rows.
TEST_F(QjStoreTest, ConstructionOpensSignedInOnlyForAUser)
{
    makeStoreFile(QjStore::getStoreName(QStringLiteral("u1")), QStringLiteral("kept"), true);
    makeStoreFile(QjStore::getStoreName(QString()), QStringLiteral("purged"), true);

    JyxReference<QjStore> user = QjStore::getStore(QStringLiteral("u1"), QStringLiteral("h1"), nullptr);
    EXPECT_EQ(runNames(*user, true), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(user->getUserHandle(), QStringLiteral("h1"));

    JyxReference<QjStore> guest = QjStore::getStore(QString(), QString(), nullptr);
    EXPECT_TRUE(runNames(*guest, true).isEmpty());

    // A missing file at construction is simply created, without the missing-store signal (no
    // receiver can be connected yet, and the log has no "missing store" line).
    JyxReference<QjStore> fresh = QjStore::getStore(QStringLiteral("u2"), QString(), nullptr);
    EXPECT_TRUE(QFile::exists(dataPath(QjStore::getStoreName(QStringLiteral("u2")))));
    EXPECT_FALSE(takeSyncLog().contains(QStringLiteral("missing store")));
}

TEST_F(QjStoreTest, SwitchingUsers)
{
    JyxReference<QjStore> qj = QjStore::getStore(QString(), QStringLiteral("guestHandle"), nullptr);
    JyxReference<Store> const guestStore = qj->getInnerStore();
    QSignalSpy missing(qj.data(), &QjStore::switchingToMissingStore);

    // The same id: only the handle changes.
    takeSyncLog();
    qj->changeUserId(QString(), QStringLiteral("other"));
    EXPECT_EQ(qj->getUserHandle(), QStringLiteral("other"));
    EXPECT_EQ(qj->getInnerStore(), guestStore);
    EXPECT_EQ(missing.count(), 0);
    EXPECT_TRUE(takeSyncLog().isEmpty());

    // A user without a file: announced before the file exists, then created.
    QString const userFile = QjStore::getStoreName(QStringLiteral("u1"));
    bool existedAtSignal = true;
    QObject::connect(qj.data(), &QjStore::switchingToMissingStore, qj.data(),
        [&](QString const&, QString const& storeName) { existedAtSignal = QFile::exists(storeName); });
    qj->changeUserId(QStringLiteral("u1"), QStringLiteral("h1"));
    ASSERT_EQ(missing.count(), 1);
    EXPECT_EQ(missing.at(0).at(0).toString(), QStringLiteral("u1"));
    EXPECT_EQ(missing.at(0).at(1).toString(), userFile);
    EXPECT_FALSE(existedAtSignal);
    EXPECT_TRUE(QFile::exists(dataPath(userFile)));
    EXPECT_EQ(qj->getUserId(), QStringLiteral("u1"));
    EXPECT_EQ(qj->getUserHandle(), QStringLiteral("h1"));
    EXPECT_NE(qj->getInnerStore(), guestStore);
    QString const log = takeSyncLog();
    EXPECT_LT(log.indexOf(QStringLiteral("Trying to open missing store for user u1")),
        log.indexOf(QStringLiteral("Opening store: ") + userFile));
    EXPECT_GE(log.indexOf(QStringLiteral("Trying to open missing store for user u1")), 0);

    // Back to the held guest store: no file check, no signal, no opening.
    qj->changeUserId(QString(), QString());
    EXPECT_EQ(qj->getInnerStore(), guestStore);
    EXPECT_EQ(missing.count(), 1);
    EXPECT_FALSE(takeSyncLog().contains(QStringLiteral("Opening store")));
    EXPECT_EQ(qj->getInnerStoreCount(), 2);
}

// The receiver of the missing-store signal may create the file (adoption of the guest's data);
// that file is then opened as the user's store.
TEST_F(QjStoreTest, ReceiverCreatesTheMissingFile)
{
    makeStoreFile(QStringLiteral("prepared.jyxdb"), QStringLiteral("adopted"));
    JyxReference<QjStore> qj = QjStore::getStore(QString(), QString(), nullptr);
    QObject::connect(qj.data(), &QjStore::switchingToMissingStore, qj.data(),
        [](QString const&, QString const& storeName) { QFile::copy(QStringLiteral("prepared.jyxdb"), storeName); });
    qj->changeUserId(QStringLiteral("u7"), QString());
    EXPECT_EQ(runNames(*qj), QStringList{QStringLiteral("adopted")});
}

// Adoption moves the guest's file to the new user's name: the guest store held until then is
// forgotten, and going back to the guest opens a new, empty guest store instead of the moved one.
TEST_F(QjStoreTest, GuestStoreMovedToTheUserIsForgotten)
{
    makeStoreFile(QjStore::getStoreName(QString()), QStringLiteral("guest run"));
    JyxReference<QjStore> qj = QjStore::getStore(QString(), QString(), nullptr);
    QObject::connect(qj.data(), &QjStore::switchingToMissingStore, qj.data(),
        [](QString const&, QString const& storeName) {
            QString const guest = QjStore::getStoreName(QString());
            SqliteStore::closeStore(guest);
            QDir().rename(guest, storeName);
        });
    qj->changeUserId(QStringLiteral("u3"), QString());
    EXPECT_EQ(runNames(*qj), QStringList{QStringLiteral("guest run")});
    EXPECT_FALSE(qj->getInnerStore(QString()));
    EXPECT_EQ(qj->getInnerStoreCount(), 1);

    qj->changeUserId(QString(), QString());
    EXPECT_TRUE(runNames(*qj).isEmpty());
    EXPECT_TRUE(QFile::exists(dataPath(QjStore::getStoreName(QString()))));
}

TEST_F(QjStoreTest, CorruptFileKeepsThePreviousUser)
{
    JyxReference<QjStore> qj = QjStore::getStore(QStringLiteral("u1"), QStringLiteral("h1"), nullptr);
    JyxReference<Store> const before = qj->getInnerStore();
    {
        QFile file(QjStore::getStoreName(QStringLiteral("bad")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    MessageCatcher catcher;
    EXPECT_THROW(qj->changeUserId(QStringLiteral("bad"), QStringLiteral("hb")), StoreException);
    EXPECT_EQ(qj->getUserId(), QStringLiteral("u1"));
    EXPECT_EQ(qj->getUserHandle(), QStringLiteral("h1"));
    EXPECT_EQ(qj->getInnerStore(), before);
    EXPECT_EQ(qj->getInnerStoreCount(), 1);
    // The store still works, and a later switch is not refused as "in progress".
    qj->newRun();
    qj->changeUserId(QStringLiteral("u2"), QString());
    EXPECT_EQ(qj->getUserId(), QStringLiteral("u2"));
}

// A store whose file opening starts a second switch (as nested event processing of a progress
// dialog may).
class ReentrantQjStore : public QjStore
{
public:
    using QjStore::QjStore;
    std::function<void()> duringOpening;

protected:
    JyxReference<Store> openStoreFile(QString const& fileName, QProgressDialog* progress, bool signedIn) override
    {
        if (duringOpening) {
            auto const nested = std::move(duringOpening);
            duringOpening = nullptr;
            nested();
        }
        return QjStore::openStoreFile(fileName, progress, signedIn);
    }
};

TEST_F(QjStoreTest, SwitchDuringAnOpeningThrows)
{
    JyxReference<ReentrantQjStore> qj(new ReentrantQjStore(QString(), nullptr, QString()));
    bool refused = false;
    qj->duringOpening = [&] {
        try {
            qj->changeUserId(QStringLiteral("nested"), QString());
        } catch (StoreCreationInProgressException const& e) {
            refused = e.getMessage() == QStringLiteral("Cannot create a store while a store is already being created.");
        }
    };
    qj->changeUserId(QStringLiteral("outer"), QString());
    EXPECT_TRUE(refused);
    EXPECT_EQ(qj->getUserId(), QStringLiteral("outer"));
    EXPECT_FALSE(qj->getInnerStore(QStringLiteral("nested")));
    EXPECT_FALSE(QFile::exists(QjStore::getStoreName(QStringLiteral("nested"))));
}

// User ids come from the service: whatever they hold, the store file is one plain file of the data
// folder, named by the same piece as the user's settings group (userNamePart).
TEST_F(QjStoreTest, AnyUserIdNamesOneFileInTheDataFolder)
{
    QDir outside(dataPath(QStringLiteral("outside")));
    ASSERT_TRUE(QDir().mkpath(outside.path()));
    QString const ids[] = {QStringLiteral("../x"), outside.absoluteFilePath(QStringLiteral("abs")),
        QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("a b"), QStringLiteral("me@example.org"),
        QStringLiteral("tab\t"), QString::fromUtf8("\xc3\xa9t\xc3\xa9"), QStringLiteral("auth0|5f1e2d3c4b5a"),
        QUuid::createUuid().toString(QUuid::WithoutBraces), QString(128, QLatin1Char('z')), QStringLiteral("A_b-9")};
    JyxReference<QjStore> qj = QjStore::getStore(QString(), QString(), nullptr);
    for (QString const& id : ids) {
        SCOPED_TRACE(id.toStdString());
        QString const name = QStringLiteral("E5-qjstore-%1.jyxdb").arg(userNamePart(id));
        EXPECT_EQ(QjStore::getStoreName(id), name);
        qj->changeUserId(id, QString());
        EXPECT_EQ(qj->getUserId(), id);
        EXPECT_TRUE(QFile::exists(dataPath(name)));
    }
    EXPECT_TRUE(outside.entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(dataPath(QStringLiteral(".."))).entryList({QStringLiteral("*qjstore-*")}).isEmpty());
    EXPECT_EQ(QDir(dataPath(QString())).entryList({QStringLiteral("*.jyxdb")}, QDir::Files).size(),
              int(std::size(ids)) + 1);
}

TEST_F(QjStoreTest, LocalEditsAreCaptured)
{
    JyxReference<QjStore> qj = QjStore::getStore(QString(), QString(), nullptr);
    qj->getInnerStore()->newRun();
    QSignalSpy changed(qj.data(), &QjStore::storeChanged);
    QSignalSpy background(qj.data(), &QjStore::backgroundStoreChanged);
    changed.clear();

    RunList const runs = qj->getRuns();
    ASSERT_EQ(runs.size(), 1);
    RunRef const run = runs.first();
    run->setName(QStringLiteral("renamed"));
    EXPECT_EQ(changed.count(), 1);

    // Bookkeeping of the sync engine is not a local edit; a property write is.
    changed.clear();
    run->setDirtyFlag(WithDirtyFlag::CLEAN);
    run->setUpdatedOn(QDateTime::currentDateTime());
    run->setCreatedOn(QDateTime::currentDateTime());
    run->setUnsyncableReason(QStringLiteral("r"));
    run->incrementUnsyncableCount();
    run->clearUnsyncableCount();
    EXPECT_EQ(changed.count(), 0);
    QjStore::setQjRowVersion(run.data(), QStringLiteral("v2"));
    EXPECT_EQ(changed.count(), 1);

    // Fetching again does not watch twice.
    qj->getRuns();
    qj->getRunWithRemoved(run->getId());
    changed.clear();
    run->setNotes(QStringLiteral("n"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(background.count(), 0);
}

TEST_F(QjStoreTest, TeamsSharesChannelsAndDataNeverCount)
{
    JyxReference<QjStore> qj = QjStore::getStore(QString(), QString(), nullptr);
    RunRef const run = qj->newRun();
    JyxReference<Team> const team = qj->newTeam();
    JyxReference<Share> const share = run->shareWith(team);
    JyxReference<Channel> const channel = qj->newChannel();
    JyxReference<Data> const data = run->newData(channel, false);
    ASSERT_TRUE(team && share && channel && data);
    // Even when attached by hand, these kinds are passed over.
    for (JyxMonitorableObject* object : {static_cast<JyxMonitorableObject*>(team.data()),
             static_cast<JyxMonitorableObject*>(share.data()), static_cast<JyxMonitorableObject*>(channel.data()),
             static_cast<JyxMonitorableObject*>(data.data())})
        object->addMonitor(qj.data());
    QSignalSpy changed(qj.data(), &QjStore::storeChanged);

    team->setName(QStringLiteral("t"));
    QjStore::setQjRowVersion(share.data(), QStringLiteral("v"));
    channel->setDisplayName(QStringLiteral("c"));
    data->setRawValues({Measurement(0, 1.0), Measurement(1000, 2.0)});
    QjStore::setQjId(data.data(), QStringLiteral("d"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(QjStoreTest, StoreChangesOfCurrentAndBackgroundStores)
{
    JyxReference<QjStore> qj = QjStore::getStore(QString(), QString(), nullptr);
    CountingMonitor monitor;
    qj->addMonitor(&monitor);
    QSignalSpy changed(qj.data(), &QjStore::storeChanged);
    QSignalSpy background(qj.data(), &QjStore::backgroundStoreChanged);

    // What the current inner store reports about itself reaches the QjStore's monitors.
    qj->newRun();
    EXPECT_EQ(monitor.count, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(background.count(), 0);

    JyxReference<Store> const guest = qj->getInnerStore();
    qj->changeUserId(QStringLiteral("u1"), QString());
    changed.clear();
    monitor.count = 0;
    guest->newRun();
    EXPECT_EQ(background.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(monitor.count, 0);
    qj->removeMonitor(&monitor);
}

TEST_F(QjStoreTest, ImportMarksTheDataAsPresent)
{
    JyxReference<QjStore> qj = QjStore::getStore(QStringLiteral("u1"), QString(), nullptr);
    JyxReference<SqliteStore> scratch = SqliteStore::getStore(true);
    RunRef const parsed = scratch->newRun();
    parsed->setName(QStringLiteral("parsed"));
    RunRef const imported = qj->importRun(parsed, nullptr, nullptr, nullptr);
    ASSERT_TRUE(imported);
    EXPECT_TRUE(imported->getProperty(WithProperties::DATA_DOWNLOADED).toBool());
    EXPECT_TRUE(qj->getRunWithProperty(WithProperties::DATA_DOWNLOADED, true));
    scratch->close();
}

TEST_F(QjStoreTest, OwnershipAndCloseAndTransactions)
{
    JyxReference<QjStore> guest = QjStore::getStore(QString(), QString(), nullptr);
    RunRef const run = guest->newRun();
    EXPECT_TRUE(guest->ownedByCurrentUser(run.data()));
    EXPECT_TRUE(guest->ownedByCurrentUser(nullptr));
    guest->changeUserId(QStringLiteral("u1"), QString());
    EXPECT_FALSE(guest->ownedByCurrentUser(run.data()));
    QjStore::setQjOwnerId(run.data(), QStringLiteral("u1"));
    EXPECT_TRUE(guest->ownedByCurrentUser(run.data()));

    // Savepoints go to the inner SQLite store: a rolled back run is gone.
    guest->beginTransaction(QStringLiteral("test"), 1);
    guest->newRun()->setName(QStringLiteral("undone"));
    guest->rollback(QStringLiteral("test"), 1);
    EXPECT_TRUE(runNames(*guest).isEmpty());

    guest->close();
    EXPECT_FALSE(guest->getInnerStore());
    guest->close();
    guest->clearCache();
    EXPECT_THROW(guest->getRuns(), StoreClosedException);
    EXPECT_FALSE(guest->getRunWithProperty(WithProperties::CLOUD_ID, QStringLiteral("x")));
}

TEST_F(QjStoreTest, CloudIdsAreGeneratedWhenNotUsable)
{
    JyxReference<QjStore> qj = QjStore::getStore(QString(), QString(), nullptr);
    QDateTime const old = QDateTime::fromMSecsSinceEpoch(1000);
    QString const held[] = {QString(), QStringLiteral("not-a-uuid"), QStringLiteral("00000000-0000-0000-0000-000000000000")};
    for (QString const& value : held) {
        SCOPED_TRACE(value.toStdString());
        RunRef const run = qj->newRun();
        if (!value.isNull())
            QjStore::setQjId(run.data(), value);
        run->setCreatedOn(old);
        run->setUpdatedOn(old);
        QString const id = QjStore::getOrGenerateQjId(run.data());
        EXPECT_EQ(id.size(), 36);
        EXPECT_FALSE(QUuid(id).isNull());
        EXPECT_EQ(QjStore::getQjId(run.data()), id);
        EXPECT_GT(run->getCreatedOn(), old);
        EXPECT_GT(run->getUpdatedOn(), old);
    }
    RunRef const kept = qj->newRun();
    QString const valid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QjStore::setQjId(kept.data(), valid);
    kept->setUpdatedOn(old);
    EXPECT_EQ(QjStore::getOrGenerateQjId(kept.data()), valid);
    EXPECT_EQ(kept->getUpdatedOn(), old);
    EXPECT_TRUE(QjStore::getOrGenerateQjId(nullptr).isEmpty());

    // Owner ids: the default without one, empty for no object; setters keep empty texts.
    EXPECT_EQ(QjStore::getQjOwnerId(kept.data(), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(QjStore::getQjOwnerId(nullptr, QStringLiteral("d")).isEmpty());
    QjStore::setQjOwnerId(kept.data(), QString());
    EXPECT_TRUE(QjStore::getQjOwnerId(kept.data(), QStringLiteral("d")).isEmpty());
    // Another user's: an owner id that is neither empty nor the user's. The guest's imports carry
    // an empty one, and stay the user's once the guest's store became the user's.
    struct Owned
    {
        char const* owner; // nullptr: none stored
        char const* user;
        bool another;
    };
    for (Owned const& c : {Owned{nullptr, "me", false}, Owned{"", "me", false}, Owned{"me", "me", false},
             Owned{"them", "me", true}, Owned{nullptr, "", false}, Owned{"", "", false}, Owned{"them", "", true}}) {
        RunRef const run = qj->newRun();
        if (c.owner)
            QjStore::setQjOwnerId(run.data(), QString::fromLatin1(c.owner));
        EXPECT_EQ(QjStore::isOwnedByAnother(run.data(), QString::fromLatin1(c.user)), c.another)
            << (c.owner ? c.owner : "(none)") << " for " << c.user;
    }
    QjStore::setQjHandle(kept.data(), QStringLiteral("hh"));
    QjStore::setQjAvatarUrl(kept.data(), QStringLiteral("https://a/b.png"));
    EXPECT_EQ(QjStore::getQjHandle(kept.data()), QStringLiteral("hh"));
    EXPECT_EQ(QjStore::getQjAvatarUrl(kept.data()), QStringLiteral("https://a/b.png"));
    EXPECT_TRUE(QjStore::getQjRowVersion(kept.data()).isEmpty());
}

} // namespace

} // namespace qj_store_test
