#pragma once
// The questions the setup windows put to the user and the settings dialogs they run, behind one
// seam: the program asks with modal message boxes and runs the dialogs modally, tests answer from
// a script. A window holds a pointer it does not own; the default
// instance (defaultPrompts) lives for the whole process. GUI thread only.

#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QString>

class QDialog;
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
        // Shown instead of the icon's picture when not null.
        QPixmap iconPixmap = QPixmap();
        QIcon windowIcon = QIcon();
    };

    virtual ~SetupPrompts() = default;

    // Asks modally (parent: `parent`) and returns the button chosen.
    virtual QMessageBox::StandardButton ask(QWidget* parent, Question const& question);
    // Runs the dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int runDialog(QDialog* dialog);

    static SetupPrompts* defaultPrompts();
};
