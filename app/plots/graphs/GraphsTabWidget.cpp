/*
 * Runs a tab widget whose layout pages come first and whose "New Layout" page, when there is room
 * for one, stays last; much of the code rests on that order, since getGraphCount() is then both
 * the number of layouts and the index of the "New Layout" tab. Selecting a tab leads to
 * handleCurrentChanged(), which may create a layout, moves the close button and stores the index.
 * Closing runs from either kind of close button through handleTabCloseRequested() to closeTab().
 * Any step that adds, removes or selects tabs must be followed by
 * refreshAddRemoveTabFunctionality().
 */
#include "plots/graphs/GraphsTabWidget.h"

#include "plots/graphs/GraphsWidget.h"
#include "settings/JyxUserSettings.h"

#include <QAction>
#include <QEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QTabBar>
#include <QWheelEvent>

namespace {

// Identifies the page by object name because the tab's text changes with the language.
QString const NEW_LAYOUT_TAB_NAME = QStringLiteral("NewLayoutTab");

// The style decides whether close buttons sit left or right, so setting and finding a button must
// both ask here.
QTabBar::ButtonPosition closeSide(QTabBar const* bar)
{
    return static_cast<QTabBar::ButtonPosition>(
        bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
}

} // namespace

// ---- CloseButton ------------------------------------------------------------------------------

CloseButton::CloseButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setToolTip(tr("Close Tab"));
    resize(sizeHint());
}

QSize CloseButton::sizeHint() const
{
    // The metrics below depend on the style, which a style sheet may still change until the widget
    // is polished.
    ensurePolished();
    int const width = style()->pixelMetric(QStyle::PM_TabCloseIndicatorWidth, nullptr, this);
    int const height = style()->pixelMetric(QStyle::PM_TabCloseIndicatorHeight, nullptr, this);
    return QSize(width, height);
}

QSize CloseButton::minimumSizeHint() const
{
    return sizeHint();
}

void CloseButton::enterEvent(QEvent* event)
{
    // Hover is read through underMouse() while painting, so entering and leaving must each ask for
    // a repaint.
    if (isEnabled())
        update();
    QAbstractButton::enterEvent(event);
}

void CloseButton::leaveEvent(QEvent* event)
{
    if (isEnabled())
        update();
    QAbstractButton::leaveEvent(event);
}

void CloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_AutoRaise;
    if (isEnabled() && underMouse() && !isChecked() && !isDown())
        option.state |= QStyle::State_Raised;
    if (isChecked())
        option.state |= QStyle::State_On;
    if (isDown())
        option.state |= QStyle::State_Sunken;
    // The parent is the tab bar only once setTabButton() has taken the button over;
    // createCloseButton() starts it with the tab widget as parent.
    if (auto* bar = qobject_cast<QTabBar*>(parentWidget()))
        if (bar->tabButton(bar->currentIndex(), closeSide(bar)) == this)
            option.state |= QStyle::State_Selected;
    style()->drawPrimitive(QStyle::PE_IndicatorTabClose, &option, &painter, this);
}

// ---- tab bar filters --------------------------------------------------------------------------

bool GraphsTabBarRightClickHandler::eventFilter(QObject* watched, QEvent* event)
{
    // The second press of a double click arrives as its own event type, so both types are checked.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
    return QObject::eventFilter(watched, event);
}

bool GraphsTabBarScrollStopHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* bar = qobject_cast<QTabBar*>(watched);
        auto const* wheel = static_cast<QWheelEvent*>(event);
        QPoint const delta = wheel->angleDelta();
        // Only a negative delta, which moves towards later tabs, is stopped. With three layouts
        // and "New Layout", count() is 4 and the wheel stops from index 2 on. At MAX_LAYOUTS the
        // last tab holds LAYOUT_TAB and the event passes.
        if (bar && (delta.x() < 0 || delta.y() < 0) && bar->count() > 0
            && bar->tabData(bar->count() - 1).toInt() == GraphsTabWidget::NEW_LAYOUT_TAB
            && bar->currentIndex() >= bar->count() - 2)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- GraphsTabWidget --------------------------------------------------------------------------

