/*
 * Builds the dialog and moves values between the selected list row and the editors. Data passes
 * through three models: the given ChannelModel, the change buffer over it and the sort proxy the
 * list shows. Selecting a row copies its roles into the editors with their signals off; after that
 * each editor signal writes its role back through the proxy into the buffer, and submitting hands
 * the buffer on. Indexes from the proxy and from the buffer are not interchangeable: the editors
 * use the current proxy index, while loops over every channel walk the buffer, whose rows do not
 * move when the list is sorted.
 */
#include "windows/library/ChannelManagement.h"

#include "windows/library/ChannelEditors.h"
#include "windows/library/ColorButton.h"
#include "windows/models/ChannelModel.h"

#include "settings/JyxUserSettings.h"
#include "widgets/ContentFit.h"
#include "widgets/WithChangesProxyModel.h"

#include "import/channels/DramoChannels.h"
#include "model/channels/ColorManager.h"
#include "model/entities/SortPredicates.h"
#include "model/platform/Icons.h"
#include "model/values/Units.h"
#include "store/codecs/SqliteBlobCodecs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

namespace {

// Gives the Ui class, which is no QObject, the translation context of the dialog. Inside
// ChannelManagement's own methods the name tr finds the static QObject member instead, with the
// same context.
QString tr(char const* text)
{
    return QCoreApplication::translate("ChannelManagement", text);
}

QLabel* warningIcon(QWidget* parent, char const* name)
{
    auto* icon = new QLabel(parent);
    icon->setObjectName(QString::fromLatin1(name));
    icon->setPixmap(QPixmap(QStringLiteral(":/warning16.png")));
    icon->setAlignment(Qt::AlignCenter);
    icon->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return icon;
}

// Channel names by their lower-case forms, compared locale-aware.
class ChannelNameSort : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // The indexes belong to the source model, here the change buffer, so a name that is edited but
    // not yet applied already decides the row's place.
    bool lessThan(QModelIndex const& left, QModelIndex const& right) const override
    {
        return stringsLessThanByCaseInsensitiveLocaleAware(left.data().toString(), right.data().toString());
    }
};

} // namespace

