#pragma once
// The split-times view: one RunSplitTimeAnalysisWidget per selected run, stacked in the order of
// GlobalState::getSelectedRuns() inside a scroll area, with a hint over the view when no run is
// selected. All tables share one column count (the largest split count of the selected runs)
// and one width per column, so sector columns line up; a user's resize of a column in one table
// is repeated in every other.

#include "windows/tables/RunSplitTimeAnalysisWidget.h"

#include "widgets/TableHost.h"

#include "model/entities/Run.h"

#include <QMap>
#include <QPointer>

class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

struct Ui_SplitTimeAnalysisWidget
{
    QGridLayout* verticalLayout_5 = nullptr;
    QLabel* label = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class SplitTimeAnalysisWidget : public ResizeToFitTableWidget
{
    Q_OBJECT

public:
    explicit SplitTimeAnalysisWidget(QWidget* parent = nullptr);
    ~SplitTimeAnalysisWidget() override;

    QVBoxLayout* getScrollableLayout() const;
    int getSplitCount() const;
    QPointer<RunSplitTimeAnalysisWidget> getRunWidget(JyxReference<Run> const& run);
    void addRun(JyxReference<Run> const& run);
    void removeRun(JyxReference<Run> const& run);
    void refreshLayout(bool runsAdded);
    void retranslateUi() override;

    // The run widgets in stack order (top first), and the hint label.
    QList<RunSplitTimeAnalysisWidget*> stackedRunWidgets() const;
    QLabel* hintLabel() const;
    QScrollArea* scrollArea() const;

public slots:
    void refreshRunSelection();
    void resetColumnCount();
    void resetColumnSizes();
    void handleColumnResized(int logicalIndex, int oldSize, int newSize);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui_SplitTimeAnalysisWidget* ui;
    QMap<JyxReference<Run>, QPointer<RunSplitTimeAnalysisWidget>> runWidgets;
};
