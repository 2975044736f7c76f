/*
 * Shows a table with a row for each lap of the selected runs and, per channel, a column for each
 * checked statistic: minimum, average, maximum. refreshSelectedRuns gathers and monitors the
 * channels, then queues fullRefresh, which rebuilds columns and rows. When a run or lap changes,
 * setRow rewrites the existing rows, or a rebuild is queued if a lap has no row. lapRows gives a
 * lap's row and shownChannels the column order, so both must match the table whenever setRow runs.
 * updateColoring comes after the rows are written because it compares whole columns.
 */
#include "windows/tables/ChannelMinMaxWidget.h"

#include "windows/tables/ChannelPriorityWindow.h"
#include "windows/tables/TableStyles.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"
#include "state/GlobalState.h"

#include "model/foundation/TimeConstants.h"
#include "model/platform/Icons.h"
#include "model/values/Units.h"
#include "model/values/ValueFormatter.h"
#include "model/views/DataView.h"
#include "model/views/MinMaxEstimateDataView.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <limits>

// The tints have alpha 47 of 255, about 18 percent, so what lies beneath stays visible. BOTH_BRUSH
// joins the two colours for a cell that is least and greatest at once, as when a single lap has
// values.
QBrush const ChannelMinMaxWidget::GREATEST_BRUSH = QBrush(QColor(0, 255, 0, 47));
QBrush const ChannelMinMaxWidget::LEAST_BRUSH = QBrush(QColor(255, 0, 0, 47));
QBrush const ChannelMinMaxWidget::BOTH_BRUSH = QBrush(TopBottomGradient(QColor(0, 255, 0, 47), QColor(255, 0, 0, 47)));
QColor const ChannelMinMaxWidget::HIDDEN_COLOR = QColor(Qt::gray);
QBrush const ChannelMinMaxWidget::HIDDEN_BRUSH = QBrush(QColor(Qt::gray));
QColor const ChannelMinMaxWidget::LAPTIME_COLOR = QColor(240, 240, 240, 255);

namespace {

constexpr Qt::Alignment VALUE_ALIGNMENT = Qt::AlignRight | Qt::AlignVCenter;
constexpr int BOLD = 75;

} // namespace

void Ui_ChannelMinMaxWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("ChannelMinMaxWidget"));
    widget->resize(400, 300);
    widget->setWindowIcon(QIcon(QStringLiteral(":/minmax32.png")));
    gridLayout = new QGridLayout(widget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    tableChannelValues = new QTableWidget(widget);
    tableChannelValues->setObjectName(QStringLiteral("tableChannelValues"));
    tableChannelValues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableChannelValues->setSelectionMode(QAbstractItemView::MultiSelection);
    tableChannelValues->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Pixel scrolling matters beyond looks: the lap time view copies raw scroll bar values from
    // this table, so both must count in the same unit.
    tableChannelValues->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableChannelValues->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableChannelValues->verticalHeader()->setDefaultSectionSize(22);
    gridLayout->addWidget(tableChannelValues, 1, 0);
    labelNoRuns = new QLabel(widget);
    labelNoRuns->setObjectName(QStringLiteral("labelNoRuns"));
    labelNoRuns->setAutoFillBackground(true);
    labelNoRuns->setFrameShape(QFrame::StyledPanel);
    labelNoRuns->setFrameShadow(QFrame::Raised);
    labelNoRuns->setAlignment(Qt::AlignCenter);
    labelNoRuns->setWordWrap(true);
    // The hint spans both grid rows and so lies over the table in row 1 and the toolbar the
    // constructor puts in row 0. Its filled background hides them when refreshSelectedRuns raises
    // it; lowering it uncovers them.
    gridLayout->addWidget(labelNoRuns, 0, 0, 2, 1);
    retranslateUi(widget);
}

void Ui_ChannelMinMaxWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QCoreApplication::translate("ChannelMinMaxWidget", "Min/Max Values"));
    labelNoRuns->setText(QCoreApplication::translate(
        "ChannelMinMaxWidget", "Please select a session to see minimum and maximum values."));
}