void Ui_ChannelManagement::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("ChannelManagement"));
    dialog->setWindowIcon(QIcon(QStringLiteral(":/channels16.png")));
    listView = new QListView(dialog);
    // The frame takes the finished list view as an argument, and everything below is placed in the
    // inherited frameRight, so this call has to stay between the two.
    setupFrame(dialog, QSize(711, 487), listView);
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->setSelectionMode(QAbstractItemView::SingleSelection);
    listView->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* rightLayout = new QVBoxLayout(frameRight);
    layoutStandard = new QWidget(frameRight);
    layoutStandard->setObjectName(QStringLiteral("layoutStandard"));
    standardLayout = new QFormLayout(layoutStandard);
    standardLayout->setObjectName(QStringLiteral("standardLayout"));
    standardLayout->setContentsMargins(
        0, standardLayout->contentsMargins().top(), 0, standardLayout->contentsMargins().bottom());
    labelColor = new QLabel(layoutStandard);
    colorButton = new ColorButton(layoutStandard);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    colorButton->setMinimumWidth(125);
    standardLayout->addRow(labelColor, colorButton);
    labelName = new QLabel(layoutStandard);
    lineEditName = new QLineEdit(layoutStandard);
    lineEditName->setObjectName(QStringLiteral("lineEditName"));
    standardLayout->addRow(labelName, lineEditName);
    labelShortName = new QLabel(layoutStandard);
    lineEditShortName = new QLineEdit(layoutStandard);
    lineEditShortName->setObjectName(QStringLiteral("lineEditShortName"));
    standardLayout->addRow(labelShortName, lineEditShortName);
    labelUnit = new QLabel(layoutStandard);
    comboBoxDisplayUnit = new QComboBox(layoutStandard);
    comboBoxDisplayUnit->setObjectName(QStringLiteral("comboBoxDisplayUnit"));
    standardLayout->addRow(labelUnit, comboBoxDisplayUnit);
    labelSmoothing_2 = new QLabel(layoutStandard);
    // Sets sliderSmoothing and labelSmoothing through its reference parameters; both are null
    // before this call.
    horizontalLayout_4 = ChannelEditors::makeSmoothingRow(layoutStandard, sliderSmoothing, labelSmoothing);
    standardLayout->addRow(labelSmoothing_2, horizontalLayout_4);
    labelDisplayBounds = new QLabel(layoutStandard);
    chkDisplayBounds = new QCheckBox(layoutStandard);
    chkDisplayBounds->setObjectName(QStringLiteral("chkDisplayBounds"));
    standardLayout->addRow(labelDisplayBounds, chkDisplayBounds);
    rightLayout->addWidget(layoutStandard);

    widgetOverrideWarning = new QWidget(frameRight);
    widgetOverrideWarning->setObjectName(QStringLiteral("widgetOverrideWarning"));
    auto* overrideLayout = new QHBoxLayout(widgetOverrideWarning);
    labelOverrideWarningIcon = warningIcon(widgetOverrideWarning, "labelOverrideWarningIcon");
    overrideLayout->addWidget(labelOverrideWarningIcon);
    labelOverrideWarningText = new QLabel(widgetOverrideWarning);
    labelOverrideWarningText->setObjectName(QStringLiteral("labelOverrideWarningText"));
    labelOverrideWarningText->setWordWrap(true);
    overrideLayout->addWidget(labelOverrideWarningText, 1);
    widgetOverrideWarning->hide();
    rightLayout->addWidget(widgetOverrideWarning);

    checkBoxAdvanced = new QGroupBox(frameRight);
    checkBoxAdvanced->setObjectName(QStringLiteral("checkBoxAdvanced"));
    checkBoxAdvanced->setCheckable(true);
    checkBoxAdvanced->setFlat(false);
    auto* advancedGrid = new QGridLayout(checkBoxAdvanced);
    widgetWarning = new QWidget(checkBoxAdvanced);
    widgetWarning->setObjectName(QStringLiteral("widgetWarning"));
    widgetWarning->setMinimumHeight(60);
    auto* warningLayout = new QHBoxLayout(widgetWarning);
    label_2 = warningIcon(widgetWarning, "label_2");
    warningLayout->addWidget(label_2);
    label = new QLabel(widgetWarning);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    warningLayout->addWidget(label, 1);
    advancedGrid->addWidget(widgetWarning, 0, 0);
    widgetAdvanced = new QWidget(checkBoxAdvanced);
    widgetAdvanced->setObjectName(QStringLiteral("widgetAdvanced"));
    widgetAdvanced->setMinimumHeight(60);
    auto* layoutAdvanced = new QFormLayout(widgetAdvanced);
    labelDramoChannel = new QLabel(widgetAdvanced);
    comboDramoChannel = new QComboBox(widgetAdvanced);
    comboDramoChannel->setObjectName(QStringLiteral("comboDramoChannel"));
    layoutAdvanced->addRow(labelDramoChannel, comboDramoChannel);
    // Shares cell (0, 0) with widgetWarning, so the two overlap unless one of them is hidden. The
    // constructor and on_checkBoxAdvanced_clicked keep exactly one of them unhidden.
    advancedGrid->addWidget(widgetAdvanced, 0, 0);
    rightLayout->addWidget(checkBoxAdvanced);
    rightLayout->addStretch(1);
    // Sets texts on widgets from all the blocks above without null checks, so it must come last.
    retranslateUi(dialog);
}

void Ui_ChannelManagement::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(tr("Channel Management"));
    labelColor->setText(tr("Color:"));
    labelName->setText(tr("Name:"));
    labelShortName->setText(tr("Short Name:"));
    labelUnit->setText(tr("Display Unit:"));
    labelSmoothing_2->setText(tr("Smoothing:"));
    // A starting text only: selecting a row or moving the slider replaces it. Calling
    // retranslateUi again while a row is shown puts "0 ms" back until one of those happens.
    labelSmoothing->setText(tr("0 ms"));
    labelDisplayBounds->setText(tr("Scaled:"));
    chkDisplayBounds->setText(tr("Show as ratio between 0 and 1"));
    labelOverrideWarningText->setText(
        tr("The Distance channel's mapping to the Dramo Position channel has been overridden."));
    checkBoxAdvanced->setTitle(tr("Advanced Settings"));
    label->setText(tr("Changing these settings can interfere with basic Pellwick functionality. Be careful!"));
    labelDramoChannel->setText(tr("Dramo Channel:"));
}

