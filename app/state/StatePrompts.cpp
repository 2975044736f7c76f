/*
 * Asks the user two yes/no questions and hands the answer back as a bool, true meaning go ahead.
 * Each question has a slot for an optional function: the confirm methods call it when it is set
 * and show a message box when it is empty. The setters overwrite the same slots, so a change
 * counts from the next question on, for the whole process.
 */
#include "state/StatePrompts.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>

#include <utility>

namespace {

// The slot is built on the first call, so it is usable even from another file's static
// initialiser; the reference lets setter and confirm method share one object.
StatePrompts::DeleteQuestion& deleteQuestion()
{
    static StatePrompts::DeleteQuestion question;
    return question;
}

StatePrompts::GuestStoreQuestion& guestStoreQuestion()
{
    static StatePrompts::GuestStoreQuestion question;
    return question;
}

bool askDeleteRuns(int runCount)
{
    QMessageBox box;
    box.setWindowTitle(QCoreApplication::translate("GlobalState", "About to delete data..."));
    box.setText(QCoreApplication::translate("GlobalState",
        "You are about to delete %n session(s). The only way to get it(s) back is to re-import the original "
        "file(s).\n\nAre you sure you want to continue?",
        nullptr, runCount));
    QPushButton* const stop = box.addButton(QCoreApplication::translate("GlobalState", "No, stop!"),
                                            QMessageBox::RejectRole);
    QPushButton* const remove = box.addButton(QCoreApplication::translate("GlobalState", "Yes, delete."),
                                              QMessageBox::AcceptRole);
    box.setEscapeButton(stop);
    box.exec();
    // exec() gives no standard button value for buttons added by text, so the answer is read from
    // the clicked button; any other outcome means no.
    return box.clickedButton() == remove;
}

bool askGuestStoreAdoption(QString const& handle)
{
    QMessageBox box(QMessageBox::Question, QObject::tr("Copy existing data?"),
                    StatePrompts::guestStoreAdoptionText(handle), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool StatePrompts::confirmDeleteRuns(int runCount)
{
    // Calling an empty std::function would throw std::bad_function_call, hence the test.
    if (deleteQuestion())
        return deleteQuestion()(runCount);
    return askDeleteRuns(runCount);
}

bool StatePrompts::confirmGuestStoreAdoption(QString const& handle)
{
    if (guestStoreQuestion())
        return guestStoreQuestion()(handle);
    return askGuestStoreAdoption(handle);
}

QString StatePrompts::guestStoreAdoptionText(QString const& handle)
{
    // The account is named, so that data is not handed to an account logged in by mistake.
    if (handle.isEmpty())
        return QObject::tr("Would you like to add the current data to your Quorvane account?");
    return QObject::tr("Would you like to add the current data to the Quorvane account @%1?").arg(handle);
}

void StatePrompts::setDeleteQuestion(DeleteQuestion question)
{
    deleteQuestion() = std::move(question);
}

void StatePrompts::setGuestStoreQuestion(GuestStoreQuestion question)
{
    guestStoreQuestion() = std::move(question);
}
