#pragma once
// A list proxy with one extra row after the source rows that stands for "no entity": it shows
// the translated "Unknown" and carries true in UnknownRole. Item views and combo boxes of
// drivers, vehicles and layouts offer it as the choice of none.

#include "widgets/NMoreProxyModel.h"

class AddUnknownProxyModel : public OneMoreProxyModel
{
    Q_OBJECT

public:
    enum { UnknownRole = Qt::UserRole + 41 }; // 297

    explicit AddUnknownProxyModel(QAbstractItemModel* source, QObject* parent = nullptr);
};