// Stacks the models, makes the lasting connections, then connects the editors and selects the
// first row. That selection runs listView_selectionChanged, which fills and enables the right
// side; with an empty model the side stays disabled.
ChannelManagement::ChannelManagement(ChannelModel* model, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ChannelManagement)
{
    ui->setupUi(this);
    changes = new WithChangesProxyModel(this);
    changes->setSourceModel(model);
    sorted = new ChannelNameSort(this);
    sorted->setSourceModel(changes);
    sorted->sort(0, Qt::AscendingOrder);
    ui->listView->setModel(sorted);
    keepWideForRows(ui->listView);

    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would stay on the old one.
    connect(ui->listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ChannelManagement::listView_selectionChanged);
    connect(changes, &WithChangesProxyModel::changesMade, this, [this] {
        setApplyEnabled(true);
        sorted->sort(0, Qt::AscendingOrder);
    });
    connect(changes, &WithChangesProxyModel::changesSubmitted, this, [this] { setApplyEnabled(false); });
    connect(changes, &WithChangesProxyModel::changesReverted, this, [this] { setApplyEnabled(false); });
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &ChannelManagement::on_buttonBox_clicked);
    // These connections are not in the switchable list and stay on while the editors are filled.
    // That does no harm, as setText does not emit editingFinished and setChecked does not emit
    // QGroupBox::clicked.
    connect(ui->lineEditName, &QLineEdit::editingFinished, this, &ChannelManagement::on_lineEditName_editingFinished);
    connect(ui->lineEditShortName, &QLineEdit::editingFinished, this,
        &ChannelManagement::on_lineEditShortName_editingFinished);
    connect(ui->checkBoxAdvanced, &QGroupBox::clicked, this, &ChannelManagement::on_checkBoxAdvanced_clicked);

    ui->checkBoxAdvanced->hide();
    bool const advanced = JyxUserSettings::isAdvancedChannelMode();
    ui->checkBoxAdvanced->setChecked(advanced);
    ui->widgetAdvanced->setVisible(advanced);
    ui->widgetWarning->setVisible(!advanced);
    ui->widgetOverrideWarning->hide();

    connectSignals();
    disableRightSide();
    if (sorted->rowCount() > 0)
        ui->listView->setCurrentIndex(sorted->index(0, 0));
    setApplyEnabled(false);
}

ChannelManagement::~ChannelManagement()
{
    // Frees only the struct of pointers. The widgets made in setupUi are children of the dialog
    // and go with it.
    delete ui;
}

QAbstractItemModel* ChannelManagement::listModel() const
{
    return sorted;
}

void ChannelManagement::setApplyEnabled(bool enabled)
{
    if (QPushButton* apply = ui->buttonBox->button(QDialogButtonBox::Apply))
        apply->setEnabled(enabled);
}

// An index of the sort proxy, invalid when no row is current; the editor slots return early in
// that case. Fetch it again after a write that can re-sort the list, because a plain QModelIndex
// does not follow its row.
QModelIndex ChannelManagement::currentIndex() const
{
    return ui->listView->currentIndex();
}

// Takes back one disconnectSignals and reconnects only when the count reaches 0. The constructor's
// first call finds the count already at 0 and simply connects. A list that is not empty means the
// signals are live, so an extra call cannot connect a slot twice, which would make each edit write
// twice.
void ChannelManagement::connectSignals()
{
    if (signalsOff > 0)
        --signalsOff;
    if (signalsOff > 0 || !connections.isEmpty())
        return;
    connections = {
        connect(ui->colorButton, &ColorButton::colorChanged, this, &ChannelManagement::colorButton_colorChanged),
        connect(ui->lineEditName, &QLineEdit::textChanged, this, &ChannelManagement::lineEditName_textChanged),
        connect(
            ui->lineEditShortName, &QLineEdit::textChanged, this, &ChannelManagement::lineEditShortName_textChanged),
        connect(ui->comboDramoChannel, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ChannelManagement::comboDramoChannel_currentIndexChanged),
        connect(ui->comboBoxDisplayUnit, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ChannelManagement::comboBoxDisplayUnit_currentIndexChanged),
        connect(ui->sliderSmoothing, &QSlider::valueChanged, this, &ChannelManagement::handleSmoothingChanged),
        connect(ui->chkDisplayBounds, &QCheckBox::toggled, this, &ChannelManagement::handleDisplayBoundsTogged),
    };
}

