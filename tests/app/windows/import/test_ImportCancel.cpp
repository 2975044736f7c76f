// Cancel while a reviewed session is copied into the user's store, on the drawn window: the review
// comes back as it was before the copy (the track, driver and kart the logger file names, new ones
// marked new), the user's store and the parsed session are as they were, and importing it then
// stores what the review shows. The sessions are AiM DRK files with their GPK, read by the
// logger's own parser into its scratch store.

#include "support_ImportFixture.h"

#include "../../../core/import/aim/support_DrkImage.h"

#include "import/aim/AIMDRKParser.h"
#include "model/entities/Driver.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "windows/import/UnmappedChannelWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace pellwick::test;
namespace drk = pellwick::test::drk;

namespace {

// What the logger wrote into a session's file.
struct Logged
{
    QByteArray track;
    QByteArray driver;
    QByteArray vehicle;
};

class ImportCancel : public ImportFixture
{
protected:
    // A session of 8 channels no table knows ("Channel 0" ...) at 100 Hz for 200 s in two laps,
    // with its GPK beside it.
    QString writeSession(QString const& stem, Logged const& logged)
    {
        drk::Session session;
        session.track = logged.track;
        session.driver = logged.driver;
        session.vehicle = logged.vehicle;
        session.firstNote = "Dry, 24 degrees";
        for (int c = 0; c < 8; ++c) {
            drk::Channel channel;
            channel.name = "Channel " + QByteArray::number(c);
            channel.samples.resize(20000);
            for (int k = 0; k < channel.samples.size(); ++k)
                channel.samples[k] = qint16(1000 + std::lround(500 * std::sin(k * 0.001 * (c + 1))));
            session.channels.append(channel);
        }
        session.laps = {drk::Lap{100000, 0, 0, 0}, drk::Lap{100000, 1, 0, 0}};
        QList<drk::GpsPoint> points;
        for (int i = 0; i < 2000; ++i)
            points.append(drk::GpsPoint{50.3356 + 0.002 * std::sin(i * 0.0314), 6.9475 + 0.003 * std::cos(i * 0.0314),
                600.0, quint32(i * 100)});
        write(stem + ".gpk", drk::gpkImage(drk::Reference{50.3356, 6.9475, 600.0}, points));
        return write(stem + ".drk", drk::drkImage(session));
    }

    // Every row of every table of the store, as text.
    // What the import reads and writes of a parsed session: its name, tags and notes, and its
    // series by channel name.
    static QStringList parsed(JyxReference<::Run> const& run)
    {
        QStringList tags = run->getTags().values();
        tags.sort();
        QStringList described{run->getName(), tags.join(','), run->getNotes()};
        for (JyxReference<Channel> const& channel : run->getChannelsWithData())
            described.append(channel->getDisplayName() + ": " + QString::number(run->getData(channel, false)->count()));
        std::sort(described.begin() + 3, described.end());
        return described;
    }

    // Maps the row of the column to a new channel of the type.
    static void mapToNewChannel(ImportWidget* widget, QString const& column, Channel::Type type)
    {
        QString const text = QStringLiteral("New %1 channel").arg(Channel::getDisplayNameByType(type, false));
        for (UnmappedChannelWidget* row : widget->mappingRows()) {
            if (row->getParserInfo().name == column)
                row->channelCombo()->setCurrentIndex(row->channelCombo()->findText(text));
        }
    }

