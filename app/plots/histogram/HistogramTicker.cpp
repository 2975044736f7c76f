/*
 * Gives a QCustomPlot axis a fixed list of ticks, labelled by a callback if one is set and by
 * plain numbers otherwise. The labelling step may receive only part of that list, so it finds each
 * tick's place in the full list to pick the matching label.
 */
#include "plots/histogram/HistogramTicker.h"

QVector<QString> HistogramTicker::plainLabels(QVector<double> const& ticks)
{
    QVector<QString> labels;
    labels.reserve(ticks.size());
    for (double tick : ticks)
        labels.append(QString::number(tick, 'g', 6));
    return labels;
}

QSharedPointer<HistogramTicker> HistogramTicker::of(QCPAxis* axis)
{
    QSharedPointer<HistogramTicker> ticker = axis->ticker().dynamicCast<HistogramTicker>();
    if (!ticker) {
        ticker.reset(new HistogramTicker);
        axis->setTicker(ticker);
    }
    return ticker;
}

QVector<double> HistogramTicker::createTickVector(double, QCPRange const&)
{
    return m_ticks;
}

QVector<QString> HistogramTicker::createLabelVector(QVector<double> const& ticks, QLocale const&, QChar, int)
{
    QVector<QString> const all = m_source ? m_source() : plainLabels(m_ticks);
    // The visible ticks are a run of the list, in order.
    QVector<QString> labels;
    labels.reserve(ticks.size());
    int from = 0;
    for (double tick : ticks) {
        int index = -1;
        for (int i = from; i < m_ticks.size(); ++i) {
            if (m_ticks[i] == tick) {
                index = i;
                break;
            }
        }
        if (index >= 0 && index < all.size()) {
            labels.append(all[index]);
            // Searching on behind the last match gives equal ticks their own labels: ticks 1, 1, 2
            // take entries 0, 1 and 2.
            from = index + 1;
        } else {
            labels.append(QString::number(tick, 'g', 6));
        }
    }
    return labels;
}
