#include "windows/tracks/TrackPrompts.h"

#include "windows/tracks/SetSplitsDialog.h"

#include "settings/JyxUserSettings.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QWidget>

#include <utility>

namespace {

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

TrackPrompts::SplitsDialogRunner& splitsDialogRunner()
{
    static TrackPrompts::SplitsDialogRunner runner;
    return runner;
}

TrackPrompts::ProgressObserver& progressObserver()
{
    static TrackPrompts::ProgressObserver observer;
    return observer;
}

TrackPrompts::TrackFileQuestion& trackFileQuestion()
{
    static TrackPrompts::TrackFileQuestion question;
    return question;
}

TrackPrompts::RecalculateQuestion& recalculateQuestion()
{
    static TrackPrompts::RecalculateQuestion question;
    return question;
}

TrackPrompts::InformationMessage& informationMessage()
{
    static TrackPrompts::InformationMessage message;
    return message;
}

QStringList askTrackFilesDialog(QWidget* parent, bool save, QString const& proposedName)
{
    auto tr = [](char const* text) { return QCoreApplication::translate("TrackManagementWindow", text); };
    QFileDialog dialog(parent, save ? tr("Save track ...") : tr("Load track ..."),
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                       tr("Track Files (*.otrack)"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("otrack"));
    if (!save)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    QByteArray const state = JyxUserSettings::getTrackFileDialogState();
    if (!state.isNull())
        dialog.restoreState(state);
    QString const folder = JyxUserSettings::getTrackFileDialogPath();
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (save)
        dialog.selectFile(dialog.directory().absoluteFilePath(proposedName));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    JyxUserSettings::setTrackFileDialogState(dialog.saveState());
    JyxUserSettings::setTrackFileDialogPath(dialog.directory().absolutePath());
    QStringList const files = dialog.selectedFiles();
    return save ? QStringList(files.mid(0, 1)) : files;
}

TrackPrompts::Recalculation askRecalculateBox(QWidget* parent)
{
    auto tr = [](char const* text) { return QCoreApplication::translate("TrackManagementWindow", text); };
    QMessageBox box(QMessageBox::Question, tr("Recalculate Split Times"), tr("Would you like to recalculate split times?"),
                    QMessageBox::NoButton, parent);
    QPushButton* const open = box.addButton(tr("Recalculate open sessions"), QMessageBox::YesRole);
    QPushButton* const all = box.addButton(tr("Recalculate all sessions"), QMessageBox::YesRole);
    box.addButton(tr("No, thank you"), QMessageBox::NoRole);
    box.setDefaultButton(all);
    box.exec();
    if (box.clickedButton() == open)
        return TrackPrompts::Recalculation::OpenSessions;
    if (box.clickedButton() == all)
        return TrackPrompts::Recalculation::AllSessions;
    return TrackPrompts::Recalculation::None;
}

QString askName(QWidget* parent)
{
    Qt::WindowFlags flags = parent ? parent->windowFlags() : Qt::Dialog;
    flags &= ~Qt::WindowContextHelpButtonHint;
    bool accepted = false;
    QString const name = QInputDialog::getText(
        parent, QCoreApplication::translate("TrackManagementWindow", "New Track"),
        QCoreApplication::translate("TrackManagementWindow", "Name of the Track:"), QLineEdit::Normal, QString(),
        &accepted, flags);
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
    return buttons.testFlag(QMessageBox::StandardButton(answer)) ? QMessageBox::StandardButton(answer)
                                                                 : QMessageBox::Cancel;
}

} // namespace

QString TrackPrompts::askTrackName(QWidget* parent)
{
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

int TrackPrompts::runSetSplitsDialog(SetSplitsDialog& dialog)
{
    if (splitsDialogRunner())
        return splitsDialogRunner()(dialog);
    return dialog.exec();
}

void TrackPrompts::observeProgress(QProgressDialog* progress)
{
    if (progressObserver())
        progressObserver()(progress);
}

QStringList TrackPrompts::askTrackFiles(QWidget* parent, bool save, QString const& proposedName)
{
    if (trackFileQuestion())
        return trackFileQuestion()(parent, save, proposedName);
    return askTrackFilesDialog(parent, save, proposedName);
}

TrackPrompts::Recalculation TrackPrompts::askRecalculate(QWidget* parent)
{
    if (recalculateQuestion())
        return recalculateQuestion()(parent);
    return askRecalculateBox(parent);
}

void TrackPrompts::showInformation(QWidget* parent, QString const& text, QString const& details)
{
    if (informationMessage()) {
        informationMessage()(parent, text, details);
        return;
    }
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, parent);
    box.setInformativeText(details);
    box.exec();
}

void TrackPrompts::setTrackFileQuestion(TrackFileQuestion question)
{
    trackFileQuestion() = std::move(question);
}

void TrackPrompts::setRecalculateQuestion(RecalculateQuestion question)
{
    recalculateQuestion() = std::move(question);
}

void TrackPrompts::setInformationMessage(InformationMessage message)
{
    informationMessage() = std::move(message);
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

void TrackPrompts::setSplitsDialogRunner(SplitsDialogRunner runner)
{
    splitsDialogRunner() = std::move(runner);
}

void TrackPrompts::setProgressObserver(ProgressObserver observer)
{
    progressObserver() = std::move(observer);
}
