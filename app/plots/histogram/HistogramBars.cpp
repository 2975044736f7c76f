/*
 * Ties one histogram view to a set of bars and to two labels that describe the hovered bar. The
 * constructor fills the bars from the view and creates the labels hidden. hitTest() turns a
 * position into a bar index, which setBarHovered() takes to dim the other bars and to place and
 * fill the labels. After removeLabels() a bar can still be hovered, but no label is touched any
 * more.
 */
#include "plots/histogram/HistogramBars.h"

#include "plots/base/SeriesColor.h"
#include "state/GlobalState.h"

#include <QFontMetrics>

#include <cmath>

namespace {

QCPItemText* makeLabel(QCustomPlot* plot, Qt::Alignment alignment)
{
    auto* label = new QCPItemText(plot);
    label->setPositionAlignment(alignment | Qt::AlignVCenter);
    label->setTextAlignment(alignment | Qt::AlignVCenter);
    label->setVisible(false);
    label->setLayer(QStringLiteral("legend"));
    return label;
}

int textWidth(QCPItemText const* label, QString const& text)
{
    return QFontMetrics(label->font()).horizontalAdvance(text);
}

} // namespace

HistogramBars::HistogramBars(QCPAxisRect* axisRect, JyxReference<HistogramView> const& histogram)
    : DimmableBars(axisRect->axis(QCPAxis::atBottom), axisRect->axis(QCPAxis::atLeft))
    , leftLabel(makeLabel(axisRect->parentPlot(), Qt::AlignRight))
    , rightLabel(makeLabel(axisRect->parentPlot(), Qt::AlignLeft))
    , view(histogram)
{
    if (!view)
        return;
    containerWidth = view->getContainerWidth();
    // The true tells QCustomPlot that the keys are already in ascending order; it does not check
    // this, and its lookups by key rely on it.
    setData(view->getRangeValues(), view->getConvertedValues(), true);
    setWidth(BAR_WIDTH_FACTOR * containerWidth);
    refreshColors();
}

HistogramBars::~HistogramBars() = default;

void HistogramBars::addPlottables(QCustomPlot* plot)
{
    if (!plot)
        return;
    setLayer(QStringLiteral("main"));
    leftLabel->setLayer(QStringLiteral("legend"));
    rightLabel->setLayer(QStringLiteral("legend"));
}

void HistogramBars::removeLabels()
{
    QCustomPlot* const plot = parentPlot();
    for (QCPItemText** label : {&leftLabel, &rightLabel}) {
        // hasItem() compares pointers without following them, so a label the plot has already
        // deleted is skipped.
        if (*label && plot->hasItem(*label))
            plot->removeItem(*label);
        *label = nullptr;
    }
}

void HistogramBars::refreshColors()
{
    if (!view)
        return;
    QColor const color = seriesColor(view->getColor(), GlobalState::instance()->getColorScheme());
    QBrush brush = this->brush();
    if (brush.style() == Qt::NoBrush)
        brush.setStyle(Qt::SolidPattern);
    brush.setColor(color);
    setBrush(brush);
    QPen pen = this->pen();
    pen.setColor(color);
    setPen(pen);
    for (QCPItemText* label : {leftLabel, rightLabel})
        if (label)
            label->setColor(color);
}

QVector<double> HistogramBars::getValues() const
{
    QVector<double> values;
    values.reserve(mDataContainer->size());
    for (auto it = mDataContainer->constBegin(); it != mDataContainer->constEnd(); ++it)
        values.append(it->value);
    return values;
}

double HistogramBars::getXValue(int index) const
{
    if (index < 0 || index >= mDataContainer->size())
        return std::nan("");
    return (mDataContainer->constBegin() + index)->key;
}

int HistogramBars::hitTest(QPointF const& coords) const
{
    double const x = coords.x();
    double const half = containerWidth / 2;
    int index = 0;
    // With a container width of 10 and keys 5 and 15, the first bar spans 0 to 10.05 and the
    // second 10 to 20.05. At x = 10.03 the first bar wins; if its height is 0, 10.03 falls to the
    // second, while exactly 10 hits none.
    for (auto it = mDataContainer->constBegin(); it != mDataContainer->constEnd(); ++it, ++index)
        if (it->key - half < x && x < it->key + 1.01 * half && it->value > 0)
            return index;
    return -1;
}

void HistogramBars::setBarHovered(int index, double labelY, bool replot)
{
    // Stored before the checks, so a NaN labelY still dims the other bars and only hides the
    // labels.
    hoveredIndex = index;
    if (index < 0 || index >= mDataContainer->size() || std::isnan(labelY) || !leftLabel || !rightLabel) {
        if (leftLabel)
            leftLabel->setVisible(false);
        if (rightLabel)
            rightLabel->setVisible(false);
        if (replot)
            parentPlot()->replot(QCustomPlot::rpRefreshHint);
        return;
    }
    double const key = getXValue(index);
    double const height = (mDataContainer->constBegin() + index)->value;
    double ownTotal = 0;
    for (auto it = mDataContainer->constBegin(); it != mDataContainer->constEnd(); ++it)
        ownTotal += it->value;

    // Dividing by 1.6 gives 0.625 of the bar width from its middle, which is 0.125 of a width
    // outside the bar's edge: for a width of 9, 5.625 against an edge at 4.5.
    leftLabel->position->setCoords(key - width() / 1.6, labelY);
    rightLabel->position->setCoords(key + width() / 1.6, labelY);

    QString const timeText = QStringLiteral("%0 s").arg(height, 0, 'f', 3);
    // An empty view has no share of anything: 0 %, not NaN.
    double const share = ownTotal > 0 ? height / ownTotal * 100 : 0.0;
    QString const percentText = QStringLiteral("%0 %").arg(share, 0, 'f', 3);
    QString const joint = QStringLiteral("%0 / %1").arg(timeText, percentText);

    QCPAxis const* axis = keyAxis();
    int const start = static_cast<int>(axis->coordToPixel(view->getContainerStart()));
    int const end = static_cast<int>(axis->coordToPixel(view->getContainerEnd()));
    double const rightX = rightLabel->position->pixelPosition().x();
    double const leftX = leftLabel->position->pixelPosition().x();

    // The left label grows leftwards from its anchor and the right one rightwards, so each is
    // tested against its own end. If end is 400, rightX 380 and the percentage 50 pixels wide, 430
    // is too far and both texts go to the left; if only the left side lacks room, both go to the
    // right.
    if (rightX + textWidth(rightLabel, percentText) <= end) {
        if (start <= leftX - textWidth(leftLabel, timeText)) {
            leftLabel->setText(timeText);
            rightLabel->setText(percentText);
            leftLabel->setVisible(true);
            rightLabel->setVisible(true);
        } else {
            rightLabel->setText(joint);
            rightLabel->setVisible(true);
            leftLabel->setVisible(false);
        }
    } else {
        leftLabel->setText(joint);
        leftLabel->setVisible(true);
        rightLabel->setVisible(false);
    }
    if (replot)
        parentPlot()->replot(QCustomPlot::rpRefreshHint);
}

void HistogramBars::setNoBarHovered(bool replot)
{
    setBarHovered(-1, std::nan(""), replot);
}
