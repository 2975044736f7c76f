#pragma once
// One run in the split-time view: a small header (driver icon, driver name, start of the run)
// above the run's split-time table. The widget observes its run and the run's driver; it sizes
// itself to its table (the table sizes itself to its content) plus the 20 px header.

#include "windows/tables/RunSplitTimeAnalysisTable.h"

#include "widgets/JyxWidget.h"

#include "model/entities/Driver.h"
#include "model/entities/Run.h"
#include "model/foundation/SimpleChangeMonitor.h"

class ElidedLabel;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

struct Ui_RunSplitTimeAnalysisWidget
{
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* frameSessionHeader = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* labelDriverIcon = nullptr;
    ElidedLabel* labelDriver = nullptr;
    ElidedLabel* labelSessionDate = nullptr;
    RunSplitTimeAnalysisTable* tableSplits = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class RunSplitTimeAnalysisWidget : public JyxWidget, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    explicit RunSplitTimeAnalysisWidget(QWidget* parent = nullptr);
    ~RunSplitTimeAnalysisWidget() override;

    void setRun(JyxReference<Run> const& run);
    JyxReference<Run> getRun() const { return run; }
    void setSplitCount(int count);
    void resizeColumn(int column, int width);
    int columnCount() const;
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    void resetHeader();
    void retranslateUi() {}

    RunSplitTimeAnalysisTable* table() const;
    ElidedLabel* driverLabel() const;
    ElidedLabel* dateLabel() const;
    QLabel* driverIconLabel() const;
    QWidget* headerFrame() const;

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

signals:
    void columnResized(int logicalIndex, int oldSize, int newSize);
    void requestSplitRecount();

public slots:
    void handleMaximumHeightChanged();
    void resetHeaderSize();
    void handleRunChanged(JyxReference<Run> const& changed);

protected:
    void changeEvent(QEvent* event) override;

private:
    void detach();
    QString driverText() const;

    JyxReference<Run> run;
    JyxReference<Driver> driver;
    int splitCount = 0;
    Ui_RunSplitTimeAnalysisWidget* ui;
};
