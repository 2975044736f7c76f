/*
 * Shows, in a table, the channel values of the selected laps at the cursor: a column per lap, a
 * difference column when exactly two laps are selected, a time row and a row per channel. Work
 * runs in three stages. refreshSelectedLaps sets up columns and monitored channels, refresh
 * rebuilds rows and data views, and configureValues writes the cell texts and bars. The last two
 * are queued and merged through pending flags, so a burst of signals costs one pass. The stages
 * share channelSet, shownChannels, lapViews and differenceColumn, and channel row r belongs to
 * shownChannels[r - 1].
 */
#include "windows/tables/CurrentValuesWidget.h"

#include "windows/tables/ChannelPriorityWindow.h"
#include "windows/tables/TableStyles.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"
#include "state/GlobalState.h"
#include "widgets/ItemDelegates.h"
#include "widgets/TableHost.h"

#include "model/entities/Run.h"
#include "model/foundation/TextUtilities.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/Icons.h"
#include "model/values/Units.h"
#include "model/values/ValueFormatter.h"
#include "model/views/MinMaxEstimateDataView.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QPair>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Stands for "no value" throughout: it passes through the subtractions, so one check on a result
// covers a gap in any operand, and such cells show "-".
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr Qt::Alignment VALUE_ALIGNMENT = Qt::AlignRight | Qt::AlignVCenter;

// The caller hands the item to the table with setItem, which takes ownership of it.
QTableWidgetItem* valueItem()
{
    auto* item = new QTableWidgetItem();
    item->setTextAlignment(VALUE_ALIGNMENT);
    return item;
}

// A time in seconds as whole nanoseconds.
qint64 toNanoseconds(double seconds)
{
    // Rounds instead of truncating, so a product that lands just below a whole number does not
    // lose a nanosecond. 1.5 s gives 1500000000.
    return static_cast<qint64>(std::llround(seconds * double(TD_ONE_SECOND)));
}

// The cursor time of a lap in seconds: NaN without cursor or when the lap has no position;
// 0 for a position at or before the lap's start.
double lapTime(CursorPosition const& position, JyxReference<Lap> const& lap)
{
    if (position.lapPositions.isEmpty())
        return NaN;
    auto const found = position.lapPositions.constFind(lap);
    // A lap can be in the map and still have no position, which is marked by a NaN time, so
    // finding the key is not enough.
    if (found == position.lapPositions.constEnd() || std::isnan(found->time))
        return NaN;
    // A time of -0.3 becomes 0.0, while 12.5 stays 12.5.
    return found->time > 0 ? found->time : 0.0;
}

// The laps of the position in selection order: the shared state's sorted selection, which it
// keeps between changes, rather than sorting the laps anew at every move of the cursor.
QList<JyxReference<Lap>> lapsInSelectionOrder(CursorPosition const& position)
{
    QList<JyxReference<Lap>> laps;
    laps.reserve(position.lapPositions.size());
    for (JyxReference<Lap> const& lap : GlobalState::instance()->getSelectedLaps())
        if (position.lapPositions.contains(lap))
            laps.append(lap);
    // The sizes differ when the position holds a lap that is not selected. With three positions of
    // which two are selected, the filtered list would drop one, so the position's own ordering is
    // used instead.
    return laps.size() == position.lapPositions.size() ? laps : position.lapsInOrder();
}

// Writes the sign itself and formats the magnitude, so positive differences carry a "+": 4.5 gives
// "+4.5" and 0 gives "+0". NaN would come out with a "-", so callers test for it first. Without a
// formatter the number gets six significant digits.
QString signedText(double value, JyxReference<ValueFormatter> const& formatter)
{
    QString const sign = value >= 0 ? QStringLiteral("+") : QStringLiteral("-");
    double const magnitude = std::fabs(value);
    QString const text =
        formatter ? formatter->format(magnitude) : QString::number(magnitude, 'g', 6);
    return QStringLiteral("%1%2").arg(sign, text);
}

} // namespace

// Builds the widgets as children of the given widget, which thereby owns them. Grid row 0 is left
// for the tool bar that the constructor adds, and the table sits in row 1.
void Ui_CurrentValuesWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("CurrentValuesWidget"));
    widget->resize(400, 300);
    widget->setWindowIcon(QIcon(QStringLiteral(":/currentValues16.png")));
    gridLayout = new QGridLayout(widget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    tableWidget = new QTableWidget(widget);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setProperty("showDropIndicator", QVariant(false));
    tableWidget->setDragDropOverwriteMode(false);
    tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setWordWrap(false);
    tableWidget->setCornerButtonEnabled(false);
    tableWidget->verticalHeader()->setDefaultSectionSize(22);
    gridLayout->addWidget(tableWidget, 1, 0);
    labelNoRuns = new QLabel(widget);
    labelNoRuns->setObjectName(QStringLiteral("labelNoRuns"));
    // The label lies over the table, so it needs a filled background to keep the table from
    // showing through.
    labelNoRuns->setAutoFillBackground(true);
    labelNoRuns->setFrameShape(QFrame::StyledPanel);
    labelNoRuns->setFrameShadow(QFrame::Raised);
    labelNoRuns->setAlignment(Qt::AlignCenter);
    labelNoRuns->setWordWrap(true);
    // Spans both grid rows, the same cells as the tool bar and the table. Which of them is seen
    // depends on stacking order alone, and refreshSelectedLaps switches it with raise and lower.
    gridLayout->addWidget(labelNoRuns, 0, 0, 2, 1);
    retranslateUi(widget);
}

