/*
 * Gives extra row 0 the same text for display and editing, plus its marking role.
 */
#include "windows/browser/AddUnknownProxyModel.h"

AddUnknownProxyModel::AddUnknownProxyModel(QAbstractItemModel* source, QObject* parent)
    : OneMoreProxyModel(source, parent)
{
    QString const unknown = tr("Unknown");
    setExtraItemData(0, {{Qt::DisplayRole, unknown}, {Qt::EditRole, unknown}, {UnknownRole, true}});
}
