/*
 * Paints the current picture centred on black and works out the rectangle it belongs in.
 * videoRect() is shared: painting takes it as the target, and each resize or change of ratio sends
 * its size out through outputSizeChanged, so that pictures can be supplied that need no scaling
 * here. Until one arrives, the picture held is stretched to the rectangle.
 */
#include "video/player/VideoFrameWidget.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

VideoFrameWidget::VideoFrameWidget(QWidget* parent)
    : QWidget(parent)
{
    // Qt then skips erasing the background, so paintEvent() must cover the whole widget; its black
    // fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

void VideoFrameWidget::setPicture(QImage const& picture)
{
    m_picture = picture;
    update();
}

void VideoFrameWidget::clearPicture()
{
    m_picture = QImage();
    update();
}

void VideoFrameWidget::setAspectRatio(double aspectRatio)
{
    if (aspectRatio == m_aspectRatio)
        return;
    m_aspectRatio = aspectRatio;
    update();
    emit outputSizeChanged(videoRect().size());
}

QRect VideoFrameWidget::videoRect() const
{
    QRect const area = rect();
    // Written as a negation so that a NaN ratio also takes this way out.
    if (!(m_aspectRatio > 0.0) || area.isEmpty())
        return area;
    int width = area.width();
    int height = int(std::lround(width / m_aspectRatio));
    // Too tall, so the height decides instead: 400x100 at ratio 2 first gives 400x200, then
    // 200x100.
    if (height > area.height()) {
        height = area.height();
        width = int(std::lround(height * m_aspectRatio));
    }
    // At extreme ratios a side can round to 0; it is kept at 1.
    QRect picture(0, 0, std::max(width, 1), std::max(height, 1));
    picture.moveCenter(area.center());
    return picture;
}

void VideoFrameWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull())
        return;
    QRect const target = videoRect();
    if (m_picture.size() == target.size()) {
        painter.drawImage(target.topLeft(), m_picture);
    } else {
        // A picture of the old size until the player sends one of the new.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, m_picture);
    }
}

void VideoFrameWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit outputSizeChanged(videoRect().size());
}
