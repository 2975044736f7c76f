/*
 * Builds the sensor menu and runs the size animation of the row list. A sensor's menu entry
 * carries its channel id as a dynamic property, which the shared click slot reads back from the
 * sender. In the list, adding or removing a row changes m_target and starts m_tick; a tick makes
 * the layout ask for sizeHint again, which interpolates from m_start to m_target by the time on
 * m_clock. When the time is up m_start takes the value of m_target, so the next move begins at the
 * size reached.
 */
#include "SensorConfigurationMenu.h"

#include "devices/femlox/DramoSensors.h"
#include "import/channels/DramoChannels.h"
#include "model/channels/ColorManager.h"
#include "model/platform/Icons.h"

#include <QScrollBar>
#include <QShowEvent>

using namespace DramoSensors;

namespace {

char const* const SENSOR_CHANNEL_PROPERTY = "SensorChannelProperty";
// Records of this channel get an entry even when their logging frequency is 0.
constexpr unsigned short RECEIVER_CHANNEL = 41;

} // namespace

SensorConfigurationMenu::SensorConfigurationMenu(QWidget* parent)
    : QMenu(parent)
{
}

void SensorConfigurationMenu::setConfiguration(QList<SensorConfiguration> const& sensors, ChannelSet const& channels)
{
    clear();
    // Leaves the menu without actions, the state in which showEvent asks for the box window. A
    // list whose records are all skipped below still gets "Configure...".
    if (sensors.isEmpty())
        return;
    for (SensorConfiguration const& record : sensors) {
        if (record.loggingFrequency == 0 && record.channelId != RECEIVER_CHANNEL)
            continue;
        JyxReference<Channel> channel = channels.getChannelMappedToDramo(record.channelId);
        QIcon icon = channel ? ColorManager::newIcon(channel->getColor(), 16, 16) : getIcon(QStringLiteral("connect"));
        QString name = channel ? channel->getDisplayName() : DramoChannels::getDisplayName(record.channelId);
        QString portName = getPortDisplayName(record.port);
        QString text;
        if (record.splitter == SPLITTER_WHOLE_PORT) {
            text = record.port == PORT_INTERNAL ? tr("Internal %1", "ex: Internal Accelerometer").arg(name)
                                                : tr("%1 on %2", "ex: Lambda on Flex A").arg(name).arg(portName);
        } else if (record.splitter == SPLITTER_1 || record.splitter == SPLITTER_2) {
            QString split = tr("Split %1", "Femlox splitter attachment, ex: Split 1 or Split 2").arg(int(record.splitter));
            text = tr("%1 on %2 %3", "ex: Lambda on Flex A Split 2").arg(name).arg(portName).arg(split);
        } else {
            continue;
        }
        QAction* action = addAction(icon, text, this, &SensorConfigurationMenu::handleSensorActionClicked);
        action->setProperty(SENSOR_CHANNEL_PROPERTY, int(record.channelId));
    }
    addSeparator();
    // Carries no channel property, so the slot reports NO_CHANNEL for it.
    addAction(getIcon(QStringLiteral("configure")), tr("Configure..."), this,
        &SensorConfigurationMenu::handleSensorActionClicked);
}

void SensorConfigurationMenu::handleSensorActionClicked()
{
    unsigned short channel = NO_CHANNEL;
    QObject* from = sender();
    if (from && from->property(SENSOR_CHANNEL_PROPERTY).isValid())
        channel = static_cast<unsigned short>(from->property(SENSOR_CHANNEL_PROPERTY).toUInt());
    emit configurePressed(channel);
}

void SensorConfigurationMenu::showEvent(QShowEvent* event)
{
    if (!actions().isEmpty())
        return;
    event->accept();
    // Emitted from the event loop, so a window opened in answer does not run inside the show
    // event.
    QTimer::singleShot(0, this, [this] { emit configurePressed(NO_CHANNEL); });
}

ResizingListWidget::ResizingListWidget(QWidget* parent)
    : QListWidget(parent)
{
    m_tick.setInterval(50);
    connect(&m_tick, &QTimer::timeout, this, &ResizingListWidget::handleAnimationTick);
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, &ResizingListWidget::handleScrollAction);
}

// Linear between the two sizes: from 0 to 40 with an animationTime of 200, 50 ms after the start
// gives x = 0.25 and a result of 10.
int ResizingListWidget::animated(int start, int target) const
{
    if (m_start == m_target || animationTime <= 0 || !m_clock.isValid())
        return target;
    double x = double(m_clock.elapsed()) / animationTime;
    if (x >= 1)
        return target;
    return int(start + (target - start) * x);
}

