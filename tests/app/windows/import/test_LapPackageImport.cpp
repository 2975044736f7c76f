// A package of one lap of a kart session (File, Export Lap Data, as Jyx file) through the import
// window with the package parser: the review shows that lap under its own number and time and
// the laps the package does not carry grey, as the lap panel shows hidden laps; after the import
// the lap panel lists the session's laps the same way and selects and deselects the lap.

#include "support_ImportFixture.h"

#include "windows/laps/LapInfoArea.h"
#include "windows/laps/LapModel.h"
#include "windows/laps/LapSelectionWidget.h"
#include "windows/laps/SessionWidget.h"

#include "state/GlobalState.h"
#include "widgets/ListViews.h"

#include "CutTexts.h"

#include "import/package/JyxPackageWriter.h"
#include "import/package/JyxParser.h"

#include <QLabel>
#include <QTest>

using namespace pellwick::test;

namespace {

constexpr qint64 MS = TD_ONE_MSECOND;

// Out lap, laps 1 to 16 (lap 12 the best, 58.510 s) and the in lap, as the AiM CSV import
// leaves a kart session: out and in lap hidden, speed samples every 100 ms to the in lap's end
// (0 km/h in the pit lane before and after).
QList<qint64> const LAP_MS{92407, 61842, 60917, 60311, 59874, 59652, 59505, 59390, 59211, 59037, 58946, 58772, 58510,
    58698, 58803, 59120, 59655, 74235};

RunRef buildKartSession(JyxReference<Store> const& store)
{
    RunRef const run = store->newRun();
    run->setName(QStringLiteral("Ridgewood"));
    run->setStartTime(QDateTime(QDate(2024, 6, 1), QTime(10, 42), Qt::UTC));
    run->setParserType(PARSER_TYPE_AIM_CSV);
    run->setSourceFileChecksum(QString(64, QLatin1Char('c')));
    LapList const laps = run->newLaps(LAP_MS.size());
    qint64 end = 0;
    for (int i = 0; i < laps.size(); ++i) {
        laps.at(i)->setSplitTimes({LAP_MS.at(i) * MS});
        end += LAP_MS.at(i) * MS;
    }
    laps.first()->setLapType(Lap::OUT_LAP);
    laps.first()->setHidden(true);
    laps.last()->setLapType(Lap::IN_LAP);
    laps.last()->setHidden(true);
    JyxReference<Channel> const speed = store->createChannel(Channel::TYPE_GPS_SPEED);
    QVector<Measurement> samples;
    for (qint64 t = 0; t <= end; t += 100 * MS) {
        bool const pitLane = t < 20 * TD_ONE_SECOND || t > end - 15 * TD_ONE_SECOND;
        samples.append(Measurement(t, pitLane ? 0.0 : 60.0 + 30.0 * std::sin(double(t) / 3e9)));
    }
    run->newData(speed, false)->setRawValues(samples);
    return run;
}

bool grey(QModelIndex const& index)
{
    return index.data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::gray);
}

class LapPackageImport : public ImportFixture
{
protected:
    void TearDown() override
    {
        GlobalState::instance()->reset();
        settle();
        GlobalState::instance()->setStore(JyxReference<Store>());
        if (source)
            source->close();
        ImportFixture::TearDown();
    }

    JyxReference<Store> source;
    JyxParser packageParser;
};

