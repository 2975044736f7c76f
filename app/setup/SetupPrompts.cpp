/*
 * Puts setup questions in a modal message box and runs settings dialogs through exec, both behind
 * virtual methods that tests can replace.
 */
#include "SetupPrompts.h"

#include <QDialog>
#include <QPushButton>

QMessageBox::StandardButton SetupPrompts::ask(QWidget* parent, Question const& question)
{
    QMessageBox box(question.icon, question.title, question.text, question.buttons, parent);
    box.setDefaultButton(question.defaultButton);
    // button() gives null for a button not in question.buttons, so escapeButton must be one of
    // them.
    box.setEscapeButton(box.button(question.escapeButton));
    if (!question.iconPixmap.isNull())
        box.setIconPixmap(question.iconPixmap);
    if (!question.windowIcon.isNull())
        box.setWindowIcon(question.windowIcon);
    return QMessageBox::StandardButton(box.exec());
}

int SetupPrompts::runDialog(QDialog* dialog)
{
    return dialog->exec();
}

SetupPrompts* SetupPrompts::defaultPrompts()
{
    static SetupPrompts prompts;
    return &prompts;
}
