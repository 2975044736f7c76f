#pragma once
// A push button that can show a small animated busy indicator near its right end.

#include <QPushButton>

class QLabel;
class QMovie;

class WaitButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int ANIMATION_SIZE = 15;

    explicit WaitButton(QWidget* parent = nullptr);

    void startWaiting();
    void stopWaiting();
    bool isWaiting() const;
    QLabel* animation() const { return animationLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeAnimation();

    QLabel* animationLabel;
    QMovie* movie;
};
