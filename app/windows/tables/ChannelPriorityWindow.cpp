/*
 * Shows channels as a checkable list that the user drags into order, and keeps that order and the
 * hidden channels in the user settings as two id lists, each under a key the caller chooses. The
 * constructor reads both lists, creating defaults where a key is absent, and fills the rows from
 * them. From then on the rows are the working state: toolbar, context menu and dragging change
 * just the list widget, and OK or Apply reads the rows back and writes the settings. The static
 * functions work without a dialog, so other views can read the same lists by key.
 */
#include "windows/tables/ChannelPriorityWindow.h"

#include "windows/tables/TableStyles.h"

#include "settings/JyxUserSettings.h"

#include "model/channels/ColorManager.h"
#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// Builds the widget tree in an order that matters: texts can be set once the label exists, and the
// slots are connected by name last, when the named children are in place.
void Ui_ChannelPriorityWindow::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ChannelPriorityWindow"));
    dialog->resize(388, 404);
    dialog->setMinimumSize(0, 260);
    dialog->setWindowIcon(QIcon(QStringLiteral(":/prioritychannels16.png")));
    dialog->setSizeGripEnabled(true);
    dialog->setModal(true);
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    mainLayout = new QVBoxLayout(dialog);
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    splitter = new QSplitter(Qt::Horizontal, dialog);
    splitter->setObjectName(QStringLiteral("splitter"));
    // Keeps the user from dragging the splitter handle until the list or the help text shrinks to
    // nothing.
    splitter->setChildrenCollapsible(false);
    QSizePolicy expanding(QSizePolicy::Expanding, QSizePolicy::Expanding);
    expanding.setHorizontalStretch(1);
    expanding.setVerticalStretch(1);
    splitter->setSizePolicy(expanding);

    frameLeft = new QFrame(splitter);
    frameLeft->setObjectName(QStringLiteral("frameLeft"));
    frameLeft->setFrameShape(QFrame::StyledPanel);
    frameLeft->setFrameShadow(QFrame::Plain);
    leftVerticalLayout = new QVBoxLayout(frameLeft);
    leftVerticalLayout->setObjectName(QStringLiteral("leftVerticalLayout"));
    leftVerticalLayout->setContentsMargins(0, 0, 0, 0);
    listWidget = new QListWidget(frameLeft);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setMinimumWidth(155);
    // Makes the list emit customContextMenuRequested, which the slot of the matching name answers
    // with the show and hide menu.
    listWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    listWidget->setFrameShape(QFrame::NoFrame);
    listWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Dragging moves rows within this list only. The row order is the priority, so a drop needs no
    // further bookkeeping until saving.
    listWidget->setDragDropMode(QAbstractItemView::InternalMove);
    listWidget->setDefaultDropAction(Qt::MoveAction);
    listWidget->setAlternatingRowColors(true);
    listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    listWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    leftVerticalLayout->addWidget(listWidget);
    splitter->addWidget(frameLeft);

    frameRight = new QFrame(splitter);
    frameRight->setObjectName(QStringLiteral("frameRight"));
    rightVerticalLayout = new QVBoxLayout(frameRight);
    rightVerticalLayout->setObjectName(QStringLiteral("rightVerticalLayout"));
    rightVerticalLayout->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Expanding));
    label = new QLabel(frameRight);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    rightVerticalLayout->addWidget(label);
    rightVerticalLayout->addItem(new QSpacerItem(20, 13, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Items 0 and 2 are the two spacers around the label (item 1), so spare height is shared 8 to
    // 13 and the text sits somewhat above the middle.
    rightVerticalLayout->setStretch(0, 8);
    rightVerticalLayout->setStretch(2, 13);
    splitter->addWidget(frameRight);
    mainLayout->addWidget(splitter);

    line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    mainLayout->addWidget(line);

    auto* bottom = new QHBoxLayout();
    bottom->setObjectName(QStringLiteral("horizontalLayoutBottom"));
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setCenterButtons(false);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    bottom->addWidget(buttonBox);
    mainLayout->addLayout(bottom);

    retranslateUi(dialog);
    // Connects on_buttonBox_clicked and on_listWidget_customContextMenuRequested through the
    // object names "buttonBox" and "listWidget". Renaming either object or slot breaks the
    // connection without a compile error.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_ChannelPriorityWindow::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("ChannelPriorityWindow", "Channel Priority"));
    label->setText(QCoreApplication::translate("ChannelPriorityWindow",
        "Drag the channels up and down the list to change their priority.\n\n"
        "Check or right click channels to show or hide them."));
}

// The order of this list is the default priority, first entry on top.
QList<Channel::Type> const& ChannelPriorityWindow::defaultTypes()
{
    static QList<Channel::Type> const s_types = {Channel::TYPE_RPM, Channel::TYPE_SPEED, Channel::TYPE_SLIP,
                                                 Channel::TYPE_DISTANCE, Channel::TYPE_BATTERY_VOLTAGE};
    return s_types;
}

// Used for membership tests only: a channel whose type is not in here starts hidden when the
// defaults are created.
QSet<int> const& ChannelPriorityWindow::defaultVisibleTypes()
{
    static QSet<int> const s_types = {
        Channel::TYPE_DISTANCE, Channel::TYPE_GPS_DISTANCE, Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED,
        Channel::TYPE_RPM, Channel::TYPE_LONGITUDINAL_ACCELERATION, Channel::TYPE_LATERAL_ACCELERATION,
        Channel::TYPE_TEMPERATURE, Channel::TYPE_GEAR, Channel::TYPE_STEERING_ANGLE, Channel::TYPE_THROTTLE_POSITION,
        Channel::TYPE_NUMBER_OF_SATELLITES, Channel::TYPE_BRAKE, Channel::TYPE_WATER_TEMPERATURE,
        Channel::TYPE_CYLINDER_TEMPERATURE, Channel::TYPE_EXHAUST_TEMPERATURE, Channel::TYPE_POWER_VALVE,
        Channel::TYPE_LAMBDA, Channel::TYPE_BRAKE_PRESSURE, Channel::TYPE_ACCELEROMETER_X_AXIS,
        Channel::TYPE_ACCELEROMETER_Y_AXIS, Channel::TYPE_ACCELEROMETER_Z_AXIS, Channel::TYPE_STEERING,
        Channel::TYPE_OIL_TEMPERATURE, Channel::TYPE_OIL_LEVEL, Channel::TYPE_FUEL_PRESSURE, Channel::TYPE_FUEL_LEVEL,
        Channel::TYPE_ABS_ACTIVE, Channel::TYPE_WATER_PRESSURE, Channel::TYPE_GPS_LATERAL_ACCELERATION,
        Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION, Channel::TYPE_GPS_TOTAL_ACCELERATION,
        Channel::TYPE_TOTAL_ACCELERATION, Channel::TYPE_APEX_SCORE};
    return s_types;
}

// Keeps the order and skips null references, so the result can be shorter than the input.
QList<int> ChannelPriorityWindow::channelIds(ChannelList const& channels)
{
    QList<int> ids;
    for (ChannelRef const& channel : channels) {
        if (channel)
            ids.append(channel->getId());
    }
    return ids;
}

// Tells a list that was never stored from one that was stored, which decides whether defaults are
// created.
static bool isKeyPresent(QString const& key)
{
    return JyxUserSettings().contains(key);
}

// The live channels of the stored ids, in stored order.
static ChannelList channelsOfIds(StoreRef const& store, QList<int> const& ids)
{
    ChannelList channels;
    for (int id : ids) {
        ChannelRef const channel = store->getChannelById(id);
        // An id whose channel is gone or marked removed is passed over here, but it stays in the
        // settings because this function writes nothing back.
        if (channel && !channel->isRemoved())
            channels.append(channel);
    }
    return channels;
}

// The first read for a key also writes: without a stored entry the defaults are created and saved,
// and later calls resolve the saved ids instead.
ChannelList ChannelPriorityWindow::getPriorityChannels(StoreRef const& store, QString key)
{
    if (!isKeyPresent(key))
        return createDefaultChannelPriority(store, key);
    return channelsOfIds(store, JyxUserSettings::getIdsFrom(key));
}

// Follows the same pattern as getPriorityChannels, but returns a set, as the order of hidden
// channels has no meaning.
ChannelSet ChannelPriorityWindow::getHiddenChannels(StoreRef const& store, QString key)
{
    if (!isKeyPresent(key))
        return createDefaultChannelVisibility(store, key);
    ChannelSet hidden;
    for (ChannelRef const& channel : channelsOfIds(store, JyxUserSettings::getIdsFrom(key)))
        hidden.insert(channel);
    return hidden;
}

// Merges the new order with the stored ids rather than overwriting them, since the caller may know
// only some of the channels stored under the key.
void ChannelPriorityWindow::savePriorityChannels(QList<int> const& ids, QString key)
{
    JyxUserSettings::writeIdsTo(mergeIdPriorities(ids, JyxUserSettings::getIdsFrom(key)), key);
}

// Applies changes to the stored set, where true hides an id and false shows it; ids missing from
// the map keep their stored state. With 3 and 7 stored and the map {7: false, 9: true}, the result
// is 3 and 9.
void ChannelPriorityWindow::saveHiddenChannels(QHash<int, bool> const& hiddenById, QString key)
{
    QList<int> const stored = JyxUserSettings::getIdsFrom(key);
    QSet<int> hidden(stored.begin(), stored.end());
    for (auto it = hiddenById.cbegin(); it != hiddenById.cend(); ++it) {
        if (it.value())
            hidden.insert(it.key());
        else
            hidden.remove(it.key());
    }
    // Ascending, so that the stored list does not change with the set's order.
    QList<int> ids = hidden.values();
    std::sort(ids.begin(), ids.end());
    JyxUserSettings::writeIdsTo(ids, key);
}

// The store's channel of a type with the smallest id; null when it has none. Unlike
// Store::getChannelByType this never creates a channel: reading a view's defaults must not add
// channels to the store.
static ChannelRef existingChannelOfType(StoreRef const& store, Channel::Type type)
{
    // Comparing ids makes the choice independent of the order in which the store lists its
    // channels.
    ChannelRef found;
    for (ChannelRef const& channel : store->getChannels()) {
        if (channel && channel->getType() == type && !channel->isRemoved() &&
            (!found || channel->getId() < found->getId()))
            found = channel;
    }
    return found;
}

// Types without an existing channel leave no gap: if the store has only speed and distance
// channels, the priority is speed, then distance.
ChannelList ChannelPriorityWindow::createDefaultChannelPriority(StoreRef const& store, QString key)
{
    ChannelList priority;
    for (Channel::Type type : defaultTypes()) {
        ChannelRef const channel = existingChannelOfType(store, type);
        if (channel)
            priority.append(channel);
    }
    JyxUserSettings::writeIdsTo(channelIds(priority), key);
    return priority;
}

// Collects the hidden channels, not the visible ones, and saves their ids sorted so that the
// stored list does not depend on the store's order.
ChannelSet ChannelPriorityWindow::createDefaultChannelVisibility(StoreRef const& store, QString key)
{
    ChannelSet hidden;
    QList<int> ids;
    for (ChannelRef const& channel : store->getChannels()) {
        if (channel && !defaultVisibleTypes().contains(channel->getType())) {
            hidden.insert(channel);
            ids.append(channel->getId());
        }
    }
    std::sort(ids.begin(), ids.end());
    JyxUserSettings::writeIdsTo(ids, key);
    return hidden;
}

// Lists the prioritized channels first, in stored order, then the remaining ones in the caller's
// order. With priority 5, 2, 9 and offered channels 1, 2, 5 the rows are 5, 2, 1; channel 9 is not
// offered and gets no row.
ChannelPriorityWindow::ChannelPriorityWindow(StoreRef const& store, ChannelList channels,
                                             QString const& priorityKey, QString const& hiddenKey, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ChannelPriorityWindow)
    , priorityKey(priorityKey)
    , hiddenKey(hiddenKey)
{
    initTableIcons();
    ui->setupUi(this);

    ChannelList const priority = getPriorityChannels(store, priorityKey);
    ChannelSet const hidden = getHiddenChannels(store, hiddenKey);
    for (ChannelRef const& channel : priority) {
        if (channels.contains(channel)) {
            addChannelToList(channel, hidden.contains(channel));
            // The by-value parameter serves as the list of channels not yet placed. Removing all
            // occurrences keeps a channel from getting a second row, here or in the next loop.
            channels.removeAll(channel);
        }
    }
    for (ChannelRef const& channel : channels)
        addChannelToList(channel, hidden.contains(channel));

    auto* toolBar = new QToolBar(ui->frameLeft);
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_showAllAction = toolBar->addAction(getIcon(QStringLiteral("shown")), tr("Show All"));
    m_hideAllAction = toolBar->addAction(getIcon(QStringLiteral("hidden")), tr("Hide All"));
    ui->leftVerticalLayout->addWidget(toolBar);
    ui->listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->splitter->setSizes({13, 8});
    // Has to follow the filling of the list, because the width is measured from the rows.
    fitListToNames();
    connect(m_showAllAction, &QAction::triggered, this, &ChannelPriorityWindow::showAllActionTriggered);
    connect(m_hideAllAction, &QAction::triggered, this, &ChannelPriorityWindow::hideAllActionTriggered);
}

void ChannelPriorityWindow::fitListToNames()
{
    // The longest row with its check box and swatch, the frames and room for a scroll bar.
    QListWidget* const list = ui->listWidget;
    int const needed = list->sizeHintForColumn(0) + 2 * list->frameWidth() + 2 * ui->frameLeft->frameWidth()
        + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // The minimum width given in setupUi is enough for short names, so the dialog then keeps its
    // size.
    if (needed <= list->minimumWidth())
        return;
    list->setMinimumWidth(needed);
    // The dialog widens so that the list gets that width at the splitter's 13 : 8 share.
    QMargins const margins = ui->mainLayout->contentsMargins();
    // The width the splitter cannot give to its two panes: the layout margins and the handle.
    int const around = margins.left() + margins.right() + ui->splitter->handleWidth();
    // The list gets 13 of 21 parts, so the panes need needed * 21 / 13, and adding 12 rounds the
    // division up. For needed = 200 this is 4212 / 13 = 324, of which the list's share is just
    // over 200; rounding down to 323 would leave it slightly short. The dialog is never made
    // narrower than it is.
    resize(std::max(width(), around + (needed * 21 + 12) / 13), height());
}

ChannelPriorityWindow::~ChannelPriorityWindow()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and are deleted by
    // Qt.
    delete ui;
}

