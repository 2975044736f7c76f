/*
 * Routes each question or message either to an installed function or to a modal Qt dialog. The
 * three installed functions live in static slots that the setters overwrite and the public calls
 * look up every time, so a change takes effect from the next call on.
 */
#include "windows/tracks/TrackPrompts.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QWidget>

#include <utility>

namespace {

// Returns a reference so that the setter can assign through it. The slot is built on first use,
// which lets it be set even while other static objects are still being initialized.
TrackPrompts::TrackNameQuestion& trackNameQuestion()
{
    static TrackPrompts::TrackNameQuestion question;
    return question;
}

TrackPrompts::OverwriteQuestion& overwriteQuestion()
{
    static TrackPrompts::OverwriteQuestion question;
    return question;
}

TrackPrompts::ErrorMessage& errorMessage()
{
    static TrackPrompts::ErrorMessage message;
    return message;
}

QString askName(QWidget* parent)
{
    // The flags passed to getText replace its defaults, so without a parent they must at least say
    // Qt::Dialog.
    Qt::WindowFlags flags = parent ? parent->windowFlags() : Qt::Dialog;
    flags &= ~Qt::WindowContextHelpButtonHint;
    bool accepted = false;
    QString const name = QInputDialog::getText(
        parent, QCoreApplication::translate("TrackManagementWindow", "New Track"),
        QCoreApplication::translate("TrackManagementWindow", "Name of the Track:"), QLineEdit::Normal, QString(),
        &accepted, flags);
    // Accepting an empty field also gives an empty text, so callers cannot tell it from Cancel.
    return accepted ? name : QString();
}

QMessageBox::StandardButton askOverwriteBox(QWidget* parent, QString const& layoutName,
                                            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("TrackLoader", "Overwrite Track Properties?"),
                    QCoreApplication::translate("TrackLoader",
                                                "Loading %0 will overwrite existing track.\nAre you sure you want to do this?")
                        .arg(layoutName),
                    buttons, parent);
    box.setEscapeButton(QMessageBox::Cancel);
    int const answer = box.exec();
    // Any result that is not among the offered buttons counts as Cancel. With Yes and Cancel
    // offered, Yes passes through, while a result of 0 matches neither and becomes Cancel.
    return buttons.testFlag(QMessageBox::StandardButton(answer)) ? QMessageBox::StandardButton(answer)
                                                                 : QMessageBox::Cancel;
}

} // namespace

QString TrackPrompts::askTrackName(QWidget* parent)
{
    // An empty std::function tests false and leads to the dialog.
    if (trackNameQuestion())
        return trackNameQuestion()(parent);
    return askName(parent);
}

QMessageBox::StandardButton TrackPrompts::askOverwrite(QWidget* parent, QString const& layoutName,
                                                       QMessageBox::StandardButtons buttons)
{
    if (overwriteQuestion())
        return overwriteQuestion()(parent, layoutName, buttons);
    return askOverwriteBox(parent, layoutName, buttons);
}

void TrackPrompts::showError(QWidget* parent, QString const& title, QString const& text)
{
    if (errorMessage()) {
        errorMessage()(parent, title, text);
        return;
    }
    QMessageBox::critical(parent, title, text);
}

void TrackPrompts::setTrackNameQuestion(TrackNameQuestion question)
{
    trackNameQuestion() = std::move(question);
}

void TrackPrompts::setOverwriteQuestion(OverwriteQuestion question)
{
    overwriteQuestion() = std::move(question);
}

void TrackPrompts::setErrorMessage(ErrorMessage message)
{
    errorMessage() = std::move(message);
}
