// The main window's exports of a two-lap fixture: file names and separators, clipboard text, the
// number format under another locale, the KML frame, the own package file read back, the
// RaceRender columns, and what a failed or declined write leaves on disk. The progress dialog
// and its Cancel of every form, over a few laps of a car's session. The graph's PNG export
// beside them.

#include "support_MainWindowFixture.h"

#include "plots/common/CommonAxisPlot.h"
#include "plots/graphs/GraphsTabWidget.h"
#include "plots/graphs/GraphsWidget.h"
#include "settings/JyxUserSettings.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/package/JyxParser.h"
#include "store/engine/SqliteStore.h"

#include "model/channels/ChannelOrder.h"
#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/values/Data.h"
#include "model/values/Measurement.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <limits>

using namespace pellwick::test;

namespace {

QByteArray readAll(QString const& fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

QString golden(QString const& name)
{
    return QString::fromUtf8(readAll(testDataPath(QStringLiteral("exports/mainwindow/") + name)));
}

// Answers the next save dialog once it is up: notes the folder it opened in, its filters and the
// name it proposes, then types `typed` (unless empty) and presses Return; without a name to save
// under it cancels.
class SaveDialogAnswer
{
public:
    explicit SaveDialogAnswer(QString typed)
        : m_typed(std::move(typed))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name)
                return;
            m_timer.stop();
            folder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            proposed = name->text();
            if (!m_typed.isEmpty())
                name->setText(m_typed);
            if (name->text().isEmpty())
                dialog->reject();
            else
                QTest::keyClick(name, Qt::Key_Return);
        });
        m_timer.start();
    }

    QString folder;
    QStringList filters;
    QString proposed;

private:
    QString m_typed;
    QTimer m_timer;
};

// Follows the progress dialog of the next export from its first value on: what the bar showed at
// each value and whether the export's result was there then, whether the bar drawn midway shows a
// part of it filled; clicks Cancel midway when asked to.
class ProgressWatch
{
public:
    ProgressWatch(QWidget* window, std::function<bool()> done, bool cancel)
        : m_done(std::move(done))
        , m_cancel(cancel)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, window] {
            auto* dialog = window->findChild<QProgressDialog*>();
            auto* bar = dialog ? dialog->findChild<QProgressBar*>() : nullptr;
            if (!bar)
                return;
            m_timer.stop();
            QObject::connect(bar, &QProgressBar::valueChanged, [this, dialog, bar](int value) {
                shown.append({value, bar->maximum(), dialog->isVisible(), m_done()});
                if (!drawnMidway && value > bar->maximum() / 3 && value < bar->maximum() * 2 / 3) {
                    QImage const image = bar->grab().toImage();
                    int const y = image.height() / 2;
                    drawnMidway = image.pixelColor(4, y) != image.pixelColor(image.width() - 5, y);
                    if (m_cancel)
                        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
                }
            });
        });
        m_timer.start();
    }

    // Shown all along, rising, drawn midway; full exactly when the result is there, which it is
    // at the end of a whole export (with at least `least` values) and never after a Cancel.
    void expectFollowed(int least) const
    {
        EXPECT_TRUE(drawnMidway);
        ASSERT_GE(shown.size(), m_cancel ? 1 : least);
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(shown.at(i).visible) << i;
            if (i > 0) {
                EXPECT_GT(shown.at(i).value, shown.at(i - 1).value) << i;
            }
            EXPECT_EQ(shown.at(i).value == shown.at(i).maximum, shown.at(i).done) << i;
        }
        EXPECT_EQ(shown.last().value == shown.last().maximum, !m_cancel);
    }

    struct Shown
    {
        int value;
        int maximum;
        bool visible;
        bool done;
    };
    QList<Shown> shown;
    bool drawnMidway = false;

private:
    std::function<bool()> m_done;
    bool m_cancel;
    QTimer m_timer;
};

