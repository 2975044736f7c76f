/*
 * Builds the widget trees of four forms: the lap trace canvas, the Set Splits dialog that embeds
 * it, a dialog with a message above a list, and a row that shows either a button or a ticked track
 * name. Each setupUi() runs once, before the form's members are used, and creates the children
 * from the outside in. It ends with connectSlotsByName(), which ties slots called
 * on_objectName_signal to the children, so the name strings are part of the wiring and not just
 * labels. The widgets belong to their Qt parents; the form only keeps pointers to them, and
 * deleting it frees none of them. Texts that depend on data are left empty here for the owners to
 * fill.
 */
#include "windows/tracks/SplitPointForms.h"

#include "widgets/Named.h"

#include "windows/tracks/LapTraceWidget.h"

#include "plots/channel/ChannelPlot.h"
#include "plots/common/CommonAxisPlot.h"
#include "plots/map/MapPlot.h"
#include "widgets/Labels.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFrame* horizontalLine(QWidget* parent)
{
    QFrame* line = named(new QFrame(parent), "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A page of a stacked widget holding one centred, word-wrapped label.
QWidget* labelPage(QStackedWidget* stack, char const* pageName, QLabel*& label, char const* labelName)
{
    QWidget* page = named(new QWidget(stack), pageName);
    auto* layout = new QVBoxLayout(page);
    // The label comes back through the reference, so the caller's form member points at it while
    // the page owns it. It has no text yet: retranslateUi() or the owner's code sets that later.
    label = named(new QLabel(page), labelName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    stack->addWidget(page);
    return page;
}

} // namespace

void Ui_LapTraceWidget::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("LapTraceWidget"));
    verticalLayout = named(new QVBoxLayout(widget), "verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    splitter = named(new QSplitter(Qt::Vertical, widget), "splitter");
    splitter->setHandleWidth(1);
    // Neither pane can be dragged shut; each stops at its minimum size, so the map and the speed
    // plot both stay reachable.
    splitter->setChildrenCollapsible(false);

    mapFrame = named(new QFrame(splitter), "mapFrame");
    horizontalLayout = named(new QHBoxLayout(mapFrame), "horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    buttonPreviousLap = named(new QToolButton(mapFrame), "buttonPreviousLap");
    buttonPreviousLap->setText(QStringLiteral("<"));
    // Fixed across and expanding down makes each arrow a narrow strip as tall as the map, which
    // takes the remaining width.
    buttonPreviousLap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    horizontalLayout->addWidget(buttonPreviousLap);

    stack = named(new QStackedWidget(mapFrame), "stack");
    // The first page added to a stacked widget becomes the current one, so the message shows until
    // the owner switches to the map. Swapping the two pages would start on an empty map.
    pageLabelNoData = labelPage(stack, "pageLabelNoData", labelNoData, "labelNoData");
    pageMap = named(new QWidget(stack), "pageMap");
    auto* mapLayout = new QVBoxLayout(pageMap);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    trackMap = named(new MapPlot(pageMap), "trackMap");
    mapLayout->addWidget(trackMap);
    stack->addWidget(pageMap);
    horizontalLayout->addWidget(stack);

    buttonNextLap = named(new QToolButton(mapFrame), "buttonNextLap");
    buttonNextLap->setText(QStringLiteral(">"));
    buttonNextLap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    horizontalLayout->addWidget(buttonNextLap);

    speedTrace = named(new CommonAxisPlot(splitter), "speedTrace");
    // A QSplitter takes in its child widgets as they are created, and addWidget() on one it
    // already holds moves it to the end. These two calls therefore settle the order, map at index
    // 0 and speed plot at 1, which the stretch factors below rely on.
    splitter->addWidget(mapFrame);
    splitter->addWidget(speedTrace);
    // QSplitter multiplies a stretch factor by the pane's initial size, so 3 and 2 share the
    // height three to two only for panes that start equally tall.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    verticalLayout->addWidget(splitter);

    // Connects on_buttonPreviousLap_clicked and on_buttonNextLap_clicked. It finds children by
    // object name, so it has to come after they are all created, and renaming a button there loses
    // its slot with no compile error.
    QMetaObject::connectSlotsByName(widget);
}

void Ui_SetSplitsDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("SetSplitsDialog"));
    // Only the starting size: before the dialog shows, SetSplitsDialog::widenLeftSide() may make
    // it wider but not narrower than DESIGNED_WIDTH.
    dialog->resize(DESIGNED_WIDTH, DESIGNED_HEIGHT);
    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");

    splitter = named(new QSplitter(Qt::Horizontal, dialog), "splitter");
    splitter->setChildrenCollapsible(false);

    frameLeft = named(new QFrame(splitter), "frameLeft");
    verticalLayouLeft = named(new QVBoxLayout(frameLeft), "verticalLayouLeft");
    verticalLayouLeft->setContentsMargins(0, 0, 0, 0);
    labelTrackName = named(new ElidedLabel(frameLeft), "labelTrackName");
    // The font is set during setup because SetSplitsDialog::setTrackName() measures the words with
    // the label's font to choose its minimum width.
    QFont titleFont = labelTrackName->font();
    titleFont.setPointSize(20);
    titleFont.setWeight(75);
    labelTrackName->setFont(titleFont);
    labelTrackName->setAlignment(Qt::AlignCenter);
    // A long name goes on as many lines as it needs: the left side gives the width (at least the
    // name's longest word, SetSplitsDialog::setTrackName), the lines the height.
    labelTrackName->setWordWrap(true);
    // Ignored drops the label's own width hint, so a long name cannot push the left side wider;
    // only the minimum width from setTrackName() does. setSizePolicy() replaces the whole policy
    // and a new one has height-for-width off, so without the next line the layout would not ask
    // for the height of the wrapped lines.
    QSizePolicy titlePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titlePolicy.setHeightForWidth(true);
    labelTrackName->setSizePolicy(titlePolicy);
    verticalLayouLeft->addWidget(labelTrackName);
    comboSelectedRun = named(new QComboBox(frameLeft), "comboSelectedRun");
    // Sized to its runs: SetSplitsDialog widens the left side to the longest one.
    comboSelectedRun->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Keeps room for 12 characters in the size hint while the combo is empty or its texts are
    // short.
    comboSelectedRun->setMinimumContentsLength(12);
    verticalLayouLeft->addWidget(comboSelectedRun);

    verticalFrame = named(new QFrame(frameLeft), "verticalFrame");
    verticalFrame->setFrameShape(QFrame::Panel);
    verticalFrame->setFrameShadow(QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(verticalFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    stackedListWidget = named(new QStackedWidget(verticalFrame), "stackedListWidget");
    pageSplitList = named(new QWidget(stackedListWidget), "pageSplitList");
    // A member, unlike the other inner layouts, because the SetSplitsDialog constructor appends
    // its toolbar here. The list is added first, so the toolbar ends up below it.
    splitListLayout = named(new QVBoxLayout(pageSplitList), "splitListLayout");
    splitListLayout->setSpacing(0);
    splitListLayout->setContentsMargins(0, 0, 0, 0);
    listSplits = named(new QListWidget(pageSplitList), "listSplits");
    listSplits->setFrameShape(QFrame::NoFrame);
    listSplits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listSplits->setDropIndicatorShown(false);
    listSplits->setAlternatingRowColors(true);
    // The view takes one row's size for all of them, which holds as long as every label is a
    // single line in the same font.
    listSplits->setUniformItemSizes(true);
    listSplits->setAttribute(Qt::WA_MacShowFocusRect, false);
    splitListLayout->addWidget(listSplits);
    stackedListWidget->addWidget(pageSplitList);
    pageNoSplitsLabel = labelPage(stackedListWidget, "pageNoSplitsLabel", labelSpeedPlot, "labelSpeedPlot");
    // The narrow limit makes the hint wrap into a column. Its text comes from the SetSplitsDialog
    // constructor, so retranslateUi() does not touch it.
    labelSpeedPlot->setMaximumWidth(100);
    frameLayout->addWidget(stackedListWidget);
    verticalLayouLeft->addWidget(verticalFrame);

    stackedTraceWidget = named(new QStackedWidget(splitter), "stackedTraceWidget");
    pageLapTrace = named(new QWidget(stackedTraceWidget), "pageLapTrace");
    auto* traceLayout = new QVBoxLayout(pageLapTrace);
    traceLayout->setContentsMargins(0, 0, 0, 0);
    // The dialog's on_lapTrace_splitDistancesChanged and on_lapTrace_splitPointHovered slots
    // depend on this object name.
    lapTrace = named(new LapTraceWidget(pageLapTrace), "lapTrace");
    traceLayout->addWidget(lapTrace);
    stackedTraceWidget->addWidget(pageLapTrace);
    pageNoDataLabel = labelPage(stackedTraceWidget, "pageNoDataLabel", labelNoData, "labelNoData");

    splitter->addWidget(frameLeft);
    splitter->addWidget(stackedTraceWidget);
    splitter->setStretchFactor(0, 1);
    // The weights 1 and 4 go with TRACE_WIDTH in SetSplitsDialog.cpp, four fifths of
    // DESIGNED_WIDTH; change them together.
    splitter->setStretchFactor(1, 4);
    verticalLayout->addWidget(splitter);

    line = horizontalLine(dialog);
    verticalLayout->addWidget(line);
    buttonBox = named(new QDialogButtonBox(dialog), "buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);

    // The pages added first, the list and the trace, would otherwise be current. The dialog starts
    // on both messages and leaves them once refreshSplitLabels() finds rows and a trace can be
    // shown.
    stackedListWidget->setCurrentWidget(pageNoSplitsLabel);
    stackedTraceWidget->setCurrentWidget(pageNoDataLabel);
    retranslateUi(dialog);
    // QDialogButtonBox emits clicked before accepted, so on_buttonBox_clicked() has saved the
    // splits by the time accept() closes the dialog, whatever the order of the connections.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // From here a change of the run combo reaches the dialog. Adding the first item to an empty
    // combo already makes it current, so setTrackLayout() blocks the combo's signals while it
    // fills it.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_SetSplitsDialog::retranslateUi(QDialog* dialog)
{
    // The context equals the class name that SetSplitsDialog's own tr() calls use, so both look up
    // the same group of translations.
    auto tr = [](char const* text) { return QCoreApplication::translate("SetSplitsDialog", text); };
    dialog->setWindowTitle(tr("Set Splits"));
    labelNoData->setText(tr("Could not find data for this track.\nPlease import some sessions with GPS data to "
                            "create splits."));
}

void Ui_CreateTrackAndSetSplitsDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("CreateTrackAndSetSplitsDialog"));
    dialog->resize(400, 300);
    dialog->setMinimumWidth(300);
    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    label = named(new QLabel(dialog), "label");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    verticalLayout->addWidget(label);
    listWidget = named(new QListWidget(dialog), "listWidget");
    // Content wider than the list is cut off and cannot be scrolled to, so rows have to fit the
    // width available.
    listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listWidget->setSelectionMode(QAbstractItemView::NoSelection);
    verticalLayout->addWidget(listWidget);
    line = horizontalLine(dialog);
    verticalLayout->addWidget(line);
    buttonBox = named(new QDialogButtonBox(dialog), "buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Close);
    verticalLayout->addWidget(buttonBox);

    retranslateUi(dialog);
    // The Close button has the reject role, so this one connection is enough. The dialog then ends
    // with QDialog::Rejected, which tells an opener nothing about what was done in it.
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_CreateTrackAndSetSplitsDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("CreateTrackAndSetSplitsDialog", "Create splits?"));
}

void Ui_CreateTrackAndSetSplitsRow::setupUi(QWidget* row)
{
    row->setObjectName(QStringLiteral("CreateTrackAndSetSplitsRow"));
    row->resize(400, 32);
    horizontalLayout = named(new QHBoxLayout(row), "horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(10, 0, 0, 0);
    labelRunName = named(new ElidedLabel(row), "labelRunName");
    labelRunName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout->addWidget(labelRunName);

    stackedWidget = named(new QStackedWidget(row), "stackedWidget");
    // A fixed width keeps the right column in line from row to row, whichever page shows. At the
    // initial 400 pixels the name gets 400 - 10 - 163 = 227.
    stackedWidget->setFixedWidth(163);
    pageButton = named(new QWidget(stackedWidget), "pageButton");
    auto* buttonLayout = new QHBoxLayout(pageButton);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonCreateTrack = named(new QPushButton(pageButton), "buttonCreateTrack");
    buttonLayout->addWidget(buttonCreateTrack);
    // Added first, so a new row starts with the button; the owner switches to the ticked name.
    stackedWidget->addWidget(pageButton);

    pageTrackLabel = named(new QWidget(stackedWidget), "pageTrackLabel");
    auto* labelLayout = new QHBoxLayout(pageTrackLabel);
    labelLayout->setSpacing(6);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one after the name centre the tick and the name as a pair.
    labelLayout->addStretch();
    labelCheckmark = named(new QLabel(pageTrackLabel), "labelCheckmark");
    labelCheckmark->setPixmap(QPixmap(QStringLiteral(":/tick16.png")));
    labelLayout->addWidget(labelCheckmark);
    labelTrackName = named(new QLabel(pageTrackLabel), "labelTrackName");
    labelTrackName->setAlignment(Qt::AlignCenter);
    labelLayout->addWidget(labelTrackName);
    labelLayout->addStretch();
    stackedWidget->addWidget(pageTrackLabel);
    horizontalLayout->addWidget(stackedWidget);

    retranslateUi(row);
    QMetaObject::connectSlotsByName(row);
}

// Only the button has a fixed text; the run and track names are data and stay empty here.
void Ui_CreateTrackAndSetSplitsRow::retranslateUi(QWidget*)
{
    buttonCreateTrack->setText(QCoreApplication::translate("CreateTrackAndSetSplitsRow", "Create Track"));
}