// Called at the end of setupUi and again on a language change, so it sets texts only and creates
// nothing.
void Ui_CurrentValuesWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QCoreApplication::translate("CurrentValuesWidget", "Current Values"));
    labelNoRuns->setText(QCoreApplication::translate("CurrentValuesWidget", "Please select a lap to see values."));
}

// Connects the signals before the first refreshSelectedLaps, which comes last because it needs the
// table, the label and the selection. The rows follow once the widget is shown, as refresh does
// nothing more than clear its caches while it is hidden.
CurrentValuesWidget::CurrentValuesWidget(JyxReference<Store> const& store, QWidget* parent)
    : JyxWidget(parent)
    , ui(new Ui_CurrentValuesWidget)
    , store(store)
{
    initTableIcons();
    ui->setupUi(this);
    GlobalState* const state = GlobalState::instance();
    connect(state, &GlobalState::lapChanged, this, &CurrentValuesWidget::refreshLater);
    connect(state, &GlobalState::lapSelectionChanged, this, &CurrentValuesWidget::refreshSelectedLaps);
    connect(state, &GlobalState::cursorPositionChanged, this, &CurrentValuesWidget::handleCursorPositionChanged);
    connect(state, &GlobalState::extraCursorPositionChanged, this, &CurrentValuesWidget::refreshLater);

    auto* toolBar = new QToolBar(this);
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ui->gridLayout->addWidget(toolBar, 0, 0);
    m_channelAction = toolBar->addAction(getIcon(QStringLiteral("prioritychannels")), tr("Select Channels"));
    connect(m_channelAction, &QAction::triggered, this, &CurrentValuesWidget::actionPrioritizeChannels_triggered);
    connect(ui->tableWidget->verticalHeader(), &QHeaderView::sectionMoved, this, &CurrentValuesWidget::handleRowMoved);
    connect(ui->tableWidget->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CurrentValuesWidget::handleColumnResize);
    // Columns that scroll or grow into view are written then (configureValues writes the columns
    // in view).
    connect(ui->tableWidget->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &CurrentValuesWidget::configureValuesLater);
    // Resizing the dock can bring more columns into view without any scroll event; eventFilter
    // catches that case.
    ui->tableWidget->viewport()->installEventFilter(this);

    // The tool bar was created after the label and would otherwise be stacked above it.
    ui->labelNoRuns->raise();
    ui->tableWidget->setItemDelegate(new ProgressBarItemDelegate(this));
    ui->tableWidget->verticalHeader()->setSectionsMovable(true);
    if (store)
        store->addMonitor(this);
    refreshSelectedLaps();
}

// Monitors are removed first, so that neither a channel nor the store keeps a pointer to a
// destroyed widget. Deleting ui frees just the struct of pointers; the widgets in it go with their
// parent.
CurrentValuesWidget::~CurrentValuesWidget()
{
    releaseChannels();
    if (store)
        store->removeMonitor(this);
    delete ui;
}

QTableWidget* CurrentValuesWidget::table() const
{
    return ui->tableWidget;
}

QLabel* CurrentValuesWidget::hintLabel() const
{
    return ui->labelNoRuns;
}

// Undoes the addMonitor calls made in refreshSelectedLaps. It walks channelSet, so it must run
// before that set is cleared, or the channels would stay monitored with no record of them.
void CurrentValuesWidget::releaseChannels()
{
    for (ChannelRef const& channel : channelSet)
        channel->removeMonitor(this);
}

// Merges requests: three signals in one event handler lead to one refresh. The call is made by
// name, so refresh has to stay a slot or otherwise invokable.
void CurrentValuesWidget::refreshLater()
{
    if (refreshPending)
        return;
    refreshPending = true;
    QMetaObject::invokeMethod(this, "refresh", Qt::QueuedConnection);
}

// The counterpart of refreshLater for cell texts alone. Cursor moves, scrolling and resizing come
// here, because they change no rows and need no new data views.
void CurrentValuesWidget::configureValuesLater()
{
    if (configurePending)
        return;
    configurePending = true;
    QMetaObject::invokeMethod(this, "configureValues", Qt::QueuedConnection);
}

// Needs final column widths, so it carries out waiting work at once instead of leaving it to the
// event loop. refresh goes first because it can itself request configureValues. The result adds
// what surrounds the table: columns of 500 in a widget 420 wide with a table 400 wide give 520.
int CurrentValuesWidget::widthForColumns()
{
    if (refreshPending)
        refresh();
    if (configurePending)
        configureValues();
    return widthForAllColumns(ui->tableWidget) + width() - ui->tableWidget->width();
}

