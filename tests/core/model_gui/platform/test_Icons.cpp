/*
 * Checks the lookup of icons from the program's resources and from a folder of driver icons on
 * disk. Driver icons are named by folder and base name, such as "People/anna", and stored as one
 * 16 and one 32 pixel PNG whose file names end in the size. The fixture fills a temporary folder
 * with plain-coloured icons and makes it the current icon folder, a setting held outside the
 * fixture that must be cleared again after each test. From there the tests go from listing names,
 * over names to paths and icons, to drawing several icons into one image and picking a random one.
 */
#include "model/platform/Icons.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

using pellwick::test::MessageCatcher;

namespace {

// A driver-icon folder in a temporary folder with a few one-coloured icons.
class DriverIconsTest : public ::testing::Test
{
protected:
    // Deletes the folder when the test object goes, so it has to outlive every use of the icon
    // folder in a test.
    QTemporaryDir temp;
    QString root;

    void SetUp() override
    {
        root = temp.path() + QStringLiteral("/DriverIcons");
        // Every icon has its own colour, so a single pixel later tells which one was loaded or
        // drawn.
        addIcon("People", "anna", Qt::red, true);
        addIcon("People", "bert", Qt::green, true);
        addIcon("Smileys", "grin", Qt::yellow, true);
        addIcon("Flags", "de", Qt::black, true);
        addIcon("Flags", "fr", Qt::blue, true);
        addIcon("People", "halfOnly", Qt::cyan, false); // no 16 pixel file
        setDriverIconFolder(root);
    }
    // The folder setting is not part of the fixture. It is reset here, before the temporary folder
    // is deleted, so that later tests do not look in a folder that is gone.
    void TearDown() override { setDriverIconFolder(QString()); }

    // Returns void because ASSERT_TRUE can be used only in such functions. A failed save ends this
    // call but not SetUp.
    void addIcon(char const* folder, char const* base, QColor color, bool withSmall)
    {
        QString const dir = root + QLatin1Char('/') + QLatin1String(folder);
        QDir().mkpath(dir);
        for (int size : {16, 32}) {
            if (size == 16 && !withSmall)
                continue;
            QImage image(size, size, QImage::Format_ARGB32);
            image.fill(color);
            // The two-string arg fills %1 and %2 together and leaves %3 for the size, giving for
            // example People/anna16.png.
            ASSERT_TRUE(image.save(QStringLiteral("%1/%2%3.png").arg(dir, QLatin1String(base)).arg(size)));
        }
    }
};

} // namespace

TEST(Icons, ResourceIconsBySize)
{
    QIcon const both = getIcon(QStringLiteral("unknownDriver"));
    EXPECT_EQ(both.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));

    // A missing size is left out of a resource icon and does not make it null, unlike a driver
    // icon, which needs both.
    QIcon const largeOnly = getIcon(QStringLiteral("largeOnly"));
    EXPECT_EQ(largeOnly.availableSizes(), QList<QSize>{QSize(32, 32)});

    EXPECT_TRUE(getIcon(QString()).isNull());
    MessageCatcher catcher;
    EXPECT_TRUE(getIcon(QStringLiteral("noSuchIcon")).isNull());
    // The list is compared as a whole, so one warning is expected, not one for each size that was
    // tried.
    EXPECT_EQ(catcher.texts(QtWarningMsg), QStringList{QStringLiteral("Unknown icon: noSuchIcon")});
}

TEST(Icons, DriverIconFolderBesideTheProgram)
{
    QTemporaryDir temp;
    QString const program = temp.path() + QStringLiteral("/prefix/bin");
    QDir().mkpath(program);
    // cleanPath is applied because the answer is expected without "..", as the folder is found by
    // going up from the program's folder.
    QString const installed = QDir::cleanPath(temp.path() + QStringLiteral("/prefix/share/pellwick/DriverIcons"));
    QString const buildTree = QDir::cleanPath(temp.path() + QStringLiteral("/prefix/resources/DriverIcons"));

    // None there: the installed place is the answer.
    EXPECT_EQ(findDriverIconFolder(program), installed + QLatin1Char('/'));
    // The folders are created one after the other on purpose: with just the build tree's folder
    // that one is found, and once both exist the installed one wins.
    QDir().mkpath(buildTree);
    EXPECT_EQ(findDriverIconFolder(program), buildTree + QLatin1Char('/'));
    QDir().mkpath(installed);
    EXPECT_EQ(findDriverIconFolder(program), installed + QLatin1Char('/'));
    EXPECT_FALSE(getDriverIconFolder().contains(QStringLiteral("/../Resources/")));
}

TEST_F(DriverIconsTest, AllIconPathsInFolderOrder)
{
    // Folders come in the fixed order People, Smileys, Flags, with names sorted inside each. An
    // icon appears once despite its two files, and halfOnly is listed although its small file is
    // absent.
    EXPECT_EQ(getAllIconPaths(),
        (QStringList{"People/anna", "People/bert", "People/halfOnly", "Smileys/grin", "Flags/de", "Flags/fr"}));
}

