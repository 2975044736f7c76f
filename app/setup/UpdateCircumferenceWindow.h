#pragma once
// Turns a wheel circumference before and after a change, or the change as a percentage, into one
// scale factor (getRatio, read after the dialog was accepted). The circumferences carry no unit;
// only their quotient leaves the dialog. Every value lives in the controls. GUI thread only.

#include <QDialog>

class QAbstractButton;
class QDialogButtonBox;
class QDoubleSpinBox;

struct Ui_UpdateCircumferenceWindow
{
    QDoubleSpinBox* doubleSpinBoxOldCircumference;
    QDoubleSpinBox* doubleSpinBoxNewCircumference;
    QDoubleSpinBox* doubleSpinBoxOldPercentage;
    QDoubleSpinBox* doubleSpinBoxNewPercentage;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog);
};

class UpdateCircumferenceWindow : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateCircumferenceWindow(QWidget* parent = nullptr);
    ~UpdateCircumferenceWindow() override;

    // New circumference divided by the old one; 0 when the old one is 0.
    double getRatio() const;
    Ui_UpdateCircumferenceWindow* form() const { return ui; }

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_doubleSpinBoxOldCircumference_valueChanged(double oldCircumference);
    void on_doubleSpinBoxNewCircumference_valueChanged(double newCircumference);
    void on_doubleSpinBoxNewPercentage_valueChanged(double newPercentage);

private:
    Ui_UpdateCircumferenceWindow* ui;
};