// Sets up everything that depends on which laps are selected: columns, headers, widths and the
// monitored channels. The old channels are released before the set is refilled. With no lap
// selected it stops after raising the hint label.
void CurrentValuesWidget::refreshSelectedLaps()
{
    releaseChannels();
    QTableWidget* const table = ui->tableWidget;
    QList<JyxReference<Lap>> const laps = GlobalState::instance()->getSelectedLaps();
    if (laps.size() == 2) {
        // Two laps occupy columns 0 and 1, so the difference takes column 2. In other cases -1
        // matches no column, which lets later code compare indices without asking for the lap
        // count.
        differenceColumn = 2;
        table->setColumnCount(3);
    } else {
        differenceColumn = -1;
        table->setColumnCount(laps.size());
    }
    channelSet.clear();
    if (laps.isEmpty()) {
        ui->labelNoRuns->raise();
        repaint();
        return;
    }
    ui->labelNoRuns->lower();

    QLocale const locale = QLocale::system();
    for (int c = 0; c < laps.size(); ++c) {
        JyxReference<Lap> const& lap = laps.at(c);
        JyxReference<Run> const run = lap->getRun();
        if (run) {
            for (ChannelRef const& channel : run->getChannelsWithDataView(JyxSettings::getMode())) {
                // Laps often share a run or its channels. The check registers this widget once per
                // channel, matching the single removeMonitor in releaseChannels.
                if (!channelSet.contains(channel)) {
                    channelSet.insert(channel);
                    channel->addMonitor(this);
                }
            }
        }
        QDateTime const start = run ? run->getStartTime() : QDateTime();
        QString const date = start.isValid() ? locale.toString(start.date(), QLocale::ShortFormat) : tr("No Date");
        QString const time = start.isValid() ? locale.toString(start.time(), QLocale::ShortFormat) : tr("No Time");
        QString name;
        if (lap->getLapType() == Lap::OUT_LAP)
            name = tr("Out Lap");
        else if (lap->getLapType() == Lap::IN_LAP)
            name = tr("In Lap");
        else
            name = QStringLiteral("%1 %2").arg(tr("Lap")).arg(lap->getLapNumberInRun());
        // A negative lap time means there is none. Inside this loop the local variable hides the
        // function lapTime.
        qint64 const lapTime = lap->getPreRoundedLapTime(TD_ONE_MSECOND);
        QString const lapTimeText = lapTime < 0 ? tr("No Time") : formatTimeDelta(lapTime, false);
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(
                                              QStringLiteral("%1\n%2\n%3\n%4").arg(date, time, name, lapTimeText)));
    }
    if (differenceColumn >= 0)
        table->setHorizontalHeaderItem(differenceColumn, new QTableWidgetItem(tr("Difference")));

    // A stored width is the user's; a column without one starts at the default and grows with the
    // texts it shows (configureValues).
    int const defaultWidth = table->horizontalHeader()->defaultSectionSize();
    // One entry more than there are laps, so that widths.at(c) has an entry for each column. The
    // difference column has its own setting because its index, 2, is that of the third lap in a
    // larger selection.
    QList<int> const widths = JyxUserSettings::getCurrentValuesColumnWidths(laps.size() + 1, 0);
    // setColumnWidth emits sectionResized. The flag makes handleColumnResize ignore these changes,
    // which it would otherwise store as widths chosen by the user.
    m_settingWidths = true;
    m_sizedByContents.fill(false, table->columnCount());
    for (int c = 0; c < table->columnCount(); ++c) {
        int const stored =
            c == differenceColumn ? JyxUserSettings::getCurrentValuesDifferenceColumnWidth(0) : widths.at(c);
        // Marks the columns that may still grow. A stored width of 0 counts as none, so that
        // column starts at the default width and follows its contents.
        m_sizedByContents[c] = stored <= 0;
        table->setColumnWidth(c, stored > 0 ? stored : defaultWidth);
    }
    QList<int> byContents;
    for (int c = 0; c < m_sizedByContents.size(); ++c) {
        if (m_sizedByContents.at(c))
            byContents.append(c);
    }
    // The headers first; the values widen their columns as they come.
    widenColumnsToContents(table, byContents);
    m_settingWidths = false;
    // The rows still belong to the previous selection, so they are rebuilt as well.
    refreshLater();
}

