#pragma once
// GraphsTabWidget: the graphs view of the main window. Up to eight graphs layouts in tabs below
// them, each with its own channels, options and name, and a last tab "New Layout" that creates
// another layout when it becomes current. The current tab carries a close button (while more than
// one layout exists); a double click on a tab renames its layout.
//
// Every layout keeps its settings in its own group of the user's settings ("GraphSettings_<i>",
// i the tab index), plus the current index "GraphsCurrentTabIndex". Any layout's settingChanged()
// rewrites the groups of all layouts, once per pass of the event loop and never while the layouts
// load at construction (a half-loaded set would overwrite the groups not yet read).
//
// CloseButton is the close button of the current tab; the two handlers are event filters of the
// tab bar: right clicks are swallowed, and the wheel stops at the last layout (it never lands on
// "New Layout", which would create one). GUI thread only.

#include "model/channels/Channel.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTabWidget>

class GraphsWidget;
class QAction;

class CloseButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CloseButton(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class GraphsTabBarRightClickHandler : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class GraphsTabBarScrollStopHandler : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class GraphsTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    static int constexpr MAX_LAYOUTS = 8;
    // Tab data of the two kinds of tab.
    static int constexpr NEW_LAYOUT_TAB = 1;
    static int constexpr LAYOUT_TAB = 2;
    // The longest layout name kept.
    static int constexpr MAX_NAME_LENGTH = 255;

    GraphsTabWidget(JyxReference<Store> store, QAction* currentValuesToggle, QAction* mapToggle,
                    QAction* videoToggle, QWidget* parent = nullptr);

    GraphsWidget* addGraphsWidget();
    void createNewGraphsWidget(int index);
    QString getDefaultName(int index) const;
    int getGraphCount() const;
    GraphsWidget* getGraphWidgetFromTabIndex(int index) const;
    QString getLastWidgetObjectName() const;
    void refreshAddRemoveTabFunctionality();
    void addNewLayoutTab();
    void removeNewLayoutTab();
    CloseButton* createCloseButton();
    void retranslateUi();
    // Renames the layout of a tab (cut to MAX_NAME_LENGTH); the dialog of a double click ends here.
    void renameTab(int index, QString const& name);

signals:
    // A graph layout asked for a channel's properties.
    void channelPropertiesRequested(ChannelRef channel);

public slots:
    void saveSettings();
    // Queues one saveSettings() for the next pass of the event loop.
    void saveSettingsLater();
    void handleCurrentChanged(int index);
    void handleTabCloseRequested(int index);
    void handleCloseButtonClicked();
    void handleTabBarDoubleClicked(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void connectLayout(GraphsWidget* layout);
    void closeTab(int index);

    JyxReference<Store> store;
    QPointer<QAction> currentValuesAction;
    QPointer<QAction> mapAction;
    QPointer<QAction> videoAction;
    bool loading = false;
    bool savePending = false;
};
