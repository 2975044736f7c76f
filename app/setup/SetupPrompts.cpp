#include "SetupPrompts.h"

#include <QPushButton>

QMessageBox::StandardButton SetupPrompts::ask(QWidget* parent, Question const& question)
{
    QMessageBox box(question.icon, question.title, question.text, question.buttons, parent);
    box.setDefaultButton(question.defaultButton);
    box.setEscapeButton(box.button(question.escapeButton));
    return QMessageBox::StandardButton(box.exec());
}

SetupPrompts* SetupPrompts::defaultPrompts()
{
    static SetupPrompts prompts;
    return &prompts;
}