ChannelMinMaxWidget::ChannelMinMaxWidget(JyxReference<Store> const& store, QWidget* parent)
    : ResizeToFitTableWidget(parent)
    , ui(new Ui_ChannelMinMaxWidget)
    , store(store)
{
    qRegisterMetaType<ChannelRef>("ChannelRef");
    initTableIcons();
    ui->setupUi(this);
    ui->tableChannelValues->verticalHeader()->setHighlightSections(true);
    ui->tableChannelValues->horizontalHeader()->setHighlightSections(false);
    // Needs the table that setupUi has just created, and copies its modes and row height, so those
    // must be set before.
    setUpLapTimes();

    GlobalState* const state = GlobalState::instance();
    connect(state, &GlobalState::runChanged, this, &ChannelMinMaxWidget::handleRunChanged);
    connect(state, &GlobalState::lapChanged, this, &ChannelMinMaxWidget::handleLapChanged);
    connect(state, &GlobalState::runSelectionChanged, this, &ChannelMinMaxWidget::refreshSelectedRuns);

    m_toolBar = new QToolBar(this);
    m_toolBar->setFloatable(false);
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    ui->gridLayout->addWidget(m_toolBar, 0, 0);
    m_channelButton = new QToolButton(m_toolBar);
    m_channelButton->setIcon(getIcon(QStringLiteral("prioritychannels")));
    m_channelButton->setText(tr("Select Channels"));
    m_channelButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->addWidget(m_channelButton);
    m_toolBar->addSeparator();
    m_minimumAction = m_toolBar->addAction(getIcon(QStringLiteral("min")), tr("Show Minima"));
    m_averageAction = m_toolBar->addAction(getIcon(QStringLiteral("avg")), tr("Show Averages"));
    m_maximumAction = m_toolBar->addAction(getIcon(QStringLiteral("max")), tr("Show Maxima"));
    for (QAction* action : {m_minimumAction, m_averageAction, m_maximumAction})
        action->setCheckable(true);
    connect(m_channelButton, &QToolButton::clicked, this, &ChannelMinMaxWidget::actionPrioritizeChannels_triggered);
    // Connected to triggered, which setChecked does not emit. Restoring the saved choice below
    // therefore starts no fullRefresh, which would write half-restored buttons back to the
    // settings.
    for (QAction* action : {m_minimumAction, m_averageAction, m_maximumAction})
        connect(action, &QAction::triggered, this, &ChannelMinMaxWidget::fullRefresh);

    bool const minimum = JyxUserSettings::getMinMaxMinSelected();
    bool const average = JyxUserSettings::getMinMaxAvgSelected();
    bool const maximum = JyxUserSettings::getMinMaxMaxSelected();
    // With no statistic saved as selected, minimum and maximum are switched on, so a new widget
    // does not open with lap times alone. Unchecking all three later is still possible while the
    // widget lives.
    bool const none = !minimum && !average && !maximum;
    m_minimumAction->setChecked(minimum || none);
    m_averageAction->setChecked(average);
    m_maximumAction->setChecked(maximum || none);

    // Comes last because the rebuild it queues reads the toolbar buttons, and because the hint
    // must be raised above a toolbar that already exists.
    refreshSelectedRuns();
}

ChannelMinMaxWidget::~ChannelMinMaxWidget()
{
    // The table goes after this part of the widget: its last events and signals must not reach it.
    QTableWidget* const table = ui->tableChannelValues;
    table->removeEventFilter(this);
    for (QObject* sender : {static_cast<QObject*>(table->horizontalHeader()),
                            static_cast<QObject*>(table->verticalHeader())})
        disconnect(sender, nullptr, this, nullptr);
    // The channels still have this widget registered as a monitor and may outlive it.
    releaseChannels();
    // Deletes just the struct of pointers; the table, label and layout are owned by the widget
    // tree and go with the base class.
    delete ui;
}

