// The owner link of the library dialogs: rich text made from values other users and the service
// chose, so everything in it is escaped.

#include "cloud/sync/QjStore.h"
#include "model/entities/Driver.h"
#include "model/storage/MemoryStore.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

TEST(QjStoreHandleLink, AHandleLinksToTheProfileAndAnythingElseIsPlainText)
{
    JyxReference<MemoryStore> const store(new MemoryStore);
    DriverRef const driver = store->newDriver();
    EXPECT_EQ(QjStore::getUserHandleLink(DriverRef(), QStringLiteral("https://web.example")), QString());

    driver->setName(QStringLiteral("Ann & <i>Bob</i>"));
    EXPECT_EQ(QjStore::getUserHandleLink(driver, QStringLiteral("https://web.example")),
        QStringLiteral("Ann &amp; &lt;i&gt;Bob&lt;/i&gt;"));

    QjStore::setQjHandle(driver.data(), QStringLiteral("speedy_1"));
    EXPECT_EQ(QjStore::getUserHandleLink(driver, QStringLiteral("https://web.example/")),
        QStringLiteral("<a href=\"https://web.example/users/speedy_1\">@speedy_1</a>"));

    // A handle that would close the attribute and add an image stays text and one path segment.
    QjStore::setQjHandle(driver.data(), QStringLiteral("\"><img src=x>/../x?y#z"));
    QString const link = QjStore::getUserHandleLink(driver, QjStore::DEFAULT_WEB_SITE_ROOT);
    EXPECT_EQ(link,
        QStringLiteral("<a href=\"https://www.pellwick.com/users/"
                       "%22%3E%3Cimg%20src%3Dx%3E%2F..%2Fx%3Fy%23z\">"
                       "@&quot;&gt;&lt;img src=x&gt;/../x?y#z</a>"));
}
