#include "model/channels/ColorManager.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QTime>

#include <algorithm>
#include <array>
#include <random>

namespace {

constexpr int HUE_COUNT = 359;
constexpr int HUE_STEP = 138;
constexpr int MAX_TRIES = 360;

} // namespace

int ColorManager::chooseHue(QList<int> hues)
{
    // How often each candidate hue is in use; other hues (achromatic -1, 359) block nothing.
    // Counting instead of sorting keeps a checkout linear in the colours in use.
    std::array<int, HUE_COUNT> uses{};
    for (int const hue : qAsConst(hues)) {
        if (hue >= 0 && hue < HUE_COUNT)
            ++uses[static_cast<size_t>(hue)];
    }
    for (;;) {
        int candidate = 0;
        int tries = 0;
        bool exhausted = false;
        while (uses[static_cast<size_t>(candidate)] > 0) {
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
        // Every candidate is taken: keep one use less of every hue (hues used once drop out) and
        // search again. Each pass lowers the counts, so the search ends.
        for (int& count : uses) {
            if (count > 0)
                --count;
        }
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