void ChannelMinMaxWidget::setUpLapTimes()
{
    // Scrolled sideways, a lap time cut at the left ("4.89" of "1:04.89") would read on from the
    // lap label beside it ("2"): the lap times stay put, drawn by a view of column 0 over the
    // table's left edge that shares its model, its selection and its vertical scrolling.
    QTableWidget* const table = ui->tableChannelValues;
    auto* const view = new QTableView(table);
    m_lapTimes = view;
    view->setObjectName(QStringLiteral("lapTimes"));
    view->setModel(table->model());
    // Must follow setModel, which gives the view a selection model of its own. Sharing the table's
    // makes a row selected in either view appear selected in both.
    view->setSelectionModel(table->selectionModel());
    view->setFocusPolicy(Qt::NoFocus);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(table->selectionMode());
    view->setSelectionBehavior(table->selectionBehavior());
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(table->verticalHeader()->defaultSectionSize());
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setHighlightSections(false);
    view->hide();
    // The two scroll bars drive each other. This does not loop, because setValue emits
    // valueChanged only when the value differs.
    connect(table->verticalScrollBar(), &QAbstractSlider::valueChanged, view->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(view->verticalScrollBar(), &QAbstractSlider::valueChanged, table->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // The overlay depends on the width of column 0 alone, so resizing other columns needs no new
    // placement.
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column == 0)
            placeLapTimes();
    });
    connect(table->horizontalHeader(), &QHeaderView::geometriesChanged, this, &ChannelMinMaxWidget::placeLapTimes);
    connect(table->verticalHeader(), &QHeaderView::geometriesChanged, this, &ChannelMinMaxWidget::placeLapTimes);
    table->installEventFilter(this);
}

void ChannelMinMaxWidget::placeLapTimes()
{
    QTableWidget* const table = ui->tableChannelValues;
    QTableView* const view = m_lapTimes;
    if (!view)
        return;
    // With nothing to show, the overlay would leave an empty strip over the table.
    if (table->columnCount() == 0 || table->rowCount() == 0) {
        view->hide();
        return;
    }
    // Repeated on each call, because fullRefresh drops all columns and creates them again, and new
    // columns start visible in this view.
    for (int column = 1; column < table->columnCount(); ++column)
        view->setColumnHidden(column, true);
    view->setColumnHidden(0, false);
    view->setColumnWidth(0, table->columnWidth(0));
    view->horizontalHeader()->setFixedHeight(table->horizontalHeader()->height());
    QRect const port = table->viewport()->geometry();
    // The view is a child of the table, so the viewport's geometry can be used directly. It starts
    // one header height higher to cover the header cell too: a viewport at top 55 and 300 high
    // under a header of 54 gives top 1 and height 354. The width never exceeds the viewport's.
    view->setGeometry(port.left(), port.top() - table->horizontalHeader()->height(),
                      std::min(table->columnWidth(0), port.width()), port.height() + table->horizontalHeader()->height());
    // The connections pass on changes only, so the current position is set by hand.
    view->verticalScrollBar()->setValue(table->verticalScrollBar()->value());
    view->show();
    view->raise();
}

bool ChannelMinMaxWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A filter sees the event before the table handles it, when the viewport still has its old
    // size. Queuing places the overlay after the table has laid itself out.
    if (watched == ui->tableChannelValues && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &ChannelMinMaxWidget::placeLapTimes, Qt::QueuedConnection);
    return ResizeToFitTableWidget::eventFilter(watched, event);
}

QTableWidget* ChannelMinMaxWidget::table() const
{
    return ui->tableChannelValues;
}

QLabel* ChannelMinMaxWidget::hintLabel() const
{
    return ui->labelNoRuns;
}

QList<bool> ChannelMinMaxWidget::checkedStatistics() const
{
    return {m_minimumAction->isChecked(), m_averageAction->isChecked(), m_maximumAction->isChecked()};
}

void ChannelMinMaxWidget::releaseChannels()
{
    // Works from channelSet, so it has to run before that set is cleared or replaced; otherwise
    // the monitors could no longer be found.
    for (ChannelRef const& channel : channelSet)
        channel->removeMonitor(this);
}

