// Laps taken to another computer: the session imported and split into sectors, three laps chosen
// in the lap panel and exported as a package from its context menu ("Export Lap(s)"), the package
// imported into a fresh store through the import window. The other computer shows the same laps
// with the same times and the same sectors, and its session holds every channel's samples.

#include "support_Journey.h"

#include "windows/laps/ExportMenu.h"
#include "windows/laps/LapModel.h"
#include "windows/laps/SessionWidget.h"
#include "widgets/ListViews.h"

#include <QAction>
#include <QBrush>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace pellwick::test;

namespace {

using PackageRoundTrip = SessionJourneyTest;

// The lap panel's rows of the run that are not greyed: "number | time".
QStringList ungreyedLapRows(SessionWidget* session)
{
    QStringList rows;
    LapModel* const model = session->lapModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        QModelIndex const index = model->index(row, 0);
        if (index.data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::gray))
            continue;
        rows.append(index.data(LapModel::LeftTextRole).toString() + QStringLiteral(" | ")
                    + index.data(LapModel::RightTextRole).toString());
    }
    return rows;
}

// The Split Times rows of the laps numbered so (the row's first cell).
QStringList splitRowsOfLaps(QStringList const& rows, QStringList const& numbers)
{
    QStringList chosen;
    for (QString const& row : rows) {
        if (numbers.contains(row.section(QStringLiteral(" | "), 0, 0).trimmed()))
            chosen.append(row);
    }
    return chosen;
}

TEST_F(PackageRoundTrip, ChosenLapsArriveInAFreshStoreWithTheirTimesAndSectors)
{
    int const laps = 5;
    CircuitSession const session = writeCircuitExport(QStringLiteral("RSV4_Circuit de Test_a_0044.csv"), laps);
    openMainWindow();
    ASSERT_EQ(importFromFile(session.path).size(), laps + 2);
    ASSERT_EQ(m_store->getRuns().size(), 1);
    RunRef run = m_store->getRuns().first();
    EXPECT_EQ(splitTrack(QStringLiteral("Circuit de Test")).size(), 4);
    QStringList const sectors = splitTimesRows();
    ASSERT_FALSE(sectors.isEmpty());

    // Laps 2 to 4 chosen (the out lap is row 0) and exported from the lap list's context menu.
    selectLapRows(run, {2, 3, 4});
    SessionWidget* const panel = sessionOf(run);
    ASSERT_NE(panel, nullptr);
    QStringList const numbers{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    QStringList chosenLaps;
    for (QString const& row : ungreyedLapRows(panel)) {
        if (numbers.contains(row.section(QStringLiteral(" | "), 0, 0)))
            chosenLaps.append(row);
    }
    ASSERT_EQ(chosenLaps.size(), 3) << ungreyedLapRows(panel).join(QStringLiteral("; ")).toStdString();
    QStringList const chosenSectors = splitRowsOfLaps(sectors, numbers);
    ASSERT_EQ(chosenSectors.size(), 3) << sectors.join(QLatin1Char('\n')).toStdString();

    // The package carries the session's channel data whole.
    QMap<int, QVector<Measurement>> const samplesHere = channelSamples(run);
    QDir(m_folder->path()).mkdir(QStringLiteral("other"));
    QString const package = QDir(m_folder->path()).absoluteFilePath(QStringLiteral("three laps.jyx"));
    QListView* const list = panel->form()->listLaps;
    walk(
        [list] {
            QPoint const at = list->visualRect(list->model()->index(3, 0)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &event);
        },
        {{QStringLiteral("lap-menu"),
             []() -> QWidget* {
                 auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                 return menu && !qobject_cast<ExportMenu*>(menu) ? menu : nullptr;
             },
             [](QWidget* shown) {
                 auto* menu = static_cast<QMenu*>(shown);
                 QAction* exportLaps = nullptr;
                 for (QAction* action : menu->actions()) {
                     if (action->menu() && action->text() == QStringLiteral("Export Lap(s)"))
                         exportLaps = action;
                 }
                 ASSERT_NE(exportLaps, nullptr);
                 menu->setActiveAction(exportLaps);
                 QTest::keyClick(menu, Qt::Key_Right);
             }},
            {QStringLiteral("export-menu"),
                []() -> QWidget* { return qobject_cast<ExportMenu*>(QApplication::activePopupWidget()); },
                [](QWidget* shown) {
                    auto* menu = static_cast<ExportMenu*>(shown);
                    QAction* const own = menu->action(ExportMenu::JYX_FILE);
                    ASSERT_NE(own, nullptr);
                    ASSERT_TRUE(own->isEnabled());
                    menu->setActiveAction(own);
                    QTest::keyClick(menu, Qt::Key_Return);
                }},
            {QStringLiteral("save-dialog"), modal<QFileDialog>(),
                [package](QWidget* shown) { chooseInFileDialog(shown, package); }}});
    ASSERT_TRUE(waitUntil([package] { return QFileInfo(package).size() > 0; }));

    // Another computer: a fresh store in a data folder of its own, the package imported.
    ASSERT_TRUE(QDir::setCurrent(QDir(m_folder->path()).absoluteFilePath(QStringLiteral("other"))));
    run = RunRef();
    restart();
    ASSERT_TRUE(m_store->getRuns().isEmpty());
    importFromFile(package);
    RunList const arrived = m_store->getRuns();
    ASSERT_EQ(arrived.size(), 1);
    SessionWidget* const other = sessionOf(arrived.first());
    ASSERT_NE(other, nullptr);
    passed(m_window.get(), QStringLiteral("package-imported"));
    EXPECT_EQ(ungreyedLapRows(other), chosenLaps);
    EXPECT_EQ(splitRowsOfLaps(splitTimesRows(), numbers), chosenSectors);
    EXPECT_EQ(samplesDifference(samplesHere, channelSamples(arrived.first())), QString());
}

} // namespace