QSize ResizingListWidget::getAnimatedSize() const
{
    return QSize(getAnimatedWidth(), getAnimatedHeight());
}

int ResizingListWidget::getAnimatedWidth() const
{
    return animated(m_start.width(), m_target.width());
}

int ResizingListWidget::getAnimatedHeight() const
{
    return animated(m_start.height(), m_target.height());
}

int ResizingListWidget::itemHeight() const
{
    // Row 0 stands for the whole list: 0 means there are no rows, -1 that its item has no size
    // hint.
    if (count() == 0)
        return 0;
    QVariant hint = item(0)->data(Qt::SizeHintRole);
    return hint.isValid() ? hint.toSize().height() : -1;
}

int ResizingListWidget::minimumHeight() const
{
    // Asks for at most two and a half rows: three rows of 40 have a height of 120 but a minimum of
    // 100.
    return qMin(getAnimatedHeight(), int(itemHeight() * 2.5));
}

int ResizingListWidget::minimumWidth() const
{
    int widest = 0;
    for (int row = 0; row < count(); ++row)
        widest = qMax(widest, item(row)->sizeHint().width());
    return qMin(getAnimatedWidth(), widest);
}

QSize ResizingListWidget::sizeHint() const
{
    return getAnimatedSize();
}

QSize ResizingListWidget::minimumSizeHint() const
{
    return QSize(minimumWidth(), minimumHeight());
}

void ResizingListWidget::beginAnimation()
{
    // A change during a running move shifts m_target but keeps the clock, so both changes finish
    // together.
    if (m_tick.isActive())
        return;
    m_clock.restart();
    m_tick.start();
}

void ResizingListWidget::handleAnimationTick()
{
    updateGeometry();
    if (animationTime > 0 && m_clock.elapsed() < animationTime)
        return;
    m_start = m_target;
    QTimer::singleShot(100, this, &ResizingListWidget::reenableScrollBar);
    if (count() == 0)
        hide();
    m_tick.stop();
}

void ResizingListWidget::reenableScrollBar()
{
    // A new move may have begun in the 100 ms since the last one ended; its own end then brings
    // the bar back.
    if (!m_tick.isActive())
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ResizingListWidget::handleScrollAction()
{
    QTimer::singleShot(50, this, &ResizingListWidget::updateEditorGeometries);
}

void ResizingListWidget::resizeEvent(QResizeEvent* event)
{
    QTimer::singleShot(10, this, &ResizingListWidget::updateEditorGeometries);
    QListWidget::resizeEvent(event);
}

void ResizingListWidget::addWidget(QWidget* widget)
{
    if (!widget)
        return;
    // Keeps the bar from flashing up while the list is still shorter than its rows. A bar already
    // in view stays.
    if (!verticalScrollBar()->isVisible())
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* item = new QListWidgetItem(this);
    // Needed before addItemAnimated, which takes the row height from item 0; for the first widget
    // that is this item.
    item->setSizeHint(widget->sizeHint());
    setItemWidget(item, widget);
    widget->setParent(this);
    addItemAnimated(item);
}

void ResizingListWidget::addItemAnimated(QListWidgetItem* item)
{
    if (!item)
        return;
    show();
    m_target.setHeight(m_target.height() + itemHeight());
    m_target.setWidth(qMax(m_target.width(), item->sizeHint().width()));
    beginAnimation();
    if (row(item) < 0)
        addItem(item);
}

void ResizingListWidget::removeItemAnimated(int row)
{
    if (row < 0 || row >= count())
        return;
    // Must come before takeItem: once the last row is gone itemHeight gives 0 and the target would
    // not shrink.
    m_target.setHeight(m_target.height() - itemHeight());
    m_target.setWidth(minimumWidth());
    beginAnimation();
    // takeItem gives up ownership, so the caller has to delete the item; removeWidget does so
    // through the pointer it holds.
    takeItem(row);
}

void ResizingListWidget::removeWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* entry = item(row);
        if (itemWidget(entry) != widget)
            continue;
        setItemWidget(entry, nullptr);
        removeItemAnimated(row);
        delete entry;
        break;
    }
    // Deferred, so a widget can ask for its removal from one of its own signals.
    widget->deleteLater();
}

QWidget* ResizingListWidget::getWidget(int row) const
{
    QListWidgetItem* entry = item(row);
    return entry ? itemWidget(entry) : nullptr;
}
