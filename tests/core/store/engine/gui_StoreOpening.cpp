// Opening a store with the progress dialog: the purge steps it once per table, and a cancel
// during the purge stops the open. A program of its own because it needs QApplication.

#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "TestSupport.h"
#include "support_SchemaFixture.h"
#include "support_StoreFixture.h"

#include <QProgressDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

QString makeStoreWithRemovedRows(QTemporaryDir const& dir)
{
    QString const fileName = dir.filePath(QStringLiteral("cancel.store"));
    SqliteStore::getStore(fileName, nullptr, false);
    ScopedConnection db(fileName);
    db.run(QStringLiteral("INSERT INTO shares (removed) VALUES (1)"));
    db.run(QStringLiteral("INSERT INTO runs (removed) VALUES (1)"));
    return fileName;
}

} // namespace

TEST(StoreOpeningDialog, PurgeStepsTheDialogOncePerTable)
{
    QTemporaryDir dir;
    QString const fileName = makeStoreWithRemovedRows(dir);
    QProgressDialog dialog;
    dialog.setAutoReset(false);
    JyxReference<SqliteStore> store = SqliteStore::getStore(fileName, &dialog, false);
    ASSERT_TRUE(store);
    EXPECT_EQ(dialog.minimum(), 0);
    EXPECT_EQ(dialog.maximum(), 12);
    EXPECT_EQ(dialog.value(), 12);
}

TEST(StoreOpeningDialog, CancelDuringThePurgeAbortsAndKeepsEarlierTablesPurged)
{
    QTemporaryDir dir;
    QString const fileName = makeStoreWithRemovedRows(dir);
    int const connections = QSqlDatabase::connectionNames().size();
    {
        QProgressDialog dialog;
        dialog.cancel();
        Thrown const thrown = expectThrows<StoreException>([&] { SqliteStore::getStore(fileName, &dialog, false); });
        EXPECT_EQ(thrown.message, QStringLiteral("Upgrade aborted"));
        EXPECT_EQ(
            thrown.detail, QStringLiteral("Unfortunately, Pellwick cannot continue without performing the upgrade."));
    }
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), connections);
    ASSERT_TRUE(canWriteFile(fileName));
    ScopedConnection db(fileName);
    // Shares come first in the purge order: purged before the cancel was noticed; runs later.
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM shares")).toInt(), 0);
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM runs")).toInt(), 1);
}
