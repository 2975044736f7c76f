/*
 * Draws and steps a ring of fading bars. Both constructors go through initialize(), which leaves
 * the widget hidden with its timer set but stopped; start() and stop() then switch visibility, the
 * parent's enabled state and the timer together. Each timeout moves m_currentCounter on by one bar
 * and asks for a repaint, and paintEvent() derives each bar's colour from its distance to that
 * counter. Setters that affect the geometry resize the widget, and those that affect the speed
 * reset the interval.
 */
#include "widgets/WaitingSpinnerWidget.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

WaitingSpinnerWidget::WaitingSpinnerWidget(QWidget* parent, bool centerOnParent, bool disableParentWhenSpinning)
    : QWidget(parent)
    , m_centerOnParent(centerOnParent)
    , m_disableParentWhenSpinning(disableParentWhenSpinning)
{
    initialize();
}

WaitingSpinnerWidget::WaitingSpinnerWidget(
    Qt::WindowModality modality, QWidget* parent, bool centerOnParent, bool disableParentWhenSpinning)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_centerOnParent(centerOnParent)
    , m_disableParentWhenSpinning(disableParentWhenSpinning)
{
    initialize();
    setWindowModality(modality);
    setAttribute(Qt::WA_TranslucentBackground);
}

void WaitingSpinnerWidget::initialize()
{
    // The timer has to exist before updateTimer() below, which sets its interval.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &WaitingSpinnerWidget::rotate);
    updateSize();
    updateTimer();
    hide();
}

void WaitingSpinnerWidget::start()
{
    updatePosition();
    m_isSpinning = true;
    show();
    if (parentWidget() && m_disableParentWhenSpinning)
        parentWidget()->setEnabled(false);
    // Calling start() on a running spinner leaves the timer and the counter alone, so the ring
    // does not jump back to its first bar.
    if (!m_timer->isActive()) {
        m_timer->start();
        m_currentCounter = 0;
    }
}

void WaitingSpinnerWidget::stop()
{
    m_isSpinning = false;
    hide();
    if (parentWidget() && m_disableParentWhenSpinning)
        parentWidget()->setEnabled(true);
    if (m_timer->isActive()) {
        m_timer->stop();
        m_currentCounter = 0;
    }
}

void WaitingSpinnerWidget::setRoundness(double roundness)
{
    m_roundness = std::max(0.0, std::min(100.0, roundness));
}

void WaitingSpinnerWidget::setRevolutionsPerSecond(double revolutionsPerSecond)
{
    m_revolutionsPerSecond = revolutionsPerSecond;
    updateTimer();
}

void WaitingSpinnerWidget::setNumberOfLines(int lines)
{
    m_numberOfLines = lines;
    m_currentCounter = 0;
    updateTimer();
}

void WaitingSpinnerWidget::setLineLength(int length)
{
    m_lineLength = length;
    updateSize();
}

void WaitingSpinnerWidget::setLineWidth(int width)
{
    m_lineWidth = width;
    updateSize();
}

void WaitingSpinnerWidget::setInnerRadius(int radius)
{
    m_innerRadius = radius;
    updateSize();
}

int WaitingSpinnerWidget::timerInterval() const
{
    return m_timer->interval();
}

void WaitingSpinnerWidget::rotate()
{
    ++m_currentCounter;
    if (m_currentCounter >= m_numberOfLines)
        m_currentCounter = 0;
    update();
}

void WaitingSpinnerWidget::updateSize()
{
    // The ring's outer diameter: with the default radius 10 and length 10 the widget is 40 x 40.
    int const size = (m_innerRadius + m_lineLength) * 2;
    setFixedSize(size, size);
}

void WaitingSpinnerWidget::updateTimer()
{
    // A ring without bars or speed has nothing to step: keep the last interval rather than
    // dividing by zero.
    double const steps = m_numberOfLines * m_revolutionsPerSecond;
    // With the defaults, 20 bars at about 1.57 turns a second make 31.4 steps, so the interval is
    // 31 ms after truncation.
    if (steps > 0.0)
        m_timer->setInterval(int(1000.0 / steps));
}

void WaitingSpinnerWidget::updatePosition()
{
    if (parentWidget() && m_centerOnParent)
        move(parentWidget()->width() / 2 - width() / 2, parentWidget()->height() / 2 - height() / 2);
}

int WaitingSpinnerWidget::lineCountDistanceFromPrimary(int current, int primary, int totalNrOfLines)
{
    // Counts backwards round the ring: with 20 bars and bar 2 bright, bar 18 gives 2 - 18 = -16,
    // which wraps to 4 steps behind.
    int distance = primary - current;
    if (distance < 0)
        distance += totalNrOfLines;
    return distance;
}

QColor WaitingSpinnerWidget::currentLineColor(
    int countDistance, int totalNrOfLines, double trailFadePerc, double minOpacity, QColor color)
{
    if (countDistance == 0)
        return color;
    double const minAlphaF = minOpacity / 100.0;
    // Number of bars that take part in the fade. With 20 bars and 80 percent it is ceil(19 * 0.8)
    // = 16: bars 1 to 16 lose 1/17 of the alpha range per step, and bars 17 to 19 get the minimum
    // alpha. Dividing by the threshold plus one also keeps the divisor above zero when the
    // threshold is 0.
    int const distanceThreshold = int(std::ceil((totalNrOfLines - 1) * trailFadePerc / 100.0));
    if (countDistance > distanceThreshold) {
        color.setAlphaF(minAlphaF);
    } else {
        double const alphaDiff = color.alphaF() - minAlphaF;
        double const gradient = alphaDiff / double(distanceThreshold + 1);
        double const resultAlpha = color.alphaF() - gradient * countDistance;
        color.setAlphaF(std::max(0.0, std::min(1.0, resultAlpha)));
    }
    return color;
}

void WaitingSpinnerWidget::paintEvent(QPaintEvent*)
{
    updatePosition();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_currentCounter >= m_numberOfLines)
        m_currentCounter = 0;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_numberOfLines; ++i) {
        painter.save();
        // Moves the origin to the ring's centre, turns it to the bar's angle and then steps out to
        // the inner radius, so that each bar can be drawn as the same rectangle along the x axis.
        // The save and restore keep these transforms from adding up over the bars.
        painter.translate(m_innerRadius + m_lineLength, m_innerRadius + m_lineLength);
        painter.rotate(i * 360.0 / m_numberOfLines);
        painter.translate(m_innerRadius, 0);
        int const distance = lineCountDistanceFromPrimary(i, m_currentCounter, m_numberOfLines);
        QColor const color
            = currentLineColor(distance, m_numberOfLines, m_trailFadePercentage, m_minimumTrailOpacity, m_color);
        painter.setBrush(color);
        painter.drawRoundedRect(QRect(0, -m_lineWidth / 2, m_lineLength, m_lineWidth), m_roundness, m_roundness,
                                Qt::RelativeSize);
        painter.restore();
    }
}
