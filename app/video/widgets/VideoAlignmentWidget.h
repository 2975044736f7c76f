#pragma once
// A row of six jump buttons (back and forth by 10 s, 1 s and 0.1 s) around a read-out of a time
// position. It only displays and reports: what a jump does is its owner's business.

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

class Ui_VideoAlignmentWidget
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* buttonRRR = nullptr;
    QToolButton* buttonRR = nullptr;
    QToolButton* buttonR = nullptr;
    QLabel* labelPosition = nullptr;
    QToolButton* buttonF = nullptr;
    QToolButton* buttonFF = nullptr;
    QToolButton* buttonFFF = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class VideoAlignmentWidget : public QWidget
{
    Q_OBJECT

public:
    enum JumpSize {
        JumpTenthSecond = 0,
        JumpOneSecond = 1,
        JumpTenSeconds = 2,
    };
    Q_ENUM(JumpSize)
    enum JumpDirection {
        JumpForward = 0,
        JumpBackward = 1,
    };
    Q_ENUM(JumpDirection)

    explicit VideoAlignmentWidget(QWidget* parent = nullptr);
    ~VideoAlignmentWidget() override;

    // The read-out of a position in seconds: tenths rounded half up, "m:ss.t" from a minute on
    // (minutes grow past 59), "s.t" below, "-" before a negative position.
    static QString positionText(double seconds);

    Ui_VideoAlignmentWidget* form() const { return ui; }

signals:
    void jumped(VideoAlignmentWidget::JumpSize size, VideoAlignmentWidget::JumpDirection direction);

public slots:
    void setCurrentPosition(double pos);

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_VideoAlignmentWidget* ui;
};