// Rebuilds the rows, data views and bar ranges, but writes no values; it ends by requesting
// configureValues for those. It relies on the columns and channelSet that refreshSelectedLaps
// prepared.
void CurrentValuesWidget::refresh()
{
    // Cleared at the start, so a request that arrives while the rows are being rebuilt queues
    // another run and is not lost.
    refreshPending = false;
    // Emptied before the visibility check, so a hidden widget holds no data views. configureValues
    // then skips the channel rows, and showEvent requests a new refresh.
    lapViews.clear();
    shownChannels.clear();
    if (!isVisible())
        return;
    QTableWidget* const table = ui->tableWidget;
    QList<JyxReference<Lap>> const laps = GlobalState::instance()->getSelectedLaps();

    ChannelList const sorted = channelSet.getChannelListSortedByName();
    ChannelList priority = ChannelPriorityWindow::getPriorityChannels(store, CURRENT_VALUES_CHANNEL_PRIORITY);
    // Channels without a place in the stored order follow it, sorted by name. A stored order C, A
    // with the channels A, B, C gives C, A, B. The loop after this one drops channels that the
    // selected laps do not have.
    for (ChannelRef const& channel : sorted) {
        if (!priority.contains(channel))
            priority.append(channel);
    }
    for (ChannelRef const& channel : priority) {
        if (channelSet.contains(channel))
            shownChannels.append(channel);
    }

    // Going through zero rows discards the old items, hidden flags and dragged positions, so
    // logical and visual order agree again. The flag keeps handleRowMoved from treating a signal
    // from this as a drag by the user.
    movingRows = true;
    table->setRowCount(0);
    table->setRowCount(shownChannels.size() + 1);
    movingRows = false;
    table->setVerticalHeaderItem(0, new QTableWidgetItem(tr("Time")));
    // The laps are read anew from the shared state, while the columns date from
    // refreshSelectedLaps; both limits are checked in case the two counts differ.
    for (int c = 0; c < laps.size() && c < table->columnCount(); ++c) {
        QTableWidgetItem* cell = valueItem();
        cell->setData(TableRoles::BAR_COLOR, laps.at(c)->getSemiTransparentColor());
        // The bar runs from the lap's start (the delegate draws nothing for an unset bound).
        cell->setData(TableRoles::BAR_LOWER, 0.0);
        // In nanoseconds, the same unit as the bar value that configureValues sets for this row.
        cell->setData(TableRoles::BAR_UPPER, laps.at(c)->getLapTime());
        table->setItem(0, c, cell);
    }
    if (differenceColumn >= 0)
        table->setItem(0, differenceColumn, valueItem());

    // The widest text each column may show at any cursor, the change since an extra cursor
    // included: the columns are sized for it here, once per rebuild of the rows, and never as the
    // cursors move, so a click on a graph moves neither the columns nor the docks.
    QVector<int> widest(table->columnCount(), 0);
    QFont const font = QTableWidgetItem().font(); // the cells' font, as the elision measures it
    // Ignores a column out of range, so differenceColumn can be passed even when it is -1.
    auto widen = [&widest](int column, int width) {
        if (column >= 0 && column < widest.size())
            widest[column] = std::max(widest.at(column), width);
    };
    // Width of "value (change)" at its widest: the widest value, the brackets and the widest
    // change are added up, though they need not occur together. Values 40 and 48 wide with a
    // change of 30 give 78 plus the brackets.
    auto withChange = [this, &font](QStringList const& values, QStringList const& changes) {
        int value = 0;
        for (QString const& text : values)
            value = std::max(value, textWidth(font, text));
        int change = 0;
        for (QString const& text : changes)
            change = std::max(change, textWidth(font, text));
        return value + textWidth(font, QStringLiteral(" ()")) + change;
    };
    qint64 longest = 0;
    for (JyxReference<Lap> const& lap : laps)
        longest = std::max(longest, lap->getLapTime());
    for (int c = 0; c < laps.size(); ++c)
        widen(c, withChange({formatTimeDelta(longest, false)}, {formatTimeDeltaWithNegative(-longest, false)}));
    // The difference of two lap times lies between -longest and longest, and its change since the
    // extra cursor reaches twice that. With laps of 90 s the difference goes down to -90 s and the
    // change to -180 s.
    widen(differenceColumn, withChange({formatTimeDeltaWithNegative(-longest, false)},
                                       {formatTimeDeltaWithNegative(-2 * longest, false)}));

    ChannelSet const hidden = ChannelPriorityWindow::getHiddenChannels(store, CURRENT_VALUES_CHANNEL_HIDDEN);
    for (int r = 1; r <= shownChannels.size(); ++r) {
        ChannelRef const& channel = shownChannels.at(r - 1);
        Unit const* unit = channel->getDisplayUnit();
        QString const unitName = unit ? unit->getShortName() : QString();
        // Both parts are put in by one arg call, so a "%1" inside a channel name is not mistaken
        // for a placeholder.
        auto* header = new QTableWidgetItem(QStringLiteral("%1%2").arg(
            channel->getShortDisplayName(), unitName.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(unitName)));
        header->setToolTip(channel->getDisplayName());
        // handleRowMoved reads the channel back from here to learn the new order. It is set for
        // hidden rows too, so they keep their place when the user drags a row.
        header->setData(TableRoles::CHANNEL, QVariant::fromValue(channel));
        table->setVerticalHeaderItem(r, header);
        bool const isHidden = hidden.contains(channel);
        table->setRowHidden(r, isHidden);
        // A hidden row gets no cells and no data views, which spares the cost of reading its data.
        // Unhiding a channel therefore takes a full refresh, not just showing the row.
        if (isHidden)
            continue;
        // Both start at the opposite extreme, so the first real value replaces them. If no lap has
        // data for the channel, least stays above greatest; the width step is then skipped and the
        // bar bounds remain unset.
        double least = std::numeric_limits<double>::max();
        double greatest = std::numeric_limits<double>::lowest();
        JyxReference<ValueFormatter> formatter;
        // The range covers all selected laps, so bars in one row share a scale and can be compared
        // across columns.
        for (JyxReference<Lap> const& lap : laps) {
            JyxReference<DataView> const view = lap->getDataView(channel, false, true, true);
            if (!view)
                continue;
            JyxReference<DataView> const estimate(new MinMaxEstimateDataView(view, true, 250));
            lapViews.insert(qMakePair(lap, channel), estimate);
            least = nanSafeMin(least, estimate->getConvertedMinY());
            greatest = nanSafeMax(greatest, estimate->getConvertedMaxY());
            if (!formatter)
                formatter = estimate->getFormatter();
        }
        if (formatter && least <= greatest) {
            // The estimate's range has a margin beyond the values; its ends are the widest.
            double const span = greatest - least;
            // With values from 10 to 60 the span is 50. A lap's change since the extra cursor then
            // lies between -50 and 50, as does the difference of two laps, and the change of that
            // difference lies between -100 and 100.
            int const lapWidth = withChange({formatter->format(least), formatter->format(greatest)},
                                            {formatter->format(-span), formatter->format(span)});
            for (int c = 0; c < laps.size(); ++c)
                widen(c, lapWidth);
            widen(differenceColumn,
                  withChange({signedText(-span, formatter)}, {signedText(-2 * span, formatter)}));
        }
        for (int c = 0; c < laps.size() && c < table->columnCount(); ++c) {
            QTableWidgetItem* cell = valueItem();
            cell->setData(TableRoles::BAR_COLOR, laps.at(c)->getSemiTransparentColor());
            if (least != std::numeric_limits<double>::max())
                cell->setData(TableRoles::BAR_LOWER, least);
            if (greatest != std::numeric_limits<double>::lowest())
                cell->setData(TableRoles::BAR_UPPER, greatest);
            table->setItem(r, c, cell);
        }
        if (differenceColumn >= 0)
            table->setItem(r, differenceColumn, valueItem());
    }
    widenColumnsForTexts(widest);
    repaint();
    configureValuesLater();
}

