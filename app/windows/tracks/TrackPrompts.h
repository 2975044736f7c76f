#pragma once
// The questions and messages of the track windows: the name of a new track, whether a loaded
// track may overwrite an existing one, and why applying failed.
//
// By default each shows its modal dialog over the given parent. A test, or any other host that
// cannot show one, installs its own answer; installing an empty function restores the dialog.
// GUI thread only.

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

class TrackPrompts
{
public:
    // The typed name; an empty text for Cancel.
    using TrackNameQuestion = std::function<QString(QWidget* parent)>;
    // One of the offered buttons; Cancel for Escape and for closing the box.
    using OverwriteQuestion = std::function<QMessageBox::StandardButton(
        QWidget* parent, QString const& layoutName, QMessageBox::StandardButtons buttons)>;
    using ErrorMessage = std::function<void(QWidget* parent, QString const& title, QString const& text)>;

    // "New Track" / "Name of the Track:".
    static QString askTrackName(QWidget* parent);
    // "Overwrite Track Properties?" / "Loading <name> will overwrite existing track. ...".
    static QMessageBox::StandardButton askOverwrite(QWidget* parent, QString const& layoutName,
                                                    QMessageBox::StandardButtons buttons);
    static void showError(QWidget* parent, QString const& title, QString const& text);

    static void setTrackNameQuestion(TrackNameQuestion question);
    static void setOverwriteQuestion(OverwriteQuestion question);
    static void setErrorMessage(ErrorMessage message);

    TrackPrompts() = delete;
};
