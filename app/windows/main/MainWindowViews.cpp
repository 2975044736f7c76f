/*
 * Registers how each kind of central view is built and recognised. standard() fills the set with
 * one factory and one class name per kind, create() runs the factory for a kind, and kindOf() goes
 * back from a live widget to its kind by class name. Graphs and XY plot are also wired to open a
 * channel's properties when they ask for it.
 */
#include "windows/main/MainWindowViews.h"

#include "windows/library/ChannelPropertiesToolWindow.h"
#include "windows/tables/ChannelMinMaxWidget.h"
#include "plots/histogram/HistogramsWidget.h"
#include "plots/xy/XYWidget.h"
#include "plots/graphs/GraphsTabWidget.h"
#include "windows/tables/SplitTimeAnalysisWidget.h"

#include <QWidget>

namespace {

// The plots ask for a channel's properties; the window opens here, over the view.
template <class View> View* withChannelProperties(View* view)
{
    // The view is the context object, so the connection ends with it. exec() returns only once the
    // dialog is closed.
    QObject::connect(view, &View::channelPropertiesRequested, view, [view](ChannelRef const& channel) {
        ChannelPropertiesToolWindow window(channel, view);
        window.exec();
    });
    return view;
}

} // namespace

MainWindowViews MainWindowViews::standard()
{
    MainWindowViews views;
    views.add(GRAPHS, QStringLiteral("GraphsTabWidget"), [](Context const& context) {
        return withChannelProperties(new GraphsTabWidget(context.store, context.currentValuesAction,
                                                         context.trackMapAction, context.videoAction, context.parent));
    });
    views.add(SPLIT_TIMES, QStringLiteral("SplitTimeAnalysisWidget"),
              [](Context const& context) { return new SplitTimeAnalysisWidget(context.parent); });
    views.add(MIN_MAX, QStringLiteral("ChannelMinMaxWidget"),
              [](Context const& context) { return new ChannelMinMaxWidget(context.store, context.parent); });
    views.add(HISTOGRAMS, QStringLiteral("HistogramsWidget"),
              [](Context const& context) { return new HistogramsWidget(context.store, context.parent); });
    views.add(XY_PLOT, QStringLiteral("XYWidget"),
              [](Context const& context) { return withChannelProperties(new XYWidget(context.store, context.parent)); });
    return views;
}

void MainWindowViews::add(Kind kind, QString const& className, Factory const& factory)
{
    // A second add() for the same kind replaces both entries.
    m_factories.insert(kind, factory);
    m_classNames.insert(kind, className);
}

QWidget* MainWindowViews::create(Kind kind, Context const& context) const
{
    // An unknown kind yields an empty std::function, which tests false, so the caller gets null.
    Factory const factory = m_factories.value(kind);
    return factory ? factory(context) : nullptr;
}

int MainWindowViews::kindOf(QWidget const* view) const
{
    if (!view)
        return -1;
    for (Kind kind : {MIN_MAX, HISTOGRAMS, SPLIT_TIMES, GRAPHS, XY_PLOT}) {
        QString const name = m_classNames.value(kind);
        // inherits() compares with Qt's class names, base classes included, so the registered
        // string must be the exact class name.
        if (!name.isEmpty() && view->inherits(name.toLatin1().constData()))
            return kind;
    }
    return -1;
}
