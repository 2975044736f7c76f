// Stored cloud users and the Bluetooth history of lap timers, and what never reaches the file:
// refresh tokens and pass codes.

#include "support_SettingsFixture.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "settings/SecretStore.h"
#include "settings/settingnames.h"

#include <QImage>
#include <QSet>
#include <QSettings>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace stored_users_test {

namespace {

using User = JyxSettings::User;
using StoredUsersTest = SettingsFixture;
using TorvixHistoryTest = SettingsFixture;

QDateTime at(int day)
{
    return QDateTime(QDate(2024, 3, day), QTime(12, 0), Qt::UTC);
}

User user(char const* id, char const* name, int day, QPixmap const& icon = QPixmap(), char const* token = "")
{
    return User(QString::fromLatin1(id), QStringLiteral("@%1").arg(id), QString::fromLatin1(name), icon,
                QString::fromLatin1(token), at(day), QStringLiteral("rv-%1").arg(id));
}

QPixmap redIcon()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return QPixmap::fromImage(image);
}

QStringList ids(QList<User> const& users)
{
    QStringList result;
    for (User const& u : users)
        result.append(u.id);
    return result;
}

TorvixAddress device(int n)
{
    return TorvixAddress(quint64(0x0000A0B0C000) + quint64(n));
}

QList<quint64> addresses(QList<TorvixConnectionInfo> const& history)
{
    QList<quint64> result;
    for (TorvixConnectionInfo const& info : history)
        result.append(info.address.toUInt64());
    return result;
}

// A persistent secret store (the keyring's stand-in) whose contents the test can see; it may be
// told to refuse writes.
class VisibleSecretStore : public SecretStore
{
public:
    QString readSecret(QString const& key) const override { return secrets.value(key); }
    void writeSecretAndConfirm(QString const& key, QString const& secret, WriteConfirmation confirmed) override
    {
        if (!refuseWrites) {
            if (secret.isEmpty())
                secrets.remove(key);
            else
                secrets.insert(key, secret);
        }
        if (confirmed)
            confirmed(!refuseWrites);
    }
    void removeSecret(QString const& key) override { secrets.remove(key); }
    bool isPersistent() const override { return true; }

    QHash<QString, QString> secrets;
    bool refuseWrites = false;
};

TEST_F(StoredUsersTest, MostRecentUserRoundTrip)
{
    EXPECT_FALSE(JyxSettings::profileDownloaded());
    JyxSettings::setMostRecentUser(user("u1", "One", 3, redIcon(), "tok-1"));
    User const read = JyxSettings::getMostRecentUser();
    EXPECT_EQ(read.id, QStringLiteral("u1"));
    EXPECT_EQ(read.handle, QStringLiteral("@u1"));
    EXPECT_EQ(read.name, QStringLiteral("One"));
    EXPECT_EQ(read.refreshToken, QStringLiteral("tok-1"));
    EXPECT_EQ(read.lastLogin, at(3));
    EXPECT_EQ(read.rowVersion, QStringLiteral("rv-u1"));
    ASSERT_FALSE(read.icon.isNull());
    EXPECT_EQ(read.icon.toImage().pixelColor(4, 4), QColor(Qt::red));
    EXPECT_TRUE(JyxSettings::profileDownloaded());
    EXPECT_EQ(JyxUserSettings::currentUserGroup(), QStringLiteral("u1"));

    // A user without id writes nothing.
    JyxSettings::setMostRecentUser(user("", "Nobody", 4));
    EXPECT_EQ(JyxSettings::getMostRecentUser().name, QStringLiteral("One"));

    JyxSettings::logout();
    EXPECT_EQ(JyxSettings::getMostRecentUser().id, QString());
    EXPECT_FALSE(JyxSettings().childGroups().contains(MOST_RECENT_USER));
}