void ChannelManagement::disconnectSignals()
{
    // Only the outermost call disconnects; inner ones just raise the count. Selecting a row, for
    // example, goes 0 to 1 here, refreshDramoChannelSelection goes to 2 and back to 1 without
    // reconnecting, and the final connectSignals reaches 0 and connects. Every path that calls
    // this must therefore reach a matching connectSignals, or the editors stop writing.
    if (signalsOff++ > 0)
        return;
    for (QMetaObject::Connection const& connection : connections)
        disconnect(connection);
    connections.clear();
}

// Three editors are disabled on their own as well as through the frame. A widget disabled
// explicitly stays so when its parent is enabled, so listView_selectionChanged has to enable both.
void ChannelManagement::disableRightSide()
{
    ui->colorButton->setEnabled(false);
    ui->lineEditName->setEnabled(false);
    ui->lineEditShortName->setEnabled(false);
    ui->frameRight->setEnabled(false);
}

void ChannelManagement::listView_selectionChanged(QItemSelection const& selected)
{
    QModelIndexList const indexes = selected.indexes();
    // The argument holds the newly selected indexes only. It is empty when a selection is merely
    // cleared, and the editors are then locked with their old contents.
    if (indexes.size() != 1) {
        disableRightSide();
        return;
    }
    QModelIndex const index = indexes.first();
    ui->colorButton->setEnabled(true);
    ui->lineEditName->setEnabled(true);
    ui->lineEditShortName->setEnabled(true);
    // Filling must not look like editing. With the signals on, clearing a filled unit combo would
    // report item -1, which reads as unit 0, and that would be written to the current row.
    disconnectSignals();

    QVariant const color = index.data(ChannelModel::ColorRole);
    ui->colorButton->setColor(color.canConvert<QColor>() ? color.value<QColor>() : QColor());
    ui->lineEditName->setText(index.data(Qt::DisplayRole).toString());
    ui->lineEditShortName->setText(index.data(ChannelModel::ShortNameRole).toString());

    ui->comboBoxDisplayUnit->clear();
    QVariant const displayUnit = index.data(ChannelModel::DisplayUnitRole);
    // A channel without a display unit leaves the combo empty.
    if (displayUnit.isValid())
        ChannelEditors::fillDisplayUnits(
            ui->comboBoxDisplayUnit, Unit::getSpecificUnit(Unit::Specific(displayUnit.toInt())));

    refreshDramoChannelSelection();
    ui->widgetOverrideWarning->hide();

    int const smoothing = ChannelEditors::sliderValueOf(index.data(ChannelModel::SmoothingRole).toDouble());
    ui->sliderSmoothing->setValue(smoothing);
    // The text comes from the stored value, not from the slider. A smoothing of 0 puts the slider
    // at its minimum of 100, yet the label reads "0 ms"; as the signals are off, that clamped 100
    // is not written back.
    ui->labelSmoothing->setText(ChannelEditors::smoothingText(smoothing));
    ui->chkDisplayBounds->setChecked(
        ChannelEditors::isRatio(SqliteBlobCodecs::parsePairOfDoubles(index.data(ChannelModel::DisplayBoundsRole))));

    connectSignals();
    ui->frameRight->setEnabled(true);
}

void ChannelManagement::colorButton_colorChanged(QColor const& color)
{
    // Two writes follow, and the first can make the proxy re-sort; a persistent index still points
    // at the same row for the second. An invalid colour, which setColor receives for a channel
    // without one, is never stored.
    QPersistentModelIndex const index = currentIndex();
    if (!index.isValid() || !color.isValid())
        return;
    sorted->setData(index, color, ChannelModel::ColorRole);
    // The list icon is a role of its own, so it is redrawn from the colour here to keep the two in
    // step.
    sorted->setData(index, ColorManager::newIcon(color, 16, 16), Qt::DecorationRole);
}

void ChannelManagement::lineEditName_textChanged()
{
    QModelIndex const index = currentIndex();
    if (!index.isValid())
        return;
    QString const text = ui->lineEditName->text();
    sorted->setData(index, text, Qt::EditRole);
    // The current index is fetched anew because the write before it can change the name the list
    // is sorted by and so move the row.
    sorted->setData(currentIndex(), text, Qt::DisplayRole);
}

