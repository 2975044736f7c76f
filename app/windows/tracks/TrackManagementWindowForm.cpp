/*
 * Builds the widgets of the track management dialog and lays them out: the track list with its
 * country filter on the left, information and property tabs on the right, buttons below. setupUi
 * creates everything under the dialog, which owns the widgets through Qt's parent chain, while the
 * members are plain pointers for the window to use. Texts are set apart from this in
 * retranslateUi, which setupUi calls once the widgets exist. Object names are part of the
 * contract, because the last step connects the window's on_... slots by them. The boxes for
 * country, type and receiver are left without entries.
 */
#include "windows/tracks/TrackManagementWindowForm.h"

#include "widgets/ListViews.h"
#include "widgets/Named.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A new spin box stands at 0, and setRange moves that into the range: with 1 to 8 it starts at 1.
// This happens before any slot is connected.
QSpinBox* spinBox(QWidget* parent, char const* name, int minimum, int maximum)
{
    QSpinBox* spin = named(new QSpinBox(parent), name);
    spin->setRange(minimum, maximum);
    return spin;
}

// Right-aligned so that captions end next to their values, and at the top so that they stay level
// with the first line of a value that wraps.
QLabel* caption(QWidget* parent, char const* name)
{
    QLabel* label = named(new QLabel(parent), name);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

// Wrapping is for the lists of drivers and vehicles, which can grow long; the two counts stay on
// one line.
QLabel* value(QWidget* parent, char const* name, bool wrap)
{
    QLabel* label = named(new QLabel(parent), name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(wrap);
    return label;
}

} // namespace

void Ui_TrackManagementWindow::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TrackManagementWindow"));
    dialog->resize(776, 419);
    dialog->setWindowIcon(QIcon(QStringLiteral(":/track16.png")));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setModal(true);
    dialog->setSizeGripEnabled(true);

    mainLayout = named(new QVBoxLayout(dialog), "mainLayout");
    splitter = named(new QSplitter(Qt::Horizontal, dialog), "splitter");
    // Keeps the user from dragging either side of the splitter down to nothing.
    splitter->setChildrenCollapsible(false);

    frameLeft = named(new QFrame(splitter), "frameLeft");
    verticalLayoutLeft = named(new QVBoxLayout(frameLeft), "verticalLayoutLeft");
    // No gaps or margins, so filter, list and download panel sit directly against each other.
    verticalLayoutLeft->setSpacing(0);
    verticalLayoutLeft->setContentsMargins(0, 0, 0, 0);
    comboCountryFilter = named(new CheckableComboBox(frameLeft), "comboCountryFilter");
    comboCountryFilter->setInsertPolicy(QComboBox::NoInsert);
    // Flags are 16 pixels wide: the other icons of the lists keep that size too.
    comboCountryFilter->setIconSize(QSize(16, 16));
    verticalLayoutLeft->addWidget(comboCountryFilter);
    listTracks = named(new QListWidget(frameLeft), "listTracks");
    listTracks->setFrameShape(QFrame::NoFrame);
    listTracks->setAlternatingRowColors(true);
    // Lets the view measure one row and use its size for all, which is only right while every row
    // has the same height.
    listTracks->setUniformItemSizes(true);
    listTracks->setIconSize(QSize(16, 16));
    verticalLayoutLeft->addWidget(listTracks);

    // Shares the column with the list, so hiding it, as newActionTriggered does, gives its space
    // to the list.
    frameFewTracks = named(new QFrame(frameLeft), "frameFewTracks");
    frameFewTracks->setAutoFillBackground(true);
    auto* fewLayout = new QVBoxLayout(frameFewTracks);
    label_4 = named(new QLabel(frameFewTracks), "label_4");
    label_4->setAlignment(Qt::AlignCenter);
    label_4->setWordWrap(true);
    fewLayout->addWidget(label_4);
    // Has no parent until addLayout below hands it to the panel's layout. The stretches on both
    // sides keep the button centred.
    auto* downloadRow = new QHBoxLayout();
    downloadRow->addStretch();
    pushButtonBigDownload = named(new QPushButton(frameFewTracks), "pushButtonBigDownload");
    pushButtonBigDownload->setIcon(QIcon(QStringLiteral(":/download32.png")));
    pushButtonBigDownload->setIconSize(QSize(32, 32));
    downloadRow->addWidget(pushButtonBigDownload);
    downloadRow->addStretch();
    fewLayout->addLayout(downloadRow);
    verticalLayoutLeft->addWidget(frameFewTracks);

    tabWidgetRight = named(new QTabWidget(splitter), "tabWidgetRight");

    // Created without a parent; the tab widget takes ownership when the page is added further
    // down. The same holds for the properties page.
    tabInformation = named(new QWidget(), "tabInformation");
    formLayoutRight = named(new QFormLayout(tabInformation), "formLayoutRight");
    // Lets the values use the full width, which the wrapped lists need.
    formLayoutRight->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayoutRight->setContentsMargins(8, 8, 8, 8);
    labelNumberOfRuns = caption(tabInformation, "labelNumberOfRuns");
    labelRunCount = value(tabInformation, "labelRunCount", false);
    formLayoutRight->addRow(labelNumberOfRuns, labelRunCount);
    labelNumberOfLaps = caption(tabInformation, "labelNumberOfLaps");
    labelLapCount = value(tabInformation, "labelLapCount", false);
    formLayoutRight->addRow(labelNumberOfLaps, labelLapCount);
    labelDrivers = caption(tabInformation, "labelDrivers");
    labelDriverList = value(tabInformation, "labelDriverList", true);
    formLayoutRight->addRow(labelDrivers, labelDriverList);
    labelVehicles = caption(tabInformation, "labelVehicles");
    labelVehicleList = value(tabInformation, "labelVehicleList", true);
    formLayoutRight->addRow(labelVehicles, labelVehicleList);

    tabProperties = named(new QWidget(), "tabProperties");
    formLayout = named(new QFormLayout(tabProperties), "formLayout");
    // Fields keep their natural width on this page, which is why the name field gets a minimum
    // width of its own.
    formLayout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    label = named(new QLabel(tabProperties), "label");
    lineEditName = named(new QLineEdit(tabProperties), "lineEditName");
    lineEditName->setMinimumWidth(220);
    formLayout->addRow(label, lineEditName);
    labelCountry = named(new QLabel(tabProperties), "labelCountry");
    comboCountry = named(new QComboBox(tabProperties), "comboCountry");
    comboCountry->setEditable(true);
    // Typed text must not become an entry: handleCountryChanged reads a country number from the
    // chosen row, and a row made from typed text would not have one.
    comboCountry->setInsertPolicy(QComboBox::NoInsert);
    comboCountry->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    comboCountry->setIconSize(QSize(16, 16));
    formLayout->addRow(labelCountry, comboCountry);
    label_2 = named(new QLabel(tabProperties), "label_2");
    // Entries added to this box and to the receiver box need a number as their item data, or
    // typeChanged and comboStartFinishReceiverChanged ignore them.
    comboType = named(new QComboBox(tabProperties), "comboType");
    formLayout->addRow(label_2, comboType);
    label_6 = named(new QLabel(tabProperties), "label_6");
    comboStartFinishReceiver = named(new QComboBox(tabProperties), "comboStartFinishReceiver");
    formLayout->addRow(label_6, comboStartFinishReceiver);
    labelMagnetCount = named(new QLabel(tabProperties), "labelMagnetCount");
    spinMagnetCount = spinBox(tabProperties, "spinMagnetCount", 1, 8);
    formLayout->addRow(labelMagnetCount, spinMagnetCount);
    labelMagnetDelay = named(new QLabel(tabProperties), "labelMagnetDelay");
    // With a range of 0 to 0 the box can only show 0. A real range has to be set before a value,
    // because setValue(25) would be cut to 0 here.
    spinMagnetDelay = spinBox(tabProperties, "spinMagnetDelay", 0, 0);
    formLayout->addRow(labelMagnetDelay, spinMagnetDelay);
    labelIRDelay = named(new QLabel(tabProperties), "labelIRDelay");
    // In whole seconds, from 1 to 600, which is ten minutes; the same goes for the loop delay. The
    // slots convert to the layout's time unit.
    spinBoxIRDelay = spinBox(tabProperties, "spinBoxIRDelay", 1, 600);
    formLayout->addRow(labelIRDelay, spinBoxIRDelay);
    labelLoopDelay = named(new QLabel(tabProperties), "labelLoopDelay");
    spinBoxLoopDelay = spinBox(tabProperties, "spinBoxLoopDelay", 1, 600);
    formLayout->addRow(labelLoopDelay, spinBoxLoopDelay);
    label_9 = named(new QLabel(tabProperties), "label_9");
    pushButtonEditSplitPoints = named(new QPushButton(tabProperties), "pushButtonEditSplitPoints");
    // Starts disabled, as no layout is shown yet; the window has to enable it.
    pushButtonEditSplitPoints->setEnabled(false);
    formLayout->addRow(label_9, pushButtonEditSplitPoints);

    // The titles stay empty until retranslateUi sets them.
    tabWidgetRight->addTab(tabInformation, QString());
    tabWidgetRight->addTab(tabProperties, QString());
    // Only works after addTab, since a page the tab widget does not yet contain cannot be made
    // current.
    tabWidgetRight->setCurrentWidget(tabProperties);
    // Both widgets are already children of the splitter. addWidget moves an existing child to the
    // end, so the order of these two calls decides which side is left.
    splitter->addWidget(frameLeft);
    splitter->addWidget(tabWidgetRight);
    mainLayout->addWidget(splitter);

    line = named(new QFrame(dialog), "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    mainLayout->addWidget(line);

    auto* horizontalLayout = named(new QHBoxLayout(), "horizontalLayout");
    // Pushes the buttons to the right edge.
    horizontalLayout->addStretch();
    buttonBox = named(new QDialogButtonBox(dialog), "buttonBox");
    // Each standard button brings its role along, and on_buttonBox_clicked tells the buttons apart
    // by role, not by text.
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    horizontalLayout->addWidget(buttonBox);
    mainLayout->addLayout(horizontalLayout);

    // Needs every widget and both tabs to exist, so it cannot move further up.
    retranslateUi(dialog);
    // accept is virtual, so this reaches the window's own override. The button box emits clicked()
    // before accepted(), so the edits have been applied, or have failed, by the time it runs.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Looks up existing children by object name, so it has to come after all of them are created.
    // It connects slots such as on_buttonBox_clicked and on_pushButtonEditSplitPoints_clicked;
    // connecting those by hand as well would run them twice.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_TrackManagementWindow::retranslateUi(QDialog* dialog)
{
    // The context string is the key under which translations are looked up. If it changes, the
    // texts fall back to the English ones given here.
    auto tr = [](char const* text) { return QCoreApplication::translate("TrackManagementWindow", text); };
    dialog->setWindowTitle(tr("Track Management"));
    label_4->setText(tr("Download more tracks from our online track database!"));
    pushButtonBigDownload->setText(tr("Download"));
    // The tab is found by its page rather than by a fixed number, so reordering the tabs cannot
    // swap their titles.
    tabWidgetRight->setTabText(tabWidgetRight->indexOf(tabInformation), tr("Information"));
    tabWidgetRight->setTabText(tabWidgetRight->indexOf(tabProperties), tr("Properties"));
    labelNumberOfRuns->setText(tr("Number of sessions:"));
    // Calling this method again puts both counts back to 0, so they must be filled in afterwards.
    labelRunCount->setText(tr("0"));
    labelNumberOfLaps->setText(tr("Number of laps:"));
    labelLapCount->setText(tr("0"));
    labelDrivers->setText(tr("Drivers:"));
    labelVehicles->setText(tr("Vehicles:"));
    label->setText(tr("Name"));
    labelCountry->setText(tr("Country"));
    label_2->setText(tr("Type"));
    label_6->setText(tr("Receiver"));
    labelMagnetCount->setText(tr("Magnet Count"));
    labelMagnetDelay->setText(tr("Magnet Delay"));
    labelIRDelay->setText(tr("IR Delay Time"));
    // The suffix is for display only; value() and the slots still get the bare number.
    spinBoxIRDelay->setSuffix(tr(" s"));
    labelLoopDelay->setText(tr("Loop Delay Time"));
    spinBoxLoopDelay->setSuffix(tr(" s"));
    label_9->setText(tr("Split Points"));
    pushButtonEditSplitPoints->setText(tr("Edit..."));
}