// A record without an icon must not show the icon of the record written there before.
TEST_F(StoredUsersTest, ARecordWithoutIconLeavesNoOlderIconBehind)
{
    JyxSettings::setMostRecentUser(user("u1", "One", 1, redIcon()));
    JyxSettings::setMostRecentUser(user("u2", "Two", 2));
    EXPECT_TRUE(JyxSettings::getMostRecentUser().icon.isNull());

    // Array entries: the newest user is written at index 0 both times.
    JyxSettings::setPreviousUsers({user("a", "A", 9, redIcon()), user("b", "B", 1)});
    JyxSettings::setPreviousUsers({user("c", "C", 5)});
    QList<User> const users = JyxSettings::getPreviousUsers();
    ASSERT_EQ(ids(users), QStringList({"c"}));
    EXPECT_TRUE(users.first().icon.isNull());
    QSettings raw;
    EXPECT_FALSE(raw.contains("EDITION_5/PreviousUsers/2/UserId"));
}

TEST_F(StoredUsersTest, RecordsOfANewerLayoutAreNotRead)
{
    writeSettingsFile("[EDITION_5]\n"
                      "JyxSettingsVersion=2\n"
                      "MostRecentUser\\UserVersion=3\n"
                      "MostRecentUser\\UserId=u9\n");
    EXPECT_EQ(JyxSettings::getMostRecentUser().id, QString());
    EXPECT_FALSE(JyxSettings::profileDownloaded());
    // The per-user settings then belong to the guest.
    EXPECT_EQ(JyxUserSettings::currentUserGroup(), QStringLiteral("guest"));
}

TEST_F(StoredUsersTest, PreviousUsersOnePerIdNewestFirst)
{
    // Hand-written array: u1 twice (the first entry wins), an entry without id, u2 newer than u1.
    writeSettingsFile("[EDITION_5]\n"
                      "JyxSettingsVersion=2\n"
                      "PreviousUsers\\size=4\n"
                      "PreviousUsers\\1\\UserVersion=2\n"
                      "PreviousUsers\\1\\UserId=u1\n"
                      "PreviousUsers\\1\\UserName=First\n"
                      "PreviousUsers\\2\\UserVersion=2\n"
                      "PreviousUsers\\2\\UserId=u1\n"
                      "PreviousUsers\\2\\UserName=Second\n"
                      "PreviousUsers\\3\\UserVersion=2\n"
                      "PreviousUsers\\3\\UserName=No id\n"
                      "PreviousUsers\\4\\UserVersion=2\n"
                      "PreviousUsers\\4\\UserId=u2\n"
                      "PreviousUsers\\4\\UserName=Other\n");
    QList<User> users = JyxSettings::getPreviousUsers();
    ASSERT_EQ(ids(users), QStringList({"u1", "u2"}));
    EXPECT_EQ(users.first().name, QStringLiteral("First"));
    EXPECT_FALSE(JyxSettings::isQuorvaneAnonymousUser());

    JyxSettings::setPreviousUsers({user("a", "A", 1), user("b", "B", 3), user("a", "A again", 9)});
    users = JyxSettings::getPreviousUsers();
    ASSERT_EQ(ids(users), QStringList({"b", "a"}));
    EXPECT_EQ(users.last().name, QStringLiteral("A"));

    // The added record replaces the stored one of its id.
    JyxSettings::addPreviousUser(user("a", "A renamed", 2));
    users = JyxSettings::getPreviousUsers();
    ASSERT_EQ(ids(users), QStringList({"b", "a"}));
    EXPECT_EQ(users.last().name, QStringLiteral("A renamed"));
    JyxSettings::addPreviousUser(user("c", "C", 8));
    EXPECT_EQ(ids(JyxSettings::getPreviousUsers()), QStringList({"c", "b", "a"}));

    JyxSettings::clearPreviousUsers();
    EXPECT_TRUE(JyxSettings::getPreviousUsers().isEmpty());
    EXPECT_TRUE(JyxSettings::isQuorvaneAnonymousUser());
}

