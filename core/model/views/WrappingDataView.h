#pragma once
// A view that looks like its source: it forwards the labels, units, formatter
// and colour of the wrapped view unchanged.

#include "model/views/DataView.h"

class WrappingDataView : public virtual DataView
{
public:
    explicit WrappingDataView(JyxReference<DataView> const& source);
    ~WrappingDataView() override;

    QString getXLabel() override;
    QString getYLabel() override;
    Unit const* getXUnit() override;
    Unit const* getDisplayXUnit() override;
    Unit const* getYUnit() override;
    Unit const* getDisplayYUnit() override;
    JyxReference<ValueFormatter> getFormatter() override;
    QColor getColor() override;
    // The source's.
    quint64 getContentRevision() override;

    // The wrapped view.
    virtual JyxReference<DataView> getOriginalDataView() const;

protected:
    JyxReference<DataView> source;
};