    static QStringList contents(JyxReference<SqliteStore> const& store)
    {
        QStringList rows;
        QStringList tables = store->getConnection().tables();
        tables.sort();
        for (QString const& table : tables) {
            QSqlQuery query(store->getConnection());
            query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < query.record().count(); ++i)
                    values.append(query.value(i).toString());
                rows.append(table + ": " + values.join('|'));
            }
        }
        return rows;
    }

    // The choice a combo shows: its text, and whether it is marked as one the import will create.
    static QString choice(QComboBox const* combo)
    {
        bool const marked = !combo->itemIcon(combo->currentIndex()).isNull();
        return combo->currentText() + (marked ? " (new)" : "");
    }

    static QStringList choices(Ui_ImportWidget const* ui)
    {
        return {choice(ui->comboTrack), choice(ui->comboDriver), choice(ui->comboVehicle)};
    }

    // Presses Cancel once the copy numbered `copy` (from 1) has gone some way: the click is
    // delivered as the user's, when the window next serves events.
    void cancelDuringCopy(ImportWidget* widget, JyxReference<SqliteStore> const& user, int copy)
    {
        Ui_ImportWidget* ui = widget->form();
        QObject::connect(ui->progressImportRunTracker, &QProgressBar::valueChanged, widget, [=](int value) {
            if (!ui->labelProgress->text().startsWith("Importing session"))
                return;
            if (valueAtClick >= 0)
                highestAfterClick = std::max(highestAfterClick, value);
            if (value == 0) {
                ++copies;
                if (copies == copy)
                    storeBefore = contents(user);
            }
            if (copies != copy || value == 0 || cancelPressed)
                return;
            cancelPressed = true;
            QPushButton* const cancel = ui->buttonIgnoreRun;
            QMetaObject::invokeMethod(
                cancel,
                [=] {
                    EXPECT_EQ(cancel->text(), "&Cancel");
                    valueAtClick = ui->progressImportRunTracker->value();
                    QTest::mouseClick(cancel, Qt::LeftButton);
                },
                Qt::QueuedConnection);
        });
    }

    int copies = 0; // copies into the user's store begun
    bool cancelPressed = false;
    int valueAtClick = -1; // the bar when the click was served
    int highestAfterClick = -1; // the highest the bar showed of a copy after it
    QStringList storeBefore; // the user's store as the cancelled copy found it
    AIMDRKParser drkParser;
};

