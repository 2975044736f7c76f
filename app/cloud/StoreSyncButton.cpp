/*
 * Shows the state of cloud syncing as icon, text and tooltip, and offers a menu to pause, resume,
 * start or stop it. Manager signals and a one-second timer all lead to updateUsingCurrentState(),
 * which collects a snapshot of the state, has lookFor() turn it into a look and lets apply() put
 * that on the button. The menu is built anew for each click, so its entries match the state at
 * that moment. Without a sync manager at construction, nothing is connected and the timer does not
 * run.
 */
#include "cloud/StoreSyncButton.h"

#include "cloud/CloudAccount.h"
#include "cloud/QuorvaneSyncManager.h"
#include "settings/JyxUserSettings.h"

#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"

#include <QDebug>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QToolTip>

#include <memory>

namespace {

// Returns the untranslated source text; QT_TRANSLATE_NOOP only marks it for the translation tools,
// and translated() looks it up later. Null means there is nothing to name, both for the idle and
// finished states and for an unknown one, which is also logged.
char const* downloadingWord(int state)
{
    switch (state) {
    case QjStore::SYNC_STATE_DOWNLOADING_NEW_USERS: return QT_TRANSLATE_NOOP("StoreSyncButton", "new users");
    case QjStore::SYNC_STATE_DOWNLOADING_NEW_TEAMS: return QT_TRANSLATE_NOOP("StoreSyncButton", "new teams");
    case QjStore::SYNC_STATE_DOWNLOADING_NEW_TRACKS: return QT_TRANSLATE_NOOP("StoreSyncButton", "new tracks");
    case QjStore::SYNC_STATE_DOWNLOADING_NEW_LAYOUTS: return QT_TRANSLATE_NOOP("StoreSyncButton", "new layouts");
    case QjStore::SYNC_STATE_DOWNLOADING_NEW_VEHICLES: return QT_TRANSLATE_NOOP("StoreSyncButton", "new vehicles");
    case QjStore::SYNC_STATE_DOWNLOADING_NEW_SESSIONS: return QT_TRANSLATE_NOOP("StoreSyncButton", "new sessions");
    case QjStore::SYNC_STATE_DOWNLOADING_NEW_DATA: return QT_TRANSLATE_NOOP("StoreSyncButton", "new channel data");
    case QjStore::SYNC_STATE_DOWNLOADING_NEW_SHARES: return QT_TRANSLATE_NOOP("StoreSyncButton", "new shares");
    case QjStore::SYNC_STATE_DOWNLOADING_UPDATED_USERS: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated users");
    case QjStore::SYNC_STATE_DOWNLOADING_UPDATED_TEAMS: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated teams");
    case QjStore::SYNC_STATE_DOWNLOADING_UPDATED_TRACKS: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated tracks");
    case QjStore::SYNC_STATE_DOWNLOADING_UPDATED_LAYOUTS: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated layouts");
    case QjStore::SYNC_STATE_DOWNLOADING_UPDATED_VEHICLES: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated vehicles");
    case QjStore::SYNC_STATE_DOWNLOADING_UPDATED_SESSIONS: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated sessions");
    case QjStore::SYNC_STATE_DOWNLOADING_UPDATED_DATA: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated channel data");
    case QjStore::SYNC_STATE_DOWNLOADING_UPDATED_SHARES: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated shares");
    case QjStore::SYNC_STATE_NONE:
    case QjStore::SYNC_STATE_DOWNLOADING_FINISHED:
        return nullptr;
    default:
        qWarning() << "Unknown downloading sync state:" << state;
        return nullptr;
    }
}

// Counterpart of downloadingWord() with a different set of states: uploads know new invitations,
// but neither shares nor updated channel data. Those would land in the default branch and be
// logged.
char const* uploadingWord(int state)
{
    switch (state) {
    case QjStore::SYNC_STATE_UPLOADING_NEW_USERS: return QT_TRANSLATE_NOOP("StoreSyncButton", "new users");
    case QjStore::SYNC_STATE_UPLOADING_NEW_TEAMS: return QT_TRANSLATE_NOOP("StoreSyncButton", "new teams");
    case QjStore::SYNC_STATE_UPLOADING_NEW_TRACKS: return QT_TRANSLATE_NOOP("StoreSyncButton", "new tracks");
    case QjStore::SYNC_STATE_UPLOADING_NEW_LAYOUTS: return QT_TRANSLATE_NOOP("StoreSyncButton", "new layouts");
    case QjStore::SYNC_STATE_UPLOADING_NEW_VEHICLES: return QT_TRANSLATE_NOOP("StoreSyncButton", "new vehicles");
    case QjStore::SYNC_STATE_UPLOADING_NEW_DATA: return QT_TRANSLATE_NOOP("StoreSyncButton", "new channel data");
    case QjStore::SYNC_STATE_UPLOADING_NEW_SESSIONS: return QT_TRANSLATE_NOOP("StoreSyncButton", "new sessions");
    case QjStore::SYNC_STATE_UPLOADING_NEW_INVITATIONS: return QT_TRANSLATE_NOOP("StoreSyncButton", "new invitations");
    case QjStore::SYNC_STATE_UPLOADING_UPDATED_USERS: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated users");
    case QjStore::SYNC_STATE_UPLOADING_UPDATED_TEAMS: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated teams");
    case QjStore::SYNC_STATE_UPLOADING_UPDATED_TRACKS: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated tracks");
    case QjStore::SYNC_STATE_UPLOADING_UPDATED_LAYOUTS: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated layouts");
    case QjStore::SYNC_STATE_UPLOADING_UPDATED_VEHICLES: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated vehicles");
    case QjStore::SYNC_STATE_UPLOADING_UPDATED_SESSIONS: return QT_TRANSLATE_NOOP("StoreSyncButton", "updated sessions");
    case QjStore::SYNC_STATE_NONE:
    case QjStore::SYNC_STATE_UPLOADING_FINISHED:
        return nullptr;
    default:
        qWarning() << "Unknown uploading sync state:" << state;
        return nullptr;
    }
}

// The lookup works because the words are marked with the context "StoreSyncButton", the one this
// class's tr() searches. Null becomes an empty string, which lookFor() treats as no detail.
QString translated(char const* word)
{
    return word ? StoreSyncButton::tr(word) : QString();
}

} // namespace

