#pragma once
// Label widgets: a label that acts as a small icon button (ClickableLabel), its variant with a
// close cross (CloseLabel), a painted header strip with an elided title and a close label
// (TrackLabel), and a label that draws its own text elided at the right (ElidedLabel).

#include <QIcon>
#include <QLabel>
#include <QTimer>

// The first of `choices` that `font` draws itself, so that a label shows no missing-glyph box; the
// last choice (a character every font has) when it draws none of the others.
QString firstDrawnCharacter(QFont const& font, QList<QChar> const& choices);

class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    enum StateFlag { Hovered = 1, Pressed = 2 };
    static constexpr int DOUBLE_CLICK_DELAY_MS = 200;
    static constexpr int FADE_INTERVAL_MS = 50;
    static constexpr int HIGHLIGHT_ALPHA = 50;

    explicit ClickableLabel(QWidget* parent = nullptr);

    void setNormalIcon(QIcon const& icon, int size);
    void setHoverIcon(QIcon const& icon, int size);
    void setPressedIcon(QIcon const& icon, int size);
    void setHoverHighlight(bool highlight);
    bool hoverHighlight() const { return m_hoverHighlight; }
    void updateIcon();

    int stateFlags() const { return m_stateFlags; }
    int highlightAlpha() const { return m_highlightAlpha; }
    QTimer const& clickTimer() const { return m_clickTimer; }
    QTimer const& hoverFadeTimer() const { return m_hoverFadeTimer; }

signals:
    void clicked();
    void doubleClicked();
    void hoverChanged(bool hovered);

public slots:
    void handleClickTimeout();
    void handleHoverFadeTimeout();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showIcon(QIcon const& icon, int size, QIcon const& fallback, int fallbackSize);
    void updateHover();

    int m_stateFlags = 0;
    QTimer m_clickTimer;
    bool m_clickPending = false;
    QIcon m_hoverIcon;
    QIcon m_pressedIcon;
    QIcon m_normalIcon;
    int m_hoverIconSize = 16;
    int m_pressedIconSize = 16;
    int m_normalIconSize = 16;
    bool m_hoverHighlight = true;
    int m_highlightAlpha = 0;
    QTimer m_hoverFadeTimer;
    QString m_keptText;
};

class CloseLabel : public ClickableLabel
{
    Q_OBJECT
public:
    explicit CloseLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TrackLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TrackLabel(QString const& title, QWidget* parent = nullptr);

    QString const& title() const { return m_title; }
    // A new title (a renamed track layout); repaints.
    void setTitle(QString const& title);
    CloseLabel* closeLabel() const { return m_closeLabel; }
    // The title as drawn: elided to the strip's width less room for the close cross.
    QString displayedTitle() const;
    // Wide enough for the whole title beside the close cross.
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    QString m_title;
    CloseLabel* m_closeLabel;
};

// Paints its elided text (setElidedText) shortened to its width, placed as its horizontal
// alignment says and vertically centred; its QLabel text is painted as a QLabel's.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setElidedText(QString const& text);
    QString const& elidedText() const { return m_elidedText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_elidedText;
};
