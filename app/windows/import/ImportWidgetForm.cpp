// The form of the import widget: the progress row above the laps table, the "Session Info" and
// "Channels" tabs and the four buttons.

#include "windows/import/ImportWidget.h"
#include "cloud/ShareWithWidget.h"
#include "cloud/SharedWithWidget.h"
#include "widgets/TableHost.h"
#include "widgets/WheelGuard.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Ui_ImportWidget is no QObject and so has no tr() of its own; this one looks texts up under the
// context "ImportWidget", the context that class's own tr() uses.
QString tr(char const* text)
{
    return QCoreApplication::translate("ImportWidget", text);
}

// The parent owns the button, but the caller still has to add it to a layout. ImportWidget's slots
// follow Qt's on_<object name>_<signal> pattern, so a connection by name needs `name` to match
// exactly, as "buttonAddAll" does for on_buttonAddAll_clicked.
QPushButton* makeButton(QWidget* parent, char const* name, QString const& text, QString const& icon, QSize size)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(size);
    // The vertical policy lets a button grow when the column has height to spare, and this cap
    // stops it at 64 pixels.
    button->setMaximumHeight(64);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    return button;
}

} // namespace

// Sets every pointer of the struct, none of which has a value before this call. The widgets belong
// to `widget` through Qt's parent chain once their pages and layouts are attached, so the struct
// deletes nothing. No signal is connected here.
void Ui_ImportWidget::setupUi(QWidget* widget)
{
    widget->setObjectName("ImportWidget");
    widget->setWindowTitle(tr("Import Runs"));
    widget->setWindowIcon(QIcon(":/add16.png"));
    widget->resize(740, 765);
    auto* verticalLayout_3 = new QVBoxLayout(widget);
    auto* horizontalLayout = new QHBoxLayout;
    labelProgress = new QLabel(tr("Reading session 1 of 1:"), widget);
    labelProgress->setObjectName("labelProgress");
    progressImportRunTracker = new QProgressBar(widget);
    progressImportRunTracker->setObjectName("progressImportRunTracker");
    // The bar counts in 1/65536 steps, so a fraction of 0.5 is the value 32768 and reads 50%; code
    // that sets the bar has to scale to this range.
    progressImportRunTracker->setRange(0, 65536);
    progressImportRunTracker->setValue(0);
    progressImportRunTracker->setAlignment(Qt::AlignCenter);
    progressImportRunTracker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    horizontalLayout->addWidget(labelProgress);
    horizontalLayout->addWidget(progressImportRunTracker);
    verticalLayout_3->addLayout(horizontalLayout);

    // Holds everything below the progress row. Disabling a Qt widget disables its children too, so
    // this container has to stay enabled while buttonIgnoreRun serves as Cancel.
    runInfoAndControlsWidget = new QWidget(widget);
    runInfoAndControlsWidget->setObjectName("runInfoAndControlsWidget");
    verticalLayout_3->addWidget(runInfoAndControlsWidget);
    auto* tableControlsLayout = new QHBoxLayout(runInfoAndControlsWidget);
    // The outer layout already has margins; a second set would indent the table and tabs against
    // the progress row.
    tableControlsLayout->setContentsMargins(0, 0, 0, 0);
    tableLaps = new QTableView(runInfoAndControlsWidget);
    tableLaps->setObjectName("tableLaps");
    // The table is for display only: it takes no focus, edits or selection, so the Tab key passes
    // it by.
    tableLaps->setFocusPolicy(Qt::NoFocus);
    tableLaps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableLaps->setAlternatingRowColors(true);
    tableLaps->setSelectionMode(QAbstractItemView::NoSelection);
    tableLaps->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableLaps->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableLaps->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableLaps->horizontalHeader()->setStretchLastSection(true);
    tableLaps->verticalHeader()->hide();
    auto* controlsLayout = new QVBoxLayout;
    // The stretch factors share the width 7 to 20 as far as the size limits allow: of 540 pixels
    // the table gets about 140 and the controls 400.
    tableControlsLayout->addWidget(tableLaps, 7);
    tableControlsLayout->addLayout(controlsLayout, 20);

    tabLayoutRunInfoChannels = new QTabWidget(runInfoAndControlsWidget);
    tabLayoutRunInfoChannels->setObjectName("tabLayoutRunInfoChannels");
    // Made without a parent because addTab below takes ownership of the page; the fields can be
    // built on it before that.
    pageRunInfo = new QWidget;
    pageRunInfo->setObjectName("pageRunInfo");
    formLayout = new QFormLayout(pageRunInfo);
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    lineEditName = new QLineEdit(pageRunInfo);
    lineEditName->setObjectName("lineEditName");
    formLayout->addRow(tr("Name"), lineEditName);
    comboTrack = new QComboBox(pageRunInfo);
    comboTrack->setObjectName("comboTrack");
    comboTrack->setEditable(true);
    // Pressing Enter on typed text adds no row, so the list shows just what its model holds and a
    // new name stays in the edit field.
    comboTrack->setInsertPolicy(QComboBox::NoInsert);
    // The width hint ignores the length of the items, so a long track name in the model does not
    // widen the window.
    comboTrack->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboTrack->setDuplicatesEnabled(true);
    formLayout->addRow(tr("Track"), comboTrack);
    auto* timeLayout = new QVBoxLayout;
    dateStartTime = new QDateEdit(pageRunInfo);
    dateStartTime->setObjectName("dateStartTime");
    timeStartTime = new QTimeEdit(pageRunInfo);
    timeStartTime->setObjectName("timeStartTime");
    // The editor shows whole seconds: 14:03:27.450 reads 14:03:27, so the milliseconds have to be
    // kept outside the form.
    timeStartTime->setDisplayFormat("HH:mm:ss");
    timeLayout->addWidget(dateStartTime);
    timeLayout->addWidget(timeStartTime);
    formLayout->addRow(tr("Start Time"), timeLayout);
    comboDriver = new QComboBox(pageRunInfo);
    comboDriver->setObjectName("comboDriver");
    comboDriver->setEditable(true);
    comboDriver->setInsertPolicy(QComboBox::NoInsert);
    formLayout->addRow(tr("Driver"), comboDriver);
    auto* carLayout = new QVBoxLayout;
    // Built by hand and kept in the struct so that other code can reach it; addRow given a plain
    // string would make a label that no member points to.
    labelCar = new QLabel(tr("Car"), pageRunInfo);
    comboVehicle = new QComboBox(pageRunInfo);
    comboVehicle->setObjectName("comboVehicle");
    comboVehicle->setEditable(true);
    comboVehicle->setInsertPolicy(QComboBox::NoInsert);
    comboSetup = new QComboBox(pageRunInfo);
    comboSetup->setObjectName("comboSetup");
    comboSetup->setEditable(true);
    comboSetup->setInsertPolicy(QComboBox::NoInsert);
    // Nothing in this function enables the box again; that is left to the code that fills it.
    comboSetup->setEnabled(false);
    carLayout->addWidget(comboVehicle);
    carLayout->addWidget(comboSetup);
    formLayout->addRow(labelCar, carLayout);
    auto* layoutVideo = new QHBoxLayout;
    layoutVideo->setSpacing(3);
    lineEditVideoPath = new QLineEdit(pageRunInfo);
    lineEditVideoPath->setObjectName("lineEditVideoPath");
    btnFindVideo = new QToolButton(pageRunInfo);
    btnFindVideo->setObjectName("btnFindVideo");
    btnFindVideo->setText("...");
    layoutVideo->addWidget(lineEditVideoPath);
    layoutVideo->addWidget(btnFindVideo);
    formLayout->addRow(tr("Video"), layoutVideo);
    lineTags = new QLineEdit(pageRunInfo);
    lineTags->setObjectName("lineTags");
    formLayout->addRow(tr("Tags"), lineTags);
    auto* notesLayout = new QVBoxLayout;
    // No gap, so that the band and the button sit directly against the notes field.
    notesLayout->setSpacing(0);
    txtNotes = new PlainTextEditWithMessage(pageRunInfo);
    txtNotes->setObjectName("txtNotes");
    txtNotes->setFont(QFont("Courier New"));
    txtNotes->setMaximumHeight(100);
    btnFillFromPrevious = new QToolButton(pageRunInfo);
    btnFillFromPrevious->setObjectName("btnFillFromPrevious");
    btnFillFromPrevious->setText(tr("Fill from previous session"));
    notesLayout->addWidget(txtNotes);
    // The band comes from the text edit but is laid out beneath it, so attaching this layout to
    // the page makes the page its parent.
    notesLayout->addWidget(txtNotes->band());
    notesLayout->addWidget(btnFillFromPrevious);
    formLayout->addRow(tr("Notes"), notesLayout);
    labelShareWith = new QLabel(tr("Share With"), pageRunInfo);
    labelShareWith->setObjectName("labelShareWith");
    shareWith = new ShareWithWidget(pageRunInfo);
    shareWith->setObjectName("shareWith");
    formLayout->addRow(labelShareWith, shareWith);
    labelSharedWith = new QLabel(tr("Shared With"), pageRunInfo);
    labelSharedWith->setObjectName("labelSharedWith");
    sharedWith = new SharedWithWidget(pageRunInfo);
    sharedWith->setObjectName("sharedWith");
    formLayout->addRow(labelSharedWith, sharedWith);
    tabLayoutRunInfoChannels->addTab(pageRunInfo, tr("Session Info"));

    pageChannelMapping = new QWidget;
    pageChannelMapping->setObjectName("pageChannelMapping");
    auto* verticalLayout_2 = new QVBoxLayout(pageChannelMapping);
    scrollAreaMappings = new QScrollArea(pageChannelMapping);
    scrollAreaMappings->setObjectName("scrollAreaMappings");
    scrollAreaMappings->setFrameShape(QFrame::NoFrame);
    scrollAreaMappings->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollAreaMappings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list follows the width of the viewport. With the horizontal bar switched off, anything
    // wider than that could not be scrolled into view.
    scrollAreaMappings->setWidgetResizable(true);
    mappingList = new QWidget;
    mappingList->setObjectName("mappingList");
    channelMappingLayout = new QVBoxLayout(mappingList);
    channelMappingLayout->setSpacing(5);
    channelMappingLayout->setContentsMargins(0, 0, 0, 0);
    // The list has to have its layout before this call, or Qt would not show it; rows can still be
    // added to that layout later. The scroll area takes ownership.
    scrollAreaMappings->setWidget(mappingList);
    // The rows' combo boxes take the wheel only once clicked into: the list scrolls under it.
    WheelGuard::guardChildren(mappingList);
    verticalLayout_2->addWidget(scrollAreaMappings);
    tabLayoutRunInfoChannels->addTab(pageChannelMapping, tr("Channels"));
    controlsLayout->addWidget(tabLayoutRunInfoChannels);

    auto* line_2 = new QFrame(runInfoAndControlsWidget);
    line_2->setFrameShape(QFrame::HLine);
    line_2->setFrameShadow(QFrame::Sunken);
    controlsLayout->addWidget(line_2);
    buttonIgnoreRun
        = makeButton(runInfoAndControlsWidget, "buttonIgnoreRun", tr("&Ignore session"), ":/cross16.png", QSize(16, 16));
    buttonAddAll = makeButton(runInfoAndControlsWidget, "buttonAddAll", tr("Import &all"), ":/addall.png", QSize(64, 16));
    buttonImportNew = makeButton(
        runInfoAndControlsWidget, "buttonImportNew", tr("Import &new only"), ":/addallnew.png", QSize(64, 16));
    // A hidden button takes no room in the layout, so the form starts with three in sight.
    buttonImportNew->hide();
    buttonImportLeaveOnDevice = makeButton(
        runInfoAndControlsWidget, "buttonImportLeaveOnDevice", tr("I&mport run"), ":/importNext.png", QSize(32, 16));
    // Enter presses the default button only if the surrounding window is a QDialog.
    buttonImportLeaveOnDevice->setDefault(true);
    for (QPushButton* button : {buttonIgnoreRun, buttonAddAll, buttonImportNew, buttonImportLeaveOnDevice})
        controlsLayout->addWidget(button);

    // Each call moves its second widget directly behind its first, so the chain has to run from
    // front to back. Tags thereby comes right after the setup box, ahead of the video fields that
    // stand above it on the page.
    QWidget::setTabOrder(comboTrack, dateStartTime);
    QWidget::setTabOrder(dateStartTime, timeStartTime);
    QWidget::setTabOrder(timeStartTime, comboDriver);
    QWidget::setTabOrder(comboDriver, comboVehicle);
    QWidget::setTabOrder(comboVehicle, comboSetup);
    QWidget::setTabOrder(comboSetup, lineTags);
}
