#pragma once
// Buttons that can show a small animated busy indicator near their right end: WaitButton (a push
// button) and WaitToolButton (a tool button). Both hold one WaitSpinner, a child label playing
// ":/wait.gif" at 15 x 15, placed 11 pixels from the right edge and vertically centred on every
// paint, so a resized button keeps it in place.

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

class QMovie;

class WaitSpinner : public QLabel
{
    Q_OBJECT
public:
    static constexpr int ANIMATION_SIZE = 15;

    // A hidden, stopped spinner on the button.
    explicit WaitSpinner(QWidget* button);

    void start();
    void stop();
    bool isRunning() const;
    // Moves the spinner to its place on the button.
    void place();

private:
    QMovie* movie;
};

// A button of class Button with a WaitSpinner.
template <class Button>
class WithWaitSpinner : public Button
{
public:
    static constexpr int ANIMATION_SIZE = WaitSpinner::ANIMATION_SIZE;

    explicit WithWaitSpinner(QWidget* parent)
        : Button(parent)
        , spinner(new WaitSpinner(this))
    {
    }

    void startWaiting() { spinner->start(); }
    void stopWaiting() { spinner->stop(); }
    bool isWaiting() const { return spinner->isRunning(); }
    QLabel* animation() const { return spinner; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        spinner->place();
        Button::paintEvent(event);
    }

private:
    WaitSpinner* spinner;
};

class WaitButton : public WithWaitSpinner<QPushButton>
{
    Q_OBJECT
public:
    explicit WaitButton(QWidget* parent = nullptr);
};

class WaitToolButton : public WithWaitSpinner<QToolButton>
{
    Q_OBJECT
public:
    explicit WaitToolButton(QWidget* parent = nullptr);
};
