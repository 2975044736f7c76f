#pragma once
// MainWindowViews: how the main window makes the five views of its central area.
//
// Each kind has a factory and the name of the view's class; a kind without a factory is a view
// this build does not have: its selecting action stays disabled with a "not available yet" tool
// tip. The kind of a view that is already shown is found by its class, tested in the order
// min/max, histograms, split times, graphs, XY plot. standard() holds every view the program
// has; tests build their own set.

#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QMap>
#include <QString>

#include <functional>

class QAction;
class QWidget;

class MainWindowViews
{
public:
    // The values stored as "MainWindowSelection".
    enum Kind : int {
        GRAPHS = 0,
        SPLIT_TIMES = 1,
        HISTOGRAMS = 2,
        MIN_MAX = 3,
        XY_PLOT = 4,
    };
    static constexpr int KIND_COUNT = 5;

    // What a factory gets: the store, the toggle actions of the graph docks (the graphs view
    // shows them on its own tool bar) and the window as parent.
    struct Context
    {
        JyxReference<Store> store;
        QAction* currentValuesAction = nullptr;
        QAction* trackMapAction = nullptr;
        QAction* videoAction = nullptr;
        QWidget* parent = nullptr;
    };
    using Factory = std::function<QWidget*(Context const&)>;

    // The views of this program.
    static MainWindowViews standard();

    void add(Kind kind, QString const& className, Factory const& factory);
    bool isAvailable(Kind kind) const { return m_factories.contains(kind); }
    // A new view of the kind, or null when the kind is not available.
    QWidget* create(Kind kind, Context const& context) const;
    // The kind of a view by its class; -1 for a widget of any other class (or null).
    int kindOf(QWidget const* view) const;

    static bool isValidKind(int value) { return value >= GRAPHS && value <= XY_PLOT; }

private:
    QMap<int, Factory> m_factories;
    QMap<int, QString> m_classNames;
};
