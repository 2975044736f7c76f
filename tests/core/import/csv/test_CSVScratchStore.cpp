// The transaction a text export's run is built in: rolled back unless committed, and silent when
// the database already rolled it back (a statement stopped by a cancel takes its transaction
// with it).

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/csv/internal/CSVScratchStore.h"
#include "store/engine/SqliteStore.h"

#include <gtest/gtest.h>

namespace {

int channelCount(SqliteStore& store)
{
    SqliteStore::Query query = store.exec(QStringLiteral("SELECT COUNT(*) FROM channels"));
    int const count = query.next() ? query.value(0).toInt() : -1;
    query.finish();
    return count;
}

TEST(CSVScratchTransaction, RollsBackWhatItHeldUnlessTheDatabaseDid)
{
    installLoggerChannelTables();
    for (bool rolledBackByTheDatabase : {false, true}) {
        JyxReference<SqliteStore> const store = SqliteStore::getStore(true);
        int const before = channelCount(*store);
        {
            CSVParse::ScratchTransaction const transaction(store);
            store->newChannel();
            EXPECT_TRUE(store->isInTransaction());
            if (rolledBackByTheDatabase)
                store->exec(QStringLiteral("ROLLBACK"));
        }
        // Nothing logged (a logged warning fails the test), nothing left.
        EXPECT_FALSE(store->isInTransaction()) << rolledBackByTheDatabase;
        EXPECT_EQ(channelCount(*store), before) << rolledBackByTheDatabase;
        store->close();
    }
}

} // namespace
