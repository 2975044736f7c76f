#pragma once
// VehicleSetupDialog: the "Edit Setup" dialog around a SetupManagementWidget. "Copy From Existing
// Setup" replaces the whole setup being edited by one of the vehicle's stored setups: the
// current model is deleted from the event loop and a new one, starting from a copy of the stored
// setup, takes its place. OK submits the current model, Cancel (or closing) reverts it; the caller
// reads the current model (getSetupModel(), not the one it passed in) after the dialog was
// accepted and before it is destroyed.

#include "windows/library/SetupModel.h"

#include "model/entities/Vehicle.h"
#include "model/foundation/JyxReference.h"

#include <QDialog>
#include <QMap>
#include <QPointer>

class QAction;
class QDialogButtonBox;
class QFrame;
class QHBoxLayout;
class QMenu;
class QToolButton;
class QVBoxLayout;
class SetupManagementWidget;

class Ui_VehicleSetupDialog
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    SetupManagementWidget* setup = nullptr;
    QFrame* line = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* btnSetups = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

class VehicleSetupDialog : public QDialog
{
    Q_OBJECT

public:
    // The vehicle must not be null; the model stays owned by its QObject parent.
    VehicleSetupDialog(SetupModel* model, JyxReference<Vehicle> vehicle, QWidget* parent);
    ~VehicleSetupDialog() override;

    Ui_VehicleSetupDialog* form() const { return ui; }
    QMenu* setupsMenu() const { return menu; }
    SetupModel* getSetupModel() const { return model; }

    // Runs the dialog on a copy of `setup`; when it is accepted the edited setup replaces `setup`
    // and the result is true. The editor the session properties dialog uses.
    static bool editSetup(JyxReference<Vehicle> const& vehicle, QMap<QString, QString>& setup, QWidget* parent);

public slots:
    void on_existingSetup_clicked(QAction* action);
    void on_VehicleSetupDialog_accepted();
    void on_VehicleSetupDialog_rejected();

private:
    Ui_VehicleSetupDialog* ui;
    QPointer<SetupModel> model;
    JyxReference<Vehicle> vehicle;
    QMenu* menu;
};
