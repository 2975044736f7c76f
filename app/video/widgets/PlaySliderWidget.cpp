/*
 * Converts between a range of milliseconds and the fixed steps of a slider, in both directions.
 * setPosition() clamps the time, scales it to a step and writes it with the reporting connection
 * cut. A change made by the user passes through on_slider_sliderMoved() to sliderMoved, which also
 * feeds setPosition(), so the stored position follows the handle.
 */
#include "video/widgets/PlaySliderWidget.h"

#include "model/platform/Icons.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int SLIDER_STEPS = 10000;

} // namespace

void Ui_PlaySliderWidget::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("PlaySliderWidget"));
    widget->resize(356, 26);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    buttonPlay = new QToolButton(widget);
    buttonPlay->setObjectName(QStringLiteral("buttonPlay"));
    buttonPlay->setIcon(QIcon(QStringLiteral(":/simpleplay16.png")));
    horizontalLayout->addWidget(buttonPlay);
    slider = new QSlider(Qt::Horizontal, widget);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setRange(0, SLIDER_STEPS);
    slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    horizontalLayout->addWidget(slider);
}

// Stands outside the anonymous namespace, because Q_INIT_RESOURCE cannot be used within a
// namespace.
static void registerSliderResources()
{
    Q_INIT_RESOURCE(videoicons);
}

PlaySliderWidget::PlaySliderWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_PlaySliderWidget)
{
    registerSliderResources();
    ui->setupUi(this);
    connect(ui->buttonPlay, &QToolButton::clicked, this, &PlaySliderWidget::playClicked);
    // Connected before an owner can connect, so positionMs() is already updated when the owner's
    // directly called slot runs.
    connect(this, &PlaySliderWidget::sliderMoved, this, &PlaySliderWidget::setPosition);
    connect(ui->slider, &QSlider::valueChanged, this, &PlaySliderWidget::on_slider_sliderMoved);
    connect(ui->slider, &QSlider::sliderPressed, this, [this] { sliderHeld = true; });
    connect(ui->slider, &QSlider::sliderReleased, this, &PlaySliderWidget::handleReleased);
    // A drag reports through valueChanged as well; the slider's own sliderMoved is not needed.
    setPaused(true);
}

PlaySliderWidget::~PlaySliderWidget()
{
    // The form is a plain object; the button and slider it points to are children of this widget,
    // and Qt deletes them.
    delete ui;
}

void PlaySliderWidget::setPosition(int ms)
{
    position = std::max(std::min(ms, maximum), minimum);
    updatePosition();
}

void PlaySliderWidget::setPaused(bool pausedNow)
{
    paused = pausedNow;
    ui->buttonPlay->setIcon(getIcon(paused ? QStringLiteral("simpleplay") : QStringLiteral("simplepause")));
}

void PlaySliderWidget::setMinimum(int ms)
{
    minimum = std::min(ms, maximum);
    updatePosition();
}

void PlaySliderWidget::setMaximum(int ms)
{
    maximum = std::max(ms, minimum);
    updatePosition();
}

void PlaySliderWidget::updatePosition()
{
    // An empty range would divide by zero below. While the handle is held, the position is stored
    // but not displayed.
    if (sliderHeld || minimum == maximum)
        return;
    // In a range of 1000 to 5000, position 2000 gives 0.25 and so step 2500.
    double const fraction = (double(position) - double(minimum)) / (double(maximum) - double(minimum));
    setSliderQuietly(int(double(ui->slider->maximum()) * fraction));
}

void PlaySliderWidget::setSlider(int value)
{
    setSliderQuietly(value);
}

void PlaySliderWidget::setSliderQuietly(int value)
{
    // Cuts just this one connection; other listeners to valueChanged still hear of the change.
    disconnect(ui->slider, &QSlider::valueChanged, this, &PlaySliderWidget::on_slider_sliderMoved);
    ui->slider->setValue(value);
    connect(ui->slider, &QSlider::valueChanged, this, &PlaySliderWidget::on_slider_sliderMoved);
}

void PlaySliderWidget::on_slider_sliderMoved(int value)
{
    int const steps = ui->slider->maximum();
    if (steps == 0)
        return;
    // Computed in double because the product outgrows int: an hour is 3600000 ms, times 10000
    // steps.
    emit sliderMoved(int(double(minimum) + (double(maximum) - double(minimum)) * double(value) / double(steps)));
}

void PlaySliderWidget::handleReleased()
{
    // Cleared first, so that the setPosition() triggered by the report may move the handle again.
    sliderHeld = false;
    on_slider_sliderMoved(ui->slider->value());
}
