/*
 * Draws labels that react to the mouse or shorten their text. In the clickable label, mouse
 * handlers change the hovered and pressed flags, updateIcon() derives the shown icon from them,
 * and a release over the label starts a timer whose timeout emits either a click or a double
 * click. A second timer fades the hover shade. The close cross builds on this, the track label
 * places it beside a title it paints itself, and the elided label cuts its text while painting.
 */
#include "widgets/Labels.h"

#include "model/foundation/TextUtilities.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

// ---- ClickableLabel --------------------------------------------------------------------------

QString firstDrawnCharacter(QFont const& font, QList<QChar> const& choices)
{
    QFontMetrics const metrics(font);
    for (QChar const choice : choices)
        if (metrics.inFont(choice))
            return QString(choice);
    return choices.isEmpty() ? QString() : QString(choices.last());
}

ClickableLabel::ClickableLabel(QWidget* parent)
    : QLabel(parent)
{
    m_clickTimer.setSingleShot(true);
    m_clickTimer.setProperty("DOUBLE", false);
    m_hoverFadeTimer.setInterval(FADE_INTERVAL_MS);
    connect(&m_clickTimer, &QTimer::timeout, this, &ClickableLabel::handleClickTimeout);
    connect(&m_hoverFadeTimer, &QTimer::timeout, this, &ClickableLabel::handleHoverFadeTimeout);
    // Delivers moves with no button held, so that hovering is followed between enter and leave.
    setMouseTracking(true);
}

void ClickableLabel::setNormalIcon(QIcon const& icon, int size)
{
    m_normalIcon = icon;
    m_normalIconSize = size;
    updateIcon();
}

void ClickableLabel::setHoverIcon(QIcon const& icon, int size)
{
    m_hoverIcon = icon;
    m_hoverIconSize = size;
    if (!icon.isNull())
        m_hoverHighlight = false;
    updateIcon();
}

void ClickableLabel::setPressedIcon(QIcon const& icon, int size)
{
    m_pressedIcon = icon;
    m_pressedIconSize = size;
    updateIcon();
}

void ClickableLabel::setHoverHighlight(bool highlight)
{
    m_hoverHighlight = highlight;
    update();
}

void ClickableLabel::showIcon(QIcon const& icon, int size, QIcon const& fallback, int fallbackSize)
{
    QIcon const* chosen = !icon.isNull() ? &icon : !fallback.isNull() ? &fallback : nullptr;
    int const chosenSize = !icon.isNull() ? size : fallbackSize;
    // Showing a pixmap clears the label's text: keep it to put it back when the icon goes.
    bool const showingIcon = !pixmap(Qt::ReturnByValue).isNull();
    if (chosen) {
        // Saved only on the change from text to icon; when one icon follows another, text() is
        // already empty and would overwrite the kept text.
        if (!showingIcon)
            m_keptText = text();
        setPixmap(chosen->pixmap(chosenSize, chosenSize, QIcon::Normal, QIcon::Off));
        return;
    }
    QString const keptText = showingIcon ? m_keptText : text();
    setPixmap(QPixmap());
    setText(keptText);
}

void ClickableLabel::updateIcon()
{
    // Hovering outranks pressing: dragging off the label with the button held shows the normal
    // icon again.
    if (!(m_stateFlags & Hovered))
        showIcon(m_normalIcon, m_normalIconSize, QIcon(), 0);
    else if (m_stateFlags & Pressed)
        showIcon(m_pressedIcon, m_pressedIconSize, m_normalIcon, m_normalIconSize);
    else
        showIcon(m_hoverIcon, m_hoverIconSize, m_normalIcon, m_normalIconSize);
    update();
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_stateFlags |= Pressed;
        updateIcon();
    } else {
        emit customContextMenuRequested(event->pos());
    }
    event->accept();
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click arrives here instead of in mousePressEvent(). It only
    // marks the waiting click; the timeout then picks the signal.
    if (event->button() == Qt::LeftButton && m_clickTimer.isActive())
        m_clickTimer.setProperty("DOUBLE", true);
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_stateFlags &= ~Pressed;
    updateHover();
    // A click counts only if the button comes up over the label. In press, release, double click,
    // release, the first release starts the timer and the last finds the click still pending, so
    // one signal results, provided the timer has not run out in between.
    if ((m_stateFlags & Hovered) && !m_clickPending) {
        m_clickPending = true;
        m_clickTimer.setProperty("DOUBLE", false);
        // Without a listener for double clicks there is no reason to wait; a delay of 0 fires once
        // control returns to the event loop.
        bool const listensToDouble = isSignalConnected(QMetaMethod::fromSignal(&ClickableLabel::doubleClicked));
        m_clickTimer.start(listensToDouble ? DOUBLE_CLICK_DELAY_MS : 0);
    }
    updateIcon();
}

