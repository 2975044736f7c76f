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

class WaitButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int ANIMATION_SIZE = WaitSpinner::ANIMATION_SIZE;

    explicit WaitButton(QWidget* parent = nullptr);

    void startWaiting();
    void stopWaiting();
    bool isWaiting() const;
    QLabel* animation() const { return spinner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WaitSpinner* spinner;
};

class WaitToolButton : public QToolButton
{
    Q_OBJECT
public:
    static constexpr int ANIMATION_SIZE = WaitSpinner::ANIMATION_SIZE;

    explicit WaitToolButton(QWidget* parent = nullptr);

    void startWaiting();
    void stopWaiting();
    bool isWaiting() const;
    QLabel* animation() const { return spinner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WaitSpinner* spinner;
};