QListWidget* ChannelPriorityWindow::listWidget() const
{
    return ui->listWidget;
}

QDialogButtonBox* ChannelPriorityWindow::buttonBox() const
{
    return ui->buttonBox;
}

// Gives a null reference for a row outside the list, so callers test the result before using it.
ChannelRef ChannelPriorityWindow::channelOfRow(QListWidget* list, int row)
{
    QListWidgetItem const* item = list->item(row);
    return item ? item->data(TableRoles::CHANNEL).value<ChannelRef>() : ChannelRef();
}

// The channel is kept in the item's own data, so it stays with its row when the user drags it. A
// checked box means shown, the inverse of the hidden flag. The list takes ownership of the item.
void ChannelPriorityWindow::addChannelToList(ChannelRef const& channel, bool hidden)
{
    auto* item = new QListWidgetItem(channel->getDisplayName());
    item->setData(TableRoles::CHANNEL, QVariant::fromValue(channel));
    item->setIcon(ColorManager::newIcon(channel->getColor(), 16, 16));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(hidden ? Qt::Unchecked : Qt::Checked);
    ui->listWidget->addItem(item);
}

// Changes the check boxes only; nothing reaches the settings before OK or Apply.
void ChannelPriorityWindow::showAllActionTriggered()
{
    for (int row = 0; row < ui->listWidget->count(); ++row)
        ui->listWidget->item(row)->setCheckState(Qt::Checked);
}