void ChannelMinMaxWidget::refreshSelectedRuns()
{
    releaseChannels();
    lapRows.clear();
    channelSet.clear();
    QList<JyxReference<Run>> const runs = GlobalState::instance()->getSelectedRuns();
    if (runs.isEmpty()) {
        // No rebuild is queued for an empty selection: the old table stays as it was behind the
        // hint.
        ui->labelNoRuns->raise();
        repaint();
        return;
    }
    ui->labelNoRuns->lower();
    int row = 0;
    for (JyxReference<Run> const& run : runs) {
        for (ChannelRef const& channel : run->getChannelsWithDataView(JyxSettings::getMode())) {
            // A channel used by several runs is registered once, to match the single removeMonitor
            // in releaseChannels.
            if (!channelSet.contains(channel)) {
                channelSet.insert(channel);
                channel->addMonitor(this);
            }
        }
        // Rows are numbered across runs: with 3 laps in the first run and 2 in the second, the
        // second takes rows 3 and 4. fullRefresh numbers them again in the same order.
        for (JyxReference<Lap> const& lap : run->getLaps())
            lapRows.insert(lap, row++);
    }
    fullRefreshLater();
}

void ChannelMinMaxWidget::resetChannels()
{
    refreshSelectedRuns();
}

void ChannelMinMaxWidget::fullRefreshLater()
{
    // Several requests before the event loop runs lead to one rebuild. fullRefresh clears the flag
    // at its start, so a request made during a rebuild queues another.
    if (refreshPending)
        return;
    refreshPending = true;
    // Looked up by name at run time, so fullRefresh must remain a slot or invokable. If the lookup
    // failed, the flag would stay set and block later requests.
    QMetaObject::invokeMethod(this, "fullRefresh", Qt::QueuedConnection);
}

void ChannelMinMaxWidget::fullRefresh()
{
    refreshPending = false;
    QTableWidget* const table = ui->tableChannelValues;
    table->clearContents();
    table->setRowCount(0);

    ChannelList const sorted = channelSet.getChannelListSortedByName();
    // Prioritised channels come first, the rest follow by name, and those absent from the selected
    // runs are dropped. With priority Speed, Temp and present channels Brake, Speed, the list
    // grows to Speed, Temp, Brake and ends as Speed, Brake.
    ChannelList priority = ChannelPriorityWindow::getPriorityChannels(store, MIN_MAX_CHANNEL_PRIORITY);
    for (ChannelRef const& channel : sorted) {
        if (!priority.contains(channel))
            priority.append(channel);
    }
    shownChannels.clear();
    for (ChannelRef const& channel : priority) {
        if (sorted.contains(channel))
            shownChannels.append(channel);
    }

    // The order is minimum, average, maximum, the same as in names below and in setRow. Saving
    // here covers a button press, as the buttons call this method directly.
    QList<bool> const checked = checkedStatistics();
    JyxUserSettings::setMinMaxMinSelected(checked.at(0));
    JyxUserSettings::setMinMaxMaxSelected(checked.at(2));
    JyxUserSettings::setMinMaxAvgSelected(checked.at(1));

    int const k = checked.count(true);
    int const n = shownChannels.size();
    // Going through zero columns discards the old header items and hidden flags, which
    // clearContents leaves alone.
    table->setColumnCount(0);
    // Column 0 holds the lap time; 2 checked statistics and 3 channels give 7 columns.
    table->setColumnCount(k * n + 1);
    // The leading line break puts the text on lines two and three, level with the statistic and
    // unit of the channel headers.
    table->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("\n%1\n%2").arg(tr("Time"), tr("(s)"))));

    ChannelSet const hidden = ChannelPriorityWindow::getHiddenChannels(store, MIN_MAX_CHANNEL_HIDDEN);
    QStringList const names = {tr("Min"), tr("Avg"), tr("Max")};
    for (int i = 0; i < n; ++i) {
        ChannelRef const& channel = shownChannels.at(i);
        Unit const* unit = channel->getDisplayUnit();
        QString const unitName = unit ? unit->getShortName() : QString();
        QString const unitLine =
            QStringLiteral("\n%1").arg(unitName.isEmpty() ? QString() : QStringLiteral("[%1]").arg(unitName));
        int before = 0;
        for (int statistic = 0; statistic < 3; ++statistic) {
            if (!checked.at(statistic))
                continue;
            // before counts just the checked statistics. With minimum and maximum checked, the
            // second channel (i = 1) gets columns 3 and 4. setRow uses the same formula, so the
            // two must change together.
            int const column = k * i + 1 + before++;
            table->setHorizontalHeaderItem(column, new QTableWidgetItem(QStringLiteral("%1\n%2%3").arg(
                                                       channel->getShortDisplayName(), names.at(statistic), unitLine)));
            // A hidden channel keeps its columns, so the positions of the channels after it do not
            // depend on what is hidden.
            table->setColumnHidden(column, hidden.contains(channel));
        }
    }

    QList<JyxReference<Run>> const runs = GlobalState::instance()->getSelectedRuns();
    int rows = 0;
    for (JyxReference<Run> const& run : runs)
        rows += run->getLapCount();
    // The rows must exist before setRow fills them, since a table widget does not take items
    // outside its range.
    table->setRowCount(rows);
    lapRows.clear();
    int row = 0;
    for (JyxReference<Run> const& run : runs) {
        for (JyxReference<Lap> const& lap : run->getLaps()) {
            // Entered before the call, because setRow finds its row through this map and returns
            // without writing if the lap is missing.
            lapRows.insert(lap, row++);
            setRow(lap, hidden, runs);
        }
    }

    if (table->rowCount() > 0) {
        for (int column = 0; column < table->columnCount(); ++column) {
            table->resizeColumnToContents(column);
            int const width = table->columnWidth(column);
            // Adds a fifth to the fitted width, rounded down: 53 becomes 63.
            table->setColumnWidth(column, width + width / 5);
        }
    }
    resizeParentToFitTable(table);
    // The overlay takes over the final width of column 0, so it is placed after the columns are
    // sized.
    placeLapTimes();
    updateColoring();
}

