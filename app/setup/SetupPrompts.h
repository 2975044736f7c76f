#pragma once
// The questions the setup windows put to the user, behind one seam: the program asks with modal
// message boxes, tests answer from a script. A window holds a pointer it does not own; the default
// instance (defaultPrompts) lives for the whole process. GUI thread only.

#include <QMessageBox>
#include <QString>

class QWidget;

class SetupPrompts
{
public:
    struct Question
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton escapeButton;
    };

    virtual ~SetupPrompts() = default;

    // Asks modally (parent: `parent`) and returns the button chosen.
    virtual QMessageBox::StandardButton ask(QWidget* parent, Question const& question);

    static SetupPrompts* defaultPrompts();
};
