#pragma once
// StoreSyncButton: the cloud-sync indicator at the right-hand end of the main window's status
// bar. Icon and text say whether the user is logged in, whether the store is synced, what a
// running cycle does; the tooltip gives the downloads and uploads left. A click opens a menu to
// pause, resume, stop or start syncing.
//
// It reads everything from the application's sync manager and login state on every refresh (the
// manager's signals, the login signals, and a one-second timer that keeps the age of the last
// success current); without a sync manager it never changes. It keeps no sync state of its own.

#include "cloud/sync/QjStore.h"

#include <QDateTime>
#include <QPoint>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <functional>

class QMenu;
class QuorvaneSyncManager;

class StoreSyncButton : public QToolButton
{
    Q_OBJECT

public:
    // What a refresh reads from the manager and the application.
    struct Inputs
    {
        int connectionState = 0;
        int loginState = 1;
        int state = 0;
        int downloadingState = 0;
        int uploadingState = 0;
        int downloadsRemaining = 0;
        int uploadsRemaining = 0;
        int lastResult = 0;
        QSet<QjStore::SyncFailReason> lastFailReasons;
        // Asked only for a partial result.
        std::function<int()> unsyncableSessionCount;
        QDateTime lastSuccessfulSync;
        // The service no longer takes the saved login: the user must log in again.
        bool loginNeeded = false;
    };
    // What the button shows for them.
    struct Look
    {
        QString iconName;
        QString text;
        QString toolTip;
    };
    static Look lookFor(Inputs const& inputs);

    explicit StoreSyncButton(QWidget* parent = nullptr);

    void updateUsingCurrentState();

    // The menu of a click, built anew (the caller runs and deletes it); null without a manager.
    QMenu* createMenu();
    QTimer const& refreshTimer() const { return m_refreshTimer; }

protected:
    bool event(QEvent* e) override;

private:
    void showMenu();
    void apply(Look const& look);

    QPoint m_tooltipPosition;
    QString m_iconName;
    QTimer m_refreshTimer;
};