// For a single changed lap. Loops over many laps call the overload, so that the hidden channels
// and selected runs are fetched once rather than per lap.
void ChannelMinMaxWidget::setRow(JyxReference<Lap> lap)
{
    setRow(lap, ChannelPriorityWindow::getHiddenChannels(store, MIN_MAX_CHANNEL_HIDDEN),
           GlobalState::instance()->getSelectedRuns());
}

void ChannelMinMaxWidget::setRow(JyxReference<Lap> const& lap, ChannelSet const& hidden,
                                 QList<JyxReference<Run>> const& runs)
{
    QTableWidget* const table = ui->tableChannelValues;
    JyxReference<Run> const run = lap->getRun();
    auto const found = lapRows.constFind(lap);
    if (found == lapRows.constEnd() || !run)
        return;
    int const row = found.value();

    qint64 const time = lap->getPreRoundedLapTime(TD_ONE_MSECOND);
    // A fresh item replaces the old one, which also clears the grey updateColoring gives a hidden
    // lap; that method does not reset column 0 itself.
    auto* lapTime = new QTableWidgetItem(time < 0 ? tr("No Time") : formatTimeDelta(time, false));
    lapTime->setTextAlignment(VALUE_ALIGNMENT);
    lapTime->setData(TableRoles::LAP, QVariant::fromValue(lap));
    lapTime->setBackground(LAPTIME_COLOR);
    // Marks the run's best lap. updateColoring sets weights from column 1 on, so this bold
    // survives it.
    if (run->getBestLap(false) == lap) {
        QFont font;
        font.setWeight(BOLD);
        lapTime->setFont(font);
    }
    table->setItem(row, 0, lapTime);

    QList<bool> const checked = checkedStatistics();
    int const k = checked.count(true);
    for (int j = 0; j < shownChannels.size(); ++j) {
        ChannelRef const& channel = shownChannels.at(j);
        // Skips the cells but still advances j, which keeps later channels in their own columns.
        if (hidden.contains(channel))
            continue;
        JyxReference<DataView> view = lap->getDataView(channel, false, true, true);
        // Channels with smoothing are read through an estimating view wrapped around the lap's
        // data, the others directly. Without data there is nothing to wrap and the cells below
        // stay empty.
        if (view && channel->getSmoothing() > 0)
            view = JyxReference<DataView>(new MinMaxEstimateDataView(view, false, 250));
        int c = 0;
        for (int statistic = 0; statistic < 3; ++statistic) {
            if (!checked.at(statistic))
                continue;
            auto* cell = new QTableWidgetItem();
            if (view) {
                double const value = statistic == 0   ? view->getConvertedMinY()
                                     : statistic == 1 ? view->getConvertedAvgY()
                                                      : view->getConvertedMaxY();
                cell->setText(view->getFormatter()->format(value));
                // The unformatted number is kept beside the text, so updateColoring compares exact
                // values and not ones rounded for display.
                cell->setData(TableRoles::MIN_MAX_VALUE, value);
            }
            cell->setTextAlignment(VALUE_ALIGNMENT);
            // With 2 checked statistics, the third channel (j = 2) writes columns 5 and 6.
            table->setItem(row, k * j + c + 1, cell);
            ++c;
        }
    }

    QString header;
    bool const severalRuns = runs.size() >= 2;
    LapList const runLaps = run->getLaps();
    // With several runs selected, the first lap of each also carries the run's start time, to show
    // where a run begins.
    if (severalRuns && !runLaps.isEmpty() && runLaps.first() == lap)
        header = QLocale::system().toString(run->getStartTime().time(), QLocale::ShortFormat) + QStringLiteral("\t");
    int const number = run->getLapNumber(lap);
    // Lap 3 of the second selected run reads "2-3", or just "3" when one run is selected. Laps
    // without a number are named as out or in lap, and any other kind adds no text.
    if (number >= 1) {
        if (severalRuns)
            header += QStringLiteral("%1-").arg(runs.indexOf(run) + 1);
        header += QString::number(number);
    } else if (lap->getLapType() == Lap::OUT_LAP) {
        header += tr("Out", "Eg: The out lap");
    } else if (lap->getLapType() == Lap::IN_LAP) {
        header += tr("In", "Eg: The in lap");
    }
    auto* headerItem = new QTableWidgetItem(header);
    headerItem->setTextAlignment(VALUE_ALIGNMENT);
    table->setVerticalHeaderItem(row, headerItem);
}

