/*
 * Keeps guarded pointers to actions that others own and builds the context menu from those still
 * alive each time it is requested.
 */
#include "windows/main/JyxDockWidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

JyxDockWidget::JyxDockWidget(QString const& title, QWidget* parent)
    : QDockWidget(title, parent)
{
}

void JyxDockWidget::setDockWidgetActions(QList<QAction*> const& actions)
{
    m_actions.clear();
    for (QAction* action : actions)
        m_actions.append(action);
}

QList<QAction*> JyxDockWidget::dockWidgetActions() const
{
    QList<QAction*> actions;
    for (QPointer<QAction> const& action : m_actions) {
        if (action)
            actions.append(action);
    }
    return actions;
}

void JyxDockWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // An accepted event is not passed on to the parent window.
    event->accept();
    QMenu menu(this);
    menu.addActions(dockWidgetActions());
    menu.exec(mapToGlobal(event->pos()));
}
