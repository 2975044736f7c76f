// Store file names of the cloud users and closing a store file that failed to open.

#include "cloud/sync/QjStore.h"
#include "model/entities/WithProperties.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace {

// Pins down how a user id and an environment number become the name of a store file, and how the
// backup names are built on that name. The naming tests call static functions of the store and
// need no cloud or open file. The closing test then opens real SQLite connections on such names in
// a temporary folder and sees which of them the store closes. It changes the process's current
// directory and Qt's connection list, and puts both back at its end. The last test reads owner id
// and handle from a property map held in memory.
struct NameCase
{
    int environment;
    char const* userId;
    char const* storeName;
};

TEST(QjStoreNames, StoreNameByEnvironmentAndUser)
{
    // An empty id and the id "guest" share one file. The production name carries no environment
    // part, and numbers outside the known environments, here 5 and -1, give that same plain form.
    NameCase const cases[] = {
        {QjStore::ENVIRONMENT_PRODUCTION, "", "E5-qjstore-guest.jyxdb"},
        {QjStore::ENVIRONMENT_PRODUCTION, "guest", "E5-qjstore-guest.jyxdb"},
        {QjStore::ENVIRONMENT_PRODUCTION, "abc", "E5-qjstore-abc.jyxdb"},
        {QjStore::ENVIRONMENT_STAGING, "", "E5-STAGING-qjstore-guest.jyxdb"},
        {QjStore::ENVIRONMENT_STAGING, "u1", "E5-STAGING-qjstore-u1.jyxdb"},
        {QjStore::ENVIRONMENT_DEVELOPMENT, "", "E5-DEVELOPMENT-qjstore-guest.jyxdb"},
        {QjStore::ENVIRONMENT_DEVELOPMENT2, "", "E5-DEVELOPMENT2-qjstore-guest.jyxdb"},
        {5, "", "E5-qjstore-guest.jyxdb"},
        {-1, "abc", "E5-qjstore-abc.jyxdb"},
        // Ids as the service hands them out are used as they are.
        {QjStore::ENVIRONMENT_PRODUCTION, "3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e41",
         "E5-qjstore-3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e41.jyxdb"},
    };
    for (NameCase const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.environment << " '" << c.userId << "'");
        // The left side is a std::string, so the comparison with the char pointer is one of text
        // and not of addresses.
        EXPECT_EQ(QjStore::getStoreName(QString::fromLatin1(c.userId), c.environment).toStdString(), c.storeName);
    }
    // Until the cloud client supplies its environment, the one-argument forms name production files.
    EXPECT_EQ(QjStore::getStoreName(QString()), QStringLiteral("E5-qjstore-guest.jyxdb"));
}

TEST(QjStoreNames, BackupNamesFollowTheBaseName)
{
    EXPECT_EQ(QjStore::getBaseStoreName(QString()), QStringLiteral("E5-qjstore-guest"));
    EXPECT_EQ(QjStore::getBackupStoreName(QString()), QStringLiteral("E5-qjstore-guest.jyxdb.bak"));
    EXPECT_EQ(QjStore::getBackupStoreNameTemplate(QString()), QStringLiteral("E5-qjstore-guest%1.jyxdb.bak"));
    // The number follows the user id directly: u1 and backup 3 give "u13".
    EXPECT_EQ(QjStore::getBackupStoreNameTemplate(QStringLiteral("u1"), QjStore::ENVIRONMENT_STAGING).arg(3),
              QStringLiteral("E5-STAGING-qjstore-u13.jyxdb.bak"));
}