class MainWindowExportsTest : public MainWindowFixture
{
protected:
    // The run lives in an in-memory SQLite store: package records need stored rows.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        installLoggerChannelTables();
        ASSERT_TRUE(dir.isValid());
        sql = SqliteStore::getStore(true);
        state->setStore(sql);
        window = makeWindow(allViews(), sql);

        JyxReference<Track> const track = sql->newTrack();
        track->setName(QStringLiteral("Ring"));
        layout = track->newTrackLayout();
        layout->setName(QStringLiteral("Ring"));
        run = sql->newRun();
        run->setName(QStringLiteral("Kart Day"));
        run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        run->setTrackLayout(layout);
        laps = run->newLaps(2);
        for (LapRef const& lap : laps)
            lap->setSplitTimes({2000000000});
        driver = sql->newDriver();
        driver->setName(QStringLiteral("Ada"));
        run->setDriver(driver);
        vehicle = sql->newVehicle();
        vehicle->setName(QStringLiteral("Blue"));
        run->setVehicle(vehicle);
        speed = newChannel(Channel::TYPE_SPEED);
        rpm = newChannel(Channel::TYPE_RPM);
        store_samples(speed, {{0, 10.5}, {1500000000, 20.25}, {3000000000, 30.125}});
        store_samples(rpm, {{0, 5000}, {2500000000, 7000}});
    }

    void TearDown() override
    {
        window.reset();
        QLocale::setDefault(QLocale::c());
        state->setStore(store);
        laps.clear();
        run.clear();
        layout.clear();
        driver.clear();
        vehicle.clear();
        speed.clear();
        rpm.clear();
        if (sql)
            sql->close();
        sql.clear();
        MainWindowFixture::TearDown();
    }

    ChannelRef newChannel(Channel::Type type)
    {
        ChannelRef const made = sql->createChannel(type);
        double const none = std::numeric_limits<double>::quiet_NaN();
        made->setDisplayBounds({none, none});
        return made;
    }

    void store_samples(ChannelRef const& channel, QVector<QPair<qint64, double>> const& points)
    {
        QVector<Measurement> samples;
        for (auto const& point : points)
            samples.append(Measurement(point.first, point.second));
        JyxReference<Data> const data = run->newData(channel, false);
        data->beginAddingMeasurements();
        data->addMeasurements(samples);
        data->finishAddingMeasurements();
    }

    void chooseChannels(ChannelList const& channels, bool toFile = true, double frequency = 0.0)
    {
        window->exportAnswer.accepted = true;
        window->exportAnswer.fileExport = toFile;
        window->exportAnswer.channels = channels;
        window->exportAnswer.frequency = frequency;
    }

    QString path(QString const& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    JyxReference<SqliteStore> sql;
    std::unique_ptr<TestWindow> window;
    JyxReference<TrackLayout> layout;
    RunRef run;
    JyxReference<Driver> driver;
    JyxReference<Vehicle> vehicle;
    ChannelRef speed;
    ChannelRef rpm;
    LapList laps;
};

TEST_F(MainWindowExportsTest, TextFilesTakeTheirSeparatorFromTheCaseSensitiveSuffix)
{
    OffscreenMessages messages;
    chooseChannels({speed, rpm});
    struct Case
    {
        QString chosen;
        QString written;
        QString expected;
    };
    Case const cases[] = {
        {"laps", "laps.tsv", "laps.tsv.expected"},
        {"laps.csv", "laps.csv", "laps.csv.expected"},
        {"laps.txt", "laps.txt", "laps.tsv.expected"},
        {"laps.TSV", "laps.TSV.tsv", "laps.tsv.expected"},
    };
    for (Case const& test : cases) {
        window->saveAnswer = path(test.chosen);
        window->exportLapTriggered(laps, ExportMenu::RAW_TSV);
        EXPECT_EQ(QString::fromUtf8(readAll(path(test.written))), golden(test.expected)) << test.chosen.toStdString();
        EXPECT_TRUE(window->lastExportWasText);
        EXPECT_FALSE(window->lastExportHadFrequency);
    }
    EXPECT_FALSE(QFileInfo::exists(path("laps.TSV")));
    EXPECT_TRUE(window->errors.isEmpty());
}

