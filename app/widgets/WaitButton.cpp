/*
 * Plays, places and hides a wait animation on a button; starting and stopping also repaint the
 * button, and whether it is waiting is read from the movie's own state.
 */
#include "widgets/WaitButton.h"

#include <QMovie>

static void initWidgetResources()
{
    Q_INIT_RESOURCE(widgets);
}

WaitSpinner::WaitSpinner(QWidget* button)
    : QLabel(button)
{
    initWidgetResources();
    movie = new QMovie(QStringLiteral(":/wait.gif"), QByteArray(), this);
    movie->setScaledSize(QSize(ANIMATION_SIZE, ANIMATION_SIZE));
    setFixedSize(ANIMATION_SIZE, ANIMATION_SIZE);
    setMovie(movie);
    hide();
}

void WaitSpinner::place()
{
    QWidget const* button = parentWidget();
    // For a 100 x 30 button this gives x = 74 and y = 29 / 2 - 7 = 7, leaving 7 pixels above and 8
    // below.
    move(button->width() - 26, (button->height() - 1) / 2 - 7);
}

void WaitSpinner::start()
{
    movie->start();
    place();
    show();
    parentWidget()->update();
}

void WaitSpinner::stop()
{
    movie->stop();
    hide();
    parentWidget()->update();
}

bool WaitSpinner::isRunning() const
{
    return movie->state() == QMovie::Running;
}

WaitButton::WaitButton(QWidget* parent)
    : WithWaitSpinner<QPushButton>(parent)
{
}

WaitToolButton::WaitToolButton(QWidget* parent)
    : WithWaitSpinner<QToolButton>(parent)
{
}
