/*
 * Builds one run's panel and keeps it current. setRun registers the widget as a monitor of the run
 * and its driver, hands the run to the table and refills the header, while setSplitCount stores
 * the shared column count and passes it on. A change of the run comes back through objectChanged
 * or handleRunChanged and ends in another setRun. Width flows from the table's column header
 * through resetHeaderSize to both parts, and height flows from the table through
 * handleMaximumHeightChanged to the whole widget. columnResized and requestSplitRecount let a
 * listener bring other panels in line.
 */
#include "windows/tables/RunSplitTimeAnalysisWidget.h"

#include "state/GlobalState.h"
#include "widgets/Labels.h"

#include "model/platform/Icons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

void Ui_RunSplitTimeAnalysisWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("RunSplitTimeAnalysisWidget"));
    widget->resize(400, 300);
    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    frameSessionHeader = new QWidget(widget);
    frameSessionHeader->setObjectName(QStringLiteral("frameSessionHeader"));
    // 16777215 is Qt's "no limit" for the width. The 20 is read back through maximumHeight() in
    // handleMaximumHeightChanged, so it also sets the header's share of the total height.
    frameSessionHeader->setMaximumSize(16777215, 20);
    frameSessionHeader->setStyleSheet(QStringLiteral(
        "background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #CCCCCC, stop: 1 #B2B2B2);"));
    horizontalLayout_2 = new QHBoxLayout(frameSessionHeader);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(10);
    horizontalLayout_2->setContentsMargins(2, 0, 0, 0);
    labelDriverIcon = new QLabel(frameSessionHeader);
    labelDriverIcon->setObjectName(QStringLiteral("labelDriverIcon"));
    labelDriverIcon->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    labelDriverIcon->setPixmap(QPixmap(QStringLiteral(":/unknownDriver16.png")));
    labelDriverIcon->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_2->addWidget(labelDriverIcon);
    labelDriver = new ElidedLabel(frameSessionHeader);
    labelDriver->setObjectName(QStringLiteral("labelDriver"));
    horizontalLayout_2->addWidget(labelDriver);
    labelSessionDate = new ElidedLabel(frameSessionHeader);
    labelSessionDate->setObjectName(QStringLiteral("labelSessionDate"));
    labelSessionDate->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    labelSessionDate->setTextFormat(Qt::PlainText);
    labelSessionDate->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalLayout_2->addWidget(labelSessionDate);
    // The expanding spacer takes the spare width, which keeps the icon and both labels together at
    // the left.
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(frameSessionHeader);

    tableSplits = new RunSplitTimeAnalysisTable(widget);
    tableSplits->setObjectName(QStringLiteral("tableSplits"));
    tableSplits->setFrameShape(QFrame::NoFrame);
    tableSplits->setFrameShadow(QFrame::Plain);
    tableSplits->setSelectionMode(QAbstractItemView::MultiSelection);
    tableSplits->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableSplits->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableSplits->verticalHeader()->setDefaultSectionSize(10);
    tableSplits->verticalHeader()->setMinimumSectionSize(10);
    verticalLayout->addWidget(tableSplits);

    retranslateUi(widget);
}

void Ui_RunSplitTimeAnalysisWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QCoreApplication::translate("RunSplitTimeAnalysisWidget", "Form"));
}

RunSplitTimeAnalysisWidget::RunSplitTimeAnalysisWidget(QWidget* parent)
    : JyxWidget(parent)
    , ui(new Ui_RunSplitTimeAnalysisWidget)
{
    ui->setupUi(this);
    QHeaderView* const header = ui->tableSplits->horizontalHeader();
    // Directly connected slots run in the order of connection, so listeners of columnResized are
    // served before this panel recomputes its own width.
    connect(header, &QHeaderView::sectionResized, this, &RunSplitTimeAnalysisWidget::columnResized);
    connect(header, &QHeaderView::sectionResized, this, &RunSplitTimeAnalysisWidget::resetHeaderSize);
    connect(ui->tableSplits, &RunSplitTimeAnalysisTable::maximumHeightChanged, this,
            &RunSplitTimeAnalysisWidget::handleMaximumHeightChanged);
    connect(GlobalState::instance(), &GlobalState::runChanged, this, &RunSplitTimeAnalysisWidget::handleRunChanged);
    header->setHighlightSections(false);
}

RunSplitTimeAnalysisWidget::~RunSplitTimeAnalysisWidget()
{
    detach();
    delete ui;
}

RunSplitTimeAnalysisTable* RunSplitTimeAnalysisWidget::table() const
{
    return ui->tableSplits;
}

ElidedLabel* RunSplitTimeAnalysisWidget::driverLabel() const
{
    return ui->labelDriver;
}

ElidedLabel* RunSplitTimeAnalysisWidget::dateLabel() const
{
    return ui->labelSessionDate;
}

QLabel* RunSplitTimeAnalysisWidget::driverIconLabel() const
{
    return ui->labelDriverIcon;
}

QWidget* RunSplitTimeAnalysisWidget::headerFrame() const
{
    return ui->frameSessionHeader;
}

// Unregisters from the run and the driver but leaves both references set. setRun depends on that:
// handleRunChanged and objectChanged pass it the member `run` itself by reference, so clearing
// `run` here would wipe the argument before it is copied.
void RunSplitTimeAnalysisWidget::detach()
{
    if (run)
        run->removeMonitor(this);
    if (driver)
        driver->removeMonitor(this);
}