void ChannelMinMaxWidget::updateColoring()
{
    QTableWidget* const table = ui->tableChannelValues;
    QHash<int, JyxReference<Lap>> lapOfRow;
    for (auto it = lapRows.cbegin(); it != lapRows.cend(); ++it) {
        lapOfRow.insert(it.value(), it.key());
        if (it.key()->isHidden()) {
            if (QTableWidgetItem* lapTime = table->item(it.value(), 0))
                lapTime->setForeground(HIDDEN_BRUSH);
        }
    }
    // Rows that belong to no lap are absent from this hash, and the search for extremes leaves
    // them out.
    QHash<int, bool> hiddenRows;
    for (auto it = lapOfRow.cbegin(); it != lapOfRow.cend(); ++it)
        hiddenRows.insert(it.key(), it.value()->isHidden());

    for (int column = 1; column < table->columnCount(); ++column) {
        double least = std::numeric_limits<double>::max();
        // lowest() is the most negative double. min() would be the smallest positive one, and a
        // column of negative values would never replace it.
        double greatest = std::numeric_limits<double>::lowest();
        for (int row = 0; row < table->rowCount(); ++row) {
            QTableWidgetItem const* cell = table->item(row, column);
            // Hidden laps do not compete: a hidden 210 leaves the green to a visible 200.
            if (!cell || !hiddenRows.contains(row) || hiddenRows.value(row))
                continue;
            QVariant const stored = cell->data(TableRoles::MIN_MAX_VALUE);
            if (!stored.isValid())
                continue;
            double const value = stored.toDouble();
            if (value < least)
                least = value;
            if (value > greatest)
                greatest = value;
        }
        for (int row = 0; row < table->rowCount(); ++row) {
            QTableWidgetItem* cell = table->item(row, column);
            if (!cell)
                continue;
            // Every cell gets its weight here, so a cell that stopped being an extreme through
            // another lap's change loses its bold without a rebuild of its row.
            QFont font = cell->font();
            font.setWeight(QFont::Normal);
            if (hiddenRows.value(row)) {
                cell->setForeground(HIDDEN_BRUSH);
                cell->setFont(font);
                cell->setBackground(QBrush());
                continue;
            }
            cell->setForeground(QBrush());
            // An empty cell has no stored number and would read as 0, which could equal a real
            // extreme of 0 and be coloured.
            if (cell->text().isEmpty()) {
                cell->setFont(font);
                continue;
            }
            double const value = cell->data(TableRoles::MIN_MAX_VALUE).toDouble();
            // Exact comparison works because both extremes are copies of these stored values. Ties
            // are all marked: of 90, 120 and 120, the first turns red and the other two green.
            bool const isLeast = value == least;
            bool const isGreatest = value == greatest;
            if (isLeast || isGreatest)
                font.setWeight(BOLD);
            cell->setFont(font);
            if (isLeast && isGreatest)
                cell->setBackground(BOTH_BRUSH);
            else if (isLeast)
                cell->setBackground(LEAST_BRUSH);
            else if (isGreatest)
                cell->setBackground(GREATEST_BRUSH);
            else
                cell->setBackground(QBrush());
        }
    }
    repaint();
}