// Exact width of a text. Replacing the metrics also resets the character widths to -1, meaning not
// measured yet, because those belong to the previous font.
int CurrentValuesWidget::textWidth(QFont const& font, QString const& text)
{
    // Cells nearly always share one font: measure with one metrics object per font.
    if (!m_metrics || m_metricsFont != font) {
        m_metricsFont = font;
        m_metrics.reset(new QFontMetrics(font));
        m_characterWidths.fill(-1, 128);
    }
    return m_metrics->horizontalAdvance(text);
}

// Cheap upper estimate of a text's width, built from remembered character widths, so a cursor move
// seldom needs a full measurement. Digits 7 wide and a point 4 wide make "12.5" 8 + 8 + 5 + 8 =
// 29. Returns -1 when a character lies outside the 128 remembered ones; the caller then has to
// measure.
int CurrentValuesWidget::widthBound(QFont const& font, QString const& text)
{
    // Called for its side effect: it makes the metrics and the remembered widths match this font
    // before they are used below.
    textWidth(font, QString());
    int width = 0;
    for (QChar const character : text) {
        ushort const code = character.unicode();
        if (code >= 128)
            return -1;
        int& known = m_characterWidths[code];
        if (known < 0)
            known = m_metrics->horizontalAdvance(character);
        // A pixel a character beyond its own width: room for any kerning and rounding.
        width += known + 1;
    }
    return width;
}

// Writes display, or text followed by " ..." when display takes 90 % of the column or more. In a
// column 100 wide, "12.5 (3.0)" is kept up to a width below 90 and otherwise becomes "12.5 ...",
// which gives up the change but keeps the value. An unchanged text is not set again.
void CurrentValuesWidget::setElidedDisplay(int row, int column, QString const& text, QString const& display)
{
    QTableWidget* const table = ui->tableWidget;
    QTableWidgetItem* cell = table->item(row, column);
    if (!cell)
        return;
    QString shown = display;
    double const limit = 0.9 * table->columnWidth(column);
    // Measured exactly only when the bound does not show the text well inside the column.
    int const bound = widthBound(cell->font(), display);
    if ((bound < 0 || bound >= limit) && textWidth(cell->font(), display) >= limit)
        shown = QStringLiteral("%1 ...").arg(text);
    if (cell->text() != shown)
        cell->setText(shown);
}

// Widens columns that the user has not sized; it does not narrow them, so a column keeps the
// largest width it has needed since the selection was set up.
void CurrentValuesWidget::widenColumnsForTexts(QVector<int> const& widest)
{
    QTableWidget* const table = ui->tableWidget;
    // The delegate asks for the text and a margin of 10; beyond that a little room for the grid
    // and the style. A text is cut from 90 % of the column on.
    int const margin = 16;
    m_settingWidths = true;
    for (int c = 0; c < widest.size() && c < m_sizedByContents.size() && c < table->columnCount(); ++c) {
        if (!m_sizedByContents.at(c) || widest.at(c) <= 0)
            continue;
        // The larger of two needs. A text 100 wide takes 116 from the margin, as the 90 % rule
        // asks for 113. A text 200 wide takes 224 from the 90 % rule, as the 216 from the margin
        // would leave a limit of 194.4 and cut it.
        int const wanted = std::max(widest.at(c) + margin, int(std::ceil(widest.at(c) / 0.9)) + 1);
        if (wanted > table->columnWidth(c))
            table->setColumnWidth(c, wanted);
    }
    m_settingWidths = false;
}

