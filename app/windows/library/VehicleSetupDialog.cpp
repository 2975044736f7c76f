/*
 * Edits one setup of a vehicle in a modal dialog and can fill the table from another setup of the
 * same vehicle. Callers use editSetup, which copies their map into a SetupModel, runs the dialog
 * and writes the result back only on OK. Choosing an existing setup replaces the model, so the one
 * read at the end may differ from the one handed in, and the clean-up has to cope with both.
 */
#include "windows/library/VehicleSetupDialog.h"

#include "windows/library/SetupManagementWidget.h"
#include "windows/library/SetupModel.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must not be used inside a namespace, so it sits in a function at global scope.
static void registerLibraryResources()
{
    Q_INIT_RESOURCE(library);
}

void Ui_VehicleSetupDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("VehicleSetupDialog"));
    dialog->resize(545, 338);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    setup = new SetupManagementWidget(dialog);
    setup->setObjectName(QStringLiteral("setup"));
    setup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout->addWidget(setup, 1);
    line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);
    horizontalLayout = new QHBoxLayout();
    btnSetups = new QToolButton(dialog);
    btnSetups->setObjectName(QStringLiteral("btnSetups"));
    btnSetups->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnSetups->setPopupMode(QToolButton::MenuButtonPopup);
    btnSetups->setArrowType(Qt::DownArrow);
    btnSetups->setAutoRaise(false);
    btnSetups->setLayoutDirection(Qt::LeftToRight);
    horizontalLayout->addWidget(btnSetups);
    horizontalLayout->addStretch(1);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    horizontalLayout->addWidget(buttonBox);
    verticalLayout->addLayout(horizontalLayout);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    retranslateUi(dialog);
}

void Ui_VehicleSetupDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("VehicleSetupDialog", "Edit Setup"));
    btnSetups->setText(QCoreApplication::translate("VehicleSetupDialog", "Copy From Existing Setup"));
}

VehicleSetupDialog::VehicleSetupDialog(SetupModel* model, JyxReference<Vehicle> vehicle, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_VehicleSetupDialog)
    , model(model)
    , vehicle(vehicle)
{
    // Goes before setupUi, which creates the setup widget and with it icons loaded from resource
    // paths.
    registerLibraryResources();
    ui->setupUi(this);
    // A vehicle is required, as the next lines read its setups; editSetup turns a null one away
    // before it gets here.
    Q_ASSERT(vehicle);
    menu = new QMenu(this);
    // The action's text is the setup's name, and on_existingSetup_clicked uses it as the key for
    // the lookup.
    for (QString const& name : vehicle->getSetups().keys())
        menu->addAction(name);
    connect(menu, &QMenu::triggered, this, &VehicleSetupDialog::on_existingSetup_clicked);
    ui->btnSetups->setMenu(menu);
    ui->setup->setSetupModel(model);
    connect(this, &QDialog::accepted, this, &VehicleSetupDialog::on_VehicleSetupDialog_accepted);
    connect(this, &QDialog::rejected, this, &VehicleSetupDialog::on_VehicleSetupDialog_rejected);
}

VehicleSetupDialog::~VehicleSetupDialog()
{
    delete ui;
}

void VehicleSetupDialog::on_existingSetup_clicked(QAction* action)
{
    // A local copy is enough, because SetupModel copies the map it is given.
    QMap<QString, QString> const chosen = vehicle->getSetup(action->text());
    // The table still shows the old model until setSetupModel below, so it is deleted only once
    // control is back in the event loop.
    if (model)
        model->deleteLater();
    // Without a parent the dialog itself owns the new model, so it cannot outlive both.
    QObject* owner = parent() ? parent() : this;
    // The chosen setup replaces all entries, it is not merged into them, and it becomes the state
    // that revert goes back to.
    model = new SetupModel(&chosen, owner);
    ui->setup->setSetupModel(model);
}

void VehicleSetupDialog::on_VehicleSetupDialog_accepted()
{
    if (model)
        model->submit();
}

void VehicleSetupDialog::on_VehicleSetupDialog_rejected()
{
    if (model)
        model->revert();
}

// Returns false without showing a dialog when there is no vehicle, and false on Cancel; setup is
// left untouched in both cases.
bool VehicleSetupDialog::editSetup(JyxReference<Vehicle> const& vehicle, QMap<QString, QString>& setup, QWidget* parent)
{
    if (!vehicle)
        return false;
    // A QPointer turns null when its object is deleted, which happens to this model if the user
    // copies an existing setup.
    QPointer<SetupModel> given = new SetupModel(&setup, parent);
    VehicleSetupDialog dialog(given, vehicle, parent);
    bool const accepted = dialog.exec() == QDialog::Accepted;
    QPointer<SetupModel> const current = dialog.getSetupModel();
    // The map must be read before the models are deleted below.
    if (accepted && current)
        setup = current->getSetup();
    // If the model was not replaced, both pointers name the same object: the first delete clears
    // given, and the second then deletes null, which does nothing. Deleting here, before the
    // dialog is destroyed, also removes the model from its owner, so it is not deleted twice.
    delete current.data();
    delete given.data();
    return accepted;
}
