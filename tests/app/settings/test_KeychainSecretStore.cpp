// The keyring behind the secret store: opening, writes and their confirmations, the fallback to
// memory, and a refresh token that outlives the program without touching the settings file.
// The keyring is a fake behind the backend interface; the real backend is tried on a session
// bus that does not exist.

#include "support_SettingsFixture.h"

#include "TestSupport.h"

#include "settings/JyxSettings.h"
#include "settings/KeychainSecretStore.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// A keyring of one process: entries in a map, answers on the next turn of the event loop unless
// held. The map outlives the backends made over it, as the desktop's keyring outlives a program.
class FakeKeyring : public KeychainBackend
{
public:
    struct State
    {
        QHash<QString, QByteArray> entries;
        Result readResult = Result::Ok;
        Result writeResult = Result::Ok;
        bool answerReads = true;
        bool holdWrites = false;
        QList<std::function<void()>> heldWrites;
        int writes = 0;
    };

    explicit FakeKeyring(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    void read(QString const& key, ReadDone done) override
    {
        if (!m_state->answerReads)
            return;
        std::shared_ptr<State> const state = m_state;
        QTimer::singleShot(0, [state, key, done] {
            Result const result
                = state->readResult == Result::Ok && !state->entries.contains(key) ? Result::NotFound : state->readResult;
            done(result, state->entries.value(key));
        });
    }

    void write(QString const& key, QByteArray const& data, WriteDone done) override
    {
        std::shared_ptr<State> const state = m_state;
        auto finish = [state, key, data, done] {
            ++state->writes;
            if (state->writeResult == Result::Ok)
                state->entries.insert(key, data);
            done(state->writeResult);
        };
        if (m_state->holdWrites)
            m_state->heldWrites.append(finish);
        else
            QTimer::singleShot(0, finish);
    }

private:
    std::shared_ptr<State> m_state;
};

class KeychainSecretStoreTest : public SettingsFixture
{
protected:
    std::unique_ptr<KeychainSecretStore> open(int timeoutMs = 2000)
    {
        return KeychainSecretStore::open(std::make_unique<FakeKeyring>(keyring), timeoutMs);
    }

    QJsonObject stored() const
    {
        return QJsonDocument::fromJson(keyring->entries.value(KeychainSecretStore::ENTRY_KEY)).object();
    }

    std::shared_ptr<FakeKeyring::State> keyring = std::make_shared<FakeKeyring::State>();
};

TEST_F(KeychainSecretStoreTest, OpensOnWhatTheKeyringHolds)
{
    keyring->entries.insert(KeychainSecretStore::ENTRY_KEY, R"({"MostRecentUser/u1": "tok-1", "odd": 5})");
    std::unique_ptr<KeychainSecretStore> store = open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->isPersistent());
    EXPECT_EQ(store->readSecret(QStringLiteral("MostRecentUser/u1")), QStringLiteral("tok-1"));
    EXPECT_EQ(store->readSecret(QStringLiteral("odd")), QString());

    // A keyring without the entry: an empty store.
    keyring->entries.clear();
    store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->readSecret(QStringLiteral("MostRecentUser/u1")), QString());

    // No keyring, access refused, or no answer: nothing to open.
    keyring->readResult = KeychainBackend::Result::Unavailable;
    EXPECT_FALSE(open());
    keyring->readResult = KeychainBackend::Result::Failed;
    EXPECT_FALSE(open());
    // No answer: open() gives up when its time-out ends (fired here by hand).
    keyring->readResult = KeychainBackend::Result::Ok;
    keyring->answerReads = false;
    int interval = -1;
    QTimer::singleShot(0, [&interval] {
        if (QTimer* const timeout = KeychainSecretStore::openTimeout()) {
            interval = timeout->isActive() ? timeout->interval() : -2;
            pellwick::test::fireNow(timeout);
        }
    });
    EXPECT_FALSE(open(600000));
    EXPECT_EQ(interval, 600000);
    EXPECT_FALSE(KeychainSecretStore::openTimeout());
}

