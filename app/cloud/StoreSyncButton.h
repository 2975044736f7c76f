#pragma once
// StoreSyncButton: the cloud-sync indicator at the right-hand end of the main window's status
// bar. Icon and text say whether the user is logged in, whether the store is synced, what a
// running cycle does; the tooltip gives the downloads and uploads left. A click opens a menu to
// pause, resume, stop or start syncing.
//
// It reads everything from the application's sync manager and login state on every refresh (the
// manager's signals, the login signals, and a one-second timer that keeps the age of the last
// success current); without a sync manager it never changes. It keeps no sync state of its own.

#include <QPoint>
#include <QTimer>
#include <QToolButton>

class QMenu;
class QuorvaneSyncManager;

class StoreSyncButton : public QToolButton
{
    Q_OBJECT

public:
    explicit StoreSyncButton(QWidget* parent = nullptr);

    void updateUsingCurrentState();

    // The menu of a click, built anew (the caller runs and deletes it); null without a manager.
    QMenu* createMenu();
    QTimer const& refreshTimer() const { return m_refreshTimer; }

protected:
    bool event(QEvent* e) override;

private:
    void showMenu();

    QPoint m_tooltipPosition;
    QTimer m_refreshTimer;
};
