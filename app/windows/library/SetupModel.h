#pragma once
// SetupModel: a two-column table (Name, Value) over a copy of a vehicle setup, a map from name to
// value ordered by name (case-sensitive, by character code), with one trailing row ("*") where a
// new entry's name is typed.
//
// The model edits a working copy and owns its committed state: at first a copy of the map handed
// to the constructor (the caller's map is never written, and may go before the model), after
// submit() the working copy. revert() goes back to the committed state. A model made without a
// map starts empty and reverts to empty until its first submit.
//
// Refusals of setData are silent (false): the empty name and an existing name for a new entry,
// an existing name for a rename, the Value cell of the new-entry row.

#include <QAbstractTableModel>
#include <QMap>
#include <QString>

class SetupModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Setup = QMap<QString, QString>;

    SetupModel(Setup const* setup, QObject* parent);

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;

    // The working copy.
    Setup const& getSetup() const { return working; }

public slots:
    bool submit() override;
    void revert() override;

protected:
    // Replaces the working copy (inside a model reset).
    void resetTo(Setup const& setup);

    Setup working;

private:
    bool isCell(QModelIndex const& index) const;
    // The number of names that sort before `name`.
    int sortedPosition(QString const& name) const;
    bool isNewEntryRow(int row) const { return row == working.size(); }

    Setup committed;
    bool hasCommitted;
};
