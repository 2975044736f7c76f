#pragma once
// JyxDockWidget: a dock whose context menu offers a list of actions (the main window gives every
// dock the toolbar and dock toggles). The actions are not owned; null entries are skipped.

#include <QDockWidget>
#include <QList>
#include <QPointer>

class QAction;

class JyxDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit JyxDockWidget(QString const& title, QWidget* parent = nullptr);

    void setDockWidgetActions(QList<QAction*> const& actions);
    QList<QAction*> dockWidgetActions() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QList<QPointer<QAction>> m_actions;
};
