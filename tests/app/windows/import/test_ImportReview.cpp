// The review page: duplicate tests, the button texts by state, tags and the mapping rows of
// the run on screen.

#include "support_ImportFixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <iterator>

using namespace pellwick::test;

namespace {

using ImportReview = ImportFixture;

// Checks how ImportWidget recognizes duplicates and how its review page follows the run on screen.
// The two duplicate tests call the comparisons directly on runs made in the store. The others
// write fake files, whose content decides how many runs they yield, and look at the form once a
// run is loaded. Where a test steps through several runs it clicks the ignore button, so the order
// of files and the number of clicks decide which run the next check sees.
TEST_F(ImportReview, StoredDuplicateIsChecksumAndStartTime)
{
    QDateTime const start(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    RunRef const a = store->newRun();
    a->setSourceFileChecksum("abc");
    a->setStartTime(start);
    struct Case
    {
        QString checksum;
        QDateTime start;
        bool duplicate;
    };
    // One pair agrees in both values; the others differ in just one, the start by a single
    // millisecond or the checksum by one letter. Either difference is enough to make the run no
    // duplicate.
    Case const cases[] = {
        {"abc", start, true},
        {"abc", start.addMSecs(1), false},
        {"abd", start, false},
    };
    for (Case const& c : cases) {
        RunRef const b = store->newRun();
        b->setSourceFileChecksum(c.checksum);
        b->setStartTime(c.start);
        EXPECT_EQ(ImportWidget::isDuplicateOf(b, a), c.duplicate) << c.checksum.toStdString();
    }
    // A null reference to compare with is allowed and counts as no duplicate.
    EXPECT_FALSE(ImportWidget::isDuplicateOf(a, RunRef()));
}

TEST_F(ImportReview, SameRecordingWithinAnImportOnlyForXrkWithVaryingIdenticalSeries)
{
    // NaN is unequal even to itself, and the case that holds one expects false although both runs
    // get the same samples.
    double const nan = std::nan("");
    struct Case
    {
        char const* name;
        ParserType type;
        QVector<double> rpm; // empty: no RPM channel
        QVector<double> latitude;
        bool same;
    };
    // One compared series that varies is enough: in the first case RPM stays at 3000 but latitude
    // moves, so the runs match. With both constant, equal samples prove nothing and the answer is
    // false.
    Case const cases[] = {
        {"constant RPM, varying latitude", PARSER_TYPE_AIM_XRK, {3000, 3000, 3000}, {50.1, 50.2, 50.3}, true},
        {"varying RPM decides", PARSER_TYPE_AIM_XRK, {3000, 3100, 3200}, {}, true},
        {"all constant", PARSER_TYPE_AIM_XRK, {3000, 3000, 3000}, {50.1, 50.1, 50.1}, false},
        {"NaN sample", PARSER_TYPE_AIM_XRK, {3000, nan, 3200}, {}, false},
        {"no compared channel", PARSER_TYPE_AIM_XRK, {}, {}, false},
        {"another parser", PARSER_TYPE_AIM_CSV, {3000, 3100, 3200}, {50.1, 50.2, 50.3}, false},
    };
    ImportWidget widget;
    JyxReference<Channel> const rpm = store->createChannel(Channel::TYPE_RPM);
    JyxReference<Channel> const latitude = store->createChannel(Channel::TYPE_LATITUDE);
    JyxReference<Channel> const throttle = store->createChannel(Channel::TYPE_THROTTLE_POSITION);
    // Called twice for each case, so the comparison sees two separate runs with equal content and
    // cannot succeed by identity.
    auto makeRun = [&](Case const& c) {
        RunRef const run = store->newRun();
        run->setParserType(c.type);
        auto series = [&](JyxReference<Channel> const& channel, QVector<double> const& values) {
            QVector<Measurement> samples;
            for (int i = 0; i < values.size(); ++i)
                samples.append({i * TD_ONE_SECOND, values.at(i)});
            run->newData(channel, false)->setRawValues(samples);
        };
        // Every run gets the same varying throttle series. The case without RPM and latitude still
        // expects false, so throttle does not count as evidence.
        series(throttle, {0.1, 0.2});
        if (!c.rpm.isEmpty())
            series(rpm, c.rpm);
        // An empty list leaves the channel out altogether instead of adding a series without
        // samples.
        if (!c.latitude.isEmpty())
            series(latitude, c.latitude);
        return run;
    };
    for (Case const& c : cases)
        EXPECT_EQ(widget.checkIfRunsAreTheSame(makeRun(c), makeRun(c)), c.same) << c.name;
    // Different samples are never the same.
    Case other = cases[0];
    Case const& first = cases[0];
    // Only the last latitude differs, 50.4 against 50.3. The RPM series still agree, so one
    // differing series must outweigh an equal one.
    other.latitude = {50.1, 50.2, 50.4};
    EXPECT_FALSE(widget.checkIfRunsAreTheSame(makeRun(first), makeRun(other)));
}

TEST_F(ImportReview, ButtonTextsByStateOfTheRunOnScreen)
{
    // "one.fake" and "old.fake" are stored already; their runs are duplicates from then on.
    QString const one = write("one.fake", "1");
    QString const old = write("old.fake", "2");
    importAll({one, old});
    // One run from the first file and two from the second; the duplicate cases below rely on these
    // being stored.
    ASSERT_EQ(store->getRuns().size(), 3);

    struct Case
    {
        char const* name;
        QString file;
        QString ignore;
        bool addAllVisible;
        QString addAll;
        bool importNewVisible;
        QString import;
    };
    // The files written here are never imported, so their runs count as new. Import new only is
    // expected just where a file has several runs and the one shown is a duplicate.
    Case const cases[] = {
        {"one new session", write("new.fake", "1"), "&Ignore session", false, "", false, "I&mport session"},
        {"one stored duplicate", one, "&Ignore duplicate session", false, "", false, "I&mport duplicate session"},
        {"several, new", write("a.fake", "2"), "&Ignore session", true, "Import &all", false, "I&mport session"},
        {"several, duplicate", old, "&Ignore duplicate session", true, "Import &all, even duplicates", true,
            "I&mport duplicate session"},
    };
    for (Case const& c : cases) {
        // A fresh widget for each case, because the texts and buttons left by a duplicate stay for
        // the rest of an import.
        auto widget = start({c.file});
        Ui_ImportWidget* ui = widget->form();
        EXPECT_EQ(ui->buttonIgnoreRun->text(), c.ignore) << c.name;
        // isVisibleTo asks whether the button would show if the widget did, so the answer does not
        // depend on the widget being on screen.
        EXPECT_EQ(ui->buttonAddAll->isVisibleTo(widget.get()), c.addAllVisible) << c.name;
        if (c.addAllVisible) {
            EXPECT_EQ(ui->buttonAddAll->text(), c.addAll) << c.name;
        }
        EXPECT_EQ(ui->buttonImportNew->isVisibleTo(widget.get()), c.importNewVisible) << c.name;
        EXPECT_EQ(ui->buttonImportLeaveOnDevice->text(), c.import) << c.name;
    }

    // Once a duplicate was shown, Import all keeps its text and Import new only stays.
    auto widget = start({old, write("z.fake", "1")});
    Ui_ImportWidget* ui = widget->form();
    // The first file holds two duplicate runs, so two clicks lead to the single new run of z.fake.
    QTest::mouseClick(ui->buttonIgnoreRun, Qt::LeftButton);
    QTest::mouseClick(ui->buttonIgnoreRun, Qt::LeftButton);
    EXPECT_EQ(ui->buttonIgnoreRun->text(), "&Ignore session");
    EXPECT_EQ(ui->buttonImportLeaveOnDevice->text(), "I&mport session");
    EXPECT_EQ(ui->buttonAddAll->text(), "Import &all, even duplicates");
    EXPECT_TRUE(ui->buttonImportNew->isVisibleTo(widget.get()));
}

// The Channels tab names the unplaced columns of the session shown, also after a session that
// had more, fewer or none.
TEST_F(ImportReview, TheChannelsTabTitleFollowsTheSessionShown)
{
    struct Session
    {
        QByteArray file; // what the fake file says
        QString title;
        bool warning;
    };
    // The order matters: from 30 unplaced columns to 2, then to none, then back to 2. A title or
    // icon left over from the session before would fail the next step.
    Session const sessions[] = {
        {"wide", "Unmapped Channel(s) (30)", true},
        {"unmapped1", "Unmapped Channel(s) (2)", true},
        {"1", "Channels", false},
        {"unmapped1", "Unmapped Channel(s) (2)", true},
    };
    QStringList files;
    // The running number gives each file its own name, so the repeated content becomes two files,
    // 1-session.fake and 3-session.fake.
    for (Session const& session : sessions)
        files.append(write(QStringLiteral("%1-session.fake").arg(files.size()), session.file));
    auto widget = start(files);
    widget->show();
    Ui_ImportWidget* ui = widget->form();
    QTabBar const* tabs = ui->tabLayoutRunInfoChannels->tabBar();
    int const tab = ui->tabLayoutRunInfoChannels->indexOf(ui->pageChannelMapping);
    for (int i = 0; i < int(std::size(sessions)); ++i) {
        // Fatal if the page is out of step, since the checks below would then compare against the
        // wrong row.
        ASSERT_EQ(ui->labelProgress->text(), QStringLiteral("Reviewing session %1 of 4:").arg(i + 1));
        EXPECT_EQ(tabs->tabText(tab), sessions[i].title) << i;
        EXPECT_EQ(!tabs->tabIcon(tab).isNull(), sessions[i].warning) << i;
        QTest::mouseClick(ui->buttonIgnoreRun, Qt::LeftButton);
        settle();
    }
}

TEST_F(ImportReview, TagsCarryOverExceptFromASessionPackage)
{
    // The first click stays within a.fake, which has two runs, and the tags remain. The second
    // reaches the run of b.jyx, where the field must be empty.
    auto widget = start({write("a.fake", "2"), write("b.jyx", "1")});
    Ui_ImportWidget* ui = widget->form();
    ui->lineTags->setText("wet, test");
    QTest::mouseClick(ui->buttonIgnoreRun, Qt::LeftButton);
    EXPECT_EQ(ui->lineTags->text(), "wet, test");
    QTest::mouseClick(ui->buttonIgnoreRun, Qt::LeftButton);
    EXPECT_EQ(ui->lineTags->text(), "");
}

TEST_F(ImportReview, ImportedTagsAreTheDistinctTrimmedParts)
{
    auto widget = start({write("a.fake", "1")});
    // Split at the commas this gives wet, an empty part, test, wet again and a blank. Trimming,
    // dropping the empty parts and removing the repeat leaves test and wet.
    widget->form()->lineTags->setText(" wet ,, test,wet , ");
    QTest::mouseClick(widget->form()->buttonImportLeaveOnDevice, Qt::LeftButton);
    ASSERT_EQ(store->getRuns().size(), 1);
    EXPECT_EQ(store->getRuns().first()->getSortedTags(), (QStringList{"test", "wet"}));
}

// The import window opens wide enough for the laps table: every column shows whole, without a
// horizontal scroll bar.
TEST_F(ImportReview, TheLapsTableShowsEveryColumn)
{
    ImportWindow window(nullptr);
    window.widget()->setParsers({&parser});
    window.setStore(store);
    window.setFileNames({write("a.fake", "2")});
    window.show();
    // Loaded after the window is shown, so the column widths come from a real layout at the
    // window's opening size.
    window.loadFirstFile();
    settle();
    QTableView* const laps = window.widget()->form()->tableLaps;
    ASSERT_TRUE(laps->model());
    ASSERT_GT(laps->model()->rowCount(), 0);
    // QTableView makes sizeHintForColumn protected while the base class has it public, so the call
    // has to go through a base pointer.
    QAbstractItemView const* const items = laps;
    for (int column = 0; column < laps->model()->columnCount(); ++column) {
        SCOPED_TRACE(column);
        // Cell contents and header text are checked separately, as either can be the wider one.
        EXPECT_GE(laps->columnWidth(column), items->sizeHintForColumn(column));
        EXPECT_GE(laps->columnWidth(column), laps->horizontalHeader()->sectionSizeHint(column));
    }
    // A maximum of 0 means there is nothing to scroll to: the columns together fit the viewport.
    EXPECT_EQ(laps->horizontalScrollBar()->maximum(), 0);
}

} // namespace