void ChannelPriorityWindow::hideAllActionTriggered()
{
    for (int row = 0; row < ui->listWidget->count(); ++row)
        ui->listWidget->item(row)->setCheckState(Qt::Unchecked);
}

// Goes by the button's role, not its identity or text. Apply saves and leaves the dialog open, so
// a later Cancel discards only what changed after the last Apply.
void ChannelPriorityWindow::on_buttonBox_clicked(QAbstractButton* button)
{
    switch (ui->buttonBox->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        // Both lists are written before accept(), so code that reacts to the accepted dialog
        // already reads the new settings.
        saveHidden();
        savePriority();
        accept();
        break;
    case QDialogButtonBox::RejectRole:
        reject();
        break;
    case QDialogButtonBox::ApplyRole:
        saveHidden();
        savePriority();
        break;
    default:
        break;
    }
}

// The click position is not used: the actions work on the list's current row. exec() blocks until
// the menu closes, which lets the menu live on the stack.
void ChannelPriorityWindow::on_listWidget_customContextMenuRequested(QPoint const&)
{
    QMenu menu;
    QAction* show = menu.addAction(getIcon(QStringLiteral("shown")), tr("Show Channel"));
    show->setShortcut(QKeySequence());
    QAction* hide = menu.addAction(getIcon(QStringLiteral("hidden")), tr("Hide Channel"));
    hide->setShortcut(QKeySequence());
    connect(show, &QAction::triggered, this, &ChannelPriorityWindow::showChannel);
    connect(hide, &QAction::triggered, this, &ChannelPriorityWindow::hideChannel);
    menu.exec(QCursor::pos());
}