TEST_F(StoredUsersTest, UsersAreEqualByIdAndHashedByIt)
{
    EXPECT_EQ(user("u1", "A", 1), user("u1", "B", 2));
    EXPECT_NE(user("u1", "A", 1), user("u2", "A", 1));
    EXPECT_EQ(qHash(user("", "A", 1)), 0u);
    EXPECT_EQ(qHash(user("u1", "A", 1)), qHash(QStringLiteral("u1")));
    QSet<User> set;
    set.insert(user("u1", "First", 1));
    set.insert(user("u1", "Second", 2));
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(set.begin()->name, QStringLiteral("First"));
}

// A token left in the file by an earlier version is dropped when the record is read.
TEST_F(StoredUsersTest, ATokenFoundInTheFileIsDropped)
{
    writeSettingsFile("[EDITION_5]\n"
                      "JyxSettingsVersion=2\n"
                      "MostRecentUser\\UserVersion=2\n"
                      "MostRecentUser\\UserId=u1\n"
                      "MostRecentUser\\UserRefreshToken=tok-OLD-SECRET\n"
                      "PreviousUsers\\size=1\n"
                      "PreviousUsers\\1\\UserVersion=2\n"
                      "PreviousUsers\\1\\UserId=u1\n"
                      "PreviousUsers\\1\\UserRefreshToken=tok-OLD-SECRET\n");
    EXPECT_EQ(JyxSettings::getMostRecentUser().refreshToken, QString());
    EXPECT_EQ(JyxSettings::getPreviousUsers().size(), 1);
    EXPECT_FALSE(settingsFileBytes().contains("SECRET"));
}

TEST_F(StoredUsersTest, NoWriterPutsATokenOrPassCodeIntoTheFile)
{
    // An earlier version's flat layout with its token, migrated by the first opening.
    writeSettingsFile("[General]\nQuorvaneUserId=u0\nQuorvaneRefreshToken=tok-FLAT-7Hq2\n");
    auto* const secrets = new VisibleSecretStore;
    SecretStore::install(std::unique_ptr<SecretStore>(secrets));
    QString const token = QStringLiteral("tok-7Hq2-Zr9");
    QString const passCode = QStringLiteral("Zq7Wx3");
    TorvixAddress const address = device(1);

    JyxSettings::setMostRecentUser(user("u1", "One", 1, redIcon(), "tok-7Hq2-Zr9"));
    JyxSettings::setPreviousUsers({user("u1", "One", 1, QPixmap(), "tok-7Hq2-Zr9"), user("u2", "Two", 2)});
    JyxSettings::addPreviousUser(user("u3", "Three", 3, QPixmap(), "tok-7Hq2-Zr9"));
    JyxSettings::setLastUsedTorvixBluetoothAddress(address, passCode);
    JyxSettings::rememberDriverNameForTorvixDevice(QStringLiteral("Driver"), address);
    JyxUserSettings::copy(QString(), QStringLiteral("u1"));

    QByteArray const bytes = settingsFileBytes();
    EXPECT_FALSE(bytes.contains("7Hq2"));
    EXPECT_FALSE(bytes.contains(passCode.toLatin1()));
    EXPECT_FALSE(bytes.contains("RefreshToken"));

    // The secrets are still there for the program.
    EXPECT_EQ(JyxSettings::getMostRecentUser().refreshToken, token);
    QList<User> const previous = JyxSettings::getPreviousUsers();
    ASSERT_EQ(ids(previous), QStringList({"u3", "u2", "u1"}));
    EXPECT_EQ(previous.at(0).refreshToken, token);
    EXPECT_EQ(previous.at(1).refreshToken, QString());
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(address), passCode);
    // The history entry keeps its shape: address, empty pass code, driver name.
    QVariantList const stored = QSettings().value("EDITION_5/BluetoothConnectionHistory").toList();
    ASSERT_EQ(stored.size(), 1);
    QVariantList const entry = stored.first().toList();
    ASSERT_EQ(entry.size(), 3);
    EXPECT_EQ(entry.at(0).toULongLong(), address.toUInt64());
    EXPECT_EQ(entry.at(1).toString(), QString());
    EXPECT_EQ(entry.at(2).toString(), QStringLiteral("Driver"));

    // The secrets leave with the records that own them.
    EXPECT_FALSE(secrets->secrets.isEmpty());
    JyxSettings::forgetTorvixBluetoothAddress(address);
    JyxSettings::logout();
    JyxSettings::setPreviousUsers({user("u2", "Two", 2)});
    EXPECT_EQ(secrets->secrets.size(), 0) << QStringList(secrets->secrets.keys()).join(", ").toStdString();
}