TEST_F(KeychainSecretStoreTest, WritesAreConfirmedOnceTheKeyringHasThem)
{
    std::unique_ptr<KeychainSecretStore> store = open();
    ASSERT_TRUE(store);
    QList<QString> confirmations;
    auto confirm = [&confirmations](char const* name) {
        return [&confirmations, name](bool persisted) {
            confirmations.append(QStringLiteral("%1 %2").arg(QLatin1String(name), persisted ? "kept" : "lost"));
        };
    };

    // Visible at once, confirmed once written.
    keyring->holdWrites = true;
    store->writeSecretAndConfirm(QStringLiteral("a"), QStringLiteral("1"), confirm("a"));
    EXPECT_EQ(store->readSecret(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_TRUE(confirmations.isEmpty());
    EXPECT_TRUE(store->isWriting());

    // Changes made meanwhile go out together in the next write.
    store->writeSecretAndConfirm(QStringLiteral("b"), QStringLiteral("2"), confirm("b"));
    store->writeSecret(QStringLiteral("c"), QStringLiteral("3"));
    store->writeSecretAndConfirm(QStringLiteral("a"), QString(), confirm("a removed"));
    ASSERT_EQ(keyring->heldWrites.size(), 1);
    keyring->heldWrites.takeFirst()();
    EXPECT_EQ(confirmations, QList<QString>{QStringLiteral("a kept")});
    EXPECT_EQ(stored(), (QJsonObject{{"a", "1"}}));
    ASSERT_EQ(keyring->heldWrites.size(), 1);
    keyring->heldWrites.takeFirst()();
    EXPECT_EQ(confirmations,
        (QList<QString>{QStringLiteral("a kept"), QStringLiteral("b kept"), QStringLiteral("a removed kept")}));
    EXPECT_EQ(stored(), (QJsonObject{{"b", "2"}, {"c", "3"}}));
    EXPECT_FALSE(store->isWriting());
    EXPECT_EQ(keyring->writes, 2);

    // A write the keyring refuses: not kept, logged once.
    keyring->holdWrites = false;
    keyring->writeResult = KeychainBackend::Result::Failed;
    pellwick::test::MessageCatcher catcher;
    store->writeSecretAndConfirm(QStringLiteral("d"), QStringLiteral("4"), confirm("d"));
    store->removeSecret(QStringLiteral("b"));
    EXPECT_TRUE(store->flush(2000));
    EXPECT_EQ(confirmations.last(), QStringLiteral("d lost"));
    EXPECT_EQ(catcher.problems().size(), 1);
    EXPECT_EQ(store->readSecret(QStringLiteral("d")), QStringLiteral("4"));

    // The memory store confirms at once that it keeps nothing.
    MemorySecretStore memory;
    memory.writeSecretAndConfirm(QStringLiteral("e"), QStringLiteral("5"), confirm("e"));
    EXPECT_EQ(confirmations.last(), QStringLiteral("e lost"));
    EXPECT_EQ(memory.readSecret(QStringLiteral("e")), QStringLiteral("5"));
}

TEST_F(KeychainSecretStoreTest, ARefreshTokenOutlivesTheProgramOutsideTheSettingsFile)
{
    ASSERT_TRUE(installKeyringSecretStore(std::make_unique<FakeKeyring>(keyring), 2000));
    EXPECT_TRUE(SecretStore::instance().isPersistent());
    JyxSettings::User const user(QStringLiteral("u1"), QStringLiteral("@u1"), QStringLiteral("One"), QPixmap(),
        QStringLiteral("tok-7Hq2-Zr9"), QDateTime::currentDateTime(), QStringLiteral("rv"));
    JyxSettings::setMostRecentUser(user);
    flushKeyringSecretStore(2000);
    EXPECT_FALSE(settingsFileBytes().contains("7Hq2"));
    EXPECT_TRUE(keyring->entries.value(KeychainSecretStore::ENTRY_KEY).contains("tok-7Hq2-Zr9"));

    // The next run: a new store over the same keyring.
    SecretStore::install(nullptr);
    EXPECT_EQ(JyxSettings::getMostRecentUser().refreshToken, QString());
    ASSERT_TRUE(installKeyringSecretStore(std::make_unique<FakeKeyring>(keyring), 2000));
    EXPECT_EQ(JyxSettings::getMostRecentUser().refreshToken, QStringLiteral("tok-7Hq2-Zr9"));
}

// A lap-timer pass code in the settings file leaves it only once the keyring has confirmed that
// it keeps the code; a write the keyring refuses leaves it in the file.
TEST_F(KeychainSecretStoreTest, APassCodeLeavesTheFileOnceTheKeyringConfirmsIt)
{
    auto entryCode = [] {
        return QSettings().value("EDITION_5/BluetoothConnectionHistory").toList().value(0).toList().value(1).toString();
    };
    {
        QSettings raw;
        raw.setValue("EDITION_5/JyxSettingsVersion", 2);
        raw.setValue("EDITION_5/BluetoothConnectionHistory", QVariantList{QVariant(QVariantList{quint64(0x11), "123456"})});
    }
    TorvixAddress const address(quint64(0x11));
    ASSERT_TRUE(installKeyringSecretStore(std::make_unique<FakeKeyring>(keyring), 2000));

    // Refused: the code stays in the file, and is still read.
    keyring->writeResult = KeychainBackend::Result::Failed;
    pellwick::test::MessageCatcher catcher;
    JyxSettings::loadTorvixBluetoothConnections();
    flushKeyringSecretStore(2000);
    EXPECT_EQ(catcher.problems().size(), 1);
    EXPECT_EQ(entryCode(), QStringLiteral("123456"));

    // Kept: until the keyring answers, the code is in the file; then it is not.
    keyring->writeResult = KeychainBackend::Result::Ok;
    keyring->holdWrites = true;
    JyxSettings::loadTorvixBluetoothConnections();
    EXPECT_EQ(entryCode(), QStringLiteral("123456"));
    ASSERT_EQ(keyring->heldWrites.size(), 1);
    keyring->heldWrites.takeFirst()();
    EXPECT_EQ(entryCode(), QString());
    EXPECT_FALSE(settingsFileBytes().contains("123456"));
    EXPECT_TRUE(keyring->entries.value(KeychainSecretStore::ENTRY_KEY).contains("123456"));
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(address), QStringLiteral("123456"));

    // The next run reads it from the keyring.
    SecretStore::install(nullptr);
    keyring->holdWrites = false;
    ASSERT_TRUE(installKeyringSecretStore(std::make_unique<FakeKeyring>(keyring), 2000));
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(address), QStringLiteral("123456"));
}

