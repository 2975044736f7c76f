#pragma once
// SetupManagementWidget: the tabs of a setup editor. "Tires" and "Aero" have no content yet; all
// entries are edited in the table of the "Custom" tab. Disabled until it has a model.

#include <QWidget>

class QTabWidget;
class QTableView;
class QVBoxLayout;
class SetupModel;

class Ui_SetupManagementWidget
{
public:
    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);

    QVBoxLayout* verticalLayoutRight = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* tabTires = nullptr;
    QWidget* tabAero = nullptr;
    QTableView* tabCustom = nullptr;
};

class SetupManagementWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SetupManagementWidget(QWidget* parent = nullptr);
    ~SetupManagementWidget() override;

    Ui_SetupManagementWidget* form() const { return ui; }
    // The model shown in the Custom table (not owned); null disables the widget.
    void setSetupModel(SetupModel* model);
    SetupModel* getSetupModel() const;

private:
    Ui_SetupManagementWidget* ui;
};
