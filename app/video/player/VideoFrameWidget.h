#pragma once
// The picture of a video player: black, with the current picture centred in the largest rectangle
// of the video's aspect ratio that fits (the picture rectangle). Pictures come from the player,
// already scaled to that rectangle's size (outputSizeChanged tells the player the size wanted).

#include <QImage>
#include <QWidget>

class VideoFrameWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VideoFrameWidget(QWidget* parent = nullptr);

    void setPicture(QImage const& picture);
    QImage picture() const { return m_picture; }
    void clearPicture();

    // Width over height of the video; 0 when none is known (the picture rectangle then fills the
    // widget).
    void setAspectRatio(double aspectRatio);
    double aspectRatio() const { return m_aspectRatio; }
    // Where the picture is drawn, in the widget's coordinates.
    QRect videoRect() const;

signals:
    void outputSizeChanged(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_picture;
    double m_aspectRatio = 0.0;
};