GraphsTabWidget::GraphsTabWidget(JyxReference<Store> store, QAction* currentValuesToggle, QAction* mapToggle,
                                 QAction* videoToggle, QWidget* parent)
    : QTabWidget(parent)
    , store(std::move(store))
    , currentValuesAction(currentValuesToggle)
    , mapAction(mapToggle)
    , videoAction(videoToggle)
{
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
    setUsesScrollButtons(true);
    setTabsClosable(true);
    tabBar()->installEventFilter(new GraphsTabBarRightClickHandler(this));
    tabBar()->installEventFilter(new GraphsTabBarScrollStopHandler(this));
    connect(this, &QTabWidget::tabBarDoubleClicked, this, &GraphsTabWidget::handleTabBarDoubleClicked);
    connect(this, &QTabWidget::tabCloseRequested, this, &GraphsTabWidget::handleTabCloseRequested);

    // The layouts load one after another; a save in between would drop the groups not yet read.
    loading = true;
    // At least one layout exists whatever was stored: 0 gives 1, and 20 gives 8.
    int const count = qBound(1, JyxUserSettings::getGraphTabCount(), MAX_LAYOUTS);
    for (int i = 0; i < count; ++i) {
        GraphsWidget* layout = addGraphsWidget();
        layout->loadSettings(JyxUserSettings::getGraphTabPrefix(i));
        // Connected after its own settings are read; the loading flag still covers signals this
        // layout sends while later ones load.
        connectLayout(layout);
        setTabText(i, layout->getName().isEmpty() ? getDefaultName(i) : layout->getName());
    }
    loading = false;
    setCurrentIndex(qBound(0, JyxUserSettings::getCurrentGraphTabIndex(), count - 1));
    refreshAddRemoveTabFunctionality();
    // Connected last: addGraphsWidget() selects every tab it adds, and the handler would overwrite
    // the stored current index before it is read above.
    connect(this, &QTabWidget::currentChanged, this, &GraphsTabWidget::handleCurrentChanged);
}

void GraphsTabWidget::connectLayout(GraphsWidget* layout)
{
    connect(layout, &GraphsWidget::settingChanged, this, &GraphsTabWidget::saveSettingsLater);
    connect(layout, &GraphsWidget::channelPropertiesRequested, this, &GraphsTabWidget::channelPropertiesRequested);
}

// Inserts the layout before any "New Layout" tab and selects it. The tab has no text and the
// layout's signals are not connected yet; both are left to the caller.
GraphsWidget* GraphsTabWidget::addGraphsWidget()
{
    auto* layout = new GraphsWidget(store, this);
    layout->setCurrentValuesAction(currentValuesAction);
    layout->setMapAction(mapAction);
    layout->setVideoAction(videoAction);
    int const index = getGraphCount();
    insertTab(index, layout, QString());
    tabBar()->setTabData(index, LAYOUT_TAB);
    setCurrentIndex(index);
    return layout;
}

void GraphsTabWidget::createNewGraphsWidget(int index)
{
    GraphsWidget* layout = addGraphsWidget();
    QString const name = getDefaultName(index);
    layout->setName(name);
    setTabText(index, name);
    connectLayout(layout);
    refreshAddRemoveTabFunctionality();
}

QString GraphsTabWidget::getDefaultName(int index) const
{
    return tr("Layout %0").arg(index + 1);
}

// Searches from the end for the last layout page, so a trailing "New Layout" tab is not counted.
int GraphsTabWidget::getGraphCount() const
{
    for (int i = count() - 1; i >= 0; --i)
        if (qobject_cast<GraphsWidget*>(widget(i)))
            return i + 1;
    return 0;
}

GraphsWidget* GraphsTabWidget::getGraphWidgetFromTabIndex(int index) const
{
    return qobject_cast<GraphsWidget*>(widget(index));
}

QString GraphsTabWidget::getLastWidgetObjectName() const
{
    QWidget* page = count() > 0 ? widget(count() - 1) : nullptr;
    return page ? page->objectName() : QString();
}

void GraphsTabWidget::refreshAddRemoveTabFunctionality()
{
    int const layouts = getGraphCount();
    bool const hasNewLayoutTab = getLastWidgetObjectName() == NEW_LAYOUT_TAB_NAME;
    if (hasNewLayoutTab && layouts >= MAX_LAYOUTS)
        removeNewLayoutTab();
    else if (!hasNewLayoutTab && layouts < MAX_LAYOUTS)
        addNewLayoutTab();

    QTabBar* bar = tabBar();
    // setTabsClosable(true) makes Qt put a button on every tab. The loop takes them all off and
    // gives the current tab a fresh one, so it has to run after each change of tab. A sole layout
    // gets no button and cannot be closed from the bar.
    if (layouts > 1) {
        setTabsClosable(true);
        QTabBar::ButtonPosition const side = closeSide(bar);
        for (int i = 0; i < count(); ++i) {
            if (QWidget* button = bar->tabButton(i, side)) {
                // Setting a null button only detaches the old one, which must be deleted
                // separately; deleteLater() because it may still be delivering its click.
                bar->setTabButton(i, side, nullptr);
                button->deleteLater();
            }
            if (i == currentIndex())
                bar->setTabButton(i, side, createCloseButton());
        }
    } else {
        setTabsClosable(false);
    }
}

void GraphsTabWidget::addNewLayoutTab()
{
    auto* page = new QLabel(tr("Creating new layout..."), this);
    page->setObjectName(NEW_LAYOUT_TAB_NAME);
    page->setAlignment(Qt::AlignCenter);
    // Appending must not make it current (a first tab becomes current by itself).
    bool const blocked = signalsBlocked();
    int const current = currentIndex();
    blockSignals(true);
    int const index = addTab(page, tr("New Layout"));
    tabBar()->setTabData(index, NEW_LAYOUT_TAB);
    if (current >= 0)
        setCurrentIndex(current);
    blockSignals(blocked);
}

