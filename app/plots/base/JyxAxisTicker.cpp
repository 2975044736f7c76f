/*
 * Keeps the owner's labels beside the tick positions they were written for; createLabelVector,
 * called when the library generates ticks, hands them out only while the two still match.
 */
#include "plots/base/JyxAxisTicker.h"

void JyxAxisTicker::setLabels(QVector<double> const& ticks, QVector<QString> const& labels)
{
    m_ticks = ticks;
    m_labels = labels;
}

void JyxAxisTicker::clearLabels()
{
    m_ticks.clear();
    m_labels.clear();
}

QSharedPointer<JyxAxisTicker> JyxAxisTicker::of(QCPAxis* axis)
{
    QSharedPointer<JyxAxisTicker> ticker = axis->ticker().dynamicCast<JyxAxisTicker>();
    if (!ticker) {
        ticker.reset(new JyxAxisTicker);
        axis->setTicker(ticker);
    }
    return ticker;
}

QVector<QString> JyxAxisTicker::createLabelVector(QVector<double> const& ticks, QLocale const& locale,
                                                  QChar formatChar, int precision)
{
    // Positions are compared as exact doubles: labels kept for ticks 0 and 1 are not used for
    // ticks 0, 1 and 2.
    if (!m_ticks.isEmpty() && ticks == m_ticks && m_labels.size() == ticks.size())
        return m_labels;
    return QCPAxisTicker::createLabelVector(ticks, locale, formatChar, precision);
}