// Writes texts and bar values for both cursors into the cells that refresh created. It runs at
// every cursor move, so it creates no items or data views and leaves column widths alone.
void CurrentValuesWidget::configureValues()
{
    configurePending = false;
    QTableWidget* const table = ui->tableWidget;
    GlobalState* const state = GlobalState::instance();
    QList<JyxReference<Lap>> const laps = state->getSelectedLaps();
    CursorPosition const cursor = state->getCursorPosition();
    CursorPosition const extraCursor = state->getExtraCursorPosition();
    bool const hasCursor = !cursor.lapPositions.isEmpty();
    bool const hasExtra = !extraCursor.lapPositions.isEmpty();
    int const columns = std::min(static_cast<int>(laps.size()), table->columnCount());
    // Only the columns in view are written: with a long stint most lap columns lie outside the
    // dock, and every cell of a column costs a lookup per move. The others are written when they
    // come into view (scrolled, widened, the dock resized).
    QPair<int, int> const inView = columnsInView();
    auto shown = [&inView](int column) { return column >= inView.first && column <= inView.second; };

    // The cursor times of the laps, read once for all rows.
    QVector<double> times(laps.size());
    QVector<double> extraTimes(laps.size());
    for (int c = 0; c < laps.size(); ++c) {
        // Seconds, with NaN for a lap that has no position, so the loops below test a number
        // instead of looking the lap up again.
        times[c] = lapTime(cursor, laps.at(c));
        extraTimes[c] = lapTime(extraCursor, laps.at(c));
    }

    // Every cell changes on a cursor move: the view repaints once at the end instead of once per
    // changed value.
    QSignalBlocker const quiet(table->model());

    for (int c = 0; c < columns; ++c) {
        QTableWidgetItem* cell = shown(c) ? table->item(0, c) : nullptr;
        if (!cell)
            continue;
        QString text = QStringLiteral("-");
        QString display = text;
        double barValue = NaN;
        if (hasCursor && !std::isnan(times.at(c))) {
            qint64 const t = toNanoseconds(times.at(c));
            text = formatTimeDelta(t, false);
            display = text;
            barValue = double(t);
            if (hasExtra) {
                double const extra = extraTimes.at(c);
                QString const since =
                    std::isnan(extra) ? QStringLiteral("-") : formatTimeDeltaWithNegative(t - toNanoseconds(extra), false);
                display = QStringLiteral("%1 (%2)").arg(text, since);
            }
        }
        cell->setData(TableRoles::DRAW_BAR, true);
        cell->setData(TableRoles::BAR_VALUE, barValue);
        setElidedDisplay(0, c, text, display);
    }

    // The difference needs both laps, but only its own column has to be in view.
    bool const twoLaps = differenceColumn >= 0 && laps.size() == 2 && shown(differenceColumn);
    if (twoLaps) {
        if (QTableWidgetItem* cell = table->item(0, differenceColumn)) {
            QString text = QStringLiteral("-");
            double const tA = times.at(0);
            double const tB = times.at(1);
            if (hasCursor && !std::isnan(tA) && !std::isnan(tB)) {
                text = formatTimeDeltaWithNegative(toNanoseconds(tA - tB), false);
                if (hasExtra) {
                    // How far lap A moved between the cursors minus how far lap B did. With A
                    // going from 20 to 30 and B from 20.5 to 29, that is 10 - 8.5 = 1.5. A missing
                    // extra time makes the result NaN, which is shown as "(-)".
                    double const dd = (tA - extraTimes.at(0)) - (tB - extraTimes.at(1));
                    text = std::isnan(dd) ? QStringLiteral("%1 (-)").arg(text)
                                          : QStringLiteral("%1 (%2)").arg(text, formatTimeDeltaWithNegative(
                                                                                    toNanoseconds(dd), false));
                }
            }
            cell->setText(text);
        }
    }

    // Empty while the widget is hidden or before the first refresh; the channel rows then have
    // nothing to read from.
    if (!lapViews.isEmpty()) {
        auto valueAt = [](JyxReference<DataView> const& view, double t) {
            // The view is asked for the single instant t, given as both ends of the interval.
            return view && !std::isnan(t) ? view->getConvertedValue(t, t) : NaN;
        };
        QVector<double> values(laps.size());
        QVector<double> extraValues(laps.size());
        QVector<JyxReference<DataView>> views(laps.size());
        for (int r = 1; r <= shownChannels.size() && r < table->rowCount(); ++r) {
            if (table->isRowHidden(r))
                continue;
            ChannelRef const& channel = shownChannels.at(r - 1);
            for (int c = 0; c < laps.size(); ++c) {
                // The two laps of a difference are read whether in view or not.
                bool const read = shown(c) || (twoLaps && c < 2);
                views[c] = read ? lapViews.value(qMakePair(laps.at(c), channel)) : JyxReference<DataView>();
                values[c] = read ? valueAt(views.at(c), times.at(c)) : NaN;
                extraValues[c] = read && hasExtra ? valueAt(views.at(c), extraTimes.at(c)) : NaN;
            }
            for (int c = 0; c < columns; ++c) {
                QTableWidgetItem* cell = shown(c) ? table->item(r, c) : nullptr;
                if (!cell)
                    continue;
                double const value = values.at(c);
                cell->setData(TableRoles::BAR_VALUE, value);
                cell->setData(TableRoles::DRAW_BAR, true);
                // The formatter is reached through the view without a null check. That holds
                // because valueAt returns NaN for a null view, so a real value implies a view.
                QString const text =
                    std::isnan(value) ? QStringLiteral("-") : views.at(c)->getFormatter()->format(value);
                QString display = text;
                if (hasExtra) {
                    double const extra = extraValues.at(c);
                    // Formatted without a "+", unlike the difference column, where signedText
                    // shows which lap is higher.
                    QString const change = std::isnan(value) || std::isnan(extra)
                                               ? QStringLiteral("-")
                                               : views.at(c)->getFormatter()->format(value - extra);
                    display = QStringLiteral("%1 (%2)").arg(text, change);
                }
                setElidedDisplay(r, c, text, display);
            }
            if (!twoLaps)
                continue;
            QTableWidgetItem* cell = table->item(r, differenceColumn);
            if (!cell)
                continue;
            QString text = QStringLiteral("-");
            if (views.at(0) && views.at(1) && hasCursor && !std::isnan(times.at(0)) && !std::isnan(times.at(1))) {
                double const difference = values.at(0) - values.at(1);
                // A missing value on either side is no difference at all, not "-nan".
                if (!std::isnan(difference)) {
                    JyxReference<ValueFormatter> const formatter = views.at(0)->getFormatter();
                    text = signedText(difference, formatter);
                    if (hasExtra) {
                        // The difference now minus the difference at the extra cursor. Values 80
                        // and 75 against earlier 70 and 68 give 10 - 7 = 3, which is the present 5
                        // minus the former 2.
                        double const change = (values.at(0) - extraValues.at(0)) - (values.at(1) - extraValues.at(1));
                        text = std::isnan(change) ? QStringLiteral("%1 (-)").arg(text)
                                                  : QStringLiteral("%1 (%2)").arg(text, signedText(change, formatter));
                    }
                }
            }
            cell->setText(text);
        }
    }
    // Required because the model's signals are blocked above: the view has not been told of the
    // new texts and bars and would go on showing the old ones.
    table->viewport()->update();
}

