/*
 * Tests the dialog that picks a driver's icon, first on a small folder of made-up icons and then
 * on the icon files of the program itself. The dialog has one tab with a grid for each icon
 * folder, and the selected item gives a name such as "Flags/fr" and two preview pictures. The
 * tests cover which icon it opens on, what a change of tab selects and what happens when files are
 * missing. The last test needs no dialog: it loads each listed icon in both sizes and checks the
 * order of the names.
 */
#include "windows/library/DriverIconManagementDialog.h"

#include "TestSupport.h"
#include "support_LibraryFixture.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

using pellwick::test::LibraryFixture;

namespace {

// Gives each test two people, one smiley and three flags, of which "Flags/it" has no 16 pixel
// file.
class IconPickerTest : public LibraryFixture
{
protected:
    // The base version must still run, since it sets up the settings name and the store. The
    // inherited TearDown() clears the icon folder again.
    void SetUp() override
    {
        LibraryFixture::SetUp();
        useIcons({QStringLiteral("People/helmet"), QStringLiteral("People/visor"), QStringLiteral("Smileys/grin"),
            QStringLiteral("Flags/de"), QStringLiteral("Flags/fr"), QStringLiteral("Flags/it!")});
    }

    // Relies on the tabs having the same order as DriverIconFolderNames.
    static QString tabFolder(DriverIconManagementDialog& picker)
    {
        return DriverIconFolderNames.at(picker.form()->tabWidget->currentIndex());
    }

    // The item drawn by its delegate on white: false when nothing was drawn.
    static bool drawsSomething(QListWidget* grid, int row)
    {
        QImage image(42, 42, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it needs a known colour before painting. The
        // made-up icons are dark cyan and stand out from white.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 42, 42);
        grid->itemDelegate()->paint(&painter, option, grid->model()->index(row, 0));
        // Painting has to be finished before the pixels are read.
        painter.end();
        for (int y = 0; y < 42; ++y)
            for (int x = 0; x < 42; ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    }
};

} // namespace

TEST_F(IconPickerTest, AnEmptyOrMissingIconOpensOnARandomPersonOrSmiley)
{
    // No icon, a name without files and an icon that lacks its small file are all treated as
    // missing.
    for (QString const& icon : {QString(), QStringLiteral("People/gone"), QStringLiteral("Flags/it")}) {
        SCOPED_TRACE(icon.toStdString());
        DriverIconManagementDialog picker(QStringLiteral("Ann"), icon, nullptr);
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("Choose Icon for Ann"));
        QString const selected = picker.selectedIcon();
        // The choice is random, so only its folder can be checked. A flag must never be chosen for
        // a driver.
        EXPECT_TRUE(selected.startsWith(QStringLiteral("People/")) || selected.startsWith(QStringLiteral("Smileys/")))
            << selected.toStdString();
        // The open tab has to be the one that holds the selected icon. The slash makes the whole
        // folder name match.
        EXPECT_TRUE(selected.startsWith(tabFolder(picker) + QLatin1Char('/')));
        EXPECT_FALSE(picker.form()->labelBigIcon->isHidden());
    }
}

TEST_F(IconPickerTest, AFlagOpensOnTheFlagsTabAndAnotherTabGivesItsFirstItem)
{
    DriverIconManagementDialog picker(QStringLiteral("Ann"), QStringLiteral("Flags/fr"), nullptr);
    EXPECT_EQ(tabFolder(picker), QStringLiteral("Flags"));
    EXPECT_EQ(picker.selectedIcon(), QStringLiteral("Flags/fr"));
    // The count of 3 includes the flag without a small file.
    EXPECT_EQ(picker.grid(DRIVER_ICONS_FLAGS)->count(), 3);
    EXPECT_EQ(picker.grid(DRIVER_ICONS_PEOPLE)->count(), 2);
    EXPECT_EQ(picker.grid(DRIVER_ICONS_SMILEYS)->count(), 1);

    // Changing the tab alone moves the selection to that tab's first item: "helmet" comes before
    // "visor".
    picker.form()->tabWidget->setCurrentIndex(DRIVER_ICONS_PEOPLE);
    picker.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.selectedIcon(), QStringLiteral("People/helmet"));
    EXPECT_EQ(picker.form()->labelBigIcon->pixmap(Qt::ReturnByValue).size(), QSize(32, 32));
    EXPECT_EQ(picker.form()->labelSmallIcon->pixmap(Qt::ReturnByValue).size(), QSize(16, 16));
}

