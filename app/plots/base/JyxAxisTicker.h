#pragma once
// JyxAxisTicker: the tick positions of QCustomPlot's default ticker with labels the owner writes.
// QCustomPlot 2.1 makes tick labels inside its ticker; an owner that computes its own labels
// (the channel rows thin and trim them) hands them over with setLabels for the tick positions it
// computed them for. While the axis shows exactly those ticks it shows those labels; at other
// ticks (a range changed before the owner refreshed) the library's own labels appear.

#include <qcustomplot.h>

class JyxAxisTicker : public QCPAxisTicker
{
public:
    void setLabels(QVector<double> const& ticks, QVector<QString> const& labels);
    void clearLabels();
    QVector<QString> labels() const { return m_labels; }

    // The ticker of the axis when it is one of ours; otherwise a new one is installed.
    static QSharedPointer<JyxAxisTicker> of(QCPAxis* axis);

protected:
    QVector<QString> createLabelVector(QVector<double> const& ticks, QLocale const& locale, QChar formatChar,
                                       int precision) override;

private:
    QVector<double> m_ticks;
    QVector<QString> m_labels;
};