StoreSyncButton::StoreSyncButton(QWidget* parent)
    : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QuorvaneSyncManager* manager = CloudAccount::syncManager();
    if (!manager)
        return;
    connect(this, &QToolButton::clicked, this, &StoreSyncButton::showMenu);
    // The login signals are the manager's (the account relays them after setting the state).
    connect(manager, &QuorvaneSyncManager::loggedOut, this, &StoreSyncButton::updateUsingCurrentState);
    connect(manager, &QuorvaneSyncManager::loggingIn, this, &StoreSyncButton::updateUsingCurrentState);
    connect(manager, &QuorvaneSyncManager::authenticated, this, &StoreSyncButton::updateUsingCurrentState);
    connect(&Quorvane::Auth::instance(), &Quorvane::Auth::authenticated, this,
            &StoreSyncButton::updateUsingCurrentState);
    connect(manager, &QuorvaneSyncManager::stateChanged, this, &StoreSyncButton::updateUsingCurrentState);
    connect(manager, &QuorvaneSyncManager::downloadingStateChanged, this, &StoreSyncButton::updateUsingCurrentState);
    connect(manager, &QuorvaneSyncManager::uploadingStateChanged, this, &StoreSyncButton::updateUsingCurrentState);
    connect(manager, &QuorvaneSyncManager::started, this, &StoreSyncButton::updateUsingCurrentState);
    connect(manager, &QuorvaneSyncManager::complete, this, &StoreSyncButton::updateUsingCurrentState);
    connect(manager, &QuorvaneSyncManager::connectionStateChanged, this, &StoreSyncButton::updateUsingCurrentState);
    // The age shown after "Cloud Synced" moves on without any signal from the manager, so the
    // timer refreshes it every 1000 ms.
    connect(&m_refreshTimer, &QTimer::timeout, this, &StoreSyncButton::updateUsingCurrentState);
    m_refreshTimer.start(1000);
}

