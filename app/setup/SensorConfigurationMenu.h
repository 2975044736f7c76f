#pragma once
// Two small widgets of the Femlox box list.
//
// SensorConfigurationMenu: the drop-down of a box row's sensor button. One entry per sensor
// record that logs (a frequency other than 0, or the receiver's channel 41), naming the channel
// and the port, with the channel's colour; then "Configure...". Choosing an entry asks for the
// box window at that channel (configurePressed with the Dramo channel id, 136 for none); a menu
// without entries asks for the window at once when shown.
//
// ResizingListWidget: a list of row widgets that sizes itself to its rows, moving its size hint
// towards the new size over `animationTime` milliseconds (none at 0 or less) when a row comes or
// goes, hiding itself when the last row is gone. GUI thread only.

#include "devices/femlox/SensorConfiguration.h"
#include "model/channels/Channel.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QTimer>

class SensorConfigurationMenu : public QMenu
{
    Q_OBJECT

public:
    static constexpr unsigned short NO_CHANNEL = 136;

    explicit SensorConfigurationMenu(QWidget* parent = nullptr);

    void setConfiguration(QList<DramoSensors::SensorConfiguration> const& sensors, ChannelSet const& channels);

signals:
    void configurePressed(unsigned short channel);

public slots:
    void handleSensorActionClicked();

protected:
    void showEvent(QShowEvent* event) override;
};

class ResizingListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit ResizingListWidget(QWidget* parent = nullptr);

    int animationTime = 0;

    void addWidget(QWidget* widget);
    void removeWidget(QWidget* widget);
    QWidget* getWidget(int row) const;
    void addItemAnimated(QListWidgetItem* item);
    void removeItemAnimated(int row);
    void beginAnimation();
    QSize getAnimatedSize() const;
    int getAnimatedWidth() const;
    int getAnimatedHeight() const;
    int itemHeight() const;
    int minimumHeight() const;
    int minimumWidth() const;
    bool isAnimating() const { return m_tick.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void handleAnimationTick();
    void reenableScrollBar();
    void handleScrollAction();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int animated(int start, int target) const;

    QElapsedTimer m_clock;
    QTimer m_tick;
    QSize m_start{0, 0};
    QSize m_target{0, 0};
};
