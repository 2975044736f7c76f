#pragma once
// The questions and messages of the track windows: the name of a new track, whether a loaded
// track may overwrite an existing one, why applying failed, the modal set splits dialog, the
// track-file dialogs, which sessions to recalculate after split points changed, and which track
// files could not be read.
//
// By default each shows its modal dialog over the given parent. A test, or any other host that
// cannot show one, installs its own answer; installing an empty function restores the dialog.
// The progress dialogs of the split-point windows are handed to an observer once they are set up
// and before any work (nothing by default), so that a test can cancel them.
// GUI thread only.

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QProgressDialog;
class QWidget;
class SetSplitsDialog;

class TrackPrompts
{
public:
    // The typed name; an empty text for Cancel.
    using TrackNameQuestion = std::function<QString(QWidget* parent)>;
    // One of the offered buttons; Cancel for Escape and for closing the box.
    using OverwriteQuestion = std::function<QMessageBox::StandardButton(
        QWidget* parent, QString const& layoutName, QMessageBox::StandardButtons buttons)>;
    using ErrorMessage = std::function<void(QWidget* parent, QString const& title, QString const& text)>;
    // The dialog's result: QDialog::Accepted once OK wrote the split points.
    using SplitsDialogRunner = std::function<int(SetSplitsDialog& dialog)>;
    using ProgressObserver = std::function<void(QProgressDialog* progress)>;
    // Saving: the one chosen file (proposedName is the suggested file name, without folder).
    // Loading: the chosen files, in the dialog's order. Empty for Cancel.
    using TrackFileQuestion = std::function<QStringList(QWidget* parent, bool save, QString const& proposedName)>;
    enum class Recalculation { None, OpenSessions, AllSessions };
    using RecalculateQuestion = std::function<Recalculation(QWidget* parent)>;
    // An information box with OK: its text and its informative text.
    using InformationMessage = std::function<void(QWidget* parent, QString const& text, QString const& details)>;

    // "New Track" / "Name of the Track:".
    static QString askTrackName(QWidget* parent);
    // "Overwrite Track Properties?" / "Loading <name> will overwrite existing track. ...".
    static QMessageBox::StandardButton askOverwrite(QWidget* parent, QString const& layoutName,
                                                    QMessageBox::StandardButtons buttons);
    static void showError(QWidget* parent, QString const& title, QString const& text);
    static int runSetSplitsDialog(SetSplitsDialog& dialog);
    static void observeProgress(QProgressDialog* progress);
    // The track-file dialogs ("Save track ..." / "Load track ...", "Track Files (*.otrack)"); they
    // start in the last folder used and keep their state in the user's settings.
    static QStringList askTrackFiles(QWidget* parent, bool save, QString const& proposedName);
    // "Recalculate Split Times": open sessions, all sessions (the default), or none.
    static Recalculation askRecalculate(QWidget* parent);
    static void showInformation(QWidget* parent, QString const& text, QString const& details);

    static void setTrackNameQuestion(TrackNameQuestion question);
    static void setOverwriteQuestion(OverwriteQuestion question);
    static void setErrorMessage(ErrorMessage message);
    static void setSplitsDialogRunner(SplitsDialogRunner runner);
    static void setProgressObserver(ProgressObserver observer);
    static void setTrackFileQuestion(TrackFileQuestion question);
    static void setRecalculateQuestion(RecalculateQuestion question);
    static void setInformationMessage(InformationMessage message);

    TrackPrompts() = delete;
};
