#pragma once
// Fixture of the import window tests: a fresh settings file and working folder per test (the
// backups land below it), the logger channel tables, an in-memory SQLite store as the user's store, a fake
// parser whose files say what to produce, and a watcher that answers the modal reports the
// widget opens (error report, store error box) and records what they showed.

#include "windows/import/ImportErrorDialog.h"
#include "windows/import/ImportWidget.h"
#include "windows/import/ImportWindow.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/Parser.h"
#include "model/entities/Lap.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"

#include "../support_OffscreenMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace pellwick::test {

// With PELLWICK_SCREENSHOTS naming a folder (a run under Xvfb on the xcb platform), shows the
// window and saves it and the whole screen there as NAME.png and NAME-screen.png.
inline void saveScreenshot(QWidget* window, QString const& name)
{
    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    window->show();
    window->raise();
    if (!QTest::qWaitForWindowExposed(window))
        return;
    QTest::qWait(300);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    if (QScreen* const screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral("-screen.png")));
}

inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Files "*.fake" (and "*.jyx") hold a word and an optional start time (ISO 8601 with ms): a
// number of runs ("3"), "fail", "warn" (one run and a warning), "unmapped<n>" (n runs, the
// first with the unplaced columns "Probe 7" and "Probe 8"; channels Water Temperature and GPS
// Speed without data in the store), "wide" (as "unmapped", with 30 unplaced columns "Probe 01"
// to "Probe 30") or "slow" (reports progress until told to cancel, one run).
// Each run: one 60 s lap, RPM data, start time 2024-05-01 10:00 UTC plus its index in minutes.
class FakeParser : public Parser
{
public:
    // Called once per progress report of a "slow" file, before the cancel answer is read.
    std::function<void()> onProgress;

    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const&, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* receiver, char const* member) const override
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw DataException(QStringLiteral("File '%1' does not exist.").arg(fileName), 6);
        sourceFiles.append(fileName);
        QStringList const words = QString::fromUtf8(file.readAll()).trimmed().split(' ');
        QString const command = words.value(0);
        if (command == "fail")
            throw DataException(QStringLiteral("There are no runs in that file."), 0);
        if (command == "warn")
            warnings[fileName].append(QStringLiteral("odd line"));
        if (command == "slow") {
            for (int i = 0; i < 1000; ++i) {
                if (onProgress)
                    onProgress();
                bool cancel = false;
                QMetaObject::invokeMethod(receiver, member, Qt::DirectConnection, Q_ARG(int, i * 60), Q_ARG(bool*, &cancel));
                if (cancel)
                    throw ParsingCancelledException();
            }
        }
        JyxReference<Store> const store(new MemoryStore);
        int count = command.toInt() > 0 ? command.toInt() : 1;
        bool const wide = command == "wide";
        bool const unmapped = command.startsWith("unmapped") || wide;
        if (unmapped) {
            count = wide ? 1 : qMax(1, command.mid(8).toInt());
            store->createChannel(Channel::TYPE_WATER_TEMPERATURE);
            store->createChannel(Channel::TYPE_GPS_SPEED);
        }
        QDateTime const start = words.size() > 1 ? QDateTime::fromString(words.at(1), Qt::ISODateWithMs)
                                                 : QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        for (int i = 0; i < count; ++i) {
            JyxReference<Run> const run = store->newRun();
            run->setStartTime(start.addSecs(60 * i));
            run->newLaps(1).first()->setSplitTimes({60 * TD_ONE_SECOND});
            JyxReference<Channel> const rpm = store->createChannel(Channel::TYPE_RPM);
            QVector<Measurement> samples;
            for (int s = 0; s <= 60; ++s)
                samples.append({s * TD_ONE_SECOND, 1000.0 + s + i});
            run->newData(rpm, false)->setRawValues(samples);
            run->setSourceFileChecksum(QStringLiteral("%1").arg(qHash(fileName) + uint(i), 8, 16, QChar('0')));
            if (unmapped && i == 0) {
                ParserUnmappedData data;
                data.parserType = getType();
                if (wide) {
                    for (int column = 1; column <= 30; ++column) {
                        QString const name = QStringLiteral("Probe %1").arg(column, 2, 10, QChar('0'));
                        data.channels.insert(name, ParserSrcChannelInfo(name, QString(), {{0, double(column)}}));
                    }
                } else {
                    data.channels.insert("Probe 7", ParserSrcChannelInfo("Probe 7", QString(), {{0, 212.0}}));
                    data.channels.insert("Probe 8", ParserSrcChannelInfo("Probe 8", QString(), {{0, 1.0}}));
                }
                unmappedData.insert(run, data);
            }
        }
        return store;
    }
    QList<QPair<QString, QString>> getFileTypes() const override { return {{".fake", "Fake"}}; }
    bool parsesExtension(QString const& extension) const override
    {
        return extension == ".fake" || extension == ".jyx";
    }
    ParserType getType() const override { return PARSER_TYPE_AIM_CSV; }
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const&) const override { return {}; }
};

// Answers every modal report the widget opens while it lives, keeping what each one showed.
class ReportWatcher : public QObject
{
public:
    ReportWatcher()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] { answer(); });
        timer.start();
    }

    // One entry per report: the error report's rows as "file: problem", or a message box text.
    QList<QStringList> reports;

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* report = qobject_cast<ImportErrorDialog*>(modal)) {
            QStringList rows;
            for (int row = 0; row < report->table()->rowCount(); ++row)
                rows.append(report->table()->item(row, 1)->text() + ": " + report->table()->item(row, 0)->text());
            reports.append(rows);
            report->done(0);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            reports.append({box->text()});
            box->done(0);
        }
    }

    QTimer timer;
};

class ImportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setUpFolders();
        installLoggerChannelTables();
        // An in-memory SQLite store: it announces new entities as the user's store does.
        store = SqliteStore::getStore(true);
    }

    // The fresh data folder and working folder alone, for tests of windows that neither import
    // nor store anything (the lap-timer link's): no store, no channel tables.
    void setUpFolders()
    {
        static int number = 0;
        QCoreApplication::setApplicationName(QStringLiteral("PellwickImportTest%1").arg(++number));
        previousFolder = QDir::currentPath();
        QDir::setCurrent(work.path());
    }

    void TearDown() override
    {
        settle();
        QDir::setCurrent(previousFolder);
        if (store)
            store->close();
        QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
    }

    QString write(QString const& name, QByteArray const& content)
    {
        QString const path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    // A widget on the user's store with the fake parser, fed and started.
    std::unique_ptr<ImportWidget> start(QStringList const& names)
    {
        auto widget = std::make_unique<ImportWidget>();
        widget->setParsers({&parser});
        widget->setActualStore(store);
        widget->setFileNames(names);
        widget->loadFirstFile();
        return widget;
    }

    // Runs the event loop until the widget finished (or 120 s passed); whether it finished.
    static bool waitUntilFinished(ImportWidget* widget, std::function<void()> const& action)
    {
        bool done = false;
        QMetaObject::Connection const connection
            = QObject::connect(widget, &ImportWidget::finished, [&done] { done = true; });
        action();
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QObject::disconnect(connection);
        return done;
    }

    // Imports every run of the files with Import all.
    void importAll(QStringList const& names)
    {
        auto widget = start(names);
        EXPECT_TRUE(waitUntilFinished(widget.get(), [&] { widget->doImportAll(false); }));
    }

    QTemporaryDir work;
    QTemporaryDir files;
    QString previousFolder;
    JyxReference<Store> store;
    FakeParser parser;
    OffscreenMessages messages;
};

} // namespace pellwick::test
