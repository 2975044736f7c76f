/*
 * Builds a small form and wires its editors straight to the setters of one channel. The
 * constructor sets up the widgets, fills them from the channel and only then connects their
 * signals, so the order of those three steps matters. After that each editor signal runs a lambda
 * that converts the widget's value, mostly through ChannelEditors, and writes it to the channel.
 * The two name fields share one wiring method, which also handles a field left empty.
 */
#include "windows/library/ChannelPropertiesToolWindow.h"

#include "windows/library/ChannelEditors.h"

#include "model/values/Units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The form class is no QObject and has no tr() of its own. The context string equals the dialog's
// class name, so these texts share one translation context with the tr() calls in the dialog's
// methods.
QString tr(char const* text)
{
    return QCoreApplication::translate("ChannelPropertiesToolWindow", text);
}
} // namespace

void Ui_ChannelPropertiesToolWindow::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("ChannelPropertiesToolWindow"));
    dialog->resize(385, 244);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // The layout pins the dialog to its size hint, so the user cannot resize it and the size given
    // by resize() above does not last.
    verticalLayout->setSizeConstraint(QLayout::SetFixedSize);
    formLayout = new QFormLayout();
    formLayout->setObjectName(QStringLiteral("formLayout"));
    label = new QLabel(dialog);
    lineEditName = new QLineEdit(dialog);
    lineEditName->setObjectName(QStringLiteral("lineEditName"));
    formLayout->addRow(label, lineEditName);
    label_2 = new QLabel(dialog);
    lineEditShortName = new QLineEdit(dialog);
    lineEditShortName->setObjectName(QStringLiteral("lineEditShortName"));
    formLayout->addRow(label_2, lineEditShortName);
    label_4 = new QLabel(dialog);
    comboUnit = new QComboBox(dialog);
    comboUnit->setObjectName(QStringLiteral("comboUnit"));
    formLayout->addRow(label_4, comboUnit);
    label_5 = new QLabel(dialog);
    // Both smoothing members are null until this call, and retranslateUi() and the constructor use
    // them without a check, so the row must be made first.
    horizontalLayout = ChannelEditors::makeSmoothingRow(dialog, sliderSmoothing, labelSmoothing);
    formLayout->addRow(label_5, horizontalLayout);
    label_3 = new QLabel(dialog);
    chkScaled = new QCheckBox(dialog);
    chkScaled->setObjectName(QStringLiteral("chkScaled"));
    formLayout->addRow(label_3, chkScaled);
    verticalLayout->addLayout(formLayout);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setCenterButtons(true);
    verticalLayout->addWidget(buttonBox);
    QObject::connect(buttonBox, &QDialogButtonBox::clicked, dialog, &QDialog::close);
    retranslateUi(dialog);
}

void Ui_ChannelPropertiesToolWindow::retranslateUi(QDialog*)
{
    label->setText(tr("Name:"));
    label_2->setText(tr("Short Name:"));
    label_4->setText(tr("Display Unit:"));
    label_5->setText(tr("Smoothing:"));
    // Only a start text: the constructor replaces it with the channel's smoothing, and a later
    // retranslateUi() would put it back whatever the slider shows.
    labelSmoothing->setText(tr("0 ms"));
    label_3->setText(tr("Scaled:"));
    chkScaled->setText(tr("Show as ratio between 0 and 1"));
}

ChannelPropertiesToolWindow::ChannelPropertiesToolWindow(JyxReference<Channel> const& channel, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ChannelPropertiesToolWindow)
    , channel(channel)
{
    ui->setupUi(this);
    if (!channel) {
        // A reject() inside the constructor would come before the window is shown, so a zero timer
        // delays it to the event loop. The early return leaves the editors empty and unconnected,
        // so no handler can reach the null channel.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    originalName = channel->getDisplayName();
    originalShortName = channel->getShortDisplayName();
    setWindowFlags(windowFlags() | Qt::Tool);
    setWindowTitle(tr("%1 Properties").arg(originalName));

    ui->lineEditName->setText(originalName);
    ui->lineEditShortName->setText(originalShortName);
    int const smoothing = ChannelEditors::sliderValueOf(channel->getSmoothing());
    ui->sliderSmoothing->setValue(smoothing);
    // Set by hand because valueChanged is not connected yet and would not fire anyway if the
    // slider already stands at this value.
    ui->labelSmoothing->setText(ChannelEditors::smoothingText(smoothing));
    ChannelEditors::fillDisplayUnits(ui->comboUnit, channel->getDisplayUnit());
    ui->comboUnit->setEnabled(channel->getDisplayUnit() != nullptr);
    ui->chkScaled->setChecked(ChannelEditors::isRatio(channel->getDisplayBounds()));

    // Only now: filling the editors writes nothing.
    connectNameField(ui->lineEditName, originalName, &Channel::setDisplayName);
    connectNameField(ui->lineEditShortName, originalShortName, &Channel::setShortDisplayName);
    // The label and the channel both get the result of smoothingOf, not the raw slider position.
    // The lambdas write this->channel because the constructor's parameter has the same name; the
    // member lives as long as the window, the parameter does not.
    connect(ui->sliderSmoothing, &QSlider::valueChanged, this, [this](int value) {
        int const smoothing = ChannelEditors::smoothingOf(ui->sliderSmoothing, value);
        ui->labelSmoothing->setText(ChannelEditors::smoothingText(smoothing));
        this->channel->setSmoothing(smoothing);
    });
    connect(ui->chkScaled, &QCheckBox::toggled, this,
        [this](bool checked) { this->channel->setDisplayBounds(ChannelEditors::boundsFor(checked)); });
    // In Qt 5 the signal also has a QString overload, so the int one must be picked by hand.
    connect(ui->comboUnit, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        int const unit = ChannelEditors::unitOfItem(ui->comboUnit, index);
        this->channel->setDisplayUnit(Unit::getSpecificUnit(Unit::Specific(unit)));
    });
}

// Frees just the struct of pointers; the widgets are children of the dialog and go with it.
ChannelPropertiesToolWindow::~ChannelPropertiesToolWindow()
{
    delete ui;
}

// Retyping "Speed" as "ab" by way of an empty field writes nothing for the empty text, then "a",
// then "ab". The setter is a member pointer, so one method serves both names.
void ChannelPropertiesToolWindow::connectNameField(
    QLineEdit* field, QString const& original, void (Channel::*setter)(QString const&))
{
    connect(field, &QLineEdit::textChanged, this, [this, setter](QString const& text) {
        // A channel never goes nameless, not even while the field is being retyped.
        if (!text.isEmpty())
            (channel.data()->*setter)(text);
    });
    // Runs on Enter or loss of focus. setText() emits textChanged, so the handler above writes the
    // restored name to the channel as well. The lambda holds its own copy of the original.
    connect(field, &QLineEdit::editingFinished, this, [field, original] {
        if (field->text().isEmpty())
            field->setText(original);
    });
}

void ChannelPropertiesToolWindow::makeReadOnly()
{
    // The list type is spelled out because the editors have different classes. Their connections
    // stay, so a value set by code would still reach the channel, and Close stays usable.
    for (QWidget* editor : std::initializer_list<QWidget*>{
             ui->lineEditName, ui->lineEditShortName, ui->comboUnit, ui->sliderSmoothing, ui->chkScaled})
        editor->setEnabled(false);
}

// Covers the modal path, where the null check avoids showing the window at all; the timer from the
// constructor covers show() and open().
int ChannelPropertiesToolWindow::exec()
{
    if (!channel)
        return QDialog::Rejected;
    return QDialog::exec();
}
