/*
 * Keeps a map from name to row frame in step with a layout that ends in a stretch. add() builds a
 * row and registers it; remove(), called by the row's own remove control or from outside, takes it
 * out of both and then announces it. Scrolling to a new row is split in two: add() sets a flag,
 * and the scroll bar's range change acts on it.
 */
#include "cloud/SharedWithWidget.h"

#include "model/platform/Icons.h"
#include "widgets/Labels.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initCloudResources()
{
    Q_INIT_RESOURCE(cloud);
}

namespace {

QString kindIconName(SharedWithWidget::ShareType type)
{
    switch (type) {
    case SharedWithWidget::UserRecipient:
        return QStringLiteral("driver");
    case SharedWithWidget::TeamRecipient:
        return QStringLiteral("team");
    default:
        return QStringLiteral("unknownDriver");
    }
}

QLabel* iconLabel(QString const& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(getIcon(name).pixmap(16, 16));
    return label;
}

} // namespace

SharedWithWidget::SharedWithWidget(QWidget* parent)
    : QScrollArea(parent)
{
    initCloudResources();
    auto* inner = new QFrame(this);
    inner->setBackgroundRole(QPalette::Base);
    inner->setAutoFillBackground(true);
    rowsLayout = new QVBoxLayout(inner);
    rowsLayout->setContentsMargins(4, 4, 4, 4);
    rowsLayout->addStretch();
    // The layout has to be set on the inner frame before this call, or the scroll area would not
    // show it properly.
    setWidget(inner);
    setWidgetResizable(true);
    // The scroll range grows only once the layout has taken in the new row, so scrolling inside
    // add() would stop at the old end. The flag keeps other range changes, such as a resize, from
    // moving the list after that.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (scrollToEndPending)
            verticalScrollBar()->setValue(max);
        scrollToEndPending = false;
    });
}

SharedWithWidget::ShareType SharedWithWidget::shareTypeFromString(QString const& text)
{
    if (text == QLatin1String("team"))
        return TeamRecipient;
    if (text == QLatin1String("user") || text == QLatin1String("driver"))
        return UserRecipient;
    return UnknownRecipient;
}

bool SharedWithWidget::add(QString const& recipient, bool removable, bool invitation, ShareType type)
{
    if (rows.contains(recipient))
        return false;
    auto* row = new QFrame(widget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(iconLabel(kindIconName(type), row));
    auto* name = new QLabel(row);
    name->setTextFormat(Qt::PlainText); // names come from the service and other users
    name->setText(recipient);
    layout->addWidget(name);
    layout->addStretch();
    if (invitation) {
        QLabel* envelope = iconLabel(QStringLiteral("envelopes"), row);
        envelope->setContentsMargins(0, 0, 5, 0);
        // A tool tip is read as rich text: the name is escaped inside an explicit paragraph.
        QString const text = removable ? tr("Invitation will be sent to %1") : tr("Invitation has been sent to %1");
        // The name goes into the text first and the text into the paragraph second, so a "%1"
        // within a name stays as it is.
        envelope->setToolTip(QStringLiteral("<p>%1</p>").arg(text.arg(recipient.toHtmlEscaped())));
        layout->addWidget(envelope);
    }
    if (removable) {
        auto* removeControl = new ClickableLabel(row);
        // The cross mark where the font has it; fonts without emoji would show a box instead.
        bool const hasCross = QFontMetrics(removeControl->font()).inFontUcs4(0x274C);
        removeControl->setText(hasCross ? QString(QChar(0x274C)) : QString(QChar(0x00D7)));
        removeControl->setToolTip(tr("Remove"));
        removeControl->setContentsMargins(0, 0, 5, 0);
        connect(removeControl, &ClickableLabel::clicked, this, [this, recipient] { remove(recipient); });
        layout->addWidget(removeControl);
    }
    scrollToEndPending = true;
    // Inserts before the trailing stretch: with two rows the count is 3, so the new row gets index
    // 2 and the stretch moves to 3.
    rowsLayout->insertWidget(rowsLayout->count() - 1, row);
    rows.insert(recipient, row);
    return true;
}

// The name leaves the map before removed is emitted, so a listener already sees the list without
// it and may add it again. The row is hidden at once but deleted later, because the click that led
// here may still be running in one of its children.
void SharedWithWidget::remove(QString const& recipient)
{
    QFrame* row = rows.take(recipient);
    if (!row)
        return;
    rowsLayout->removeWidget(row);
    row->hide();
    row->deleteLater();
    emit removed(recipient);
}