TEST_F(MainWindowExportsTest, RawIgnoresTheFrequencyClipboardUsesTabsAndNumbersUseDotsUnderGerman)
{
    OffscreenMessages messages;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    chooseChannels({speed, rpm}, true, 10.0);
    window->saveAnswer = path("raw.csv");
    window->exportLapTriggered(laps, ExportMenu::RAW_TSV);
    EXPECT_EQ(QString::fromUtf8(readAll(path("raw.csv"))), golden("laps.csv.expected"));

    chooseChannels({speed, rpm}, false, 0.0);
    window->exportLapTriggered(laps, ExportMenu::RAW_TSV);
    EXPECT_EQ(QApplication::clipboard()->text(), golden("laps.tsv.expected"));

    // Resampled to the clipboard: still tabs, rows on the 2 Hz grid.
    chooseChannels({speed}, false, 2.0);
    window->exportLapTriggered(laps, ExportMenu::INTERPOLATED_TSV);
    EXPECT_TRUE(window->lastExportHadFrequency);
    EXPECT_EQ(QApplication::clipboard()->text(), golden("laps_2hz.tsv.expected"));
}

TEST_F(MainWindowExportsTest, TheKmlFrameIsWellFormedXml)
{
    OffscreenMessages messages;
    ChannelRef const latitude = newChannel(Channel::TYPE_LATITUDE);
    ChannelRef const longitude = newChannel(Channel::TYPE_LONGITUDE);
    store_samples(latitude, {{0, 55.5}, {4000000000, 55.6}});
    store_samples(longitude, {{0, 12.5}, {4000000000, 12.6}});
    chooseChannels({latitude, longitude});
    window->saveAnswer = path("track");
    window->exportRunTriggered(run, ExportMenu::GOOGLE_EARTH);
    EXPECT_EQ(window->lastEnabled, (ChannelSet{latitude, longitude}));

    QByteArray const kml = readAll(path("track.kml"));
    EXPECT_TRUE(kml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\" "
                               "xmlns:gx=\"http://www.google.com/kml/ext/2.2\"><Document>"));
    EXPECT_TRUE(kml.endsWith("</Document></kml>"));
    QXmlStreamReader reader(kml);
    int placemarks = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Placemark"))
            ++placemarks;
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(placemarks, 4); // a path and a track per lap
}

TEST_F(MainWindowExportsTest, ThePackageFileGetsItsSuffixAndReadsBackWithEveryObjectOnce)
{
    OffscreenMessages messages;
    window->saveAnswer = path("a.JYX");
    window->exportLapTriggered(laps, ExportMenu::JYX_FILE);
    EXPECT_EQ(window->exportDialogs, 0);
    EXPECT_EQ(window->errors, QStringList());
    ASSERT_TRUE(QFileInfo::exists(path("a.JYX.jyx")));
    EXPECT_FALSE(QFileInfo::exists(path("a.JYX")));

    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<RunRef, ParserUnmappedData> unmapped;
    JyxReference<Store> const read
        = JyxParser().parseFile(path("a.JYX.jyx"), sources, {}, warnings, unmapped, nullptr, nullptr);
    ASSERT_TRUE(read);
    RunList const runs = read->getRuns();
    ASSERT_EQ(runs.size(), 1);
    RunRef const back = runs.first();
    EXPECT_EQ(back->getName(), QStringLiteral("Kart Day"));
    EXPECT_EQ(back->getLaps().size(), 2);
    ASSERT_TRUE(back->getTrackLayout());
    EXPECT_EQ(back->getTrackLayout()->getName(), QStringLiteral("Ring"));
    ASSERT_TRUE(back->getTrackLayout()->getTrack());
    ASSERT_TRUE(back->getDriver());
    EXPECT_EQ(back->getDriver()->getName(), QStringLiteral("Ada"));
    ASSERT_TRUE(back->getVehicle());
    EXPECT_EQ(back->getVehicle()->getName(), QStringLiteral("Blue"));
    EXPECT_EQ(back->getChannelsWithData().size(), 2);
    read->close();

    window->saveAnswer = path("b");
    window->exportRuns(RunList{run}, ExportMenu::JYX_FILE);
    EXPECT_TRUE(QFileInfo::exists(path("b.jyx")));
}