void ChannelManagement::lineEditShortName_textChanged()
{
    QModelIndex const index = currentIndex();
    if (index.isValid())
        sorted->setData(index, ui->lineEditShortName->text(), ChannelModel::ShortNameRole);
}

// Runs when editing ends, so a field may be empty while the user is typing. The text comes from
// the channel itself, not from the buffer: if "Speed" is changed to "Velocity" and then cleared,
// "Speed" returns. The editor signals are on, so setText passes through the textChanged slot and
// also replaces the empty text already buffered. A row without a channel gets the translated
// "Unknown".
void ChannelManagement::restoreStoredText(QLineEdit* field, bool shortName)
{
    QModelIndex const index = currentIndex();
    if (!index.isValid() || !field->text().isEmpty())
        return;
    ChannelRef const channel = index.data(ChannelModel::ChannelRole).value<ChannelRef>();
    QString stored = QCoreApplication::translate("ChannelModel", "Unknown");
    if (channel)
        stored = shortName ? channel->getShortDisplayName() : channel->getDisplayName();
    field->setText(stored);
}

void ChannelManagement::on_lineEditName_editingFinished()
{
    restoreStoredText(ui->lineEditName, false);
}

void ChannelManagement::on_lineEditShortName_editingFinished()
{
    restoreStoredText(ui->lineEditShortName, true);
}

void ChannelManagement::comboBoxDisplayUnit_currentIndexChanged(int comboIndex)
{
    QModelIndex const index = currentIndex();
    if (!index.isValid())
        return;
    int const unit = ChannelEditors::unitOfItem(ui->comboBoxDisplayUnit, comboIndex);
    sorted->setData(index, unit, ChannelModel::DisplayUnitRole);
    ChannelRef const channel = index.data(ChannelModel::ChannelRole).value<ChannelRef>();
    if (!channel || !channel->isDistanceChannel())
        return;
    // All distance channels share one display unit.
    for (int row = 0; row < changes->rowCount(); ++row) {
        QModelIndex const other = changes->index(row, 0);
        ChannelRef const otherChannel = other.data(ChannelModel::ChannelRole).value<ChannelRef>();
        if (otherChannel && otherChannel != channel && otherChannel->isDistanceChannel())
            changes->setData(other, unit, ChannelModel::DisplayUnitRole);
    }
}

void ChannelManagement::handleSmoothingChanged(int value)
{
    QModelIndex const index = currentIndex();
    if (!index.isValid())
        return;
    // At position 100 the label shows "0 ms" and 0.0 is stored; at 250 it shows "250 ms" and 250.0
    // is stored.
    int const smoothing = ChannelEditors::smoothingOf(ui->sliderSmoothing, value);
    ui->labelSmoothing->setText(ChannelEditors::smoothingText(smoothing));
    sorted->setData(index, double(smoothing), ChannelModel::SmoothingRole);
}

void ChannelManagement::handleDisplayBoundsTogged(bool checked)
{
    QModelIndex const index = currentIndex();
    // Unticking stores the pair (NaN, NaN), not the bounds the channel had before, so ticking and
    // unticking does not bring back earlier custom bounds.
    if (index.isValid())
        sorted->setData(index, SqliteBlobCodecs::formatPairOfDoubles(ChannelEditors::boundsFor(checked)),
            ChannelModel::DisplayBoundsRole);
}

void ChannelManagement::on_buttonBox_clicked(QAbstractButton* button)
{
    QDialogButtonBox::ButtonRole const role = ui->buttonBox->buttonRole(button);
    if (role != QDialogButtonBox::ApplyRole && role != QDialogButtonBox::AcceptRole)
        return;
    QModelIndex const current = currentIndex();
    // The channel is remembered instead of its index, since rows may have moved once the changes
    // are submitted. The loop below then looks for the row that holds it and makes that row
    // current again. Buttons of other roles, such as Cancel, have returned before this and submit
    // nothing.
    ChannelRef const remembered
        = current.isValid() ? current.data(ChannelModel::ChannelRole).value<ChannelRef>() : ChannelRef();
    sorted->submit();
    if (!remembered)
        return;
    for (int row = 0; row < sorted->rowCount(); ++row) {
        QModelIndex const index = sorted->index(row, 0);
        if (index.data(ChannelModel::ChannelRole).value<ChannelRef>() == remembered) {
            ui->listView->setCurrentIndex(index);
            return;
        }
    }
}