TEST_F(TorvixHistoryTest, AtMostFiveDevicesMostRecentFirst)
{
    for (int n = 1; n <= 5; ++n)
        JyxSettings::setLastUsedTorvixBluetoothAddress(device(n), QStringLiteral("10000%1").arg(n));
    JyxSettings::rememberDriverNameForTorvixDevice(QStringLiteral("Ann"), device(2));
    EXPECT_EQ(addresses(JyxSettings::loadTorvixBluetoothConnections()),
              QList<quint64>({device(5).toUInt64(), device(4).toUInt64(), device(3).toUInt64(), device(2).toUInt64(),
                              device(1).toUInt64()}));

    // A sixth device drops the least recently used one.
    JyxSettings::setLastUsedTorvixBluetoothAddress(device(6), QStringLiteral("100006"));
    QList<TorvixConnectionInfo> history = JyxSettings::loadTorvixBluetoothConnections();
    EXPECT_EQ(addresses(history), QList<quint64>({device(6).toUInt64(), device(5).toUInt64(), device(4).toUInt64(),
                                                  device(3).toUInt64(), device(2).toUInt64()}));
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(device(1)), TORVIX_DEFAULT_PASSWORD);

    // Using a listed device moves it to the front once, keeping its driver name and, given no
    // valid pass code, its stored one.
    JyxSettings::setLastUsedTorvixBluetoothAddress(device(2), QString());
    history = JyxSettings::loadTorvixBluetoothConnections();
    EXPECT_EQ(addresses(history), QList<quint64>({device(2).toUInt64(), device(6).toUInt64(), device(5).toUInt64(),
                                                  device(4).toUInt64(), device(3).toUInt64()}));
    EXPECT_EQ(history.first().driverName, QStringLiteral("Ann"));
    EXPECT_EQ(history.first().passCode, QStringLiteral("100002"));
    EXPECT_EQ(JyxSettings::getTorvixBluetoothDriverName(device(2)), QStringLiteral("Ann"));
    EXPECT_EQ(JyxSettings::getTorvixBluetoothDriverName(device(3)), QString());

    // A new device without a valid pass code gets the default one.
    JyxSettings::setLastUsedTorvixBluetoothAddress(device(7), QStringLiteral("12345"));
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(device(7)), TORVIX_DEFAULT_PASSWORD);

    // The null address is the USB cable: it is not recorded and pushes nobody out.
    JyxSettings::setLastUsedTorvixBluetoothAddress(TorvixAddress(), QStringLiteral("654321"));
    EXPECT_EQ(JyxSettings::loadTorvixBluetoothConnections().first().address, device(7));
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(TorvixAddress()), TORVIX_DEFAULT_PASSWORD);
    EXPECT_EQ(JyxSettings::getTorvixBluetoothDriverName(TorvixAddress()), QString());
}

// History entries as an earlier version stored them: malformed ones are skipped.
TEST_F(TorvixHistoryTest, StoredEntriesOfTheWrongShapeAreSkipped)
{
    {
        QSettings raw;
        raw.setValue("EDITION_5/JyxSettingsVersion", 2);
        raw.setValue("EDITION_5/BluetoothConnectionHistory",
                     QVariantList{
                         QVariant(QVariantList{quint64(0x11), "111111", "Ann"}),
                         QVariant(QVariantList{quint64(0x22)}),
                         QVariant(QVariantList{quint64(0x33), "333333", "Bob", "extra"}),
                         QVariant(QVariantList{quint64(0), "000000"}),
                         QVariant(QVariantList{"not a number", "444444"}),
                         QVariant(QVariantList{quint64(0x55), "55555"}),
                     });
    }
    QList<TorvixConnectionInfo> const history = JyxSettings::loadTorvixBluetoothConnections();
    ASSERT_EQ(addresses(history), QList<quint64>({0x11, 0x55}));
    EXPECT_EQ(history.at(0).passCode, QStringLiteral("111111"));
    EXPECT_EQ(history.at(0).driverName, QStringLiteral("Ann"));
    EXPECT_EQ(history.at(1).driverName, QString());
    // A stored pass code without 6 characters is never handed out.
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(TorvixAddress(quint64(0x55))), TORVIX_DEFAULT_PASSWORD);
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(TorvixAddress(quint64(0x99))), TORVIX_DEFAULT_PASSWORD);
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(TorvixAddress(quint64(0x11))), QStringLiteral("111111"));
}

