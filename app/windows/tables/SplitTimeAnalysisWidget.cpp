/*
 * Keeps a stack of run panels in step with the run selection. refreshRunSelection compares the
 * keys of runWidgets with the selected runs, drops and adds panels through removeRun and addRun,
 * then lets refreshLayout restore the order and turn painting back on. When the set of panels
 * changes, resetColumnCount comes before resetColumnSizes, because widths are compared over the
 * columns that then exist. The scroll layout keeps one stretch as its last item, and addRun and
 * refreshLayout both rely on that position.
 */
#include "windows/tables/SplitTimeAnalysisWidget.h"

#include "windows/tables/TableStyles.h"

#include "state/GlobalState.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

void Ui_SplitTimeAnalysisWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("SplitTimeAnalysisWidget"));
    widget->resize(400, 300);
    widget->setWindowIcon(QIcon(QStringLiteral(":/splittime32.png")));
    verticalLayout_5 = new QGridLayout(widget);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(0);
    verticalLayout_5->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(widget);
    label->setObjectName(QStringLiteral("label"));
    label->setAutoFillBackground(true);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Raised);
    label->setAlignment(Qt::AlignCenter);
    verticalLayout_5->addWidget(label, 0, 0);
    scrollArea = new QScrollArea(widget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(QRect(0, 0, 397, 297));
    scrollArea->setWidget(scrollAreaWidgetContents);
    // The scroll area shares grid cell (0, 0) with the label, so the two overlap and the stacking
    // order decides which is seen. The label fills its own background and hides the panels while
    // it is on top.
    verticalLayout_5->addWidget(scrollArea, 0, 0);
    retranslateUi(widget);
}

void Ui_SplitTimeAnalysisWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QCoreApplication::translate("SplitTimeAnalysisWidget", "Split Times"));
    label->setText(QCoreApplication::translate("SplitTimeAnalysisWidget", "Please select a session to see split times."));
}

SplitTimeAnalysisWidget::SplitTimeAnalysisWidget(QWidget* parent)
    : ResizeToFitTableWidget(parent)
    , ui(new Ui_SplitTimeAnalysisWidget)
{
    // Must precede setupUi, which already loads the window icon from these resources.
    initTableIcons();
    ui->setupUi(this);
    auto* frame = new QFrame();
    frame->setFrameStyle(0);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch pushes the panels to the top and has to stay the last item.
    layout->addStretch();
    // QScrollArea deletes its former widget when given a new one, so the pointer to the contents
    // made in setupUi is replaced right after.
    ui->scrollArea->setWidget(frame);
    ui->scrollAreaWidgetContents = frame;
    ui->label->raise();
    GlobalState* const state = GlobalState::instance();
    connect(state, &GlobalState::runChanged, this, &SplitTimeAnalysisWidget::refreshRunSelection);
    connect(state, &GlobalState::runSelectionChanged, this, &SplitTimeAnalysisWidget::refreshRunSelection);
    // Picks up runs that were selected before this view existed, for which no signal will arrive.
    refreshRunSelection();
}

SplitTimeAnalysisWidget::~SplitTimeAnalysisWidget()
{
    delete ui;
}

QVBoxLayout* SplitTimeAnalysisWidget::getScrollableLayout() const
{
    return qobject_cast<QVBoxLayout*>(ui->scrollArea->widget()->layout());
}

QLabel* SplitTimeAnalysisWidget::hintLabel() const
{
    return ui->label;
}

QScrollArea* SplitTimeAnalysisWidget::scrollArea() const
{
    return ui->scrollArea;
}

QList<RunSplitTimeAnalysisWidget*> SplitTimeAnalysisWidget::stackedRunWidgets() const
{
    QList<RunSplitTimeAnalysisWidget*> result;
    QVBoxLayout* const layout = getScrollableLayout();
    for (int i = 0; i < layout->count(); ++i) {
        // The stretch has no widget; the cast then yields null and the item is skipped.
        if (auto* widget = qobject_cast<RunSplitTimeAnalysisWidget*>(layout->itemAt(i)->widget()))
            result.append(widget);
    }
    return result;
}

// Runs with 3 and 5 splits give 5; an empty selection gives 0. The count comes from the selection
// and not from runWidgets, so it can already include a run whose panel is still to be added.
int SplitTimeAnalysisWidget::getSplitCount() const
{
    int count = 0;
    for (JyxReference<Run> const& run : GlobalState::instance()->getSelectedRuns())
        count = std::max(count, run->getSplitCount(true));
    return count;
}

// Creates a new panel on each call and does not store it; addRun does that. The signals are
// connected last, so width changes during the first fill do not reach the other panels. addRun
// evens out the widths afterwards.
QPointer<RunSplitTimeAnalysisWidget> SplitTimeAnalysisWidget::getRunWidget(JyxReference<Run> const& run)
{
    QPointer<RunSplitTimeAnalysisWidget> widget(new RunSplitTimeAnalysisWidget(this));
    widget->setSplitCount(getSplitCount());
    widget->setRun(run);
    connect(widget.data(), &RunSplitTimeAnalysisWidget::columnResized, this,
            &SplitTimeAnalysisWidget::handleColumnResized);
    connect(widget.data(), &RunSplitTimeAnalysisWidget::requestSplitRecount, this,
            &SplitTimeAnalysisWidget::resetColumnCount);
    return widget;
}