void ChannelMinMaxWidget::handleRunChanged(JyxReference<Run> const& run)
{
    // A run that is gone changes the set of rows, which rewriting cells cannot express.
    if (!run || run->isRemoved()) {
        fullRefreshLater();
        return;
    }
    LapList const laps = run->getLaps();
    // A lap the run gained since the last rebuild has no row yet: rebuild rather than overwrite.
    for (JyxReference<Lap> const& lap : laps) {
        if (!lapRows.contains(lap)) {
            fullRefreshLater();
            return;
        }
    }
    ChannelSet const hidden = ChannelPriorityWindow::getHiddenChannels(store, MIN_MAX_CHANNEL_HIDDEN);
    QList<JyxReference<Run>> const runs = GlobalState::instance()->getSelectedRuns();
    for (JyxReference<Lap> const& lap : laps)
        setRow(lap, hidden, runs);
    // Runs once after all rows are written, since a new extreme in one lap can take the mark from
    // another.
    updateColoring();
}

void ChannelMinMaxWidget::handleLapChanged(JyxReference<Lap> const& lap)
{
    if (!lap || lap->isRemoved()) {
        fullRefreshLater();
        return;
    }
    // A lap without a row cannot be written in place, so the table is rebuilt from the selected
    // runs.
    if (!lapRows.contains(lap)) {
        fullRefreshLater();
        return;
    }
    setRow(lap);
    updateColoring();
}

void ChannelMinMaxWidget::actionPrioritizeChannels_triggered()
{
    ChannelPriorityWindow window(store, shownChannels, MIN_MAX_CHANNEL_PRIORITY, MIN_MAX_CHANNEL_HIDDEN, nullptr);
    // An accepted dialog leads to a rebuild, which reads the priority and hidden channels again;
    // cancelling leaves the table alone.
    if (window.exec() == QDialog::Accepted)
        fullRefreshLater();
}

void ChannelMinMaxWidget::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    ChannelRef const channel(dynamic_cast<Channel*>(object.data()));
    // Queued because refreshSelectedRuns removes and adds monitors, which should not happen while
    // the channel is still delivering this notice. The lambda holds its own reference to the
    // channel until then.
    if (channel)
        QMetaObject::invokeMethod(this, [this, channel] { channelChanged(channel); }, Qt::QueuedConnection);
}

void ChannelMinMaxWidget::channelChanged(JyxReference<Channel>)
{
    // Whichever channel changed, the whole set is gathered again, as the change may affect which
    // channels the runs offer.
    refreshSelectedRuns();
}

void ChannelMinMaxWidget::retranslateUi()
{
    ui->retranslateUi(this);
    m_channelButton->setText(tr("Select channels"));
    m_minimumAction->setText(tr("Show Minima"));
    m_averageAction->setText(tr("Show Averages"));
    m_maximumAction->setText(tr("Show Maxima"));
    // The table's own texts, such as "Min" or "No Time", are translated while it is built, so a
    // new language needs a rebuild.
    fullRefreshLater();
}
