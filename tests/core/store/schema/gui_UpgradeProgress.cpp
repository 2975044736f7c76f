// The progress dialog that the upgrade engine hands to its code steps, and a cancel
// through it. A program of its own because it needs QApplication (the GUI test main).

#include "model/foundation/Exception.h"
#include "TestSupport.h"
#include "store/schema/UpgradeFunctions.h"
#include "support_StoreFixture.h"

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QSqlQuery>

using pellwick::test::expectThrows;
using pellwick::test::ScopedConnection;
using pellwick::test::Thrown;

namespace {

// Passed as the last argument of upgradeToVersion, so these tests take their scripts from
// :/upgrade/ok; the tests in the other files leave that argument out.
QString const PATTERN = QStringLiteral(":/upgrade/ok/update_%1_to_%2.sql");
// Written by remember() and compared in the first test. SetUp clears it, so a pointer left by an
// earlier test cannot satisfy the comparison.
QProgressDialog* s_dialogSeen = nullptr;
QStringList s_rows;

void remember(QSqlDatabase&, QProgressDialog* dialog)
{
    s_dialogSeen = dialog;
}

// A long loop with progress whose user cancels the dialog during row 4.
void cancelInLongLoop(QSqlDatabase& db, QProgressDialog* dialog)
{
    // Written before the loop so that there is a row for the rollback to undo; the test looks for
    // it afterwards.
    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('marker', 'x')"));
    dialog->setRange(0, 10);
    for (int i = 0; i < 10; ++i) {
        if (i == 4)
            dialog->cancel();
        // Throws once the dialog is cancelled. At i = 4 the row below is therefore not appended
        // and s_rows ends with row 3.
        UpgradeFunctions::reportProgress(dialog, i);
        s_rows << QStringLiteral("row %1").arg(i);
    }
}

class UpgradeProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_dialogSeen = nullptr;
        s_rows.clear();
        db.run(QStringLiteral("PRAGMA foreign_keys = ON"));
        db.run(QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value TEXT)"));
    }

    ScopedConnection db;
    QProgressDialog dialog;
};

} // namespace

TEST_F(UpgradeProgressTest, TheDialogIsHandedToTheCodeSteps)
{
    EXPECT_TRUE(UpgradeFunctions::upgradeToVersion(
        db.db(), QStringLiteral("test.db"), 1, &dialog, {{false, remember, nullptr}}, PATTERN));
    EXPECT_EQ(s_dialogSeen, &dialog);
}

TEST_F(UpgradeProgressTest, ACancelledDialogRollsTheStepBackWithStoreUpgradeAborted)
{
    // The first list entry takes the store from 0 to 1, the second from 1 to 2. The second one
    // throws, so the target 3 is not reached.
    Thrown const thrown = expectThrows<StoreUpgradeAbortedException>([&] {
        UpgradeFunctions::upgradeToVersion(
            db.db(), QStringLiteral("test.db"), 3, &dialog, {{}, {true, nullptr, cancelInLongLoop}}, PATTERN);
    });
    EXPECT_EQ(thrown.message, QStringLiteral("Canceled"));
    // A cancel carries no detail, unlike a failed statement, whose detail starts with the version
    // message.
    EXPECT_TRUE(thrown.detail.isEmpty());
    EXPECT_EQ(s_rows,
        (QStringList{
            QStringLiteral("row 0"), QStringLiteral("row 1"), QStringLiteral("row 2"), QStringLiteral("row 3")}));
    EXPECT_EQ(UpgradeFunctions::getVersionNumber(db.db()), 1); // the step before stays committed
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM settings WHERE key = 'marker'")).toInt(), 0);
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'log'")).toInt(), 0);
    EXPECT_EQ(db.value(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

TEST(UpgradeProgress, ReportProgressMovesTheDialogAndThrowsOnCancel)
{
    UpgradeFunctions::reportProgress(nullptr, 5); // no dialog: nothing happens
    QProgressDialog dialog;
    dialog.setRange(0, 10);
    UpgradeFunctions::reportProgress(&dialog, 3);
    EXPECT_EQ(dialog.value(), 3);
    dialog.cancel();
    EXPECT_THROW(UpgradeFunctions::reportProgress(&dialog, 4), StoreUpgradeAbortedException);
    // 10 is the maximum, where a QProgressDialog resets itself by default and forgets that it was
    // cancelled. The call has to throw even then.
    EXPECT_THROW(UpgradeFunctions::reportProgress(&dialog, 10), StoreUpgradeAbortedException);
}
