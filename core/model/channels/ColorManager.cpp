#include "model/channels/ColorManager.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QTime>

#include <algorithm>
#include <random>

namespace {

constexpr int HUE_COUNT = 359;
constexpr int HUE_STEP = 138;
constexpr int MAX_TRIES = 360;

} // namespace

int ColorManager::chooseHue(QList<int> hues)
{
    std::sort(hues.begin(), hues.end());
    for (;;) {
        int candidate = 0;
        int tries = 0;
        bool exhausted = false;
        while (std::binary_search(hues.cbegin(), hues.cend(), candidate)) {
            if (tries >= MAX_TRIES) {
                exhausted = true;
                break;
            }
            ++tries;
            // The hue step, trunc(candidate - 221.8742 + 360) mod 359 in single precision,
            // is (candidate + 138) mod 359 for every hue 0 to 358.
            candidate = (candidate + HUE_STEP) % HUE_COUNT;
        }
        if (!exhausted)
            return candidate;
        // Every candidate is taken: keep one copy less of every hue (hues used once drop out) and
        // search again. Each pass shortens the list, so the search ends.
        QList<int> repeated;
        for (int i = 1; i < hues.size(); ++i) {
            if (hues.at(i) == hues.at(i - 1))
                repeated.append(hues.at(i));
        }
        hues = repeated;
    }
}

QColor ColorManager::checkoutColor()
{
    QList<int> hues;
    hues.reserve(m_colorsInUse.size());
    for (QColor const& colour : qAsConst(m_colorsInUse))
        hues.append(colour.hsvHue());
    QColor const colour = QColor::fromHsv(chooseHue(hues), 255, 255, 255);
    m_colorsInUse.append(colour);
    return colour;
}

QColor ColorManager::checkoutColor(QColor colour)
{
    m_colorsInUse.append(colour);
    return colour;
}

void ColorManager::returnColor(QColor colour)
{
    m_colorsInUse.removeOne(colour);
}

void ColorManager::clear()
{
    m_colorsInUse.clear();
}

QImage ColorManager::newSwatchImage(QColor const& colour, int width, int height)
{
    QImage image(qMax(width, 0), qMax(height, 0), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (colour.isValid() && !image.isNull()) {
        QPainter painter(&image);
        painter.setPen(QPen(QBrush(Qt::black), 1, Qt::SolidLine));
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        gradient.setColorAt(0.3, colour.lighter(150));
        gradient.setColorAt(0.7, colour);
        painter.setBrush(QBrush(gradient));
        painter.drawRect(1, 1, width - 3, height - 3);
    }
    return image;
}

QIcon ColorManager::newIcon(QColor const& colour, int width, int height)
{
    return QIcon(QPixmap::fromImage(newSwatchImage(colour, width, height)));
}

QIcon ColorManager::newIcon(QColor const& colour, QSize size)
{
    return newIcon(colour, size.width(), size.height());
}

QColor ColorManager::randomColor()
{
    static std::minstd_rand generator(
        static_cast<std::minstd_rand::result_type>(QTime::currentTime().msecsSinceStartOfDay()));
    return QColor::fromHsv(int(generator() % 256u), 255, 255, 255);
}
