// Importing a reviewed run: end to end from an AiM export into a store file with a mapped
// column, the one transaction around the import, typed choices, the start time and notes.

#include "MediaClipWriter.h"
#include "video/VideoManagement.h"
#include "model/entities/Video.h"
#include "model/foundation/TimeConstants.h"
#include <QTemporaryDir>
#include "support_ImportFixture.h"

#include "widgets/TableHost.h"
#include "windows/import/UnmappedChannelWidget.h"

#include "store/engine/SqliteStore.h"

#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/Vehicle.h"
#include "model/values/Units.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <cstdlib>
#include <ctime>

using namespace pellwick::test;

namespace {

using ImportRun = ImportFixture;

// Three laps by beacon markers (1.5 s, 1.5 s, 1 s), speed, RPM, position and a column that no
// table knows, in degrees Fahrenheit.
QByteArray const AIM_EXPORT = "Format,AiM CSV File,,,,,,\n"
                              "Session,Spa,,,,,,\n"
                              "Vehicle,Kart 1,,,,,,\n"
                              "Racer,Ann,,,,,,\n"
                              "Date,\"Saturday, April 25, 2026\",,,,\n"
                              "Time,2:58 PM,,,,,,\n"
                              "Sample Rate,2,,,,,,\n"
                              "\"Beacon Markers\",\"1.5\",\"3.0\"\n"
                              ",,,,,,,\n"
                              "Time,GPS_Speed,RPM,GPS_Latitude,GPS_Longitude,Probe 7,,\n"
                              "s,km/h,rpm,deg,deg,degF,,\n"
                              ",,,,,,,\n"
                              "0.0,50,1000,50.4370,5.9710,212,,\n"
                              "0.5,52,1100,50.4371,5.9712,212,,\n"
                              "1.0,54,1200,50.4372,5.9714,212,,\n"
                              "1.5,56,1300,50.4373,5.9716,212,,\n"
                              "2.0,58,1400,50.4374,5.9718,212,,\n"
                              "2.5,60,1500,50.4375,5.9720,212,,\n"
                              "3.0,62,1600,50.4376,5.9722,212,,\n"
                              "3.5,64,1700,50.4377,5.9724,212,,\n"
                              "4.0,66,1800,50.4378,5.9726,212,,\n";

// Matches the column name the parser read, not a channel name. Returns null when no row has that
// name, so a missing row has to be caught before the result is used.
UnmappedChannelWidget* rowNamed(ImportWidget& widget, QString const& name)
{
    for (UnmappedChannelWidget* row : widget.mappingRows()) {
        if (row->getParserInfo().name == name)
            return row;
    }
    return nullptr;
}

// The text must match an entry exactly, case included. A failed ASSERT here only leaves this
// helper: the test records the failure and carries on with the combo as it was.
void choose(QComboBox* combo, QString const& text)
{
    int const index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
}

// Writes through the import window, closes the store and opens the file again, so that laps,
// names, channels and the remembered mapping are all checked as they were stored.
TEST_F(ImportRun, AimExportIntoAStoreFileWithAMappedColumn)
{
    QString const storeFile = work.filePath("user.store");
    QString const csv = write("Spa.csv", AIM_EXPORT);
    JyxReference<Store> user = SqliteStore::getStore(storeFile, nullptr, false);
    {
        ReportWatcher watcher;
        ImportWindow window(nullptr);
        window.setStore(user);
        window.setFileNames({csv});
        window.show();
        window.loadFirstFile();
        ImportWidget& widget = *window.widget();
        // value(0) gives an empty list when nothing was reported, so the failure message can be
        // built in either case.
        ASSERT_TRUE(widget.getCurrentRun()) << watcher.reports.value(0).join("\n").toStdString();
        Ui_ImportWidget* ui = widget.form();
        EXPECT_EQ(ui->comboTrack->currentText(), "Spa");
        EXPECT_EQ(ui->comboDriver->currentText(), "Ann");
        EXPECT_EQ(ui->comboVehicle->currentText(), "Kart 1");
        EXPECT_TRUE(ui->tabLayoutRunInfoChannels->isTabEnabled(1));
        // "Probe 7" is the column that matches no known channel, so it must turn up as a row to be
        // mapped by hand. The other columns are recognised without one.
        UnmappedChannelWidget* probe = rowNamed(widget, "Probe 7");
        ASSERT_NE(probe, nullptr);
        choose(probe->channelCombo(), "New Water Temperature channel");
        // The unit is looked up by the number kept under UnitRole, so the test does not depend on
        // how the unit is spelled in the combo. A missing unit gives -1.
        int const fahrenheit = probe->unitCombo()->findData(int(Unit::FAHRENHEIT), UnmappedChannelWidget::UnitRole);
        ASSERT_GE(fahrenheit, 0);
        probe->unitCombo()->setCurrentIndex(fahrenheit);
        QSignalSpy imported(&window, &ImportWindow::runsImported);
        QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
        // Read straight after the click, with no event loop in between: the import has to be
        // complete, and announced once, when the click returns.
        EXPECT_EQ(imported.count(), 1);
        // Nothing clicks any further, so exec() has to end by itself and report 1 once the only
        // file is imported.
        EXPECT_EQ(window.exec(), 1);
        EXPECT_TRUE(watcher.reports.isEmpty());
    }
    // The reference is dropped as well as the store closed before the same path is opened again,
    // so the checks below do not look at objects left over from the import.
    user->close();
    user.clear();
    SqliteStore::closeStore(storeFile);

    user = SqliteStore::getStore(storeFile, nullptr, false);
    RunList const runs = user->getRuns();
    ASSERT_EQ(runs.size(), 1);
    RunRef const run = runs.first();
    QList<qint64> laps;
    for (JyxReference<Lap> const& lap : run->getLaps())
        laps.append(lap->getLapTime());
    // The beacons at 1.5 and 3.0 cut the samples from 0.0 to 4.0 into 1.5 - 0.0, 3.0 - 1.5 and 4.0
    // - 3.0 seconds. The last lap has no closing beacon and ends with the last sample.
    EXPECT_EQ(laps, (QList<qint64>{1500 * TD_ONE_MSECOND, 1500 * TD_ONE_MSECOND, TD_ONE_SECOND}));
    EXPECT_EQ(run->getTrackLayout()->getName(), "Spa");
    EXPECT_EQ(run->getDriver()->getName(), "Ann");
    EXPECT_EQ(run->getVehicle()->getName(), "Kart 1");
    ChannelSet const channels = run->getChannelsWithData();
    for (Channel::Type type : {Channel::TYPE_GPS_SPEED, Channel::TYPE_RPM, Channel::TYPE_LATITUDE,
             Channel::TYPE_LONGITUDE, Channel::TYPE_WATER_TEMPERATURE})
        EXPECT_TRUE(channels.containsChannelsWithType(type)) << int(type);
    JyxReference<Channel> const water = channels.getFirstChannelWithType(Channel::TYPE_WATER_TEMPERATURE);
    ASSERT_TRUE(water);
    // The unit chosen in the row describes the file's values. The channel itself is in Celsius, so
    // the values have to be converted on the way in.
    EXPECT_EQ(water->getUnit(), Unit::getSpecificUnit(Unit::CELSIUS));
    QVector<Measurement> const samples = run->getData(water, false)->getRawValues();
    // One sample for each data row, 0.0 to 4.0 in steps of 0.5. The first is 212 °F, which is (212
    // - 32) * 5 / 9 = 100 °C.
    ASSERT_EQ(samples.size(), 9);
    EXPECT_NEAR(samples.first().value, 100.0, 1e-9);
    EXPECT_EQ(channels.getFirstChannelWithType(Channel::TYPE_RPM)->getUnit()->specific, Unit::RPM);
    // The choice is remembered by parser type and column name. It keeps the file's unit,
    // Fahrenheit, and not the Celsius of the stored channel, as a later file will again need
    // converting.
    Store::ManualChannelMapping const kept = user->getChannelMapping(PARSER_TYPE_AIM_CSV, "Probe 7");
    ASSERT_TRUE(kept.channel);
    EXPECT_EQ(kept.channel->getType(), Channel::TYPE_WATER_TEMPERATURE);
    EXPECT_EQ(kept.parserUnit, Unit::getSpecificUnit(Unit::FAHRENHEIT));

    // The same file again: a duplicate of the stored run.
    {
        ReportWatcher watcher;
        ImportWidget widget;
        widget.setActualStore(user);
        widget.setFileNames({csv});
        widget.loadFirstFile();
        // Nothing is imported here: that the run is a duplicate already shows in the button texts
        // once the file is loaded.
        EXPECT_EQ(widget.form()->buttonImportLeaveOnDevice->text(), "I&mport duplicate session");
        EXPECT_EQ(widget.form()->buttonIgnoreRun->text(), "&Ignore duplicate session");
        settle();
    }
    user->close();
}

// A failure after the copy, inside the import's transaction.
class FailingImportWidget : public ImportWidget
{
public:
    // Has to be set before an import starts, because calling an empty std::function throws
    // std::bad_function_call. To switch the failure off, assign a function that does nothing.
    std::function<void()> whenCopied;

protected:
    void runCopied(RunRef const&) override { whenCopied(); }
};

// Takes the table names from the connection, so a table added to the schema later is covered
// without a change here. It compares numbers of rows, not their contents.
QMap<QString, int> rowCounts(JyxReference<SqliteStore> const& store)
{
    QMap<QString, int> counts;
    for (QString const& table : store->getConnection().tables()) {
        QSqlQuery query(store->getConnection());
        // A table name cannot be bound as a query parameter, so it goes into the statement's text,
        // quoted.
        query.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
        // A query stands before its first record after exec(), so value(0) can be read only after
        // next().
        query.next();
        counts.insert(table, query.value(0).toInt());
    }
    return counts;
}

TEST_F(ImportRun, FailureAfterTheCopyLeavesEveryTableAsItWas)
{
    JyxReference<SqliteStore> const user = SqliteStore::getStore(true);
    // Counted once the store is open, so rows that a new store starts with belong to the baseline.
    QMap<QString, int> const before = rowCounts(user);
    ReportWatcher watcher;
    FailingImportWidget widget;
    // Thrown after the track, driver and vehicle typed below have been taken for the run, so the
    // rollback has to cover those new objects as well as the run. Only the first text, "Disk
    // full", is expected in the report.
    widget.whenCopied = [] { throw StoreException("Disk full", "injected"); };
    widget.setParsers({&parser});
    widget.setActualStore(user);
    widget.setFileNames({write("a.fake", "unmapped2")});
    widget.loadFirstFile();
    Ui_ImportWidget* ui = widget.form();
    ui->comboTrack->setEditText("Brand New Track");
    ui->comboDriver->setEditText("Brand New Driver");
    ui->comboVehicle->setEditText("Brand New Kart");
    choose(rowNamed(widget, "Probe 8")->channelCombo(), "Ignored");
    QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
    EXPECT_EQ(watcher.reports, QList<QStringList>{{"Disk full"}});
    EXPECT_EQ(rowCounts(user), before);
    // The widget's own record has to agree with the tables: a run that was rolled back must not
    // count as imported.
    EXPECT_TRUE(widget.getImportedRuns().isEmpty());
    EXPECT_FALSE(widget.getLastImportedRun());
    // The next run imports cleanly, with new objects as typed, and nothing stale in the combos.
    widget.whenCopied = [] {};
    ui->comboTrack->setEditText("Brand New Track");
    QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
    ASSERT_EQ(user->getRuns().size(), 1);
    EXPECT_EQ(user->getRuns().first()->getTrackLayout()->getName(), "Brand New Track");
    // A layout left behind by the failed attempt would make this two.
    EXPECT_EQ(user->getTrackLayouts().size(), 1);
    settle();
    user->close();
}

// One widget imports three runs in a row. Case and accents are ignored when a typed name is looked
// up, and a name without a match becomes a new object spelled as typed.
TEST_F(ImportRun, TypedNamesMatchAfterNormalisingOrCreateAsTyped)
{
    JyxReference<Driver> const ann = store->newDriver();
    ann->setName("Ann");
    JyxReference<Vehicle> const kart = store->newVehicle();
    kart->setName("Kart");
    auto widget = start({write("a.fake", "3")});
    Ui_ImportWidget* ui = widget->form();
    struct Case
    {
        QString driver;
        QString vehicle;
        QString track;
        QString wantDriver; // empty: none
        QString wantVehicle;
        QString wantTrack;
    };
    // The order matters: the second case creates "Nürburgring", which the third then finds as
    // "nurburgring". "Unknown" as vehicle stands for none and creates nothing.
    Case const cases[] = {
        {"ann", "KART", "", "Ann", "Kart", ""},
        {"Émile", "Unknown", "Nürburgring", "Émile", "", "Nürburgring"},
        {"", "kárt", "nurburgring", "", "Kart", "Nürburgring"},
    };
    for (Case const& c : cases) {
        ui->comboDriver->setEditText(c.driver);
        ui->comboVehicle->setEditText(c.vehicle);
        ui->comboTrack->setEditText(c.track);
        RunRef const parsed = widget->getCurrentRun();
        QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
        RunRef const run = widget->getLastImportedRun();
        ASSERT_TRUE(run);
        // A run without a driver compares as a null string, which equals the empty one in the
        // table.
        EXPECT_EQ(run->getDriver() ? run->getDriver()->getName() : QString(), c.wantDriver);
        EXPECT_EQ(run->getVehicle() ? run->getVehicle()->getName() : QString(), c.wantVehicle);
        EXPECT_EQ(run->getTrackLayout() ? run->getTrackLayout()->getName() : QString(), c.wantTrack);
        Q_UNUSED(parsed);
    }
    // Ann and the new Émile, the one Kart, and the one Nürburgring that two cases share: a match
    // must not add a second object.
    EXPECT_EQ(store->getDrivers().size(), 2);
    EXPECT_EQ(store->getVehicles().size(), 1);
    EXPECT_EQ(store->getTrackLayouts().size(), 1);
}

// Switches the time zone of the whole process for as long as the object lives and puts the former
// one back, also when an ASSERT leaves the test early.
class LocalZone
{
public:
    explicit LocalZone(char const* zone)
        : previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library takes up a changed TZ for certain only after tzset(), hence the call here
        // and again after restoring.
        tzset();
    }
    ~LocalZone()
    {
        // Null means that TZ was not set at all. It is then removed again, since an empty TZ is
        // not the same as none.
        if (previous.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", previous);
        tzset();
    }

private:
    QByteArray previous;
};

TEST_F(ImportRun, UntouchedStartTimeStaysExactAndAnEditedOneIsTaken)
{
    // Set before the widget exists, so that the start time is shown and read back in this zone
    // throughout.
    LocalZone zone("Europe/Berlin");
    // 02:30:00.250 CET on the night the clocks go back: the second 02:30 of that night.
    QDateTime const exact = QDateTime::fromString("2024-10-27T01:30:00.250Z", Qt::ISODateWithMs);
    auto widget = start({write("a.fake", "2 2024-10-27T01:30:00.250Z")});
    QTest::mouseClick(widget->form()->buttonImportLeaveOnDevice, Qt::LeftButton);
    // Compared as milliseconds since the epoch, because 00:30Z and 01:30Z both read 02:30 in
    // Berlin that night. A start time rebuilt from the edit fields could be an hour off or lose
    // the 250 ms.
    EXPECT_EQ(widget->getLastImportedRun()->getStartTime().toMSecsSinceEpoch(), exact.toMSecsSinceEpoch());

    widget->form()->timeStartTime->setTime(QTime(9, 15));
    QTest::mouseClick(widget->form()->buttonImportLeaveOnDevice, Qt::LeftButton);
    // Only the time was edited, so the date remains the run's own, and 9:15 is taken as local
    // time.
    EXPECT_EQ(widget->getLastImportedRun()->getStartTime(),
        QDateTime(QDate(2024, 10, 27), QTime(9, 15), Qt::LocalTime));
}

TEST_F(ImportRun, FillFromPreviousKeepsTypedNotesWhenThereIsNone)
{
    auto widget = start({write("a.fake", "2")});
    Ui_ImportWidget* ui = widget->form();
    ui->txtNotes->setPlainText("typed");
    // No track is chosen yet, so there is no layout to search for an earlier session: the notes
    // stay and the field says why.
    QTest::mouseClick(ui->btnFillFromPrevious, Qt::LeftButton);
    EXPECT_EQ(ui->txtNotes->toPlainText(), "typed");
    EXPECT_EQ(ui->txtNotes->message(), "Please select a track first.");

    // With an earlier session at the chosen layout its notes come in.
    ui->comboTrack->setEditText("Spa");
    ui->txtNotes->setPlainText("x");
    QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
    // Differs from the stored "x", so the check below can tell notes that were brought in from
    // notes left alone.
    ui->txtNotes->setPlainText("typed");
    ui->comboTrack->setEditText("Spa");
    QTest::mouseClick(ui->btnFillFromPrevious, Qt::LeftButton);
    EXPECT_EQ(ui->txtNotes->toPlainText(), "x");
    EXPECT_TRUE(ui->txtNotes->message().startsWith("from ")) << ui->txtNotes->message().toStdString();
}

} // namespace