void GraphsTabWidget::removeNewLayoutTab()
{
    if (getLastWidgetObjectName() != NEW_LAYOUT_TAB_NAME)
        return;
    QWidget* page = widget(count() - 1);
    removeTab(count() - 1);
    // removeTab() leaves the page alive, so it is deleted here.
    page->deleteLater();
}

CloseButton* GraphsTabWidget::createCloseButton()
{
    auto* button = new CloseButton(this);
    connect(button, &QAbstractButton::clicked, this, &GraphsTabWidget::handleCloseButtonClicked);
    return button;
}

void GraphsTabWidget::saveSettingsLater()
{
    // Several changes in one pass share one save: GraphsWidget::configure() alone emits
    // settingChanged() twice, and the second finds savePending set.
    if (loading || savePending)
        return;
    savePending = true;
    QMetaObject::invokeMethod(this, "saveSettings", Qt::QueuedConnection);
}

void GraphsTabWidget::saveSettings()
{
    savePending = false;
    // The groups are numbered by tab index, so all are written anew: after layout 1 of 0 to 2 is
    // closed, the former layout 2 is saved under index 1.
    JyxUserSettings::clearGraphTabSettings();
    for (int i = 0; i < getGraphCount(); ++i)
        if (GraphsWidget* layout = getGraphWidgetFromTabIndex(i))
            layout->saveSettings(JyxUserSettings::getGraphTabPrefix(i));
}

void GraphsTabWidget::handleCurrentChanged(int index)
{
    // With two layouts, selecting "New Layout" gives index 2, equal to the count. The new layout
    // is inserted at 2 and selected, which enters this handler again; the count is then 3, so no
    // second layout is created.
    if (index == getGraphCount())
        createNewGraphsWidget(index);
    refreshAddRemoveTabFunctionality();
    JyxUserSettings::setCurrentGraphTabIndex(index);
}

void GraphsTabWidget::handleTabCloseRequested(int index)
{
    if (index < 0 || index >= getGraphCount())
        return;
    // A close request for a tab in the background only brings it to the front; a second request
    // closes it.
    if (index != currentIndex()) {
        setCurrentIndex(index);
        return;
    }
    closeTab(index);
}

void GraphsTabWidget::closeTab(int index)
{
    // Removing a tab may make "New Layout" current for a moment, and the connected handler would
    // then create a layout nobody asked for.
    disconnect(this, &QTabWidget::currentChanged, this, &GraphsTabWidget::handleCurrentChanged);
    QWidget* page = widget(index);
    removeTab(index);
    if (page)
        page->deleteLater();
    // Qt selects the right-hand neighbour by default, which now has the closed tab's index.
    // Closing 1 of two layouts lands on "New Layout", so the selection goes back to 0. At index 0
    // the next layout stays current, and a new one is made only if none is left.
    if (currentIndex() == index) {
        if (index > 0)
            setCurrentIndex(index - 1);
        else if (getGraphCount() == 0)
            createNewGraphsWidget(0);
    }
    refreshAddRemoveTabFunctionality();
    saveSettings();
    connect(this, &QTabWidget::currentChanged, this, &GraphsTabWidget::handleCurrentChanged);
}

void GraphsTabWidget::handleCloseButtonClicked()
{
    QObject* button = sender();
    if (!button)
        return;
    QTabBar* bar = tabBar();
    QTabBar::ButtonPosition const side = closeSide(bar);
    // The index is looked up at the click, as a button's tab can shift when others are inserted or
    // removed.
    for (int i = 0; i < count(); ++i)
        if (bar->tabButton(i, side) == button) {
            handleTabCloseRequested(i);
            return;
        }
}

void GraphsTabWidget::renameTab(int index, QString const& name)
{
    GraphsWidget* layout = getGraphWidgetFromTabIndex(index);
    if (!layout || index >= getGraphCount())
        return;
    QString const kept = name.left(MAX_NAME_LENGTH);
    layout->setName(kept);
    setTabText(index, kept);
}

void GraphsTabWidget::handleTabBarDoubleClicked(int index)
{
    // A double click beside the tabs reports -1, and "New Layout" has no name to change.
    if (index < 0 || index >= getGraphCount() || !getGraphWidgetFromTabIndex(index))
        return;
    bool accepted = false;
    QString const name = QInputDialog::getText(
        this, tr("Rename Tab"), tr("Enter the new name for the tab:"), QLineEdit::Normal, tabText(index), &accepted,
        windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    if (accepted)
        renameTab(index, name);
}

void GraphsTabWidget::retranslateUi()
{
    // Layout names are kept as they are, default ones included, because they belong to the
    // layout's settings.
    for (int i = 0; i < count(); ++i)
        if (widget(i) && widget(i)->objectName() == NEW_LAYOUT_TAB_NAME)
            setTabText(i, tr("New Layout"));
}

void GraphsTabWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QTabWidget::changeEvent(event);
}