void ChannelManagement::on_checkBoxAdvanced_clicked(bool checked)
{
    ui->widgetAdvanced->setVisible(checked);
    ui->widgetWarning->setVisible(!checked);
    JyxUserSettings::setAdvancedChannelMode(checked);
}

QMap<int, QModelIndex> ChannelManagement::getUsedDramoChannelIds() const
{
    QMap<int, QModelIndex> used;
    for (int row = 0; row < changes->rowCount(); ++row) {
        QModelIndex const index = changes->index(row, 0);
        int const id = index.data(ChannelModel::DramoChannelIdRole).toInt();
        // A negative id means that the row is not mapped, so -1 is never a key of the result.
        if (id >= 0)
            used.insert(id, index);
    }
    return used;
}

void ChannelManagement::setupDramoChannels()
{
    disconnectSignals();
    QMap<int, QModelIndex> const used = getUsedDramoChannelIds();
    QComboBox* combo = ui->comboDramoChannel;
    combo->clear();
    combo->addItem(tr("None"), -1);
    for (int row = 0; row < DramoChannels::getChannelCount(); ++row) {
        // Skipped channels make combo positions differ from channel rows. If row 1 of rows 0 to 2
        // is not selectable, "None" is item 0, row 0 is item 1 and row 2 is item 2. The id is
        // therefore kept as item data and read from there.
        if (!DramoChannels::channelIsSelectable(row))
            continue;
        combo->addItem(getIcon(used.contains(row) ? QStringLiteral("bullet_red") : QStringLiteral("bullet_green")),
            DramoChannels::getDisplayName(row), int(DramoChannels::getChannelId(row)));
    }
    refreshDramoChannelSelection();
    connectSignals();
}

void ChannelManagement::refreshDramoChannelSelection()
{
    // Returns before switching anything off, so the count of nested calls stays balanced.
    if (ui->listView->selectionModel()->selectedIndexes().size() != 1)
        return;
    disconnectSignals();
    QComboBox* combo = ui->comboDramoChannel;
    // "None" is the fallback for -1 and for an id that no item carries. While the combo is still
    // empty, this call and the loop do nothing.
    combo->setCurrentIndex(0);
    int const id = currentIndex().data(ChannelModel::DramoChannelIdRole).toInt();
    for (int item = 0; item < combo->count(); ++item) {
        if (combo->itemData(item).toInt() == id)
            combo->setCurrentIndex(item);
    }
    connectSignals();
}

// Keeps each Dramo channel on at most one row: it clears the chosen id wherever it is held, gives
// it to the current row and rebuilds the combo. The signals stay off throughout, because
// rebuilding and reselecting the combo would otherwise call this slot again.
void ChannelManagement::comboDramoChannel_currentIndexChanged(int comboIndex)
{
    QModelIndex const current = currentIndex();
    if (!current.isValid())
        return;
    disconnectSignals();
    int const id = ui->comboDramoChannel->itemData(comboIndex).toInt();
    // Collected before the loop below clears the id; afterwards the previous holder could no
    // longer be named in the warning. Choosing "None" gives -1, which is never in the map, so no
    // warning appears.
    QMap<int, QModelIndex> const used = getUsedDramoChannelIds();
    if (used.contains(id)) {
        ui->labelOverrideWarningText->setText(
            tr("Pellwick channel \"%1\" has been unmapped from Dramo channel \"%2\".")
                .arg(used.value(id).data(Qt::DisplayRole).toString(), DramoChannels::getDisplayName(id)));
        ui->widgetOverrideWarning->show();
    }
    for (int row = 0; row < changes->rowCount(); ++row) {
        QModelIndex const index = changes->index(row, 0);
        if (index.data(ChannelModel::DramoChannelIdRole).toInt() == id)
            changes->setData(index, -1, ChannelModel::DramoChannelIdRole);
    }
    // Must follow the loop, which would otherwise wipe the id just given to the current row.
    sorted->setData(currentIndex(), id, ChannelModel::DramoChannelIdRole);
    // Rebuilds the items because their icons depend on the mappings. The same channels are listed
    // in the same order, so comboIndex still means the same item afterwards.
    setupDramoChannels();
    ui->comboDramoChannel->setCurrentIndex(comboIndex);
    connectSignals();
}
