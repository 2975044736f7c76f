// The import menu's entries and the error report with its clipboard text.

#include "support_ImportFixture.h"

#include "windows/import/ImportMenu.h"

#include "settings/JyxSettings.h"

#include <QAction>
#include <QClipboard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace pellwick::test;

namespace {

using ImportMenuAndReport = ImportFixture;

// Drives the import menu through its actions and signals, and the error dialog through its table,
// its copy button and its geometry. The helper flattens a menu into strings, with "-" for a
// separator, so that one comparison covers texts, order and grouping. The menu test changes the
// settings first and then emits aboutToShow itself, which is when the remembered devices appear.
// The dialog tests build the dialog straight from maps keyed by file name, with no import behind
// them.
QStringList entries(QMenu const& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions())
        texts.append(action->isSeparator() ? "-" : action->text());
    return texts;
}

TEST_F(ImportMenuAndReport, MenuListsRememberedLapTimersAboveBluetoothNewestFirst)
{
    ImportMenu menu;
    EXPECT_EQ(entries(menu), (QStringList{"From Bluetooth ...", "From USB ...", "-", "From file ..."}));
    QSignalSpy triggered(&menu, &ImportMenu::triggered);
    menu.actions().last()->trigger();
    // Fatal on purpose: first() on an empty spy in the next line would be invalid.
    ASSERT_EQ(triggered.count(), 1);
    EXPECT_EQ(triggered.first().first().value<ImportMenu::SourceType>(), ImportMenu::FROM_FILE);
    menu.actions().value(1)->trigger();
    ASSERT_EQ(triggered.count(), 2);
    EXPECT_EQ(triggered.last().first().value<ImportMenu::SourceType>(), ImportMenu::FROM_USB);

    // The expected entry names come from the last two address bytes: 3F:A2 gives TORVIX-3FA2 and
    // 44:B7 gives TORVIX-44B7.
    TorvixAddress const older(QBluetoothAddress("00:11:22:33:3F:A2"));
    TorvixAddress const newer(QBluetoothAddress("00:11:22:33:44:B7"));
    JyxSettings::setLastUsedTorvixBluetoothAddress(older, "123456");
    JyxSettings::setLastUsedTorvixBluetoothAddress(newer, "654321");
    // Only one device gets a driver, so the list covers an entry with a name in parentheses and
    // one without.
    JyxSettings::rememberDriverNameForTorvixDevice("Ann", newer);
    // The second opening must give the same list: entries may not pile up when the menu is shown
    // again.
    for (int opening = 0; opening < 2; ++opening) {
        emit menu.aboutToShow();
        EXPECT_EQ(entries(menu), (QStringList{"From TORVIX-44B7 (Ann) ...", "From TORVIX-3FA2 ...",
                                     "From Bluetooth ...", "From USB ...", "-", "From file ..."}));
    }
    QSignalSpy remembered(&menu, &ImportMenu::torvixBluetoothTriggered);
    menu.actions().first()->trigger();
    ASSERT_EQ(remembered.count(), 1);
    EXPECT_EQ(remembered.first().first().value<TorvixAddress>(), newer);
    settle();
}

TEST_F(ImportMenuAndReport, ReportRowsAndClipboardText)
{
    // QMap iterates in key order, so a.csv comes first in the report although b.csv is listed
    // first here.
    QMap<QString, QString> const errors{{"b.csv", "Broken, badly"}, {"a.csv", "I don't recognize this file type."}};
    QMap<QString, QStringList> const warnings{{"b.csv", {"first", "second"}}};
    ImportErrorDialog dialog(errors, warnings, nullptr);
    QStringList rows;
    // Column 0 holds the problem and column 1 the file; the strings swap them to read file first.
    for (int row = 0; row < dialog.table()->rowCount(); ++row)
        rows.append(dialog.table()->item(row, 1)->text() + "|" + dialog.table()->item(row, 0)->text());
    EXPECT_EQ(rows, (QStringList{"a.csv|I don't recognize this file type.", "b.csv|Broken, badly", "b.csv|first",
                        "b.csv|second"}));
    EXPECT_EQ(dialog.table()->horizontalHeaderItem(0)->text(), "Problem");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnCopyToClipboar"), Qt::LeftButton);
    // The copied text puts the file first, unlike the table, and marks each line as Error or
    // Warning, which the table rows do not.
    EXPECT_EQ(QApplication::clipboard()->text(), "File Name,Problem\n"
                                                 "a.csv,Error: I don't recognize this file type.\n"
                                                 "b.csv,Error: Broken, badly\n"
                                                 "b.csv,Warning: first\n"
                                                 "b.csv,Warning: second\n");
}

TEST(ImportErrorDialogTest, ALongMessageAndPathAreShownWhole)
{
    // Together wider than the report's first size, narrower than the test screen.
    QString const file = QStringLiteral("/home/racer/Kestrel/cut-export.csv");
    QString const warning = QStringLiteral("This file ends 33.648 s before its markers.");
    ImportErrorDialog dialog({}, {{file, {warning}}}, nullptr);
    // Grabbing lays the dialog out without showing it, so the cell rectangles below are final.
    QImage const drawn = dialog.grab().toImage();
    ASSERT_EQ(drawn.width(), dialog.width());
    QTableWidget const* const table = dialog.table();
    QFontMetrics const metrics(table->font());
    for (int column : {0, 1}) {
        QTableWidgetItem const* const item = table->item(0, column);
        // The rectangle is in viewport coordinates, hence the comparison with the viewport's width
        // below.
        QRect const cell = table->visualItemRect(item);
        EXPECT_GE(cell.width(), metrics.horizontalAdvance(item->text()) + (column == 0 ? 16 : 0)) << column;
        EXPECT_LE(cell.right(), table->viewport()->width()) << column << " lies outside the table";
        EXPECT_EQ(item->toolTip(), item->text());
    }
    EXPECT_GE(dialog.width(), 494);
    EXPECT_LE(dialog.width(), dialog.screen()->availableGeometry().width());
}

} // namespace
