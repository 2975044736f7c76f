/*
 * Builds a tab widget whose third page is a table, and connects that table to a SetupModel given
 * from outside. The table itself holds the model pointer: setSetupModel writes it there and
 * getSetupModel reads it back, so the widget keeps no second copy that could differ.
 */
#include "windows/library/SetupManagementWidget.h"

#include "windows/library/SetupModel.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

void Ui_SetupManagementWidget::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("SetupManagementWidget"));
    widget->resize(400, 300);
    verticalLayoutRight = new QVBoxLayout(widget);
    verticalLayoutRight->setObjectName(QStringLiteral("verticalLayoutRight"));
    verticalLayoutRight->setSpacing(0);
    verticalLayoutRight->setContentsMargins(0, 0, 0, 0);
    tabWidget = new QTabWidget(widget);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setDocumentMode(false);
    tabTires = new QWidget();
    tabTires->setObjectName(QStringLiteral("tabTires"));
    tabWidget->addTab(tabTires, QIcon(QStringLiteral(":/tire16.png")), QString());
    tabAero = new QWidget();
    tabAero->setObjectName(QStringLiteral("tabAero"));
    tabWidget->addTab(tabAero, QIcon(QStringLiteral(":/aero16.png")), QString());
    tabCustom = new QTableView();
    tabCustom->setObjectName(QStringLiteral("tabCustom"));
    tabCustom->setFrameShape(QFrame::NoFrame);
    tabCustom->horizontalHeader()->setStretchLastSection(true);
    tabWidget->addTab(tabCustom, QIcon(QStringLiteral(":/custom16.png")), QString());
    // Opens on the table, index 2. The indexes follow the order of the addTab calls, and
    // retranslateUi uses the same numbers, so a new tab in between shifts both.
    tabWidget->setCurrentIndex(2);
    verticalLayoutRight->addWidget(tabWidget);
    retranslateUi(widget);
}

void Ui_SetupManagementWidget::retranslateUi(QWidget*)
{
    tabWidget->setTabText(0, QCoreApplication::translate("SetupManagementWidget", "Tires"));
    tabWidget->setTabText(1, QCoreApplication::translate("SetupManagementWidget", "Aero"));
    tabWidget->setTabText(2, QCoreApplication::translate("SetupManagementWidget", "Custom"));
}

SetupManagementWidget::SetupManagementWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_SetupManagementWidget)
{
    ui->setupUi(this);
    setEnabled(false);
}

SetupManagementWidget::~SetupManagementWidget()
{
    // Frees only the struct of pointers; the widgets belong to their Qt parents and go with this
    // widget.
    delete ui;
}

// Null only disables the widget: the table keeps the model it had, and getSetupModel goes on
// returning it.
void SetupManagementWidget::setSetupModel(SetupModel* model)
{
    if (!model) {
        setEnabled(false);
        return;
    }
    ui->tabCustom->setModel(model);
    // Names are shown whole; the values take the rest of the width.
    ui->tabCustom->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setEnabled(true);
}

SetupModel* SetupManagementWidget::getSetupModel() const
{
    // Null before a model is set.
    return qobject_cast<SetupModel*>(ui->tabCustom->model());
}