// First and last column in view, both inclusive. An empty table gives (0, -1), a range that
// contains no column.
QPair<int, int> CurrentValuesWidget::columnsInView() const
{
    QTableWidget* const table = ui->tableWidget;
    int const count = table->columnCount();
    QWidget* const viewport = table->viewport();
    // Not laid out on screen (hidden, or no width yet): every column.
    if (!table->isVisible() || viewport->width() <= 0 || count == 0)
        return qMakePair(0, count - 1);
    int const first = table->columnAt(0);
    int const last = table->columnAt(viewport->width() - 1);
    // columnAt returns -1 where no column lies, for example in the blank area right of the last
    // column, so the range then runs to the table's edge. Treating it as one run of indices relies
    // on the columns not being movable; just the row header is set up for dragging.
    return qMakePair(first < 0 ? 0 : first, last < 0 ? count - 1 : last);
}

// Only watches: the event is passed on to the base class, so the table still handles its own
// resize.
bool CurrentValuesWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->tableWidget->viewport() && event->type() == QEvent::Resize)
        configureValuesLater();
    return JyxWidget::eventFilter(watched, event);
}

double CurrentValuesWidget::getCurrentTimeForLap(JyxReference<Lap> const& lap) const
{
    return lapTime(GlobalState::instance()->getCursorPosition(), lap);
}

double CurrentValuesWidget::getExtraTimeForLap(JyxReference<Lap> const& lap) const
{
    return lapTime(GlobalState::instance()->getExtraCursorPosition(), lap);
}

// Reads one value through the views that refresh built, so a hidden channel gives NaN, as does a
// lap without a cursor position. The result is in the unit of the converted view.
double CurrentValuesWidget::getValue(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel) const
{
    JyxReference<DataView> const view = lapViews.value(qMakePair(lap, channel));
    double const t = getCurrentTimeForLap(lap);
    if (!view || std::isnan(t))
        return NaN;
    return view->getConvertedValue(t, t);
}

double CurrentValuesWidget::getExtraValue(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel) const
{
    JyxReference<DataView> const view = lapViews.value(qMakePair(lap, channel));
    double const t = getExtraTimeForLap(lap);
    if (!view || std::isnan(t))
        return NaN;
    return view->getConvertedValue(t, t);
}

QString CurrentValuesWidget::getValueText(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel) const
{
    double const value = getValue(lap, channel);
    if (std::isnan(value))
        return QStringLiteral("-");
    // A value other than NaN came from this very view, so the lookup cannot be null here.
    return lapViews.value(qMakePair(lap, channel))->getFormatter()->format(value);
}

// Text of the change since the extra cursor, value minus extra value, not of the value at the
// extra cursor: 60 now and 45 there gives 15.
QString CurrentValuesWidget::getExtraValueText(JyxReference<Lap> const& lap,
                                               JyxReference<Channel> const& channel) const
{
    double const value = getValue(lap, channel);
    double const extra = getExtraValue(lap, channel);
    if (std::isnan(value) || std::isnan(extra))
        return QStringLiteral("-");
    return lapViews.value(qMakePair(lap, channel))->getFormatter()->format(value - extra);
}

