#pragma once
// A small busy indicator: a ring of rounded bars, one drawn at full strength while the bars
// behind it fade out; the bright bar steps round the ring on a timer owned by the widget.
//
// It either sits centred over its parent (optionally disabling the parent while it spins) or is a
// frameless translucent window of its own with a chosen modality. Hidden and idle after
// construction. GUI thread only.

#include <QColor>
#include <QWidget>

class QTimer;

class WaitingSpinnerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WaitingSpinnerWidget(
        QWidget* parent = nullptr, bool centerOnParent = true, bool disableParentWhenSpinning = true);
    WaitingSpinnerWidget(Qt::WindowModality modality, QWidget* parent = nullptr, bool centerOnParent = true,
                         bool disableParentWhenSpinning = true);

    void start();
    void stop();
    bool isSpinning() const { return m_isSpinning; }

    void setColor(QColor const& color) { m_color = color; }
    QColor color() const { return m_color; }
    // Percent of the bar's half-size used as corner radius, clamped to 0..100.
    void setRoundness(double roundness);
    double roundness() const { return m_roundness; }
    // In percent.
    void setMinimumTrailOpacity(double minimumTrailOpacity) { m_minimumTrailOpacity = minimumTrailOpacity; }
    double minimumTrailOpacity() const { return m_minimumTrailOpacity; }
    void setTrailFadePercentage(double trail) { m_trailFadePercentage = trail; }
    double trailFadePercentage() const { return m_trailFadePercentage; }
    void setRevolutionsPerSecond(double revolutionsPerSecond);
    double revolutionsPersSecond() const { return m_revolutionsPerSecond; }
    void setNumberOfLines(int lines);
    int numberOfLines() const { return m_numberOfLines; }
    void setLineLength(int length);
    int lineLength() const { return m_lineLength; }
    void setLineWidth(int width);
    int lineWidth() const { return m_lineWidth; }
    void setInnerRadius(int radius);
    int innerRadius() const { return m_innerRadius; }

    // The index of the bar drawn at full strength and the stepping interval (for tests and
    // callers that want to wait one step).
    int currentCounter() const { return m_currentCounter; }
    int timerInterval() const;

    // The colour of a bar `distance` steps behind the bright one.
    static QColor currentLineColor(
        int distance, int totalNrOfLines, double trailFadePerc, double minOpacity, QColor color);
    static int lineCountDistanceFromPrimary(int current, int primary, int totalNrOfLines);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void rotate();

private:
    void initialize();
    void updateSize();
    void updateTimer();
    void updatePosition();

    QColor m_color = Qt::black;
    double m_roundness = 100.0;
    double m_minimumTrailOpacity = 3.14159265358979323846;
    double m_trailFadePercentage = 80.0;
    double m_revolutionsPerSecond = 1.57079632679489661923;
    int m_numberOfLines = 20;
    int m_lineLength = 10;
    int m_lineWidth = 2;
    int m_innerRadius = 10;
    QTimer* m_timer = nullptr;
    bool m_centerOnParent;
    bool m_disableParentWhenSpinning;
    int m_currentCounter = 0;
    bool m_isSpinning = false;
};
