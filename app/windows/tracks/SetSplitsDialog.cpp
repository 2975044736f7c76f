#include "windows/tracks/SetSplitsDialog.h"

#include "windows/tracks/LapTraceWidget.h"
#include "windows/tracks/SplitPointForms.h"
#include "windows/tracks/TrackPrompts.h"

#include "settings/JyxSettings.h"
#include "widgets/Labels.h"
#include "widgets/ListViews.h"

#include "model/channels/ChannelOrder.h"
#include "model/entities/Driver.h"
#include "model/entities/SortPredicates.h"
#include "model/platform/Icons.h"
#include "model/values/Units.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QListWidget>
#include <QMetaObject>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The trace's width, four fifths of the designed one, kept when the left side grows.
constexpr int TRACE_WIDTH = 4 * Ui_SetSplitsDialog::DESIGNED_WIDTH / 5;

// The progress dialogs: window-modal over the dialog, shown once the work lasts a second.
void setUpProgress(QProgressDialog& progress)
{
    progress.setMinimumDuration(1000);
    progress.setWindowModality(Qt::WindowModal);
    TrackPrompts::observeProgress(&progress);
}

} // namespace

SetSplitsDialog::SetSplitsDialog(JyxReference<Store> const& store, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_SetSplitsDialog)
    , distanceFormat(Channel::getNewFormatterByType(Channel::TYPE_DISTANCE))
    , store(store)
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
                   & ~Qt::WindowContextHelpButtonHint);
    ui->labelSpeedPlot->setText(
        QStringLiteral("<html><head/><body><p><img src=\":/information32.png\"/></p><p>%1</p></body></html>")
            .arg(tr("Use the speed plot to add a start/finish line.")));

    toolbar = new QToolBar(ui->pageSplitList);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setFloatable(false);
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actionDelete = toolbar->addAction(getIcon(QStringLiteral("delete")), tr("Delete"));
    actionDelete->setEnabled(false);
    ui->splitListLayout->addWidget(toolbar);

    connect(actionDelete, &QAction::triggered, this, &SetSplitsDialog::handleDeleteSplit);
    connect(ui->listSplits->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SetSplitsDialog::listSelectionChanged);
    connect(ui->lapTrace, &LapTraceWidget::runChosen, this, &SetSplitsDialog::handleRunChosen);
    connect(ui->lapTrace, &LapTraceWidget::traceValidityChanged, this, &SetSplitsDialog::setTraceVisibility);
    ui->lapTrace->setStore(store);
    setTrackName(QString());
}

SetSplitsDialog::~SetSplitsDialog()
{
    delete ui;
}

LapTraceWidget* SetSplitsDialog::lapTrace() const
{
    return ui->lapTrace;
}

void SetSplitsDialog::setTrackName(QString const& name)
{
    // The whole name in the large type, wrapped between its words, the left side as wide as its
    // longest word. Only a word wider than the widest left side is cut; the tool tip has it whole.
    ElidedLabel* const label = ui->labelTrackName;
    QFontMetrics const metrics(label->font());
    int const widest = widestLeftSide();
    QString shown = name;
    QList<QRegularExpressionMatch> words;
    for (QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\S+")).globalMatch(name);
         it.hasNext();)
        words.prepend(it.next()); // last first: replacing one keeps the places of those before it
    int longest = 0;
    for (QRegularExpressionMatch const& word : qAsConst(words)) {
        int const width = metrics.horizontalAdvance(word.captured());
        if (width > widest)
            shown.replace(word.capturedStart(), word.capturedLength(),
                          metrics.elidedText(word.captured(), Qt::ElideRight, widest));
        longest = std::max(longest, std::min(width, widest));
    }
    label->setText(shown);
    label->setMinimumWidth(longest);
    label->setToolTip(name);
    label->setVisible(!name.isEmpty());
    widenLeftSide();
}

int SetSplitsDialog::dialogWidthFor(int leftSide) const
{
    QMargins const margins = ui->verticalLayout->contentsMargins();
    return leftSide + TRACE_WIDTH + margins.left() + margins.right() + ui->splitter->handleWidth();
}

int SetSplitsDialog::widestLeftSide() const
{
    // As wide as the trace at most, and within the screen beside it, but always half the trace's
    // width (a dialog of some 860 pixels, which every screen takes) and the width the runs on offer
    // need.
    QScreen const* const screen = this->screen();
    int const room = screen ? screen->availableGeometry().width() - dialogWidthFor(0) : TRACE_WIDTH;
    int const widest = std::min(TRACE_WIDTH, std::max(TRACE_WIDTH / 2, room));
    return std::max(ui->comboSelectedRun->minimumWidth(), widest);
}