// Detaching first keeps the registration single when the same run is set again. A null run only
// ends the monitoring: the table and the header keep what they last showed. The driver is looked
// up anew on each call, so a run that got another driver is followed correctly after its next
// change.
void RunSplitTimeAnalysisWidget::setRun(JyxReference<Run> const& newRun)
{
    detach();
    run = newRun;
    driver = run ? run->getDriver() : JyxReference<Driver>();
    if (!run)
        return;
    run->addMonitor(this);
    if (driver)
        driver->addMonitor(this);
    ui->tableSplits->setRun(run);
    resetHeader();
    resetHeaderSize();
}

void RunSplitTimeAnalysisWidget::setSplitCount(int count)
{
    // Kept so that handleRunChanged can give the table the same count again without asking the
    // host.
    splitCount = count;
    ui->tableSplits->setSplitCount(count);
    resetHeader();
    resetHeaderSize();
}

// A changed width makes the header emit sectionResized, which goes out as columnResized and may
// lead a listener back to this method. The cycle ends because QHeaderView::resizeSection emits
// nothing when the size is already right; it also ignores a column index out of range.
void RunSplitTimeAnalysisWidget::resizeColumn(int column, int width)
{
    ui->tableSplits->horizontalHeader()->resizeSection(column, width);
    resetHeaderSize();
}

int RunSplitTimeAnalysisWidget::columnCount() const
{
    return ui->tableSplits->columnCount();
}

int RunSplitTimeAnalysisWidget::columnWidth(int column) const
{
    return ui->tableSplits->columnWidth(column);
}

void RunSplitTimeAnalysisWidget::setColumnWidth(int column, int width)
{
    ui->tableSplits->setColumnWidth(column, width);
}

QString RunSplitTimeAnalysisWidget::driverText() const
{
    return driver ? driver->getName() : tr("Unknown");
}

// The labels paint their own elided text and have no text of their own to size them: give
// each the width of its text, at most `limit` pixels, so the layout makes room for it; a longer
// text is elided.
static void fitLabelToText(ElidedLabel* label, int limit)
{
    // With a limit of 160, a text 90 pixels wide gives a minimum of 94, and one of 200 pixels
    // gives min(160, 204) = 160.
    label->setMinimumWidth(std::min(limit, label->fontMetrics().horizontalAdvance(label->elidedText()) + 4));
}

void RunSplitTimeAnalysisWidget::resetHeader()
{
    QIcon const icon = driver ? getIconFromName(driver->getIcon()) : getIcon(QStringLiteral("unknownDriver"));
    ui->labelDriverIcon->setPixmap(icon.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off));
    QFont driverFont = ui->labelDriver->font();
    driverFont.setPixelSize(14);
    // Font and text must both be set before fitLabelToText, which measures the label's current
    // text with its current font.
    ui->labelDriver->setFont(driverFont);
    ui->labelDriver->setElidedText(driverText());
    fitLabelToText(ui->labelDriver, 160);
    // There is no run yet when setSplitCount is called ahead of setRun; the date is then left for
    // the later call.
    if (run) {
        QFont dateFont = ui->labelSessionDate->font();
        dateFont.setPixelSize(10);
        ui->labelSessionDate->setFont(dateFont);
        ui->labelSessionDate->setElidedText(QLocale().toString(run->getStartTime(), QLocale::ShortFormat));
        fitLabelToText(ui->labelSessionDate, 200);
    }
}

// Fixes header and table to the same width: the row header, if shown, plus the sum of the column
// sections. A row header of 30 and three columns of 60 give 210. Call it after anything that
// changes the number or width of columns.
void RunSplitTimeAnalysisWidget::resetHeaderSize()
{
    RunSplitTimeAnalysisTable* const table = ui->tableSplits;
    QHeaderView const* const rows = table->verticalHeader();
    int width = rows->isHidden() ? 0 : rows->sizeHint().width();
    QHeaderView const* const columns = table->horizontalHeader();
    for (int section = 0; section < columns->count(); ++section)
        width += columns->sectionSize(section);
    for (QWidget* part : {ui->frameSessionHeader, static_cast<QWidget*>(table)}) {
        part->setMaximumWidth(width);
        part->setMinimumWidth(width);
        part->resize(width, part->height());
    }
    ui->labelDriver->setElidedText(driverText());
}

void RunSplitTimeAnalysisWidget::handleMaximumHeightChanged()
{
    // A table fixed at 150 pixels gives 150 + 20 = 170. Equal minimum and maximum stop the
    // surrounding layout from stretching or squeezing the panel.
    int const height = ui->tableSplits->maximumHeight() + ui->frameSessionHeader->maximumHeight();
    setMaximumHeight(height);
    setMinimumHeight(height);
    resize(width(), height);
}

void RunSplitTimeAnalysisWidget::handleRunChanged(JyxReference<Run> const& changed)
{
    if (changed != run)
        return;
    ui->tableSplits->setSplitCount(splitCount);
    resetHeader();
    resetHeaderSize();
    setRun(run);
}

void RunSplitTimeAnalysisWidget::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    JyxMonitorableObject* const changed = object.data();
    // Both sides are compared as pointers to the common base class, since the notification carries
    // only that type.
    if (run && changed == static_cast<JyxMonitorableObject*>(run.data())) {
        if (run->isRemoved()) {
            setRun(JyxReference<Run>());
        } else {
            // Emitted before setRun so that a directly connected host can adapt the column count
            // first, in case the run gained or lost sectors; the table then takes the run with the
            // new count in place.
            emit requestSplitRecount();
            setRun(run);
        }
    } else if (driver && changed == static_cast<JyxMonitorableObject*>(driver.data())) {
        // A driver change can affect only the icon and the name, so the table is left alone.
        resetHeader();
    }
}

void RunSplitTimeAnalysisWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    JyxWidget::changeEvent(event);
}