TEST_F(MainWindowExportsTest, AnAddedSuffixNeverReplacesAFileUnasked)
{
    OffscreenMessages messages;
    QFile existing(path("a.jyx"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    window->saveAnswer = path("a");
    window->replaceAnswer = false;
    window->exportLapTriggered(laps, ExportMenu::JYX_FILE);
    EXPECT_EQ(window->replaceAsked, QStringList{path("a.jyx")});
    EXPECT_EQ(readAll(path("a.jyx")), QByteArray("keep me"));

    window->replaceAnswer = true;
    window->exportLapTriggered(laps, ExportMenu::JYX_FILE);
    EXPECT_TRUE(readAll(path("a.jyx")).size() > 7);

    // A name the dialog asked about itself is not asked again.
    window->replaceAsked.clear();
    window->saveAnswer = path("a.jyx");
    window->exportLapTriggered(laps, ExportMenu::JYX_FILE);
    EXPECT_TRUE(window->replaceAsked.isEmpty());
}

TEST_F(MainWindowExportsTest, AnUnwritableFileIsReportedAndLeavesNothingBehind)
{
    OffscreenMessages messages;
    chooseChannels({speed});
    struct Case
    {
        ExportMenu::ExportType type;
        QString name;
    };
    for (Case const& test : {Case{ExportMenu::RAW_TSV, "x.tsv"}, Case{ExportMenu::DASHWARE, "x.csv"},
                             Case{ExportMenu::RACERENDER, "x.csv"}, Case{ExportMenu::GOOGLE_EARTH, "x.kml"},
                             Case{ExportMenu::JYX_FILE, "x.jyx"}}) {
        window->errors.clear();
        window->saveAnswer = path("no/such/folder/") + test.name;
        window->exportLapTriggered(laps, test.type);
        EXPECT_EQ(window->errors.size(), 1) << test.type;
        EXPECT_FALSE(QFileInfo::exists(window->saveAnswer));
    }
}

TEST_F(MainWindowExportsTest, RaceRenderNeitherRepeatsTheStoresRpmNorCreatesMissingChannels)
{
    OffscreenMessages messages;
    ChannelRef const secondRpm = newChannel(Channel::TYPE_RPM);
    store_samples(secondRpm, {{0, 100}, {4000000000, 200}});
    chooseChannels({rpm, secondRpm, speed});
    window->saveAnswer = path("rr");
    window->exportLapTriggered(laps, ExportMenu::RACERENDER);

    QStringList const lines = QString::fromUtf8(readAll(path("rr.csv"))).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("# RaceRender Data"));
    EXPECT_EQ(lines.at(1), QStringLiteral("\"Time\", \"Longitude\", \"Latitude\", \"Altitude\", \"X\", \"Y\", \"KPH\", "
                                          "\"Heading\", \"RPM\", \"Gear\", \"Throttle\", \"%1\"")
                               .arg(secondRpm->getDisplayName()));
    // One cell per title on every row: missing channels give empty cells.
    for (int i = 2; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty() || lines.at(i).startsWith('#'))
            continue;
        EXPECT_EQ(lines.at(i).count(','), 11) << lines.at(i).toStdString();
    }
    // Computed channels may appear as the rows are read; none of the fixed columns' types does.
    for (Channel::Type type : {Channel::TYPE_LONGITUDE, Channel::TYPE_LATITUDE, Channel::TYPE_ALTITUDE,
                               Channel::TYPE_LONGITUDINAL_ACCELERATION, Channel::TYPE_LATERAL_ACCELERATION,
                               Channel::TYPE_GPS_SPEED, Channel::TYPE_HEADING, Channel::TYPE_GEAR,
                               Channel::TYPE_THROTTLE_POSITION})
        EXPECT_TRUE(channelsInIdOrder(sql->getChannels()).getChannelsWithType(type).isEmpty()) << type;
}