void SetSplitsDialog::widenLeftSide()
{
    // Before the dialog shows: once shown, its size is the user's.
    if (isVisible())
        return;
    int const nameWidth = ui->labelTrackName->isHidden() ? 0 : ui->labelTrackName->minimumWidth();
    int const leftSide = std::max(ui->comboSelectedRun->minimumWidth(), nameWidth);
    resize(std::max(int(Ui_SetSplitsDialog::DESIGNED_WIDTH), dialogWidthFor(leftSide)), height());
}

bool SetSplitsDialog::setTrackLayout(JyxReference<TrackLayout> const& layout)
{
    trackLayout = layout;
    setTrackName(layout ? layout->getName() : QString());

    RunList runs = layout && store ? store->getRuns(layout) : RunList();
    std::sort(runs.begin(), runs.end(), runsLessThanByTrackLayoutsThenStart);

    double const minimum = Run::getMinimumViableGPSQuality(JyxSettings::getMode());
    // Each run's quality is worked out once: the trace widget's search takes it from here.
    QHash<JyxReference<Run>, double> qualities;
    {
        // The combo has no current run until the trace widget has chosen one (handleRunChosen).
        QSignalBlocker const quiet(ui->comboSelectedRun);
        QProgressDialog progress(tr("Finding all track data") + QStringLiteral(" ..."), tr("Cancel"), 0,
                                 runs.size(), this);
        setUpProgress(progress);
        for (int i = 0; i < runs.size(); ++i) {
            progress.setValue(i);
            if (progress.wasCanceled())
                return false;
            RunRef const& run = runs.at(i);
            double const quality = run->getGPSQuality();
            qualities.insert(run, quality);
            if (quality < minimum)
                continue;
            QString const start = QLocale().toString(run->getStartTime(), QLocale::ShortFormat);
            JyxReference<Driver> const driver = run->getDriver();
            QString const text = driver ? tr("%1 on %2").arg(driver->getName(), start) : start;
            ui->comboSelectedRun->addItem(text);
            ui->comboSelectedRun->setItemData(ui->comboSelectedRun->count() - 1, QVariant::fromValue(run), RUN_ROLE);
        }
        progress.setValue(runs.size());
        ui->comboSelectedRun->setCurrentIndex(-1);
        // The left side widens to the longest run offered ("driver on date"), within reason.
        QComboBox* const combo = ui->comboSelectedRun;
        combo->setMinimumWidth(std::min(comboBoxWidthForItems(combo),
                                        comboBoxWidthFor(combo, QString(MAXIMUM_RUN_TEXT, QLatin1Char('x')))));
        // The dialog grows with it, so that the trace keeps its share of the designed width.
        widenLeftSide();
    }
    if (runs.isEmpty()) {
        ui->comboSelectedRun->setEnabled(false);
        ui->listSplits->setEnabled(false);
    }

    QProgressDialog busy(tr("Finding best run ..."), tr("Cancel"), 0, 0, this);
    setUpProgress(busy);
    if (ui->lapTrace->setTrackLayout(layout, &busy, qualities))
        ui->stackedTraceWidget->setCurrentWidget(ui->pageLapTrace);
    else if (busy.wasCanceled())
        return false;
    else
        ui->stackedTraceWidget->setCurrentWidget(ui->pageNoDataLabel);
    return true;
}

// ---- Runs ----------------------------------------------------------------------------------------

void SetSplitsDialog::handleRunChosen(RunRef run)
{
    // The combo follows the trace widget's choice: the widget shows that run already, so the
    // combo's own change is not acted on (which would set the same run again or, for a run not on
    // offer, take the trace away).
    QSignalBlocker const quiet(ui->comboSelectedRun);
    for (int i = 0; i < ui->comboSelectedRun->count(); ++i) {
        if (ui->comboSelectedRun->itemData(i, RUN_ROLE).value<RunRef>() == run) {
            ui->comboSelectedRun->setCurrentIndex(i);
            return;
        }
    }
    ui->comboSelectedRun->setCurrentIndex(-1);
}

