// A racer's first log-in and the cloud: a session imported through Import -> From file as a guest,
// "Log in to Cloud" from the account button, the provider's page (played by the fake service on
// loopback HTTPS with its own CA), "Copy existing data?" answered Yes, the status bar's sync
// button from syncing to synced; each cloud window a logged-in racer opens (the sync button and
// its menu, the account menu, "Share", the session browser's "Download Session(s)") shows its
// texts whole; then another computer of the same racer syncs and holds the session with the same
// laps and the same samples in every channel.
//
// The log-in listens on the client's callback ports: this test holds the lock on them that the
// log-in tests hold (tests/journeys/CMakeLists.txt).

#include "support_Journey.h"

#include "CutTexts.h"
#include "FakeQuorvaneService.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneAction.h"
#include "cloud/QuorvaneSyncManager.h"
#include "cloud/SessionDataDownloadDialog.h"
#include "cloud/ShareRunDialog.h"
#include "cloud/StoreSyncButton.h"
#include "settings/JyxSettings.h"
#include "settings/SecretStore.h"
#include "state/GlobalState.h"
#include "widgets/ListViews.h"
#include "windows/browser/RunSelectionDialog.h"
#include "windows/laps/LapModel.h"
#include "windows/laps/LapSelectionWidget.h"
#include "windows/laps/SessionHeader.h"
#include "windows/laps/SessionWidget.h"
#include "windows/main/MainWindowForm.h"

#include "cloud/client/QuorvaneAuth.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"

#include "QStringPrinter.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace pellwick::test;

namespace {

QString const USER_ID = QStringLiteral("0f2c6a51-93c4-4d1e-9a43-7b2b9c1d5e01");

// Calls `look` on each window of class T when it is shown, before it has run an event of its own,
// and again before each repaint it asks for: a window that closes by itself is still seen.
template <typename T>
class WhenShown : public QObject
{
public:
    explicit WhenShown(std::function<void(T*)> look)
        : m_look(std::move(look))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::UpdateRequest) {
            if (auto* window = qobject_cast<T*>(watched))
                m_look(window);
        }
        return false;
    }

private:
    std::function<void(T*)> m_look;
};

class Cloud : public SessionJourneyTest
{
protected:
    void SetUp() override
    {
        SessionJourneyTest::SetUp();
        SecretStore::install(nullptr);
        m_cloud = std::make_unique<FakeQuorvaneService>();
        QJsonObject const profile{{QStringLiteral("id"), USER_ID},
                                  {QStringLiteral("handle"), QStringLiteral("racer")},
                                  {QStringLiteral("firstName"), QStringLiteral("Ada")},
                                  {QStringLiteral("lastName"), QStringLiteral("Byrne")},
                                  {QStringLiteral("unitMeasure"), QStringLiteral("m")},
                                  {QStringLiteral("rowVersion"), QStringLiteral("rv1")}};
        m_cloud->server().handle("GET", QStringLiteral("/api/webappinfo/version"),
                                 [](LoopbackHttpsServer::Request const&) {
                                     return LoopbackHttpsServer::Response{200, QByteArrayLiteral("{\"version\":\"1\"}")};
                                 });
        m_cloud->handleApi("GET", QStringLiteral("profile"), [profile](LoopbackHttpsServer::Request const&) {
            return LoopbackHttpsServer::Response{200, QJsonDocument(profile).toJson(QJsonDocument::Compact)};
        });
        // The service keeps what each computer sends and hands each what it lacks.
        m_cloud->answerFromClientState = true;
        m_cloud->addWhatTheClientLacks = true;
        Quorvane::Auth::instance().setConfiguration(m_cloud->configuration());
        Quorvane::Auth::instance().environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        if (QuorvaneSyncManager* manager = JyxApplication::getSyncManager()) {
            manager->stopSyncing();
            delete manager;
        }
        if (m_otherComputer && m_otherComputer->isSyncing())
            m_otherComputer->stopSyncing();
        m_otherComputer = nullptr;
        SessionJourneyTest::TearDown();
        Quorvane::Auth::instance().logout();
        JyxApplication::setLoginState(JyxApplication::LOGGED_OUT);
        m_cloud.reset();
        SecretStore::install(nullptr);
    }

