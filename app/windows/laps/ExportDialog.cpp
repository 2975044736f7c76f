/*
 * Lays out a channel picker and turns a click on one of its export buttons into a result that the
 * caller reads once the dialog has closed. Channels flow from ChannelModel through
 * SelectProxyModel, which holds the ticks, into a sorting proxy for the view, so the selection is
 * read from the middle model and not from the view. Each export handler stores destination and
 * frequency before accept(); Cancel leaves both at their defaults, so they mean something only
 * after an accepted dialog.
 */
#include "windows/laps/ExportDialog.h"

#include "windows/models/ChannelModel.h"

#include "widgets/ContentFit.h"
#include "widgets/NMoreProxyModel.h"

#include <QCoreApplication>
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

// Widgets are created as children of the dialog, which destroys them; this object only keeps
// pointers to them. Texts are left to retranslateUi() at the end.
void Ui_ExportDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("ExportDialog"));
    dialog->resize(404, 361);
    dialog->setWindowIcon(QIcon(QStringLiteral(":/export16.png")));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setModal(true);
    dialog->setSizeGripEnabled(true);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    horizontalLayout = new QHBoxLayout(dialog);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    leftVerticalLayout = new QVBoxLayout();
    leftVerticalLayout->setObjectName(QStringLiteral("leftVerticalLayout"));
    leftVerticalLayout->setSpacing(0);
    listView = new QListView(dialog);
    listView->setObjectName(QStringLiteral("listView"));
    listView->setAttribute(Qt::WA_MacShowFocusRect, false);
    leftVerticalLayout->addWidget(listView);
    horizontalLayout->addLayout(leftVerticalLayout);

    rightVerticalLayout = new QVBoxLayout();
    rightVerticalLayout->setObjectName(QStringLiteral("rightVerticalLayout"));
    layoutFrequency = new QHBoxLayout();
    layoutFrequency->setObjectName(QStringLiteral("layoutFrequency"));
    labelFrequency = new QLabel(dialog);
    labelFrequency->setObjectName(QStringLiteral("labelFrequency"));
    layoutFrequency->addWidget(labelFrequency);
    spinFrequency = new QSpinBox(dialog);
    spinFrequency->setObjectName(QStringLiteral("spinFrequency"));
    // The minimum of 1 keeps 0 out of the user's reach, so a frequency of 0 can stand for the
    // recorded rates.
    spinFrequency->setRange(1, 1000);
    spinFrequency->setValue(10);
    layoutFrequency->addWidget(spinFrequency);
    rightVerticalLayout->addLayout(layoutFrequency);
    btnToClipboard = new QPushButton(dialog);
    btnToClipboard->setObjectName(QStringLiteral("btnToClipboard"));
    rightVerticalLayout->addWidget(btnToClipboard);
    btnToFile = new QPushButton(dialog);
    btnToFile->setObjectName(QStringLiteral("btnToFile"));
    rightVerticalLayout->addWidget(btnToFile);
    btnExport = new QPushButton(dialog);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    rightVerticalLayout->addWidget(btnExport);
    auto* const line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    rightVerticalLayout->addWidget(line);
    pushButtonCancel = new QPushButton(dialog);
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    rightVerticalLayout->addWidget(pushButtonCancel);
    // The expanding spacer takes the spare height, which keeps the buttons together at the top
    // when the dialog grows.
    rightVerticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout->addLayout(rightVerticalLayout);

    // Has to come after the widgets are created, because retranslateUi() uses the pointers
    // unchecked.
    retranslateUi(dialog);
    QObject::connect(pushButtonCancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void Ui_ExportDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("ExportDialog", "Select Channels"));
    labelFrequency->setText(QCoreApplication::translate("ExportDialog", "Frequency:"));
    spinFrequency->setSuffix(QCoreApplication::translate("ExportDialog", " Hz"));
    btnToClipboard->setText(QCoreApplication::translate("ExportDialog", "Export to Clipboard"));
    btnToFile->setText(QCoreApplication::translate("ExportDialog", "Export to File"));
    btnExport->setText(QCoreApplication::translate("ExportDialog", "Export"));
    pushButtonCancel->setText(QCoreApplication::translate("ExportDialog", "Cancel"));
}