// Reads only what the connection and login allow: offline, everything after loginNeeded keeps its
// default, and the sync state and results are read only when authenticated. The remaining counts
// need just a connection.
void StoreSyncButton::updateUsingCurrentState()
{
    QuorvaneSyncManager* manager = CloudAccount::syncManager();
    if (!manager)
        return;
    Inputs inputs;
    inputs.connectionState = manager->getConnectionState();
    inputs.loginNeeded = manager->isLoginNeeded();
    if (inputs.connectionState != QuorvaneSyncManager::CONNECTION_NOT_CONNECTED) {
        inputs.loginState = CloudAccount::loginState();
        if (inputs.loginState == CloudAccount::AUTHENTICATED) {
            inputs.state = manager->getState();
            inputs.downloadingState = manager->getDownloadingState();
            inputs.uploadingState = manager->getUploadingState();
            inputs.lastResult = manager->getLastResult();
            inputs.lastFailReasons = manager->getLastFailReasons();
            // Passed as a function so that the count is fetched only when lookFor() reports object
            // errors, not on every refresh. The captured plain pointer is enough, since inputs
            // does not outlive this call.
            inputs.unsyncableSessionCount = [manager] { return manager->getUnsyncableSessionCount(); };
            inputs.lastSuccessfulSync = JyxUserSettings::getLastSuccessfulSyncTime();
        }
        inputs.downloadsRemaining = manager->getDownloadsRemaining();
        inputs.uploadsRemaining = manager->getUploadsRemaining();
    }
    apply(lookFor(inputs));
}

void StoreSyncButton::apply(Look const& look)
{
    // Every second, mostly unchanged: a tooltip set again would be shown again.
    if (toolTip() != look.toolTip)
        setToolTip(look.toolTip);
    setText(look.text);
    // Remembering the name avoids fetching and setting the same icon every second.
    if (look.iconName != m_iconName) {
        m_iconName = look.iconName;
        setIcon(getIcon(look.iconName));
    }
}