// The export's save dialogs open in the folder of the last export (the home folder at first,
// never the program's own data folder, which is the current one) with the filter of their form.
TEST_F(MainWindowExportsTest, TheSaveDialogsOpenInTheLastExportFolderWithTheirFilters)
{
    OffscreenMessages messages;
    chooseChannels({speed});
    window->realSaveDialog = true;
    ASSERT_TRUE(QDir().mkpath(path("first")));
    ASSERT_NE(QDir::currentPath(), QDir::homePath());
    struct Case
    {
        ExportMenu::ExportType type;
        QString typed; // into the dialog's name field
        QString folder; // the dialog opened in
        QStringList filters;
        QString written;
    };
    for (Case const& c : {Case{ExportMenu::JYX_FILE, path("first/a"), QDir::homePath(), {"Jyx File (*.jyx)"},
                              path("first/a.jyx")},
             Case{ExportMenu::RAW_TSV, "b", path("first"), {"Text File (*.tsv *.csv *.txt)"}, path("first/b.tsv")},
             Case{ExportMenu::GOOGLE_EARTH, "c", path("first"), {"Google Earth File (*.kml)"}, path("first/c.kml")}}) {
        SaveDialogAnswer const answer(c.typed);
        window->exportLapTriggered(laps, c.type);
        EXPECT_EQ(answer.folder, c.folder) << c.type;
        EXPECT_EQ(answer.filters, c.filters) << c.type;
        EXPECT_TRUE(QFileInfo::exists(c.written)) << c.type;
        EXPECT_EQ(window->errors, QStringList());
    }
}

