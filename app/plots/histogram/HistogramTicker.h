#pragma once
// HistogramTicker: the ticks of a histogram axis, a fixed list set by the plot (container middles
// on the value axis, 0 to the top in steps on the time and percent axes), with labels from a
// source the plot gives: one label per tick of the whole list, of which the ticker hands the
// axis those of the visible ticks. Without a source each tick reads as 'g' with 6 digits.

#include <qcustomplot.h>

#include <functional>

class HistogramTicker : public QCPAxisTicker
{
public:
    using LabelSource = std::function<QVector<QString>()>;

    void setTickPositions(QVector<double> const& ticks) { m_ticks = ticks; }
    QVector<double> tickPositions() const { return m_ticks; }
    void setLabelSource(LabelSource source) { m_source = std::move(source); }

    // 'g' format, 6 significant digits, one per tick.
    static QVector<QString> plainLabels(QVector<double> const& ticks);
    // The ticker of the axis when it is a histogram ticker; otherwise a new one is installed.
    static QSharedPointer<HistogramTicker> of(QCPAxis* axis);

protected:
    QVector<double> createTickVector(double tickStep, QCPRange const& range) override;
    QVector<QString> createLabelVector(QVector<double> const& ticks, QLocale const& locale, QChar formatChar,
                                       int precision) override;

private:
    QVector<double> m_ticks;
    LabelSource m_source;
};