// Decides by precedence: no connection hides everything else, then a needed login, then the login
// state, and only for an authenticated user the sync state. Each later stage overwrites only the
// parts of the look it wants to change, so an untouched part comes from the stage before.
// Remaining transfers come last and replace whatever tooltip was set.
StoreSyncButton::Look StoreSyncButton::lookFor(Inputs const& inputs)
{
    if (inputs.connectionState == QuorvaneSyncManager::CONNECTION_NOT_CONNECTED)
        return {QStringLiteral("cross"), tr("Offline"), tr("Cannot connect to the cloud")};

    if (inputs.loginNeeded)
        return {QStringLiteral("cross"), tr("Log In Again"),
                tr("The cloud login did not go through. Log in again from the account menu to sync.")};

    // This look stands when logged out and also for an unknown login state.
    Look look{QStringLiteral("unlock"), tr("Log in to Cloud Sync"), QString()};
    QString downloadDetail;
    QString uploadDetail;
    switch (inputs.loginState) {
    case CloudAccount::LOGGED_OUT:
        break;
    case CloudAccount::LOGGING_IN:
    case CloudAccount::AUTHENTICATED:
        // The base for all sync states below: those that set only a text, such as "Gathering
        // Data", keep the "update" icon, and those that set nothing keep "Waiting to Sync".
        look.text = tr("Waiting to Sync");
        look.iconName = QStringLiteral("update");
        break;
    default:
        qWarning() << "Unknown user state:" << inputs.loginState;
        break;
    }

    if (inputs.loginState == CloudAccount::AUTHENTICATED) {
        switch (inputs.state) {
        case QjStore::SYNC_STATE_NONE:
            break;
        case QjStore::SYNC_STATE_IDLE:
            // The result of the last sync matters only while idle; during a sync the current step
            // is shown instead.
            switch (inputs.lastResult) {
            case SYNC_RESULT_NONE:
            case SYNC_RESULT_STOPPED:
                look.iconName = QStringLiteral("cross");
                look.text = tr("Not Cloud Synced");
                break;
            case SYNC_RESULT_SUCCESS:
                look.iconName = QStringLiteral("tick");
                look.text = tr("Cloud Synced %1").arg(agoText(inputs.lastSuccessfulSync));
                break;
            case SYNC_RESULT_FAILED: {
                // Several reasons can be present, and the first match in this chain wins: an
                // incomplete profile together with a missing authentication shows "Not Cloud
                // Synced", not "Not Authenticated". A missing user id or handle keeps the "update"
                // icon, as the text speaks of waiting. If a sync already running is the only
                // reason, the look stays "Waiting to Sync". An empty set ends in the last branch
                // as a plain failure.
                QSet<QjStore::SyncFailReason> const& reasons = inputs.lastFailReasons;
                if (reasons.contains(QjStore::SYNC_FAIL_PROFILE_INCOMPLETE)) {
                    look.iconName = QStringLiteral("cross");
                    look.text = tr("Not Cloud Synced");
                } else if (reasons.contains(QjStore::SYNC_FAIL_NO_USER_ID)
                           || reasons.contains(QjStore::SYNC_FAIL_NO_USER_HANDLE)) {
                    look.text = tr("Waiting for Server") + QStringLiteral("...");
                } else if (reasons.contains(QjStore::SYNC_FAIL_NOT_AUTHENTICATED)) {
                    look.iconName = QStringLiteral("cross");
                    look.text = tr("Not Authenticated");
                } else if (!reasons.contains(QjStore::SYNC_FAIL_ALREADY_SYNCING)) {
                    look.iconName = QStringLiteral("cross");
                    look.text = tr("Not Cloud Synced");
                }
                break;
            }
            case SYNC_RESULT_OBJECT_ERRORS:
                // Object errors still count as a sync, hence the tick; the tooltip carries the
                // number of sessions left out.
                look.iconName = QStringLiteral("tick");
                look.text = tr("Partially Cloud Synced %1").arg(agoText(inputs.lastSuccessfulSync));
                look.toolTip = tr("%n session(s) still not synced.", nullptr,
                                  inputs.unsyncableSessionCount ? inputs.unsyncableSessionCount() : 0);
                break;
            default:
                break;
            }
            break;
        case QjStore::SYNC_STATE_GATHERING_DATA:
            look.text = tr("Gathering Data");
            break;
        case QjStore::SYNC_STATE_TALKING_TO_SERVER:
            look.text = tr("Talking to Server");
            break;
        case QjStore::SYNC_STATE_PROCESSING_RESPONSE:
            look.text = tr("Processing Server Response");
            break;
        case QjStore::SYNC_STATE_SYNCHRONIZING:
            look.text = tr("Synchronizing") + QStringLiteral("...");
            // These words reach the user only through the tooltip table below, which is built only
            // while transfers remain.
            downloadDetail = translated(downloadingWord(inputs.downloadingState));
            uploadDetail = translated(uploadingWord(inputs.uploadingState));
            break;
        case QjStore::SYNC_STATE_PAUSED:
            look.iconName = QStringLiteral("littlepause");
            look.text = tr("Syncing Paused");
            break;
        default:
            qWarning() << "Unknown sync state:" << inputs.state;
            break;
        }
    }

    int const downloads = inputs.downloadsRemaining;
    int const uploads = inputs.uploadsRemaining;
    // With 12 downloads and no uploads left while new tracks are coming in, the download row reads
    // "new tracks - 12 remaining". The upload row then appears only if the upload state supplied a
    // word, since an empty detail drops its row.
    if (downloads > 0 || uploads > 0) {
        QString const remaining = tr("remaining");
        if (downloads > 0)
            downloadDetail += QStringLiteral(" - %1 %2").arg(downloads).arg(remaining);
        if (uploads > 0)
            uploadDetail += QStringLiteral(" - %1 %2").arg(uploads).arg(remaining);
        QString const row = QStringLiteral("<tr><td><b>%1</b></td><td><pre>%2</pre></td></tr>");
        QString const downloadRow = downloadDetail.isEmpty() ? QString() : row.arg(tr("Downloading"), downloadDetail);
        QString const uploadRow = uploadDetail.isEmpty() ? QString() : row.arg(tr("Uploading"), uploadDetail);
        // Both rows go in through one arg() call, which replaces the two places in a single pass,
        // so a "%2" inside the first row would not be taken for the second place.
        look.toolTip = QStringLiteral("<table>%1%2</table>").arg(downloadRow, uploadRow);
    }
    return look;
}

