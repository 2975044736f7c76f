#pragma once
// TorvixDownloadDialog: downloads the runs chosen in the session selector over the connection
// that the selector opened and authenticated. The connection moves to a worker thread of the
// dialog for the download; the dialog shows the progress in bytes and ends with the folder into
// which the connection wrote one container file per run. The caller imports that folder's files
// and then destroys the dialog, which closes the connection and removes the folder.
//
// Closing waits for the worker thread at most CLOSE_WAIT_MS (the link's longest read time-out and
// a second): a thread that is still running then is left to finish on its own, and deletes itself
// and the connection when it does. A cancelled or failed download removes the folder that the
// connection reported it made (once its thread has ended); only a folder under the data folder's
// "Temp" is ever removed.

#include "devices/bluetooth/TorvixAddress.h"
#include "devices/torvix/TorvixConnection.h"
#include "devices/torvix/TorvixTypes.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QTextBrowser;
class QThread;
class QVBoxLayout;
class QWidget;

class Ui_TorvixDownloadDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageProgress = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* labelProgress = nullptr;
    QProgressBar* progressBar = nullptr;
    QWidget* pagePassword = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* labelPassword = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLineEdit* lineEditPassword = nullptr;
    QWidget* pageError = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QTextBrowser* textError = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
};

class TorvixDownloadDialog : public QDialog
{
    Q_OBJECT

public:
    // The link's longest read time-out (a flash packet read) and one second.
    static constexpr unsigned long CLOSE_WAIT_MS = 3000 + 1000;
    // The shortest time between two moves of the progress bar.
    static constexpr int PROGRESS_PAUSE_MS = 50;
    // Milliseconds on a steady clock; the progress pause is measured on it.
    using Clock = std::function<qint64()>;

    TorvixDownloadDialog(TorvixAddress const& address, QPointer<TorvixConnection> connection,
                         QList<Torvix::RunSummary> const& runs, QWidget* parent);
    ~TorvixDownloadDialog() override;

    // Not empty only after a completed download.
    QString getDownloadDirectory() const { return downloadDirectory; }
    QThread* getThread() const { return thread; }
    Ui_TorvixDownloadDialog const& form() const { return *ui; }
    void setClock(Clock clock_) { clock = std::move(clock_); }
    // How long closing waits for the worker thread (CLOSE_WAIT_MS unless set).
    void setCloseWait(unsigned long milliseconds) { closeWaitMs = milliseconds; }
    // Runs while a count reported within the pause waits for its move.
    QTimer* progressPauseTimer() { return &progressPause; }

    void showProgress(QString const& text, int minimum, int maximum, int value);
    void updateProgress(int value);
    void showDone(QString const& text);
    void showError(QString const& text);
    void closeConnection();

    // Removes a download folder: only one below the data folder's "Temp", links not followed.
    // False when it is elsewhere or could not be removed.
    static bool removeDownloadFolder(QString const& path);

signals:
    void requestConnectionClose();
    void requestConnectionAuthentication(QString password);

public slots:
    void connectSignalsAndDataLink();
    void downloadRuns();
    void handleConnectionStateChanged(TorvixConnection::ConnectionStateType state);
    void handleDownloadProgress(int totalBytesDownloaded);
    void handleDownloadComplete(QString tempDirPath);
    void handleDownloadFolderCreated(QString path);
    void handleDownloadError();
    void handleBadConnection();
    void on_buttonBox_clicked(QAbstractButton* button);

private:
    // Stops the worker thread, waiting at most the close wait; false when it is still running.
    bool stopThread();
    void removeUnfinishedFolder();

    Ui_TorvixDownloadDialog* ui;
    TorvixAddress address;
    QPointer<TorvixConnection> connection;
    QString downloadDirectory;
    QString madeDirectory; // the folder the connection made, until the download completes
    // Set once the dialog closed the connection: what it reports after that is ignored. Until
    // then its reports count even when it is gone (a broken link closes and deletes itself).
    bool closedHere = false;
    QThread* thread;       // deleted with the dialog, or by itself when it outlives the dialog
    QList<QMetaObject::Connection> reports; // the connection's reports, cut when the dialog closes it
    Clock clock;
    unsigned long closeWaitMs = CLOSE_WAIT_MS;
    QTimer progressPause;      // runs while the bar waits before its next move
    int pendingProgress = 0;   // the latest count reported, within the bar's range
    qint64 lastMove = -1;      // when the bar last moved on a report, on the clock; -1: never
    QList<Torvix::RunSummary> runs;
};
