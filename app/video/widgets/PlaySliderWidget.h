#pragma once
// A play/pause button beside a slider over a range of milliseconds. The slider has 10000 steps
// whatever the range. It only displays and reports: the owner answers playClicked() with
// setPaused(), and moves the handle with setPosition(), which never reports back as a move.
// While the user holds the handle, positions set from outside leave it alone; its release
// reports the handle's value once more.

#include <QWidget>

class QHBoxLayout;
class QSlider;
class QToolButton;

class Ui_PlaySliderWidget
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* buttonPlay = nullptr;
    QSlider* slider = nullptr;

    void setupUi(QWidget* widget);
};

class PlaySliderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PlaySliderWidget(QWidget* parent = nullptr);
    ~PlaySliderWidget() override;

    // The range never inverts: a minimum above the maximum becomes the maximum, and the other
    // way round. A change of range does not move the position into it.
    void setMinimum(int ms);
    void setMaximum(int ms);
    int minimumMs() const { return minimum; }
    int maximumMs() const { return maximum; }
    int positionMs() const { return position; }
    bool isPaused() const { return paused; }
    bool isSliderHeld() const { return sliderHeld; }
    // Moves the handle to the position without reporting it.
    void updatePosition();
    // Sets the slider's raw step without reporting it.
    void setSlider(int value);

    Ui_PlaySliderWidget* form() const { return ui; }

signals:
    void playClicked();
    void sliderMoved(int ms);

public slots:
    void setPosition(int ms);
    void setPaused(bool paused);
    void on_slider_sliderMoved(int value);

private:
    void setSliderQuietly(int value);
    void handleReleased();

    Ui_PlaySliderWidget* ui;
    bool paused = true;
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    bool sliderHeld = false;
};