// The pass code of a history entry in the file: reading the history (as every opening of the
// import menu does) and restarting (a fresh in-memory secret store) never lose it. It leaves the
// file only for a persistent store that confirms the write.
TEST_F(TorvixHistoryTest, PassCodesStayInTheFileUntilAKeyringKeepsThem)
{
    auto storeHistory = [] {
        QSettings raw;
        raw.setValue("EDITION_5/JyxSettingsVersion", 2);
        raw.setValue("EDITION_5/BluetoothConnectionHistory",
            QVariantList{QVariant(QVariantList{quint64(0x11), "123456", "Ann"}),
                QVariant(QVariantList{quint64(0x22), "654321"})});
    };
    auto restart = [] { SecretStore::install(nullptr); };
    auto entryCode = [](int index) {
        return QSettings().value("EDITION_5/BluetoothConnectionHistory").toList().at(index).toList().at(1).toString();
    };

    storeHistory();
    for (int opening = 0; opening < 3; ++opening) {
        JyxSettings::loadTorvixBluetoothConnections();
        restart();
    }
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(TorvixAddress(quint64(0x11))), QStringLiteral("123456"));
    // Using a lap timer rewrites the history; the codes stay in it.
    JyxSettings::setLastUsedTorvixBluetoothAddress(TorvixAddress(quint64(0x22)), QString());
    JyxSettings::rememberDriverNameForTorvixDevice(QStringLiteral("Bea"), TorvixAddress(quint64(0x22)));
    restart();
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(TorvixAddress(quint64(0x22))), QStringLiteral("654321"));
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(TorvixAddress(quint64(0x11))), QStringLiteral("123456"));

    // A keyring that refuses the write: the codes stay in the file.
    auto* const keyring = new VisibleSecretStore;
    keyring->refuseWrites = true;
    SecretStore::install(std::unique_ptr<SecretStore>(keyring));
    JyxSettings::loadTorvixBluetoothConnections();
    EXPECT_EQ(entryCode(0), QStringLiteral("654321"));
    EXPECT_EQ(entryCode(1), QStringLiteral("123456"));

    // One that keeps them: they move there, and the entries keep their shape.
    keyring->refuseWrites = false;
    JyxSettings::loadTorvixBluetoothConnections();
    EXPECT_EQ(entryCode(0), QString());
    EXPECT_EQ(entryCode(1), QString());
    EXPECT_FALSE(settingsFileBytes().contains("123456"));
    EXPECT_EQ(keyring->secrets.size(), 2);
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(TorvixAddress(quint64(0x11))), QStringLiteral("123456"));
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(TorvixAddress(quint64(0x22))), QStringLiteral("654321"));
}

TEST_F(TorvixHistoryTest, WarningSwitch)
{
    EXPECT_TRUE(JyxSettings::torvixBluetoothOnMacWarningEnabled());
    JyxSettings::setTorvixBluetoothOnMacWarningEnabled(false);
    EXPECT_FALSE(JyxSettings::torvixBluetoothOnMacWarningEnabled());
    QSettings().setValue("EDITION_5/TorvixBluetoothWarning", "true");
    EXPECT_TRUE(JyxSettings::torvixBluetoothOnMacWarningEnabled());
}

} // namespace

} // namespace stored_users_test
