/*
 * Builds the widgets of the download dialog: a stack with a table page and a message page, and
 * below it a line and a button box. setupUi() creates each part, gives it its object name and
 * places it in a layout, then connects the buttons and slots. The dialog fills in the remaining
 * texts, attaches the model and chooses the page.
 */
#include "windows/tracks/TrackDownloadDialogForm.h"

#include "widgets/ListViews.h"
#include "widgets/Named.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QString tr(char const* text)
{
    // Uses the dialog class's name as context, so these texts share one translation group with the
    // dialog's own tr() calls.
    return QCoreApplication::translate("TrackDownloadDialog", text);
}
} // namespace

void Ui_TrackDownloadDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TrackDownloadDialog"));
    dialog->setWindowTitle(tr("Select tracks to download..."));
    dialog->resize(560, 520);
    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    stackedWidget = named(new QStackedWidget(dialog), "stackedWidget");

    // Made without a parent; the stacked widget takes ownership when the page is added to it.
    pageTable = named(new QWidget(), "pageTable");
    auto* const pageLayout = named(new QVBoxLayout(pageTable), "verticalLayout_2");
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* const tableLayout = named(new QVBoxLayout(), "verticalLayout_5");
    tableLayout->setSpacing(0);
    comboCountryFilter = named(new CheckableComboBox(pageTable), "comboCountryFilter");
    comboCountryFilter->setInsertPolicy(QComboBox::NoInsert);
    tableLayout->addWidget(comboCountryFilter);
    tableTracks = named(new QTableView(pageTable), "tableTracks");
    tableTracks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableTracks->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A plain click toggles a row without clearing the others, so several tracks can be chosen
    // without a modifier key.
    tableTracks->setSelectionMode(QAbstractItemView::MultiSelection);
    tableTracks->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableTracks->setSortingEnabled(true);
    // Also the lower limit that handleTrackListFetched() applies to the name column: contents 90
    // wide give 150, contents 240 wide stay 240.
    tableTracks->horizontalHeader()->setDefaultSectionSize(150);
    tableTracks->horizontalHeader()->setStretchLastSection(true);
    tableTracks->verticalHeader()->hide();
    tableLayout->addWidget(tableTracks);
    pageLayout->addLayout(tableLayout);
    auto* const labelsLayout = named(new QVBoxLayout(), "verticalLayout_4");
    labelsLayout->setSpacing(10);
    labelSpecialThanks = named(new QLabel(pageTable), "labelSpecialThanks");
    labelSpecialThanks->setAlignment(Qt::AlignCenter);
    labelSpecialThanks->setWordWrap(true);
    labelSpecialThanks->setText(
        tr("Many of these tracks have been provided by Pellwick customers. Thank you for your support!"));
    labelsLayout->addWidget(labelSpecialThanks);
    labelMissing = named(new QLabel(pageTable), "labelMissing");
    labelMissing->setAlignment(Qt::AlignCenter);
    // Lets a click on the mailto link open the mail program; otherwise the label would just emit
    // linkActivated.
    labelMissing->setOpenExternalLinks(true);
    labelsLayout->addWidget(labelMissing);
    pageLayout->addLayout(labelsLayout);
    stackedWidget->addWidget(pageTable);

    pageError = named(new QWidget(), "pageError");
    auto* const errorLayout = named(new QVBoxLayout(pageError), "verticalLayout_3");
    errorLayout->setSpacing(0);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    labelError = named(new QLabel(pageError), "labelError");
    labelError->setAlignment(Qt::AlignCenter);
    // The server's words are shown as they are, never as rich text.
    labelError->setTextFormat(Qt::PlainText);
    labelError->setWordWrap(true);
    labelError->setText(tr("Whoops, something went wrong."));
    errorLayout->addWidget(labelError);
    stackedWidget->addWidget(pageError);
    verticalLayout->addWidget(stackedWidget);

    line = named(new QFrame(dialog), "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);
    buttonBox = named(new QDialogButtonBox(dialog), "buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    // The dialog finds its buttons by these standard values and relabels three of them. Ok and
    // YesToAll both lead to accepted, Cancel to rejected, and Reset to neither, so a refresh
    // leaves the dialog open.
    buttonBox->setStandardButtons(
        QDialogButtonBox::Ok | QDialogButtonBox::YesToAll | QDialogButtonBox::Cancel | QDialogButtonBox::Reset);
    verticalLayout->addWidget(buttonBox);
    // accept() is virtual, so the dialog's override runs and can refuse to close.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Has to come after the children are created and named, because it searches them by object
    // name; on_buttonBox_clicked() is connected this way.
    QMetaObject::connectSlotsByName(dialog);
}
