#include "widgets/WaitButton.h"

#include <QLabel>
#include <QMovie>

static void initWidgetResources()
{
    Q_INIT_RESOURCE(widgets);
}

WaitButton::WaitButton(QWidget* parent)
    : QPushButton(parent)
    , animationLabel(new QLabel(this))
{
    initWidgetResources();
    movie = new QMovie(QStringLiteral(":/wait.gif"), QByteArray(), animationLabel);
    movie->setScaledSize(QSize(ANIMATION_SIZE, ANIMATION_SIZE));
    animationLabel->setFixedSize(ANIMATION_SIZE, ANIMATION_SIZE);
    animationLabel->setMovie(movie);
    animationLabel->hide();
}

void WaitButton::placeAnimation()
{
    animationLabel->move(width() - 26, (height() - 1) / 2 - 7);
}

void WaitButton::startWaiting()
{
    movie->start();
    placeAnimation();
    animationLabel->show();
    update();
}

void WaitButton::stopWaiting()
{
    movie->stop();
    animationLabel->hide();
    update();
}

bool WaitButton::isWaiting() const
{
    return movie->state() == QMovie::Running;
}

void WaitButton::paintEvent(QPaintEvent* event)
{
    placeAnimation();
    QPushButton::paintEvent(event);
}
