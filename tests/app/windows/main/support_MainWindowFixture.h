#pragma once
// Fixture of the main-window tests: the analysis-table fixture (fresh settings file, MemoryStore
// as the shared state's store) plus a window whose questions are answered by the test, and
// stand-in views for the kinds this build does not have (told apart by their classes).

#include "../support_OffscreenMessages.h"
#include "../support_TablesFixture.h"

#include "windows/main/MainDockingWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace pellwick::test {

class TestWindow : public MainDockingWindow
{
public:
    explicit TestWindow(JyxReference<Store>& store, MainWindowViews const& views)
        : MainDockingWindow(store, views)
    {
    }

    // Answers.
    QStringList openAnswer;
    QString saveAnswer;
    bool realSaveDialog = false; // the program's own save dialog instead of saveAnswer
    bool replaceAnswer = false;
    ExportChoice exportAnswer;
    bool colorAccepted = false;
    QColor colorAnswer;

    // What was asked.
    QString openFolderAsked;
    QStringList openFiltersAsked;
    QStringList importedFiles;
    bool importedFilesExisted = false; // when the import window was opened
    QList<RunList> tracksOffered;
    QStringList replaceAsked;
    QStringList errors;
    int exportDialogs = 0;
    bool lastExportWasText = false;
    bool lastExportHadFrequency = false;
    ChannelSet lastEnabled;
    bool productionAnswer = false;
    int productionAsked = 0;
    QList<QPoint> menuPositions;
    QStringList menuEntries; // of the last menu run

    using MainDockingWindow::askSaveFileName;

protected:
    QStringList askOpenFileNames(QString const&, QString const& folder, QStringList const& filters) override
    {
        openFolderAsked = folder;
        openFiltersAsked = filters;
        return openAnswer;
    }
    QString askSaveFileName(QString const& folder, QString const& filter) override
    {
        if (realSaveDialog)
            return MainDockingWindow::askSaveFileName(folder, filter);
        return saveAnswer;
    }
    bool confirmReplace(QString const& fileName) override
    {
        replaceAsked.append(fileName);
        return replaceAnswer;
    }
    ExportChoice askExportChoice(bool textExport, bool withFrequency, ChannelSet const&,
                                 ChannelSet const& enabled) override
    {
        ++exportDialogs;
        lastExportWasText = textExport;
        lastExportHadFrequency = withFrequency;
        lastEnabled = enabled;
        return exportAnswer;
    }
    void showError(QString const&, QString const& text) override { errors.append(text); }
    void runImportWindow(QStringList const& fileNames) override
    {
        importedFiles = fileNames;
        importedFilesExisted = !fileNames.isEmpty();
        for (QString const& file : fileNames)
            importedFilesExisted = importedFilesExisted && QFileInfo::exists(file);
    }
    void runCreateTrackAndSetSplitsDialog(RunList const& runs) override { tracksOffered.append(runs); }
    bool askColor(QColor const&, QColor& chosen) override
    {
        chosen = colorAnswer;
        return colorAccepted;
    }
    bool askEnterProduction() override
    {
        ++productionAsked;
        return productionAnswer;
    }
    void runMenu(QMenu& menu, QPoint const& position) override
    {
        menuPositions.append(position);
        menuEntries.clear();
        for (QAction* action : menu.actions())
            menuEntries.append(action->text());
    }
};

class MainWindowFixture : public TablesFixture
{
protected:
    // The program works in its data folder; so does each test, in its own fresh one: what the
    // windows keep beside the store (an import's copies of the source files in "ImportedFiles")
    // goes there, never into the folder the tests were started from.
    void SetUp() override
    {
        TablesFixture::SetUp();
        previousFolder = QDir::currentPath();
        QString const dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        ASSERT_TRUE(QDir().mkpath(dataFolder) && QDir::setCurrent(dataFolder)) << dataFolder.toStdString();
    }
    void TearDown() override
    {
        TablesFixture::TearDown();
        QDir::setCurrent(previousFolder);
    }

    // Every kind: the real split-time and min/max views, stand-ins for the others.
    static MainWindowViews allViews()
    {
        MainWindowViews views = MainWindowViews::standard();
        views.add(MainWindowViews::GRAPHS, QStringLiteral("QLabel"),
                  [](MainWindowViews::Context const& context) { return new QLabel(context.parent); });
        views.add(MainWindowViews::HISTOGRAMS, QStringLiteral("QLineEdit"),
                  [](MainWindowViews::Context const& context) { return new QLineEdit(context.parent); });
        views.add(MainWindowViews::XY_PLOT, QStringLiteral("QPlainTextEdit"),
                  [](MainWindowViews::Context const& context) { return new QPlainTextEdit(context.parent); });
        return views;
    }

    std::unique_ptr<TestWindow> makeWindow(MainWindowViews const& views = allViews(),
                                           JyxReference<Store> storeRef = JyxReference<Store>())
    {
        if (!storeRef)
            storeRef = store;
        auto window = std::make_unique<TestWindow>(storeRef, views);
        settle();
        return window;
    }

    // The standard window at 1,600 x 1,000, shown and laid out.
    std::unique_ptr<TestWindow> showStandardWindow()
    {
        auto window = makeWindow(MainWindowViews::standard());
        window->setWindowState(Qt::WindowNoState);
        window->resize(1600, 1000);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settleViews();
        return window;
    }

    // Chooses the first `laps` laps of a session in one change, and lets the views follow.
    void chooseFirstLaps(RunRef const& run, int laps)
    {
        state->selectRun(run);
        state->beginSelectingLaps();
        state->clearLapSelection();
        for (int i = 0; i < laps; ++i)
            state->selectLap(run->getLapAt(i));
        state->endSelectingLaps();
        settleViews();
    }

    // The queued refreshes, rebuilds and replots, and the layouts they start.
    static void settleViews()
    {
        for (int i = 0; i < 4; ++i) {
            settle();
            QTest::qWait(10);
        }
    }

    QString previousFolder;
};

} // namespace pellwick::test