// A package export shows how far its file is written, full only once the file is; Cancel stops
// it and leaves no file behind (one that was there stays as it was) and no message.
TEST_F(MainWindowExportsTest, APackageExportShowsItsProgressAndCancelLeavesNoFile)
{
    OffscreenMessages messages;
    // Sixteen series more, each written in one block: the progress moves at each.
    QVector<QPair<qint64, double>> samples;
    for (int i = 0; i < 20000; ++i)
        samples.append({qint64(i) * 10000000, double(i % 977)});
    for (int c = 0; c < 16; ++c)
        store_samples(newChannel(Channel::TYPE_OTHER), samples);
    {
        QFile existing(path("kept.jyx"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
    }

    for (bool const cancel : {false, true}) {
        for (QString const& name : {QStringLiteral("new.jyx"), QStringLiteral("kept.jyx")}) {
            if (!cancel && name == QStringLiteral("kept.jyx"))
                continue;
            SCOPED_TRACE(name.toStdString() + (cancel ? " cancelled" : " whole"));
            QString const target = path(name);
            auto const contentOf = [&target] {
                QFile file(target);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            };
            QByteArray const before = contentOf();
            ProgressWatch const watch(window.get(), [&] { return contentOf() != before; }, cancel);
            window->saveAnswer = target;
            window->exportRuns(RunList{run}, ExportMenu::JYX_FILE);
            EXPECT_EQ(window->errors, QStringList());
            // Stopped midway, or at each of the 18 series and the end.
            watch.expectFollowed(10);
            if (cancel) {
                EXPECT_EQ(contentOf(), before);
                EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.jyx"});
            } else {
                QList<QString> sources;
                QMap<QString, QStringList> warnings;
                QMap<RunRef, ParserUnmappedData> unmapped;
                JyxReference<Store> const read
                    = JyxParser().parseFile(target, sources, {}, warnings, unmapped, nullptr, nullptr);
                ASSERT_TRUE(read);
                EXPECT_EQ(read->getRuns().first()->getChannelsWithData().size(), 18);
                read->close();
                QFile::remove(target);
            }
        }
    }
}

// Every other export of a session of a car's shape (six laps of 40 s on a short circuit, six
// channels at 100 Hz and the GPS position at 10 Hz) follows its rows on the same progress dialog: text raw and
// resampled, to a file and to the clipboard, DashWare, RaceRender and Google Earth (a step a lap).
// Cancel stops it and leaves no file behind (one that was there stays as it was), the clipboard
// as it was, and no message.
TEST_F(MainWindowExportsTest, EveryExportShowsItsProgressAndCancelLeavesNoFileAndTheClipboardAsTheyWere)
{
    OffscreenMessages messages;
    RunRef const session = sql->newRun();
    session->setName(QStringLiteral("Stint"));
    session->setStartTime(QDateTime(QDate(2024, 5, 2), QTime(15, 0), Qt::UTC));
    for (LapRef const& lap : session->newLaps(6))
        lap->setSplitTimes({13000000000, 14000000000, 13000000000});
    ChannelList channels;
    auto const record = [&](Channel::Type type, qint64 step, double base) {
        ChannelRef const channel = newChannel(type);
        QVector<Measurement> samples;
        for (qint64 t = 0; t <= 240000000000; t += step)
            samples.append(Measurement(t, base + std::sin(double(t) / 7e9) / (step > 10000000 ? 1000 : 0.1)));
        JyxReference<Data> const data = session->newData(channel, false);
        data->beginAddingMeasurements();
        data->addMeasurements(samples);
        data->finishAddingMeasurements();
        channels.append(channel);
    };
    for (Channel::Type type : {Channel::TYPE_SPEED, Channel::TYPE_RPM, Channel::TYPE_THROTTLE_POSITION,
                               Channel::TYPE_LATERAL_ACCELERATION, Channel::TYPE_LONGITUDINAL_ACCELERATION,
                               Channel::TYPE_WATER_TEMPERATURE})
        record(type, 10000000, 50);
    record(Channel::TYPE_LATITUDE, 100000000, 50.33);
    record(Channel::TYPE_LONGITUDE, 100000000, 6.94);
    window->resize(1200, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    struct Case
    {
        char const* form;
        ExportMenu::ExportType type;
        bool toFile;
        double frequency;
        QString suffix;
        int least; // values the bar takes in a whole export
    };
    for (Case const& c : {Case{"raw text", ExportMenu::RAW_TSV, true, 0, ".tsv", 900},
                          Case{"resampled text", ExportMenu::INTERPOLATED_TSV, true, 10, ".csv", 500},
                          Case{"clipboard", ExportMenu::INTERPOLATED_TSV, false, 10, "", 500},
                          Case{"DashWare", ExportMenu::DASHWARE, true, 0, ".csv", 500},
                          Case{"RaceRender", ExportMenu::RACERENDER, true, 0, ".csv", 500},
                          Case{"Google Earth", ExportMenu::GOOGLE_EARTH, true, 0, ".kml", 3}}) {
        for (bool const cancel : {false, true}) {
            for (bool const existing : {false, true}) {
                if (existing && !cancel)
                    continue;
                SCOPED_TRACE(std::string(c.form) + (cancel ? " cancelled" : " whole")
                             + (existing ? " over a file" : ""));
                QString const target = path((existing ? QStringLiteral("kept") : QStringLiteral("new")) + c.suffix);
                if (c.toFile) {
                    QFile::remove(target);
                    if (existing) {
                        QFile file(target);
                        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                        file.write("keep me");
                    }
                }
                QApplication::clipboard()->setText(QStringLiteral("keep me"));
                auto const result = [&] {
                    if (!c.toFile)
                        return QApplication::clipboard()->text().toUtf8();
                    QFile file(target);
                    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                };
                QByteArray const before = result();
                QStringList const filesBefore = QDir(dir.path()).entryList(QDir::Files);

                chooseChannels(channels, c.toFile, c.frequency);
                window->saveAnswer = target;
                window->errors.clear();
                ProgressWatch const watch(window.get(), [&] { return result() != before; }, cancel);
                window->exportRuns(RunList{session}, c.type);
                EXPECT_EQ(window->errors, QStringList());
                watch.expectFollowed(c.least);
                EXPECT_EQ(QApplication::clipboard()->text() == QStringLiteral("keep me"), c.toFile || cancel);
                if (cancel) {
                    EXPECT_EQ(result(), before);
                    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore);
                } else {
                    // Every lap whole: two placemarks a lap, the last lap's closing row.
                    QByteArray const written = result();
                    if (c.type == ExportMenu::GOOGLE_EARTH)
                        EXPECT_EQ(written.count("<Placemark>"), 12);
                    if (c.type == ExportMenu::RAW_TSV)
                        EXPECT_TRUE(written.endsWith("\t6\t240000000000\t40000000000\n"));
                    if (c.toFile)
                        QFile::remove(target);
                }
            }
        }
    }
}

// The graph's "Export as PNG" opens where the other exports open and proposes a name: the title
// of the one lap drawn, or the session's name for several. A name typed without a suffix gets
// ".png"; the folder the plot is saved in is where the next export opens.
TEST_F(MainWindowExportsTest, SavePlotOpensInTheLastExportFolderWithAName)
{
    OffscreenMessages messages;
    window = makeWindow(MainWindowViews::standard(), sql);
    window->setWindowState(Qt::WindowNoState);
    window->resize(1600, 1000);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* tabs = qobject_cast<GraphsTabWidget*>(window->centralView());
    auto* graphs = tabs ? qobject_cast<GraphsWidget*>(tabs->currentWidget()) : nullptr;
    ASSERT_TRUE(graphs);
    ASSERT_TRUE(QDir().mkpath(path("plots")) && QDir().mkpath(path("other")));
    JyxUserSettings::setLastExportDirectory(path("plots"));

    struct Case
    {
        int laps;
        QString typed; // empty: the proposal as it stands
        QString folder; // the dialog opened in
        QString proposed;
        QString written;
    };
    for (Case const& c : {Case{1, "", path("plots"), "Kart Day - Lap 1.png", path("plots/Kart Day - Lap 1.png")},
                          Case{2, path("other/both"), path("plots"), "Kart Day.png", path("other/both.png")},
                          Case{2, "", path("other"), "Kart Day.png", path("other/Kart Day.png")}}) {
        SCOPED_TRACE(c.written.toStdString());
        chooseFirstLaps(run, c.laps);
        SaveDialogAnswer const answer(c.typed);
        std::unique_ptr<QMenu> const menu(graphs->createContextMenu(graphs->getPlot()->rect().center()));
        QList<QAction*> const entries = menu->actions();
        auto const entry = std::find_if(entries.cbegin(), entries.cend(),
                                        [](QAction* action) { return action->text() == QStringLiteral("Export as PNG"); });
        ASSERT_NE(entry, entries.cend());
        (*entry)->trigger();
        EXPECT_EQ(answer.folder, c.folder);
        EXPECT_EQ(answer.filters, QStringList{"PNG Image (*.png)"});
        EXPECT_EQ(answer.proposed, c.proposed);
        QImage const image(c.written);
        EXPECT_EQ(image.size(), graphs->getPlot()->size());
    }
    EXPECT_EQ(window->errors, QStringList());
}

} // namespace