void SplitTimeAnalysisWidget::addRun(JyxReference<Run> const& run)
{
    QPointer<RunSplitTimeAnalysisWidget> const widget = getRunWidget(run);
    // The panel has to be in the map before the two resets below, which reach panels only through
    // runWidgets.
    runWidgets.insert(run, widget);
    QVBoxLayout* const layout = getScrollableLayout();
    // The index just before the stretch: with two panels and the stretch, count() is 3 and the new
    // panel goes to index 2.
    layout->insertWidget(layout->count() - 1, widget);
    widget->show();
    resetColumnCount();
    resetColumnSizes();
}

void SplitTimeAnalysisWidget::removeRun(JyxReference<Run> const& run)
{
    QPointer<RunSplitTimeAnalysisWidget> const widget = runWidgets.take(run);
    if (widget) {
        widget->hide();
        getScrollableLayout()->removeWidget(widget);
        // Deletion waits for the event loop, because the signal that led here may also be handled
        // by this very panel.
        widget->deleteLater();
    }
    runWidgets.remove(run);
    resetColumnCount();
    resetColumnSizes();
}

void SplitTimeAnalysisWidget::refreshRunSelection()
{
    // A copy of the keys, so removeRun can change the map during the loop.
    QList<JyxReference<Run>> const shown = runWidgets.keys();
    QList<JyxReference<Run>> const selected = GlobalState::instance()->getSelectedRuns();
    // Painting stays off until refreshLayout enables it again, so that call must be reached on
    // every path, even when nothing was added.
    setUpdatesEnabled(false);
    for (JyxReference<Run> const& run : shown) {
        if (!selected.contains(run))
            removeRun(run);
    }
    bool added = false;
    for (JyxReference<Run> const& run : selected) {
        if (!runWidgets.contains(run)) {
            addRun(run);
            added = true;
        }
    }
    refreshLayout(added);
    if (selected.isEmpty())
        ui->label->raise();
    else
        ui->label->lower();
}

// Restores selection order after additions, since addRun puts each new panel at the bottom. With A
// and C shown and A, B, C selected, the stack is first A, C, B and is rebuilt here as A, B, C.
// Without additions it only turns painting back on.
void SplitTimeAnalysisWidget::refreshLayout(bool runsAdded)
{
    setUpdatesEnabled(false);
    if (runsAdded) {
        QVBoxLayout* const layout = getScrollableLayout();
        // takeAt hands over ownership of the stretch item, so it must be deleted here; a new one
        // is added after the panels.
        delete layout->takeAt(layout->count() - 1);
        for (QPointer<RunSplitTimeAnalysisWidget> const& widget : runWidgets) {
            if (widget)
                layout->removeWidget(widget);
        }
        for (JyxReference<Run> const& run : GlobalState::instance()->getSelectedRuns()) {
            QPointer<RunSplitTimeAnalysisWidget> const widget = runWidgets.value(run);
            if (widget)
                layout->addWidget(widget);
        }
        layout->addStretch();
    }
    setUpdatesEnabled(true);
}

void SplitTimeAnalysisWidget::resetColumnCount()
{
    int const count = getSplitCount();
    for (QPointer<RunSplitTimeAnalysisWidget> const& widget : runWidgets) {
        if (widget)
            widget->setSplitCount(count);
    }
}

// Gives each column the largest width it has in any panel: 60, 75 and 70 all become 75. A panel
// lacking the column does not count towards the maximum.
void SplitTimeAnalysisWidget::resetColumnSizes()
{
    int columns = 0;
    for (QPointer<RunSplitTimeAnalysisWidget> const& widget : runWidgets) {
        if (widget)
            columns = std::max(columns, widget->columnCount());
    }
    for (int column = 0; column < columns; ++column) {
        int width = 0;
        for (QPointer<RunSplitTimeAnalysisWidget> const& widget : runWidgets) {
            if (widget && column < widget->columnCount())
                width = std::max(width, widget->columnWidth(column));
        }
        for (QPointer<RunSplitTimeAnalysisWidget> const& widget : runWidgets) {
            if (widget)
                widget->resizeColumn(column, width);
        }
    }
}

void SplitTimeAnalysisWidget::handleColumnResized(int logicalIndex, int, int newSize)
{
    // The loop includes the panel that sent the signal. Its width already matches, so it emits
    // nothing more, and the nested calls from the other panels end the same way once all are
    // equal.
    for (QPointer<RunSplitTimeAnalysisWidget> const& widget : runWidgets) {
        if (widget)
            widget->resizeColumn(logicalIndex, newSize);
    }
}

void SplitTimeAnalysisWidget::showEvent(QShowEvent* event)
{
    ResizeToFitTableWidget::showEvent(event);
    refreshRunSelection();
}

void SplitTimeAnalysisWidget::retranslateUi()
{
    ui->retranslateUi(this);
}
