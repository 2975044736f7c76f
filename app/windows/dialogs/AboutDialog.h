#pragma once
// AboutDialog: the program's name and version, acknowledgements, and the software-update button,
// whose text, enabled state and wait animation follow the update manager's state; a click starts
// a new check. The update manager is the main window's (not owned); the store handle is only
// held for the dialog's lifetime.

#include "model/foundation/JyxReference.h"
#include "update/UpdateManager.h"

#include <QDialog>

class QDialogButtonBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class Store;
class WaitButton;

class Ui_AboutDialog
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelIcon = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* labelPellwick = nullptr;
    WaitButton* buttonCheckForUpdates = nullptr;
    QFrame* verticalFrame = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* labelSpecialThanks = nullptr;
    QLabel* labelLongText = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(UpdateManager* updateManager, JyxReference<Store> const& store, QWidget* parent = nullptr);
    ~AboutDialog() override;

    Ui_AboutDialog* form() const { return ui; }

public slots:
    void updateStateChanged(UpdateManager::State state);
    void setToMinimumSize();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_buttonCheckForUpdates_clicked();

private:
    void setTexts();

    Ui_AboutDialog* ui;
    UpdateManager* m_updateManager;
    JyxReference<Store> m_store;
};
