/*
 * Builds the dialog and keeps its linked boxes consistent. The old circumference is the reference:
 * editing either circumference recalculates the percentage, and editing the percentage
 * recalculates the new circumference. Each slot blocks the signals of the box it writes, so one
 * edit causes one update. OK accepts the dialog, after which getRatio reads the result from the
 * two circumference boxes.
 */
#include "UpdateCircumferenceWindow.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The form struct is no QObject and has no tr of its own; this supplies the dialog's class name as
// translation context.
QString tr(char const* text)
{
    return QCoreApplication::translate("UpdateCircumferenceWindow", text);
}

QDoubleSpinBox* spinBox(char const* name, double minimum, double maximum, double value, QString const& suffix)
{
    auto* spin = new QDoubleSpinBox;
    spin->setObjectName(QLatin1String(name));
    spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spin->setAccelerated(true);
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    spin->setDecimals(1);
    spin->setSingleStep(0.1);
    // The range must precede the value: a new box ends at 99.99 and would clamp 820 to that.
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setSuffix(suffix);
    return spin;
}

QLabel* arrow(char const* name)
{
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setPixmap(QPixmap(QStringLiteral(":/next.png")));
    return label;
}

} // namespace

void Ui_UpdateCircumferenceWindow::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("UpdateCircumferenceWindow"));
    dialog->setWindowTitle(tr("Update Wheel Circumference"));
    dialog->setWindowIcon(QIcon(QStringLiteral(":/measuretire16.png")));
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Before")), 0, 1);
    grid->addWidget(new QLabel(tr("After")), 0, 3);
    grid->addWidget(new QLabel(tr("Scale Value")), 1, 0);
    doubleSpinBoxOldCircumference = spinBox("doubleSpinBoxOldCircumference", 1, 1e6, 820, QString());
    doubleSpinBoxNewCircumference = spinBox("doubleSpinBoxNewCircumference", 1, 1e6, 820, QString());
    grid->addWidget(doubleSpinBoxOldCircumference, 1, 1);
    grid->addWidget(arrow("labelArrow1"), 1, 2);
    grid->addWidget(doubleSpinBoxNewCircumference, 1, 3);
    grid->addWidget(new QLabel(tr("Percentage")), 2, 0);
    // Minimum and maximum are both 100, so the reference percentage cannot move.
    doubleSpinBoxOldPercentage = spinBox("doubleSpinBoxOldPercentage", 100, 100, 100, QStringLiteral(" %"));
    doubleSpinBoxOldPercentage->setReadOnly(true);
    doubleSpinBoxNewPercentage = spinBox("doubleSpinBoxNewPercentage", 0.1, 1e8, 100, QStringLiteral(" %"));
    grid->addWidget(doubleSpinBoxOldPercentage, 2, 1);
    grid->addWidget(arrow("labelArrow2"), 2, 2);
    grid->addWidget(doubleSpinBoxNewPercentage, 2, 3);
    layout->addLayout(grid);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    // Must come last: slots are matched by object name among the dialog's children, and the grid's
    // widgets become children only when addLayout attaches the grid. The starting values set above
    // therefore trigger no slot.
    QMetaObject::connectSlotsByName(dialog);
}

UpdateCircumferenceWindow::UpdateCircumferenceWindow(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_UpdateCircumferenceWindow)
{
    ui->setupUi(this);
}

UpdateCircumferenceWindow::~UpdateCircumferenceWindow()
{
    // Frees only the struct of pointers; the widgets are the dialog's children and go with it.
    delete ui;
}

// 820 before and 410 after give 0.5.
double UpdateCircumferenceWindow::getRatio() const
{
    double oldCircumference = ui->doubleSpinBoxOldCircumference->value();
    return oldCircumference == 0 ? 0 : ui->doubleSpinBoxNewCircumference->value() / oldCircumference;
}

void UpdateCircumferenceWindow::on_doubleSpinBoxOldCircumference_valueChanged(double oldCircumference)
{
    if (oldCircumference == 0)
        return;
    QSignalBlocker blocker(ui->doubleSpinBoxNewPercentage);
    // The new circumference stays as entered: with 820 there, changing the old one to 800 shows
    // 102.5 %.
    ui->doubleSpinBoxNewPercentage->setValue(ui->doubleSpinBoxNewCircumference->value() * 100 / oldCircumference);
}

void UpdateCircumferenceWindow::on_doubleSpinBoxNewCircumference_valueChanged(double newCircumference)
{
    double oldCircumference = ui->doubleSpinBoxOldCircumference->value();
    if (oldCircumference == 0)
        return;
    // Unblocked, the rounded percentage would overwrite the entry: 821 against 820 shows 100.1 %,
    // which would turn 821 into 820.8.
    QSignalBlocker blocker(ui->doubleSpinBoxNewPercentage);
    ui->doubleSpinBoxNewPercentage->setValue(newCircumference * 100 / oldCircumference);
}

void UpdateCircumferenceWindow::on_doubleSpinBoxNewPercentage_valueChanged(double newPercentage)
{
    QSignalBlocker blocker(ui->doubleSpinBoxNewCircumference);
    // The box rounds to one decimal and clamps to its range, and getRatio uses that stored value:
    // 33.3 % of 820 is 273.06, kept as 273.1.
    ui->doubleSpinBoxNewCircumference->setValue(ui->doubleSpinBoxOldCircumference->value() * newPercentage / 100);
}

void UpdateCircumferenceWindow::on_buttonBox_clicked(QAbstractButton* button)
{
    // Tested by role, so any button other than OK rejects the dialog.
    if (ui->buttonBox->buttonRole(button) != QDialogButtonBox::AcceptRole) {
        done(Rejected);
        return;
    }
    if (getRatio() != 0) {
        done(Accepted);
        return;
    }
    QMessageBox::warning(this, QStringLiteral("Invalid Circumference"),
        QStringLiteral("Circumference must be greater than zero"), QMessageBox::Ok);
}