namespace {

// The chapters of one recording (2 s and 3 s, no sound) in the folder.
QStringList recording(QString const& folder)
{
    ClipSpec spec;
    spec.sound = false;
    QStringList paths;
    // Both names carry the number 0009, which marks them as one recording. The lengths differ so
    // that the second chapter's offset, 2 s, cannot be mistaken for its own length.
    for (auto const& [name, seconds] : {std::make_pair("GOPR0009.MP4", 2.0), std::make_pair("GP010009.MP4", 3.0)}) {
        spec.seconds = seconds;
        QString const path = QDir(folder).absoluteFilePath(QLatin1String(name));
        // The writer returns an error text, so an empty string means that the clip is there.
        EXPECT_EQ(writeClipOnce(path, spec), QString());
        paths.append(path);
    }
    return paths;
}

// Offsets and paths come in the same order. Paths are appended to what the list already holds, so
// a caller that uses the list again clears it first.
QList<qint64> offsetsOf(JyxReference<Run> const& run, QStringList* paths)
{
    QList<qint64> offsets;
    for (JyxReference<Video> const& video : run->getDefaultVideos()) {
        offsets.append(video->getOffset());
        paths->append(video->getPath().absoluteFilePath());
    }
    return offsets;
}

// The video path: a new file brings its recording's chapters back to back from 0, the path the
// run came with keeps its videos, an empty path removes them.
TEST_F(ImportRun, TheVideoPathBringsKeepsOrRemovesTheRunsVideos)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList const chapters = recording(folder.path());
    auto widget = start({write("a.fake", "3")});
    Ui_ImportWidget* ui = widget->form();
    EXPECT_TRUE(ui->lineEditVideoPath->isEnabled());
    EXPECT_TRUE(ui->btnFindVideo->isEnabled());
    // Answers in place of the file dialog, which would block the test. It picks the last chapter,
    // so the first one can only come in by way of the recording. The function refers to a local
    // list and is therefore taken out again right after the click.
    VideoManagement::setVideoFileChooser([&](QWidget*, QString const&) { return chapters.last(); });
    QTest::mouseClick(ui->btnFindVideo, Qt::LeftButton);
    VideoManagement::setVideoFileChooser({});
    EXPECT_EQ(ui->lineEditVideoPath->text(), chapters.last());
    QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
    QStringList paths;
    // The second chapter starts where the 2 s of the first end.
    EXPECT_EQ(offsetsOf(widget->getLastImportedRun(), &paths), (QList<qint64>{0, 2 * TD_ONE_SECOND}));
    EXPECT_EQ(paths, chapters);

    // A run that comes with its own video: kept while its path is unchanged, gone when cleared.
    for (bool keep : {true, false}) {
        JyxReference<Video> const own = widget->getCurrentRun()->newVideo();
        own->setPath(QFileInfo(chapters.first()));
        own->setSpecifier(Video::DEFAULT_SPECIFIER);
        // A recording read afresh would start at 0, so 5 s shows that the run's own video was kept
        // and not replaced by one made from the same path.
        own->setOffset(5 * TD_ONE_SECOND);
        ui->lineEditVideoPath->setText(keep ? chapters.first() : QString());
        QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
        paths.clear();
        EXPECT_EQ(offsetsOf(widget->getLastImportedRun(), &paths),
                  keep ? QList<qint64>{5 * TD_ONE_SECOND} : QList<qint64>{});
    }
}

} // namespace