    // The program as it starts for a guest: the guest's store, its sync manager, the main window.
    void start()
    {
        JyxReference<QjStore> const store = QjStore::getStore(QString(), QString(), nullptr);
        ASSERT_TRUE(store);
        m_store = store;
        GlobalState::instance()->setStore(m_store);
        JyxApplication::createSyncManager(store);
        m_window = std::make_unique<MainDockingWindow>(m_store);
        m_window->resize(1600, 1000);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        passed(m_window.get(), QStringLiteral("main-window"));
    }

    std::unique_ptr<FakeQuorvaneService> m_cloud;
    JourneyBrowser m_browser;
    JyxReference<QjStore> m_otherComputer;
};

TEST_F(Cloud, ASessionImportedAsAGuestReachesTheRacersOtherComputer)
{
    int const laps = 4;
    CircuitSession const session = writeCircuitExport(QStringLiteral("RSV4_Circuit de Test_a_0043.csv"), laps);
    start();
    MainDockingWindow* const window = m_window.get();
    StoreSyncButton* const syncButton = window->syncButton();
    ASSERT_NE(syncButton, nullptr);

    QStringList const reviewed = importFromFile(session.path);
    ASSERT_EQ(reviewed.size(), laps + 2) << reviewed.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(m_store->getRuns().size(), 1);
    QStringList const shownHere = lapPanelTimes(m_store->getRuns().first());
    ASSERT_EQ(shownHere.size(), laps + 2) << shownHere.join(QStringLiteral(" | ")).toStdString();
    passed(window, QStringLiteral("imported"));

    // What the sync button says, each time the manager tells it something.
    QStringList buttonTexts{syncButton->text()};
    QObject listening; // ends the listening with the journey
    QuorvaneSyncManager* const manager = JyxApplication::getSyncManager();
    auto const note = [&] {
        if (buttonTexts.last() != syncButton->text())
            buttonTexts.append(syncButton->text());
    };
    QObject::connect(manager, &QuorvaneSyncManager::stateChanged, &listening, note);
    QObject::connect(manager, &QuorvaneSyncManager::uploadingStateChanged, &listening, note);
    QObject::connect(manager, &QuorvaneSyncManager::downloadingStateChanged, &listening, note);
    QObject::connect(manager, &QuorvaneSyncManager::started, &listening, note);
    QObject::connect(manager, &QuorvaneSyncManager::complete, &listening, note);
    QObject::connect(manager, &QuorvaneSyncManager::authenticated, &listening, note);

    // The account button's menu, "Log in to Cloud"; the provider's page signs the racer in and
    // sends the browser back to the program; the guest's data go to the account.
    QWidget* const accountButton = window->form()->toolBar->widgetForAction(window->accountAction());
    ASSERT_NE(accountButton, nullptr);
    // Each cloud window as it opens: its picture, and none of its texts cut.
    QDir const cloudWindows(m_folder->filePath(QStringLiteral("cloud-windows")));
    ASSERT_TRUE(cloudWindows.mkpath(QStringLiteral(".")));
    auto const look = [&](QWidget* shown, QString const& name) {
        settleLayout();
        passed(shown, name);
        shown->grab().save(cloudWindows.filePath(name + QStringLiteral(".png")));
        EXPECT_EQ(cutTexts(shown), QStringList()) << name.toStdString();
    };
    QStringList menuEntries;
    QString question;
    walk(
        [&] {
            QTest::mouseClick(accountButton, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return !m_browser.opened.isEmpty(); }));
            QUrl const redirect = m_cloud->authorize(m_browser.opened.first());
            ASSERT_TRUE(redirect.isValid()) << m_browser.opened.first().toString().toStdString();
            FakeQuorvaneService::callLoopback(redirect);
        },
        {{QStringLiteral("account-menu"),
             []() -> QWidget* { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
             [&](QWidget* shown) {
                 auto* menu = static_cast<QMenu*>(shown);
                 QAction* logIn = nullptr;
                 for (QAction* action : menu->actions()) {
                     menuEntries.append(action->text());
                     if (action->text() == QStringLiteral("Log in to Cloud"))
                         logIn = action;
                 }
                 ASSERT_NE(logIn, nullptr) << menuEntries.join(QStringLiteral(" | ")).toStdString();
                 QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(logIn).center());
             }},
            {QStringLiteral("copy-existing-data"), modal<QMessageBox>(QStringLiteral("Copy existing data?")),
                [&](QWidget* shown) {
                    auto* box = static_cast<QMessageBox*>(shown);
                    look(box, QStringLiteral("copy-existing-data"));
                    question = box->text();
                    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                }}});
    EXPECT_EQ(question, QStringLiteral("Would you like to add the current data to the Quorvane account @racer?"));

    // Synced: the button went through a cycle to "Cloud Synced just now"; the window shows the
    // racer and the session, now the account's.
    ASSERT_TRUE(waitUntil([&] { return syncButton->text() == QStringLiteral("Cloud Synced just now"); }))
        << buttonTexts.join(QStringLiteral(" | ")).toStdString();
    passed(window, QStringLiteral("synced"));
    SCOPED_TRACE(buttonTexts.join(QStringLiteral(" | ")).toStdString());
    int const synced = buttonTexts.indexOf(QStringLiteral("Cloud Synced just now"));
    ASSERT_GE(synced, 0);
    bool syncing = false;
    for (int i = 0; i < synced; ++i)
        syncing = syncing || buttonTexts.at(i).startsWith(QStringLiteral("Synchronizing"))
            || buttonTexts.at(i) == QStringLiteral("Talking to Server");
    EXPECT_TRUE(syncing);
    EXPECT_EQ(window->accountAction()->text(), QStringLiteral("Ada Byrne"));
    JyxReference<Store> const account = GlobalState::instance()->getStore();
    ASSERT_TRUE(account);
    ASSERT_EQ(account->getRuns().size(), 1);
    EXPECT_EQ(lapPanelTimes(account->getRuns().first()), shownHere);
    EXPECT_EQ(m_cloud->records(QStringLiteral("session")).size(), 1);

    // The cloud windows of a logged-in racer: the status bar's sync button and its menu, the
    // account menu, the lap panel's "Share" dialog, the download of a session's data.
    look(window->statusBar(), QStringLiteral("status-bar"));
    auto const popupMenu = []() -> QWidget* { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
    // The menu a click on the button opens: looked at, its entries noted, closed with Escape.
    auto const menuOf = [&](QWidget* button, QString const& name) {
        QStringList entries;
        walk([&] { QTest::mouseClick(button, Qt::LeftButton); },
            {{name, popupMenu, [&](QWidget* shown) {
                  look(shown, name);
                  for (QAction* action : static_cast<QMenu*>(shown)->actions())
                      entries.append(action->text());
                  QTest::keyClick(shown, Qt::Key_Escape);
              }}});
        return entries;
    };
    EXPECT_EQ(menuOf(accountButton, QStringLiteral("account-menu-logged-in")),
              QStringList({QStringLiteral("Sync"), QStringLiteral("Profile"), QStringLiteral("Logout")}));
    // Synced and idle, syncing on: pause it, or start a cycle now.
    EXPECT_EQ(menuOf(syncButton, QStringLiteral("sync-menu")),
              QStringList({QStringLiteral("Pause Syncing"), QStringLiteral("Start Syncing")}));
    RunRef const accountRun = account->getRuns().first();
    selectLapRows(accountRun, {1});
    SessionWidget* const accountSession = sessionOf(accountRun);
    ASSERT_NE(accountSession, nullptr);
    QListView* const lapList = accountSession->form()->listLaps;
    QPoint const onLap = lapList->visualRect(lapList->model()->index(1, 0)).center();
    QString shareTitle;
    walk(
        [&] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, onLap, lapList->viewport()->mapToGlobal(onLap));
            QApplication::sendEvent(lapList->viewport(), &event);
        },
        {{QStringLiteral("lap-menu"), popupMenu,
             [](QWidget* shown) {
                 auto* menu = static_cast<QMenu*>(shown);
                 QAction* share = nullptr;
                 QStringList entries;
                 for (QAction* action : menu->actions()) {
                     entries.append(action->text());
                     if (action->text() == QStringLiteral("Share"))
                         share = action;
                 }
                 if (!share) {
                     ADD_FAILURE() << "no Share in " << entries.join(QStringLiteral(" | ")).toStdString();
                     menu->close();
                     return;
                 }
                 QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(share).center());
             }},
            {QStringLiteral("share"), modal<ShareRunDialog>(), [&](QWidget* shown) {
                 auto* dialog = static_cast<ShareRunDialog*>(shown);
                 shareTitle = dialog->windowTitle();
                 look(dialog, QStringLiteral("share"));
                 dialog->reject();
             }}});
    EXPECT_FALSE(shareTitle.isEmpty());
    // The session closed in the lap panel ("Close Session" of its header's menu), then the session
    // browser ("Open Session ..." of the lap panel), the session's context menu, "Download
    // Session(s)": the service lists the session's files, which are all here already, so the
    // dialog fetches none and closes by itself; what the session holds stays as it was.
    QMap<int, QVector<Measurement>> const samplesHere = channelSamples(accountRun);
    walk(
        [&] {
            QWidget* const header = accountSession->form()->sessionHeader;
            QPoint const onHeader = header->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, onHeader, header->mapToGlobal(onHeader));
            QApplication::sendEvent(header, &event);
        },
        {{QStringLiteral("session-header-menu"), popupMenu, [](QWidget* shown) {
              auto* menu = static_cast<QMenu*>(shown);
              for (QAction* action : menu->actions()) {
                  if (action->text() == QStringLiteral("Close Session")) {
                      QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                      return;
                  }
              }
              ADD_FAILURE() << "no Close Session in the session's menu";
              menu->close();
          }}});
    ASSERT_TRUE(waitUntil([&] { return !window->lapSelectionWidget()->sessionWidget(accountRun); }));
    QStringList downloadTexts;
    int const listingsBefore = m_cloud->apiRequests("GET", QStringLiteral("entityfiles")).size();
    {
        WhenShown<SessionDataDownloadDialog> const downloadShown([&](SessionDataDownloadDialog* shown) {
            QString const text = shown->form()->label->text();
            if (downloadTexts.contains(text))
                return;
            downloadTexts.append(text);
            passed(shown, QStringLiteral("session-data-download"));
            shown->grab().save(cloudWindows.filePath(QStringLiteral("session-data-download-%1.png").arg(downloadTexts.size())));
            EXPECT_EQ(cutTexts(shown), QStringList()) << text.toStdString();
        });
        QStringList sessionEntries;
        walk([&] { QTest::mouseClick(window->lapSelectionWidget()->form()->buttonOpenRun, Qt::LeftButton); },
            {{QStringLiteral("session-browser"),
                 []() -> QWidget* {
                     auto* browser = qobject_cast<RunSelectionDialog*>(QApplication::activeModalWidget());
                     if (!browser || !browser->isVisible() || browser->table()->rowCount() != 1
                         || !browser->table()->item(0, RunSelectionDialog::COLUMN_TRACK))
                         return nullptr;
                     return browser;
                 },
                 [](QWidget* shown) {
                     QTableWidget* table = static_cast<RunSelectionDialog*>(shown)->table();
                     QPoint const onRow = table->visualItemRect(table->item(0, RunSelectionDialog::COLUMN_TRACK)).center();
                     QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
                     QContextMenuEvent event(QContextMenuEvent::Mouse, onRow, table->viewport()->mapToGlobal(onRow));
                     QApplication::sendEvent(table->viewport(), &event);
                 }},
                {QStringLiteral("session-menu"), popupMenu,
                    [&](QWidget* shown) {
                        auto* menu = static_cast<QMenu*>(shown);
                        QAction* download = nullptr;
                        for (QAction* action : menu->actions()) {
                            sessionEntries.append(action->text());
                            if (action->text() == QStringLiteral("Download Session(s)"))
                                download = action;
                        }
                        if (!download) {
                            ADD_FAILURE() << "no Download Session(s) in " << sessionEntries.join(QStringLiteral(" | ")).toStdString();
                            menu->close();
                            return;
                        }
                        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(download).center());
                    }},
                {QStringLiteral("session-browser-after-download"),
                    [&]() -> QWidget* {
                        if (downloadTexts.isEmpty())
                            return nullptr;
                        return qobject_cast<RunSelectionDialog*>(QApplication::activeModalWidget());
                    },
                    [](QWidget* shown) { static_cast<QDialog*>(shown)->reject(); }}});
    }
    ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }));
    EXPECT_EQ(downloadTexts, QStringList({QStringLiteral("Downloading ..."), QStringLiteral("Downloading session 1 of 1")}));
    EXPECT_EQ(m_cloud->apiRequests("GET", QStringLiteral("entityfiles")).size(), listingsBefore + 1);
    EXPECT_EQ(samplesDifference(samplesHere, channelSamples(accountRun)), QString());

    // The racer's other computer: its own data folder, the same account. It is another program
    // with a client of its own; here both stores share this program's client, whose replies and
    // transfers every store hears. This computer is put to rest first, as if it were closed: its
    // syncing is turned off (the lap selected above may have queued a cycle), what it had going
    // ends, and its store stops listening to the client, so that it takes none of the other
    // computer's records and files.
    manager->disableSync();
    JyxReference<QjStore> const thisComputer = account.dynamicCast<QjStore>();
    ASSERT_TRUE(thisComputer);
    ASSERT_TRUE(waitUntil([&] { return !thisComputer->isSyncing() && !thisComputer->hasWorkInFlight(); }));
    QObject::disconnect(&Quorvane::Auth::instance(), nullptr, thisComputer.data(), nullptr);
    QTemporaryDir otherFolder;
    ASSERT_TRUE(otherFolder.isValid());
    // Its program runs in its data folder, as this one in its own.
    QString const here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(otherFolder.path()));
    auto const backHere = qScopeGuard([&here] { QDir::setCurrent(here); });
    m_otherComputer = QjStore::getStore(USER_ID, QStringLiteral("racer"), nullptr);
    ASSERT_TRUE(m_otherComputer);
    EXPECT_TRUE(m_otherComputer->getRuns().isEmpty());
    QSignalSpy complete(m_otherComputer.data(), &QjStore::syncingComplete);
    ASSERT_TRUE(m_otherComputer->sync());
    ASSERT_TRUE(waitUntil([&] { return !complete.isEmpty() && !m_otherComputer->hasWorkInFlight(); }));
    EXPECT_EQ(complete.first().at(0).value<SyncResult>(), SYNC_RESULT_SUCCESS);
    RunList const there = m_otherComputer->getRuns();
    ASSERT_EQ(there.size(), 1);
    // Its lap panel would show the same laps at the same times.
    LapModel otherPanel(nullptr, LapModel::JUST_TIME_VIEW);
    otherPanel.setRuns(there);
    QStringList shownThere;
    for (int row = 0; row < otherPanel.rowCount(); ++row)
        shownThere.append(otherPanel.index(row, 0).data(LapModel::RightTextRole).toString());
    EXPECT_EQ(shownThere, shownHere);
    QList<qint64> const fileLaps = session.lapTimesMs();
    for (int i = 0; i < laps && i + 1 < shownThere.size(); ++i)
        EXPECT_EQ(millisecondsOf(shownThere.at(i + 1)), fileLaps.at(i)) << shownThere.at(i + 1).toStdString();
    // And every channel of the session with the same samples.
    EXPECT_EQ(samplesDifference(samplesHere, channelSamples(there.first())), QString());
}

} // namespace
