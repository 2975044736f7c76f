#pragma once
// The vertical header of a run's split-time table: paints every lap row's section as usual and
// then tints it with the lap's analysis colour (a quarter of its alpha) when the lap has one.
// It keeps a reference to the run it was made for.

#include "model/entities/Run.h"

#include <QHeaderView>

class LapRowHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    LapRowHeaderView(JyxReference<Run> const& run, QWidget* parent = nullptr);
    ~LapRowHeaderView() override;

protected:
    void paintSection(QPainter* painter, QRect const& rect, int logicalIndex) const override;

private:
    JyxReference<Run> m_run;
};