TEST_F(LapPackageImport, OneLapComesBackUnderItsNumberAndTheRestGrey)
{
    source = SqliteStore::getStore(true);
    RunRef const original = buildKartSession(source);
    LapRef const best = original->getLaps().at(12);
    ASSERT_EQ(original->getBestLap(false), best);
    QString const package = files.filePath("lap 12.jyx");
    JyxPackageWriter::writeFile(package, {JyxReference<JyxExportableObject>(best)});

    ReportWatcher watcher;
    ImportWidget widget;
    widget.setParsers({&packageParser});
    widget.setActualStore(store);
    widget.setFileNames({package});
    widget.loadFirstFile();
    ASSERT_TRUE(widget.getCurrentRun()) << watcher.reports.value(0).join("\n").toStdString();

    // The review: every lap of the session in its place, only lap 12 in black.
    QAbstractItemModel* const review = widget.form()->tableLaps->model();
    ASSERT_EQ(review->rowCount(), LAP_MS.size());
    for (int row = 0; row < review->rowCount(); ++row) {
        SCOPED_TRACE(row);
        QModelIndex const name = review->index(row, 0);
        QModelIndex const time = review->index(row, 1);
        EXPECT_EQ(grey(name), row != 12);
        EXPECT_EQ(grey(time), row != 12);
        EXPECT_EQ(time.data().toString(), formatTimeDeltaWithNull(LAP_MS.at(row) * MS, false));
        QString const expected = row == 0 ? QStringLiteral("Out")
            : row == LAP_MS.size() - 1    ? QStringLiteral("In")
                                          : QString::number(row).rightJustified(2, QChar(0x2007));
        EXPECT_EQ(name.data().toString(), expected);
    }
    EXPECT_EQ(review->index(12, 1).data(Qt::FontRole).value<QFont>().weight(), 75);

    EXPECT_TRUE(waitUntilFinished(
        &widget, [&] { QTest::mouseClick(widget.form()->buttonImportLeaveOnDevice, Qt::LeftButton); }));
    EXPECT_TRUE(watcher.reports.isEmpty());
    RunList const runs = store->getRuns();
    ASSERT_EQ(runs.size(), 1);
    RunRef const imported = runs.first();
    LapList const laps = imported->getLaps();
    ASSERT_EQ(laps.size(), LAP_MS.size());
    ASSERT_EQ(imported->getNonHiddenLaps(), LapList{laps.at(12)});
    EXPECT_EQ(laps.at(12)->getLapTime(), 58510 * MS);
    EXPECT_EQ(imported->getLapStartInRun(laps.at(12)), original->getLapStartInRun(best));

    // The lap panel: the session opens with its best lap, the package's lap, selected.
    GlobalState* const state = GlobalState::instance();
    state->setStore(store);
    LapSelectionWidget panel(nullptr);
    LapInfoArea cards(nullptr);
    panel.resize(250, 900);
    panel.show();
    state->selectRun(imported);
    settle();
    QPointer<SessionWidget> const session = panel.sessionWidget(imported);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->isExpanded());
    ListViewWithLeftAndRightText* const list = session->form()->listLaps;
    ASSERT_EQ(list->model()->rowCount(), LAP_MS.size());
    EXPECT_EQ(list->height(), list->totalContentHeight() + 4);
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        QModelIndex const index = list->model()->index(row, 0);
        EXPECT_EQ(grey(index), row != 12) << row;
        EXPECT_EQ(list->getLeftText(index), review->index(row, 0).data().toString()) << row;
    }
    EXPECT_EQ(state->getSelectedLaps(), QList<LapRef>{laps.at(12)});
    EXPECT_EQ(cards.findChildren<QLabel*>(QStringLiteral("labelTime")).value(0)->text(), "58.510");

    // A click on the selected lap deselects it, another selects it again.
    QPoint const centre = list->visualRect(list->model()->index(12, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(state->getSelectedLaps().isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(state->getSelectedLaps(), QList<LapRef>{laps.at(12)});
}

// The import window at its first size after a package is read: the session's long name, its laps
// and every other text show whole, as does every text of the window.
TEST_F(LapPackageImport, ThePackagesReviewShowsItsTextsWhole)
{
    source = SqliteStore::getStore(true);
    RunRef const original = buildKartSession(source);
    original->setName(QStringLiteral("SessionDataUploader_aim_format_example"));
    QString const package = files.filePath("session.jyx");
    JyxPackageWriter::writeFile(package, {JyxReference<JyxExportableObject>(original)});

    ReportWatcher watcher;
    ImportWindow window(nullptr);
    window.widget()->setParsers({&packageParser});
    window.setStore(store);
    window.setFileNames({package});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.loadFirstFile();
    settle();
    settleLayout();
    ASSERT_TRUE(window.widget()->getCurrentRun()) << watcher.reports.value(0).join("\n").toStdString();
    EXPECT_EQ(window.widget()->form()->lineEditName->text(), original->getName());
    EXPECT_EQ(cutLineEdits(&window), QStringList());
    EXPECT_EQ(cutTexts(&window), QStringList());
    saveScreenshot(&window, QStringLiteral("import-package"));
}

} // namespace