// Keeps an open tooltip current. The position is remembered when Qt asks for a tooltip, and a
// later change of the text shows the new one at that spot if the mouse is still over the button. A
// null position means no tooltip has been asked for yet. This relies on apply() setting the
// tooltip only when it differs, as each set brings it up again. Both events still go on to the
// base class.
bool StoreSyncButton::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        m_tooltipPosition = static_cast<QHelpEvent*>(e)->globalPos();
    } else if (e->type() == QEvent::ToolTipChange) {
        if (testAttribute(Qt::WA_UnderMouse) && !m_tooltipPosition.isNull())
            QToolTip::showText(m_tooltipPosition, toolTip(), this);
    }
    return QToolButton::event(e);
}

// Builds a menu of two entries, pause or resume and stop or start, from the manager's state at the
// time of the call. Returns null without a manager. The button is the parent, but the caller may
// delete the menu sooner, as showMenu() does.
QMenu* StoreSyncButton::createMenu()
{
    QuorvaneSyncManager* manager = CloudAccount::syncManager();
    if (!manager)
        return nullptr;
    auto* menu = new QMenu(this);
    // The actions run later, from the menu's own event loop, so they hold a guarded pointer and do
    // nothing if the manager has gone by then.
    QPointer<QuorvaneSyncManager> guarded = manager;
    if (manager->isSyncEnabled()) {
        menu->addAction(getIcon(QStringLiteral("littlepause")), tr("Pause Syncing"), this, [this, guarded] {
            if (!guarded)
                return;
            guarded->disableSync();
            // Shows the pause at once instead of waiting for a signal or the next timer tick.
            updateUsingCurrentState();
        });
    } else {
        menu->addAction(getIcon(QStringLiteral("littleplay")), tr("Resume Syncing"), this, [guarded] {
            if (!guarded)
                return;
            // Syncing is enabled before the sync is requested. Start Syncing below keeps the same
            // order but passes 0 and true, where this passes 1000 and false.
            guarded->enableSync();
            guarded->syncLater(1000, false);
        });
    }
    JyxReference<QjStore> const store = manager->getSyncStore();
    // Without a sync store there is nothing to stop, so the menu offers Start Syncing.
    if (store && store->isSyncing()) {
        menu->addAction(getIcon(QStringLiteral("cross")), tr("Stop Syncing"), this, [guarded] {
            if (guarded)
                guarded->stopSyncing();
        });
    } else {
        // A sync the user asks for also retries the sessions set aside after failed uploads.
        menu->addAction(getIcon(QStringLiteral("update")), tr("Start Syncing"), this, [guarded] {
            if (!guarded)
                return;
            // Enabling first means that starting a sync by hand also ends a pause.
            guarded->enableSync();
            guarded->syncLater(0, true);
        });
    }
    return menu;
}

// exec() blocks until the menu closes, and the unique_ptr then deletes it, so menus do not pile up
// as children of the button.
void StoreSyncButton::showMenu()
{
    std::unique_ptr<QMenu> menu(createMenu());
    if (!menu)
        return;
    // Opens the menu upwards: for a height of 80 its top lies 80 pixels above the button and its
    // bottom meets the button's top edge. The size hint is used because the menu has not been
    // shown yet and has no final height.
    menu->exec(mapToGlobal(QPoint(0, -menu->sizeHint().height())));
}