TEST_F(DriverIconsTest, PathsStayInsideTheIconFolder)
{
    QString const folder = getDriverIconFolder();
    // The second argument picks the small file with true and the large one with false.
    EXPECT_EQ(getPathFromName(QStringLiteral("People/anna"), true), folder + QStringLiteral("People/anna16.png"));
    EXPECT_EQ(getPathFromName(QStringLiteral("Flags/de"), false), folder + QStringLiteral("Flags/de32.png"));

    // A secret beside the icon folder that a crafted name would reach.
    QFile secret(temp.path() + QStringLiteral("/secret32.png"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.close();
    // Both sizes exist outside the folder, so a null path for "../secret" cannot be explained by a
    // missing file.
    QFile(temp.path() + QStringLiteral("/secret32.png")).copy(temp.path() + QStringLiteral("/secret16.png"));

    // Besides names that lead out of the folder, the list has an empty base name, an unknown
    // folder, no folder, one level too many and backslashes. "People/../anna" would stay inside
    // and is refused as well.
    char const* const refused[] = {"../secret", "People/../../secret", "People/../anna", "/etc/passwd", "People/",
        "People/.", "People/..", "Other/anna", "anna", "People/sub/anna", "People\\..\\..\\secret"};
    for (char const* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(getPathFromName(QString::fromLatin1(name), true).isNull());
        EXPECT_TRUE(getPathFromName(QString::fromLatin1(name), false).isNull());
        EXPECT_TRUE(getIconFromName(QString::fromLatin1(name)).isNull());
    }
    EXPECT_TRUE(getPathFromName(QString(), true).isNull());
}

TEST_F(DriverIconsTest, IconsFromNames)
{
    QIcon const anna = getIconFromName(QStringLiteral("People/anna"));
    EXPECT_EQ(anna.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    EXPECT_EQ(anna.pixmap(32, 32).toImage().pixelColor(10, 10), QColor(Qt::red));
    // Half an icon is no icon.
    EXPECT_TRUE(getIconFromName(QStringLiteral("People/halfOnly")).isNull());
    EXPECT_TRUE(getIconFromName(QStringLiteral("People/nobody")).isNull());
    // A null name means that no icon was chosen and yields an icon in both sizes, while a name
    // that cannot be found yields a null icon.
    EXPECT_EQ(getIconFromName(QString()).availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
}

TEST_F(DriverIconsTest, CompositeLeavesNoRoomForMissingIcons)
{
    QImage const large = getCompositeIconsFromNames(
        {QStringLiteral("People/anna"), QStringLiteral("People/nobody"), QStringLiteral("Flags/fr")}, false);
    // The width is reserved for all three names at 36 pixels apiece, even though one is missing: 3
    // * 36 = 108.
    ASSERT_EQ(large.size(), QSize(108, 32));
    EXPECT_EQ(large.format(), QImage::Format_ARGB32);
    // Icons of 31 x 31 pixels from the top y = 1, at x = 0 and x = 35.
    EXPECT_EQ(large.pixelColor(0, 1), QColor(Qt::red));
    EXPECT_EQ(large.pixelColor(30, 31), QColor(Qt::red));
    // A pixel value of 0 is fully transparent, so the row above the icons was cleared and not left
    // with random memory.
    EXPECT_EQ(large.pixel(0, 0), 0u);
    EXPECT_EQ(large.pixel(32, 10), 0u);
    // The missing icon takes no place, so the second one found starts at 31 + 4 = 35.
    EXPECT_EQ(large.pixelColor(35, 1), QColor(Qt::blue));
    EXPECT_EQ(large.pixelColor(65, 31), QColor(Qt::blue));
    EXPECT_EQ(large.pixel(66, 10), 0u);
    // The room counted for the missing icon ends up transparent at the right edge.
    EXPECT_EQ(large.pixel(107, 10), 0u);

    QImage const small = getCompositeIconsFromNames({QStringLiteral("Smileys/grin"), QStringLiteral("Flags/de")}, true);
    // Small icons get 20 pixels each, hence 40 for two. The second starts at x = 19, and x = 17
    // falls in the gap before it.
    ASSERT_EQ(small.size(), QSize(40, 16));
    EXPECT_EQ(small.pixelColor(0, 1), QColor(Qt::yellow));
    EXPECT_EQ(small.pixelColor(19, 1), QColor(Qt::black));
    EXPECT_EQ(small.pixel(17, 5), 0u);

    EXPECT_EQ(getCompositeIconsFromNames({}, false).width(), 0);
}

TEST_F(DriverIconsTest, RandomIconIsNeverAFlag)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        QString const name = getRandomIconPath();
        ASSERT_TRUE(name.startsWith(QStringLiteral("People/")) || name.startsWith(QStringLiteral("Smileys/")))
            << qPrintable(name);
        seen.insert(name);
    }
    // The four are anna, bert, halfOnly and grin. With equal chances, 200 draws miss one of them
    // with a probability of about 4 * 0.75^200, so a chance failure is out of the question.
    EXPECT_EQ(seen.size(), 4);

    QTemporaryDir flagsOnly;
    QDir().mkpath(flagsOnly.path() + QStringLiteral("/Flags"));
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.save(flagsOnly.path() + QStringLiteral("/Flags/it32.png"));
    // Replaces the fixture's folder for the rest of this test. With nothing but flags left there
    // is no candidate, and the name must be null.
    setDriverIconFolder(flagsOnly.path());
    EXPECT_TRUE(getRandomIconPath().isNull());
}