// The id comes from the cloud service: it must never make the name a path, and the backup
// template must keep exactly one place-holder.
TEST(QjStoreNames, UnsafeIdsStayOneFileName)
{
    QString const ids[] = {QStringLiteral("../../etc/passwd"), QStringLiteral("a/b"), QStringLiteral("x%1y"),
                           QStringLiteral("tab\there"), QStringLiteral("\x01")};
    for (QString const& id : ids) {
        SCOPED_TRACE(id.toStdString());
        QString const name = QjStore::getStoreName(id);
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        EXPECT_FALSE(name.contains(QLatin1Char('%')));
        EXPECT_TRUE(name.startsWith(QStringLiteral("E5-qjstore-")));
        // QString::arg replaces every occurrence of the lowest place-holder. Had the "%1" of
        // "x%1y" survived in the template, the 7 would also land inside the id, and the result
        // would differ from the base name followed by 7.
        EXPECT_EQ(QjStore::getBackupStoreNameTemplate(id).arg(7), QjStore::getBaseStoreName(id) + "7.jyxdb.bak");
    }
    EXPECT_EQ(QjStore::getStoreName(QStringLiteral("a/b")), QStringLiteral("E5-qjstore-a=2Fb.jyxdb"));
    // Distinct ids keep distinct files.
    EXPECT_NE(QjStore::getStoreName(QStringLiteral("a/b")), QjStore::getStoreName(QStringLiteral("a=2Fb")));
}

TEST(QjStoreNames, CloseInvalidStoreClosesEveryConnectionOnTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString const previous = QDir::currentPath();
    // The store names are relative, so the files opened below land in the temporary folder only
    // because it is the current one.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    QString const fileName = QjStore::getStoreName(QStringLiteral("u1"));
    QString const otherName = QjStore::getStoreName(QStringLiteral("u2"));
    for (auto const& [connection, file] : {std::pair{"first", fileName}, std::pair{"second", fileName},
                                           std::pair{"other", otherName}}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(connection));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
    }

    QjStore::closeInvalidStore(QStringLiteral("u1"));
    // The false argument keeps Qt from opening the connection on lookup. With the default, a
    // closed connection would be reopened here and the check would fail.
    EXPECT_FALSE(QSqlDatabase::database(QStringLiteral("first"), false).isOpen());
    EXPECT_FALSE(QSqlDatabase::database(QStringLiteral("second"), false).isOpen());
    EXPECT_TRUE(QSqlDatabase::database(QStringLiteral("other"), false).isOpen());

    // A file without open connections: nothing happens, nothing is reported.
    QjStore::closeInvalidStore(QStringLiteral("nobody"));

    for (char const* connection : {"first", "second", "other"}) {
        // The handle is a temporary that is gone at the end of the statement. Qt wants no handle
        // left on a connection when removeDatabase drops it.
        QSqlDatabase::database(QString::fromLatin1(connection), false).close();
        QSqlDatabase::removeDatabase(QString::fromLatin1(connection));
    }
    QDir::setCurrent(previous);
}

} // namespace

namespace {

// Keeps the properties in a plain map, so the owner and handle lookups can be tested without a
// store.
class PropertyBag : public WithProperties
{
public:
    QMap<PropertyKey, QVariant> getProperties() const override { return properties; }
    void setProperty(PropertyKey key, QVariant const& value) override { properties[key] = value; }
    void clearProperty(PropertyKey const& key) override { properties.remove(key); }
    QMap<PropertyKey, QVariant> properties;
};

TEST(QjStoreOwner, OwnerIdAndHandleFromProperties)
{
    // Without an object the owner is empty, although a fallback id is passed. The fallback "me"
    // counts only for an object that has no owner property, as the empty bag shows.
    EXPECT_TRUE(QjStore::getQjOwnerId(nullptr, QStringLiteral("me")).isEmpty());
    EXPECT_TRUE(QjStore::getQjHandle(nullptr).isEmpty());

    PropertyBag bag;
    EXPECT_EQ(QjStore::getQjOwnerId(&bag, QStringLiteral("me")), QStringLiteral("me"));
    EXPECT_TRUE(QjStore::getQjHandle(&bag).isEmpty());

    bag.setProperty(WithProperties::OWNER_ID, QStringLiteral("owner-7"));
    // Stored as an integer on purpose: the handle must still be read back as the text "1234".
    bag.setProperty(WithProperties::HANDLE, 1234);
    EXPECT_EQ(QjStore::getQjOwnerId(&bag, QStringLiteral("me")), QStringLiteral("owner-7"));
    EXPECT_EQ(QjStore::getQjHandle(&bag), QStringLiteral("1234"));
}

} // namespace
