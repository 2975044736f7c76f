// Store files of earlier versions adopted as the guest's store.

#include "startup/OldStoreFiles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using pellwick::test::MessageCatcher;

namespace {

QString const GUEST = QStringLiteral("E5-qjstore-guest.jyxdb");
QString const EDITION_STORE = QStringLiteral("E5-store.jyxdb");
QString const PLAIN_STORE = QStringLiteral("store.jyxdb");

TEST(OldStoreFiles, FirstOldFileBecomesTheGuestStore)
{
    struct Case
    {
        char const* name;
        QStringList before;                 // files (each holding its own name)
        QMap<QString, QString> after;       // file -> the name it held before
        QStringList warnings;
    };
    QList<Case> const cases = {
        {"both old files", {EDITION_STORE, PLAIN_STORE},
            {{GUEST, EDITION_STORE}, {PLAIN_STORE + ".old", PLAIN_STORE}}, {}},
        {"only the plain one", {PLAIN_STORE}, {{GUEST, PLAIN_STORE}}, {}},
        {"guest store present", {GUEST, EDITION_STORE, PLAIN_STORE},
            {{GUEST, GUEST}, {EDITION_STORE, EDITION_STORE}, {PLAIN_STORE, PLAIN_STORE}}, {}},
        {"nothing", {}, {}, {QStringLiteral("Unable to create Qj store from old store.")}},
    };
    QString const previous = QDir::currentPath();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QDir::setCurrent(folder.path());
        for (QString const& name : c.before) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
        }
        MessageCatcher messages;
        renameSqliteStoreToQjStore();
        EXPECT_EQ(messages.problems(), c.warnings);

        QStringList const files = QDir(folder.path()).entryList(QDir::Files);
        EXPECT_EQ(files.size(), c.after.size()) << files.join(',').toStdString();
        for (auto it = c.after.cbegin(); it != c.after.cend(); ++it) {
            QFile file(it.key());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
            EXPECT_EQ(QString::fromUtf8(file.readAll()), it.value());
        }
        QDir::setCurrent(previous);
    }
}

} // namespace