// Puts the cursor place in the window title and requests new cell texts. Only the texts are
// requested, because moving the cursor leaves rows, views and column widths as they are.
void CurrentValuesWidget::handleCursorPositionChanged(CursorPosition const& position)
{
    if (!position.xUnit || position.lapPositions.isEmpty()) {
        setWindowTitle(tr("Current Values"));
    } else {
        QStringList entries;
        bool const distance = position.xUnit->unitType == Unit::TYPE_LENGTH;
        // A lap's distance is in metres, as its distance series; the title shows the axis' unit.
        Unit const* const metres = Unit::getSpecificUnit(Unit::METERS);
        for (JyxReference<Lap> const& lap : lapsInSelectionOrder(position)) {
            DataPosition const at = position.lapPositions.value(lap);
            // A lap without a position names no place.
            if (std::isnan(at.time))
                continue;
            QString entry = QStringLiteral("%1 %2").arg(QString::number(at.time, 'g', 6), tr("s", "seconds"));
            // On a distance axis the time moves into brackets after the distance, as in "1.2 km
            // (35.5 s)".
            if (distance)
                entry = QStringLiteral("%1 %2 (%3)")
                            .arg(QString::number(metres->convertTo(position.xUnit, at.distance), 'g', 6),
                                 position.xUnit->getShortName(), entry);
            // Laps at the same place would repeat the same text, so two laps at 12.5 s give one
            // entry.
            if (!entries.contains(entry))
                entries.append(entry);
        }
        setWindowTitle(entries.isEmpty() ? tr("Current Values")
                                         : QStringLiteral("%1 @ %2").arg(tr("Current Values"),
                                                                         entries.join(QStringLiteral(", "))));
    }
    configureValuesLater();
}

// Stores the order after the user drags a row. The positions are visual ones; dragging the third
// of A, B, C to the top yields C, A, B.
void CurrentValuesWidget::handleRowMoved(int, int oldVisualIndex, int newVisualIndex)
{
    if (movingRows)
        return;
    QHeaderView* const header = ui->tableWidget->verticalHeader();
    // The time row must stay on top, since the code treats row 0 as time. A move that takes it
    // away or puts a channel above it is reversed. Reversing emits sectionMoved again, and the
    // flag stops that call at the top.
    if (oldVisualIndex == 0 || newVisualIndex == 0) {
        movingRows = true;
        header->moveSection(newVisualIndex, oldVisualIndex);
        movingRows = false;
        return;
    }
    QTableWidget* const table = ui->tableWidget;
    ChannelList reordered;
    for (int visual = 1; visual < table->rowCount(); ++visual) {
        QTableWidgetItem const* item = table->verticalHeaderItem(header->logicalIndex(visual));
        ChannelRef const channel = item ? item->data(TableRoles::CHANNEL).value<ChannelRef>() : ChannelRef();
        if (channel)
            reordered.append(channel);
    }
    shownChannels = reordered;
    ChannelPriorityWindow::savePriorityChannels(ChannelPriorityWindow::channelIds(shownChannels),
                                                CURRENT_VALUES_CHANNEL_PRIORITY);
    // Rebuilding the rows brings their logical order in line with the new shownChannels, on which
    // the row to channel mapping depends.
    refreshLater();
}

// Treats a resize as the user's choice unless the code itself is setting widths. A size of 0 or
// less is not stored, because 0 stands for "no stored width".
void CurrentValuesWidget::handleColumnResize(int logicalIndex, int, int newSize)
{
    if (newSize <= 0 || m_settingWidths)
        return;
    // From here on the column keeps the user's width, and widenColumnsForTexts passes over it.
    if (logicalIndex < m_sizedByContents.size())
        m_sizedByContents[logicalIndex] = false;
    if (logicalIndex == differenceColumn) {
        JyxUserSettings::setCurrentValuesDifferenceColumnWidth(newSize);
    } else {
        // Columns the user did not size stay without a stored width (0).
        QList<int> widths = JyxUserSettings::getCurrentValuesColumnWidths(logicalIndex + 1, 0);
        // Sizing the third column first stores 0, 0, 150, so the two columns before it still
        // follow their contents.
        widths[logicalIndex] = newSize;
        JyxUserSettings::setCurrentValuesColumnWidths(widths);
    }
    configureValuesLater();
}

// The dialog gets shownChannels, which includes the hidden ones, so they can be ticked again. The
// refresh follows whatever way the dialog closes, because Apply may have saved changes before a
// Cancel.
void CurrentValuesWidget::actionPrioritizeChannels_triggered()
{
    ChannelPriorityWindow window(store, shownChannels, CURRENT_VALUES_CHANNEL_PRIORITY,
                                 CURRENT_VALUES_CHANNEL_HIDDEN, nullptr);
    window.exec();
    refreshLater();
}

void CurrentValuesWidget::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    JyxMonitorableObject* const changed = object.data();
    // The store pointer is cast to the same base type so that both sides compare the address of
    // the same base object. Changes of other kinds of objects are ignored.
    if ((store && changed == static_cast<JyxMonitorableObject*>(store.data())) ||
        dynamic_cast<Channel*>(changed) != nullptr)
        refreshLater();
}

// Makes up for the refreshes that were cut short while the widget was hidden.
void CurrentValuesWidget::showEvent(QShowEvent* event)
{
    JyxWidget::showEvent(event);
    refreshLater();
}

void CurrentValuesWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    JyxWidget::changeEvent(event);
}

// Header texts such as "Out Lap" and "Difference" are translated when the columns are set up, so
// the columns are set up again; the rows follow through the refresh this requests.
void CurrentValuesWidget::retranslateUi()
{
    ui->retranslateUi(this);
    m_channelAction->setText(tr("Select Channels"));
    refreshSelectedLaps();
}
