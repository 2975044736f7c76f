#include "windows/main/MainWindowViews.h"

#include "windows/tables/ChannelMinMaxWidget.h"
#include "windows/tables/SplitTimeAnalysisWidget.h"

#include <QWidget>

MainWindowViews MainWindowViews::standard()
{
    MainWindowViews views;
    views.add(SPLIT_TIMES, QStringLiteral("SplitTimeAnalysisWidget"),
              [](Context const& context) { return new SplitTimeAnalysisWidget(context.parent); });
    views.add(MIN_MAX, QStringLiteral("ChannelMinMaxWidget"),
              [](Context const& context) { return new ChannelMinMaxWidget(context.store, context.parent); });
    return views;
}

void MainWindowViews::add(Kind kind, QString const& className, Factory const& factory)
{
    m_factories.insert(kind, factory);
    m_classNames.insert(kind, className);
}

QWidget* MainWindowViews::create(Kind kind, Context const& context) const
{
    Factory const factory = m_factories.value(kind);
    return factory ? factory(context) : nullptr;
}

int MainWindowViews::kindOf(QWidget const* view) const
{
    if (!view)
        return -1;
    for (Kind kind : {MIN_MAX, HISTOGRAMS, SPLIT_TIMES, GRAPHS, XY_PLOT}) {
        QString const name = m_classNames.value(kind);
        if (!name.isEmpty() && view->inherits(name.toLatin1().constData()))
            return kind;
    }
    return -1;
}