TEST_F(KeychainSecretStoreTest, WithoutAKeyringSecretsStayInMemoryAndThatIsLoggedOnce)
{
    keyring->readResult = KeychainBackend::Result::Unavailable;
    pellwick::test::MessageCatcher catcher;
    EXPECT_FALSE(installKeyringSecretStore(std::make_unique<FakeKeyring>(keyring), 2000));
    EXPECT_FALSE(SecretStore::instance().isPersistent());
    // The log tells where each kind of secret stays, as it is: the refresh token in memory, a
    // pass code in the settings file.
    ASSERT_EQ(catcher.problems().size(), 1);
    EXPECT_EQ(catcher.problems().first(),
        QStringLiteral("No desktop keyring could be reached: cloud logins are kept in memory for this run only; "
                       "lap-timer pass codes are kept in the settings file ")
            + JyxSettings::settingsFileName());
    JyxSettings::setLastUsedTorvixBluetoothAddress(TorvixAddress(quint64(0x11)), QStringLiteral("123456"));
    EXPECT_EQ(QSettings().value("EDITION_5/BluetoothConnectionHistory").toList().value(0).toList().value(1).toString(),
              QStringLiteral("123456"));

    // The desktop's keyring over D-Bus, with no session bus to reach: the same, without a plain
    // file of secrets.
    QTemporaryDir folder;
    QByteArray const previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.filePath(QStringLiteral("no-bus")).toUtf8());
    catcher.clear();
    // The refusal comes, not the time-out: should it not come in a minute, the time-out is cut
    // short and the test fails.
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
        if (QTimer* const timeout = KeychainSecretStore::openTimeout()) {
            timedOut = true;
            pellwick::test::fireNow(timeout);
        }
    });
    guard.start(60000);
    EXPECT_FALSE(installKeyringSecretStore(nullptr, 600000));
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(catcher.problems().size(), 1);
    EXPECT_FALSE(SecretStore::instance().isPersistent());
    if (previous.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", previous);
}

} // namespace