ExportDialog::ExportDialog(bool textExport, bool withFrequency, ChannelSet const& offeredChannels,
                           ChannelSet const& enabledChannels, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ExportDialog)
    , withFrequency(withFrequency)
{
    ui->setupUi(this);

    // An empty enabledChannels means no restriction, not that everything is disabled. With A, B
    // and C offered and only A enabled, B and C end up in the disabled set; with nothing enabled,
    // the set stays empty.
    ChannelSet disabled;
    if (!enabledChannels.isEmpty()) {
        for (ChannelRef const& channel : offeredChannels) {
            if (!enabledChannels.contains(channel))
                disabled.insert(channel);
        }
    }
    channelModel = new ChannelModel(offeredChannels.getChannelListSortedByName(), disabled, this);
    checkProxy = new SelectProxyModel(this);
    checkProxy->setSourceModel(channelModel);
    sortProxy = new QSortFilterProxyModel(this);
    sortProxy->setSortRole(Qt::DisplayRole);
    sortProxy->setSourceModel(checkProxy);
    sortProxy->sort(0, Qt::AscendingOrder);
    ui->listView->setModel(sortProxy);
    ui->listView->setModelColumn(0);
    // Wide enough for the longest channel name with its check box, beside a scroll bar.
    ui->listView->setMinimumWidth(widthForRows(ui->listView));

    // A text export offers clipboard and file as two buttons, other exports a single button. The
    // default button must be one of the visible ones, so it is chosen by the same flag.
    ui->btnToClipboard->setVisible(textExport);
    ui->btnToFile->setVisible(textExport);
    ui->btnExport->setVisible(!textExport);
    QPushButton* const main = textExport ? ui->btnToClipboard : ui->btnExport;
    main->setDefault(true);
    main->setFocus();

    ui->labelFrequency->setVisible(withFrequency);
    ui->spinFrequency->setVisible(withFrequency);

    // The tool bar is not part of setupUi(); added to the left layout now, it lands below the
    // list.
    auto* const toolBar = new QToolBar(this);
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actionAll = toolBar->addAction(QIcon(QStringLiteral(":/checkedAll16.png")), tr("All"));
    actionNone = toolBar->addAction(QIcon(QStringLiteral(":/checkedNone16.png")), tr("None"));
    connect(actionAll, &QAction::triggered, this, &ExportDialog::allActionTriggered);
    connect(actionNone, &QAction::triggered, this, &ExportDialog::noneActionTriggered);
    ui->leftVerticalLayout->addWidget(toolBar);

    // setupUi() does not call connectSlotsByName(), so these connections are the only ones. Adding
    // that call would run each handler twice per click, since the slot names fit its pattern.
    connect(ui->btnExport, &QPushButton::clicked, this, &ExportDialog::on_btnExport_clicked);
    connect(ui->btnToClipboard, &QPushButton::clicked, this, &ExportDialog::on_btnToClipboard_clicked);
    connect(ui->btnToFile, &QPushButton::clicked, this, &ExportDialog::on_btnToFile_clicked);

    checkProxy->selectAll();
}

ExportDialog::~ExportDialog()
{
    // The form is a plain struct without a parent, so it is deleted here; its widgets and the
    // models go with the dialog as their parent.
    delete ui;
}

// Collects the channels from the ticks in checkProxy, so the order shown by sortProxy plays no
// part. An index that yields a null channel is skipped.
ChannelSet ExportDialog::selectedChannels() const
{
    ChannelSet result;
    for (QModelIndex const& index : checkProxy->selectedIndexes()) {
        if (ChannelRef const channel = index.data(ChannelModel::ChannelRole).value<ChannelRef>())
            result.insert(channel);
    }
    return result;
}

double ExportDialog::chosenFrequency() const
{
    // The hidden spin box still holds its value of 10, so withFrequency has to be tested and not
    // the box.
    return withFrequency ? double(ui->spinFrequency->value()) : 0.0;
}

// Stores 0 whatever the spin box holds, unlike the two text export handlers, which ask
// chosenFrequency().
void ExportDialog::on_btnExport_clicked()
{
    fileExport = true;
    frequency = 0.0;
    accept();
}

void ExportDialog::on_btnToClipboard_clicked()
{
    // The results are stored before accept(), because accept() emits signals on which a caller may
    // already read them.
    fileExport = false;
    frequency = chosenFrequency();
    accept();
}

void ExportDialog::on_btnToFile_clicked()
{
    fileExport = true;
    frequency = chosenFrequency();
    accept();
}

void ExportDialog::allActionTriggered()
{
    checkProxy->selectAll();
}

// Not the exact reverse of allActionTriggered(): with A enabled and B disabled, "All" ticks both
// and "None" then clears A only.
void ExportDialog::noneActionTriggered()
{
    checkProxy->clearAllEnabled();
}
