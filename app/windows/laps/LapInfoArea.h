#pragma once
// The lap information cards of the status bar: one LapInfoWidget per lap selected in
// GlobalState, showing the lap's colour, driver (else vehicle), lap time and difference to the
// best selected lap ("+" dark red slower, "-" dark green faster; the best lap's time in bold).
// With the cursor on a distance axis, the differences are the time lost or gained up to the
// cursor; a card whose lap, or the best lap, has no cursor position there shows the difference of
// the whole lap times. A burst of selection changes costs one queued rebuild; cursor moves only update the
// texts. The strip never scrolls and swallows wheel events.

#include "state/CursorPosition.h"

#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/SimpleChangeMonitor.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

class UnscrollableScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit UnscrollableScrollArea(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;

    int scrollMask = 0;
};

class Ui_LapInfoWidget
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelColor = nullptr;
    QLabel* labelDriverIcon = nullptr;
    QLabel* labelDriverName = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* labelTime = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QLabel* labelDelta = nullptr;
    QToolButton* buttonClose = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class LapInfoWidget : public QWidget, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    LapInfoWidget(LapRef const& lap, bool bold, QWidget* parent);
    ~LapInfoWidget() override;

    void setupInfo();
    void setBold(bool bold);
    void updateDiffTime(qint64 diff);
    // Keeps the card at least `width` wide, and wider when its texts need it: the whole name, the
    // lap time, a difference of up to "+1:59.999" and the close button that hovering shows.
    void setLeastWidth(int width);
    void setDiffTextColor(QColor const& color);
    void retranslateUi();

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    LapRef const& getLap() const { return lap; }
    Ui_LapInfoWidget* form() const { return ui; }

public slots:
    void on_buttonClose_clicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fitWidth();
    void watchPeople();
    void unwatchPeople();

    Ui_LapInfoWidget* ui;
    LapRef lap;
    RunRef run;
    VehicleRef vehicle;
    DriverRef driver;
    int leastWidth = 0;
};

class LapInfoArea : public UnscrollableScrollArea, public SimpleChangeMonitor
{
    Q_OBJECT

public:
    explicit LapInfoArea(QWidget* parent);
    ~LapInfoArea() override;

    void retranslateUi();
    void removeLap(LapRef const& lap);

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    QMap<LapRef, QPointer<LapInfoWidget>> const& getCards() const { return cards; }
    // How often the cards were rebuilt (for tests and measurements).
    int rebuildCount() const { return rebuilds; }

public slots:
    void refreshLapSelectionLater();
    void refreshLapSelection();
    void handleLapChanged(LapRef const& lap, Lap::Fields field);
    void handleCursorPositionChanged(CursorPosition const& position);

private:
    // The laps of the cards in selection order.
    LapList cardsInSelectionOrder() const;
    // Whether the lap converts time to distance, asked once until the lap, its run or the
    // selection changes: the cursor moves at the rate of the mouse.
    bool convertsDistance(LapRef const& lap);
    // Monitors exactly these runs (the runs of the cards).
    void watchRuns(RunSet const& runs);

    QPointer<QHBoxLayout> layout;
    QMap<LapRef, QPointer<LapInfoWidget>> cards;
    QHash<LapRef, bool> convertible;
    RunSet watchedRuns;
    bool refreshPending = false;
    int rebuilds = 0;
};