void ChannelPriorityWindow::showChannel()
{
    // There is no current item while no row is current, for example in an empty list; the action
    // then does nothing.
    if (QListWidgetItem* item = ui->listWidget->currentItem())
        item->setCheckState(Qt::Checked);
}

void ChannelPriorityWindow::hideChannel()
{
    if (QListWidgetItem* item = ui->listWidget->currentItem())
        item->setCheckState(Qt::Unchecked);
}

// Reads the rows from top to bottom, which turns the order the user dragged them into back into a
// priority.
void ChannelPriorityWindow::savePriority()
{
    ChannelList channels;
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        ChannelRef const channel = channelOfRow(ui->listWidget, row);
        if (channel)
            channels.append(channel);
    }
    savePriorityChannels(channelIds(channels), priorityKey);
}

// Records shown channels as well, with false, because saveHiddenChannels needs that entry to take
// a channel out of the stored set.
void ChannelPriorityWindow::saveHidden()
{
    QHash<int, bool> hiddenById;
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        ChannelRef const channel = channelOfRow(ui->listWidget, row);
        if (channel)
            hiddenById.insert(channel->getId(), ui->listWidget->item(row)->checkState() == Qt::Unchecked);
    }
    saveHiddenChannels(hiddenById, hiddenKey);
}

void ChannelPriorityWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The toolbar actions are created in the constructor, outside the Ui struct, so its
        // retranslateUi does not reach them.
        m_showAllAction->setText(tr("Show All"));
        m_hideAllAction->setText(tr("Hide All"));
    }
    QDialog::changeEvent(event);
}