TEST_F(ImportCancel, TheReviewAfterACancelledCopyShowsAndImportsTheSessionsTrackDriverAndKart)
{
    enum class Button {
        ImportSession,
        ImportAll,
    };
    for (Button const button : {Button::ImportSession, Button::ImportAll}) {
        SCOPED_TRACE(int(button));
        copies = 0;
        cancelPressed = false;
        valueAtClick = -1;
        highestAfterClick = -1;
        JyxReference<SqliteStore> const user = SqliteStore::getStore(true);
        // The store knows a driver already; the session's track, driver and kart are new to it.
        user->newDriver()->setName("Cy Stored");
        ReportWatcher watcher;
        ImportWindow window(nullptr);
        ImportWidget* widget = window.widget();
        widget->setParsers({&drkParser});
        window.setStore(user);
        QStringList files{writeSession("a-heat", {"Lake Circuit", "Ann Rider", "Kart 7"})};
        if (button == Button::ImportAll)
            files.append(writeSession("b-final", {"Hill Ring", "Bo Pilot", "Kart 9"}));
        window.setFileNames(files);
        window.show();
        window.loadFirstFile();
        Ui_ImportWidget* ui = widget->form();
        // The session whose copy is cancelled: its track, driver and kart, each offered as new.
        QStringList const names = button == Button::ImportSession ? QStringList{"Lake Circuit", "Ann Rider", "Kart 7"}
                                                                  : QStringList{"Hill Ring", "Bo Pilot", "Kart 9"};
        QStringList offered;
        for (QString const& name : names)
            offered.append(name + " (new)");
        ASSERT_TRUE(widget->getCurrentRun());
        settle();
        QImage const pageBefore = ui->pageRunInfo->grab().toImage();
        if (button == Button::ImportSession) {
            EXPECT_EQ(choices(ui), offered);
            cancelDuringCopy(widget, user, 1);
            QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
        } else {
            cancelDuringCopy(widget, user, 2);
            QTest::mouseClick(ui->buttonAddAll, Qt::LeftButton);
            while (widget->getBusyDepth() > 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_TRUE(cancelPressed);
        EXPECT_EQ(watcher.reports, QList<QStringList>());
        // The copy stopped where the click was served: the bar went no further.
        EXPECT_LE(highestAfterClick, valueAtClick);

        settle();
        // The store is as the copy found it, the review as it was before the copy.
        EXPECT_EQ(contents(user), storeBefore);
        EXPECT_EQ(ui->labelProgress->text(),
            QStringLiteral("Reviewing session %1 of %2:").arg(files.size()).arg(files.size()));
        EXPECT_EQ(choices(ui), offered);
        if (button == Button::ImportSession) {
            EXPECT_EQ(ui->pageRunInfo->grab().toImage(), pageBefore);
        }
        saveScreenshot(&window, QStringLiteral("review-after-cancel-%1").arg(int(button)));

        // Imported then, the session gets what the review shows.
        QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
        settle();
        QList<QStringList> stored;
        for (JyxReference<::Run> const& run : user->getRuns()) {
            JyxReference<TrackLayout> const layout = run->getTrackLayout();
            JyxReference<Driver> const driver = run->getDriver();
            JyxReference<Vehicle> const vehicle = run->getVehicle();
            stored.append({layout ? layout->getName() : QString(), driver ? driver->getName() : QString(),
                vehicle ? vehicle->getName() : QString()});
        }
        EXPECT_EQ(stored.size(), files.size());
        EXPECT_TRUE(stored.contains(names));
        window.close();
        settle();
        user->close();
    }
}

// The columns mapped on the Channels tab, and the name and tags typed, go into the parsed session
// before it is copied: a cancelled copy takes them out again, so that the session is imported
// afterwards with what the review then holds, once. A driver typed in stays typed, a kart chosen
// from the store stays chosen.
TEST_F(ImportCancel, ACancelledCopyLeavesTheParsedSessionAsItWasRead)
{
    JyxReference<SqliteStore> const user = SqliteStore::getStore(true);
    JyxReference<Vehicle> const kart = user->newVehicle();
    kart->setName("Kart 12");
    ReportWatcher watcher;
    ImportWindow window(nullptr);
    ImportWidget* widget = window.widget();
    widget->setParsers({&drkParser});
    window.setStore(user);
    window.setFileNames({writeSession("a-heat", {"Lake Circuit", "Ann Rider", "Kart 7"})});
    window.show();
    window.loadFirstFile();
    Ui_ImportWidget* ui = widget->form();
    JyxReference<::Run> const run = widget->getCurrentRun();
    ASSERT_TRUE(run);
    QStringList const asRead = parsed(run);
    int const scratchChannels = widget->getParseStore()->getChannels().size();
    ui->lineEditName->setText("Heat two");
    ui->lineTags->setText("wet, practice");
    ui->comboDriver->setEditText("Dee Typed");
    ui->comboVehicle->setCurrentIndex(ui->comboVehicle->findText("Kart 12"));
    mapToNewChannel(widget, "Channel 3", Channel::TYPE_WATER_TEMPERATURE);
    mapToNewChannel(widget, "Channel 5", Channel::TYPE_OIL_PRESSURE);
    ASSERT_EQ(ui->tabLayoutRunInfoChannels->tabText(ui->tabLayoutRunInfoChannels->indexOf(ui->pageChannelMapping)),
        "Unmapped Channel(s) (6)");

    cancelDuringCopy(widget, user, 1);
    QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
    ASSERT_TRUE(cancelPressed);
    EXPECT_EQ(parsed(run), asRead);
    EXPECT_EQ(widget->getParseStore()->getChannels().size(), scratchChannels);
    EXPECT_EQ(ui->lineEditName->text(), "Heat two");
    EXPECT_EQ(ui->comboDriver->currentText(), "Dee Typed");
    EXPECT_EQ(choice(ui->comboVehicle), "Kart 12");
    EXPECT_TRUE(user->getRuns().isEmpty());

    // Changed its mind about one column, the user imports the session.
    for (UnmappedChannelWidget* row : widget->mappingRows()) {
        if (row->getParserInfo().name == "Channel 5")
            row->clearMapping();
    }
    QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
    settle();
    ASSERT_EQ(user->getRuns().size(), 1);
    JyxReference<::Run> const stored = user->getRuns().first();
    EXPECT_EQ(stored->getName(), "Heat two");
    EXPECT_EQ(stored->getTags(), (QSet<QString>{"wet", "practice"}));
    ASSERT_TRUE(stored->getDriver());
    EXPECT_EQ(stored->getDriver()->getName(), "Dee Typed");
    // The kart chosen from the store, which learns the name the logger gave it.
    EXPECT_EQ(stored->getVehicle(), kart);
    EXPECT_TRUE(kart->getAlternateNames().contains("kart 7"));
    QStringList mapped;
    for (JyxReference<Channel> const& channel : stored->getChannelsWithData()) {
        if (channel->getType() == Channel::TYPE_WATER_TEMPERATURE || channel->getType() == Channel::TYPE_OIL_PRESSURE)
            mapped.append(channel->getDisplayName());
    }
    EXPECT_EQ(mapped, QStringList{Channel::getDisplayNameByType(Channel::TYPE_WATER_TEMPERATURE, false)});
    window.close();
    settle();
    user->close();
}

} // namespace