void SetSplitsDialog::on_comboSelectedRun_currentIndexChanged(int index)
{
    RunRef const run = index < 0 ? RunRef() : ui->comboSelectedRun->itemData(index, RUN_ROLE).value<RunRef>();
    if (run && ui->lapTrace->setRun(run)) {
        ui->stackedTraceWidget->setCurrentWidget(ui->pageLapTrace);
    } else {
        invalidateSplitDistances();
        ui->stackedTraceWidget->setCurrentWidget(ui->pageNoDataLabel);
    }
    refreshSplitLabelsLater();
}

void SetSplitsDialog::setTraceVisibility(bool visible)
{
    ui->stackedTraceWidget->setCurrentWidget(visible ? ui->pageLapTrace : ui->pageNoDataLabel);
}

// ---- The split list ------------------------------------------------------------------------------

void SetSplitsDialog::on_lapTrace_splitDistancesChanged(QList<double> splitDistances)
{
    updateSplitDistances(splitDistances);
}

void SetSplitsDialog::updateSplitDistances(QList<double> const& distances)
{
    QListWidget* const list = ui->listSplits;
    while (list->count() < distances.size())
        list->addItem(QString());
    while (list->count() > distances.size())
        delete list->takeItem(0);
    for (int i = 0; i < distances.size(); ++i)
        list->item(i)->setData(Qt::UserRole, distances.at(i));
    refreshSplitLabelsLater();
}

void SetSplitsDialog::invalidateSplitDistances()
{
    for (int i = 0; i < ui->listSplits->count(); ++i)
        ui->listSplits->item(i)->setData(Qt::UserRole, NaN);
}

void SetSplitsDialog::refreshSplitLabelsLater()
{
    if (labelsPending)
        return;
    labelsPending = true;
    QMetaObject::invokeMethod(this, "refreshSplitLabels", Qt::QueuedConnection);
}

Unit const* SetSplitsDialog::distanceUnit() const
{
    // The lowest id, not the set's hash order: the same unit every time.
    ChannelList const channels = store ? channelsInIdOrder(store->getDistanceChannels()) : ChannelList();
    Unit const* unit = channels.isEmpty() ? nullptr : channels.first()->getDisplayUnit();
    return unit ? unit : Unit::getSpecificUnit(Unit::METERS);
}

void SetSplitsDialog::refreshSplitLabels()
{
    labelsPending = false;
    QListWidget* const list = ui->listSplits;
    int const rows = list->count();
    if (rows == 0) {
        ui->stackedListWidget->setCurrentWidget(ui->pageNoSplitsLabel);
        refreshRemoveButton();
        return;
    }
    ui->stackedListWidget->setCurrentWidget(ui->pageSplitList);

    Unit const* const unit = distanceUnit();
    Unit const* const metres = Unit::getSpecificUnit(Unit::METERS);
    QString const notHit = tr("Not Hit");
    auto valueText = [&](double distance) {
        if (std::isnan(distance))
            return notHit;
        return QStringLiteral("%0%1").arg(distanceFormat->format(metres->convertTo(unit, distance)),
                                          unit->getShortName());
    };
    for (int row = 0; row < rows; ++row) {
        QListWidgetItem* const item = list->item(row);
        QString const value = valueText(item->data(Qt::UserRole).toDouble());
        QString text;
        if (rows == 1)
            text = tr("Lap Length - %0").arg(value);
        else if (row == 0)
            text = tr("Start");
        else if (row == rows - 1)
            text = tr("Finish - %0").arg(value);
        else
            text = tr("Split %0 - %1").arg(QString::number(row), value);
        item->setText(text);
    }
    list->viewport()->update();
    refreshRemoveButton();
}

void SetSplitsDialog::listSelectionChanged()
{
    refreshRemoveButton();
}

void SetSplitsDialog::refreshRemoveButton()
{
    QListWidget* const list = ui->listSplits;
    actionDelete->setEnabled(!list->selectionModel()->selectedIndexes().isEmpty() && list->count() != 1);
}

void SetSplitsDialog::handleDeleteSplit()
{
    if (ui->listSplits->count() > 0)
        ui->lapTrace->removeSplitPoint(ui->listSplits->currentRow());
}

void SetSplitsDialog::on_lapTrace_splitPointHovered(int index)
{
    ui->listSplits->setCurrentRow(index);
}

void SetSplitsDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    QDialogButtonBox::ButtonRole const role = ui->buttonBox->buttonRole(button);
    if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::ApplyRole)
        ui->lapTrace->saveSplits();
}