void ClickableLabel::handleClickTimeout()
{
    // Cleared before emitting, so a slot that runs its own event loop, such as a modal dialog,
    // does not block further clicks.
    m_clickPending = false;
    if (m_clickTimer.property("DOUBLE").toBool())
        emit doubleClicked();
    else
        emit clicked();
}

void ClickableLabel::updateHover()
{
    // The cursor's current position decides, not the kind of event, so enter, leave, move and
    // release share this check, and hoverChanged() is emitted only on a change.
    bool const hovered = isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
    if (hovered == bool(m_stateFlags & Hovered))
        return;
    if (hovered)
        m_stateFlags |= Hovered;
    else
        m_stateFlags &= ~Hovered;
    updateIcon();
    emit hoverChanged(hovered);
    update();
}

void ClickableLabel::mouseMoveEvent(QMouseEvent* event)
{
    updateHover();
    QLabel::mouseMoveEvent(event);
}

void ClickableLabel::enterEvent(QEvent* event)
{
    updateHover();
    QLabel::enterEvent(event);
}

void ClickableLabel::leaveEvent(QEvent* event)
{
    updateHover();
    QLabel::leaveEvent(event);
}

void ClickableLabel::handleHoverFadeTimeout()
{
    // Stops at 0 instead of passing below it: 25 goes to 15, 5 and then 0. While the label is
    // hovered, each repaint restores the full shade, so fading shows only after the cursor has
    // left.
    if (m_highlightAlpha < 11) {
        m_highlightAlpha = 0;
        m_hoverFadeTimer.stop();
    } else {
        m_highlightAlpha -= 10;
    }
    update();
}

void ClickableLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!m_hoverHighlight)
        return;
    if (m_stateFlags & Hovered) {
        m_highlightAlpha = HIGHLIGHT_ALPHA;
        if (!m_hoverFadeTimer.isActive())
            m_hoverFadeTimer.start();
    } else if (m_highlightAlpha == 0) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, m_highlightAlpha));
}

// ---- CloseLabel ------------------------------------------------------------------------------

CloseLabel::CloseLabel(QWidget* parent)
    : ClickableLabel(parent)
{
}

void CloseLabel::paintEvent(QPaintEvent* event)
{
    ClickableLabel::paintEvent(event);
    // Compares the whole flag set, so the cross vanishes while the label is pressed.
    if (stateFlags() != Hovered)
        return;
    // In a label 25 wide and 21 high, r is 24 and m is 10: the strokes join (15, 15) to (4, 4) and
    // (15, 4) to (4, 15).
    int const r = width() - 1;
    int const m = (height() - 1) / 2;
    QPainter painter(this);
    QPen pen(Qt::black);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(r - 9, m + 5, r - 20, m - 6);
    painter.drawLine(r - 9, m - 6, r - 20, m + 5);
}

// ---- TrackLabel ------------------------------------------------------------------------------

TrackLabel::TrackLabel(QString const& title, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_closeLabel(new CloseLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setMargin(0);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(new QLabel(this));
    layout->addStretch();
    layout->addWidget(m_closeLabel);
    m_closeLabel->setMinimumWidth(25);
    m_closeLabel->setMaximumWidth(25);
    m_closeLabel->setHoverHighlight(false);
    setMinimumWidth(65);
    connect(m_closeLabel, &ClickableLabel::clicked, this, &TrackLabel::clicked);
}

void TrackLabel::setTitle(QString const& title)
{
    m_title = title;
    // The size hint depends on the title, so the layout must ask for it again.
    updateGeometry();
    update();
}

QFont TrackLabel::titleFont() const
{
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    return bold;
}

namespace {
// The title's room: a margin at the left, the close cross and a margin at the right.
int const TRACK_TITLE_ROOM = 40;
} // namespace

QString TrackLabel::displayedTitle() const
{
    // At a width of 200 the title gets 160 pixels, measured in the bold font it is painted in.
    return elideTextWithinWidth(m_title, QFontMetrics(titleFont()), width() - TRACK_TITLE_ROOM);
}

QSize TrackLabel::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    hint.setWidth(qMax(hint.width(), QFontMetrics(titleFont()).horizontalAdvance(m_title) + TRACK_TITLE_ROOM));
    return hint;
}

void TrackLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(titleFont());
    // The gradient runs from 0 to 1 in units of the filled rectangle, so it fits any height.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(204, 204, 204));
    gradient.setColorAt(1, QColor(178, 178, 178));
    painter.fillRect(rect(), gradient);
    painter.drawText(QPoint(5, height() - 5), displayedTitle());
}

// ---- ElidedLabel -----------------------------------------------------------------------------

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ElidedLabel::setElidedText(QString const& text)
{
    m_elidedText = text;
    update();
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    QFontMetrics const metrics = painter.fontMetrics();
    // Cut at each paint to the current width, so a resize needs no extra handling.
    QString const shown = metrics.elidedText(m_elidedText, Qt::ElideRight, width());
    // Placed across the label as its alignment says, vertically centred.
    painter.drawText(rect(), int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, shown);
}