TEST_F(IconPickerTest, AnIconWithoutIts16PixelFileIsListedAsAnEmptyCell)
{
    DriverIconManagementDialog picker(QStringLiteral("Ann"), QStringLiteral("Flags/de"), nullptr);
    QListWidget* flags = picker.grid(DRIVER_ICONS_FLAGS);
    // Flags are listed by file name, de, fr, it, so Italy is row 2. The assertion below guards
    // that row.
    QListWidgetItem* italy = flags->item(2);
    ASSERT_EQ(italy->data(DriverIconManagementDialog::IconNameRole).toString(), QStringLiteral("Flags/it"));
    // Row 0 proves that drawsSomething() does notice a painted icon, which gives the empty result
    // for row 2 its meaning.
    EXPECT_TRUE(drawsSomething(flags, 0));
    EXPECT_FALSE(drawsSomething(flags, 2));
    EXPECT_EQ(flags->itemDelegate()->sizeHint(QStyleOptionViewItem(), flags->model()->index(0, 0)), QSize(42, 42));

    flags->setCurrentItem(italy);
    // Such an icon can still be picked by hand, although the dialog does not open on it. Its name
    // is returned while both previews stay hidden.
    EXPECT_EQ(picker.selectedIcon(), QStringLiteral("Flags/it"));
    EXPECT_TRUE(picker.form()->labelBigIcon->isHidden());
    EXPECT_TRUE(picker.form()->labelSmallIcon->isHidden());
}

TEST_F(IconPickerTest, WithoutIconsTheGridsStayEmptyAndOkGivesNoName)
{
    QTemporaryDir empty;
    // Replaces the folder set in SetUp(), so even "People/helmet" no longer exists and there is
    // nothing to choose at random instead.
    setDriverIconFolder(empty.path());
    DriverIconManagementDialog picker(QStringLiteral("Ann"), QStringLiteral("People/helmet"), nullptr);
    for (DriverIconFolders folder : {DRIVER_ICONS_PEOPLE, DRIVER_ICONS_SMILEYS, DRIVER_ICONS_FLAGS})
        EXPECT_EQ(picker.grid(folder)->count(), 0);
    EXPECT_TRUE(picker.form()->labelBigIcon->isHidden());
    picker.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    // Ok without a selection gives a null name, not the one passed in.
    EXPECT_TRUE(picker.selectedIcon().isNull());
}

// The program's own icons: every one is a pair of files that load at 16 and 32 pixels.
TEST(ShippedDriverIcons, EveryIconLoadsAt16And32Pixels)
{
    // A plain TEST without the fixture, so it sets the icon folder itself and has to clear it at
    // the end.
    setDriverIconFolder(pellwick::test::testDataPath(QStringLiteral("../../resources/DriverIcons")));
    QStringList const names = getAllIconPaths();
    QMap<QString, int> perFolder;
    for (QString const& name : names) {
        SCOPED_TRACE(name.toStdString());
        perFolder[name.section(QLatin1Char('/'), 0, 0)] += 1;
        EXPECT_FALSE(getIconFromName(name).isNull());
        for (bool small : {true, false}) {
            QImageReader reader(getPathFromName(name, small));
            // size() is invalid when the file is missing or unreadable, so that fails here too.
            // read() then decodes the pixels themselves.
            EXPECT_EQ(reader.size(), small ? QSize(16, 16) : QSize(32, 32));
            EXPECT_FALSE(reader.read().isNull());
        }
    }
    EXPECT_GE(perFolder.value(QStringLiteral("People")), 12);
    EXPECT_EQ(perFolder.value(QStringLiteral("Smileys")), 13);
    // Folder by folder in the order People, Smileys, Flags, by file name within a folder.
    QStringList grouped;
    for (QString const& folder : {QStringLiteral("People"), QStringLiteral("Smileys"), QStringLiteral("Flags")}) {
        QStringList inFolder = names.filter(QRegularExpression(QLatin1Char('^') + folder + QLatin1Char('/')));
        // Compares whole file names as UTF-8 bytes, because the ending affects the order. As bare
        // names "a" comes before "a1", but as files "a132.png" comes before "a32.png", since '1'
        // is less than '3'.
        std::sort(inFolder.begin(), inFolder.end(), [](QString const& a, QString const& b) {
            return a.toUtf8() + QByteArray("32.png") < b.toUtf8() + QByteArray("32.png");
        });
        grouped += inFolder;
    }
    // A name from any other folder would be absent from grouped and fail this as well.
    EXPECT_EQ(names, grouped);
    EXPECT_GE(perFolder.value(QStringLiteral("Flags")), 240);
    for (QString const& random : {getRandomIconPath(), getRandomIconPath()})
        EXPECT_FALSE(random.startsWith(QStringLiteral("Flags/")));
    // The folder setting outlives the test, and there is no TearDown() here to reset it.
    setDriverIconFolder(QString());
}
