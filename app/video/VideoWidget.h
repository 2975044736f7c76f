#pragma once
// VideoWidget: the content of the main window's video dock. One LapVideoWidget per selected lap,
// for the first four laps of GlobalState's selection, in the grid (columns x rows) that wastes the
// least area, kept at the data cursor while play mode is off.
//
// The dock holds players only while it is visible: showing it builds them (on the next pass of
// the event loop), hiding it drops them and switches play mode off. Every change of the lap
// selection and of a run's set of videos rebuilds them; the grid's layout items are rebuilt only
// when the column count or the players change. A burst of cursor moves costs one seek per
// player; none happen in play mode (the players then follow the play ticks) or while hidden.
//
// Players that have no picture to show (no video, or one that cannot be loaded) show a message
// and "Load Video": the grid then gives each of them the height that message needs, and the dock
// asks for the height of the lowest such grid.
//
// Of the players out of step on a play tick, the first in grid order with a loaded chapter moves
// the data; the others move their videos to the data.
//
// A player's "Align" asks the dock, which hands a working copy of the run's videos to
// alignVideos() and writes the result into the run when it is accepted. GUI thread only.

#include "video/player/TimeSource.h"

#include "state/CursorPosition.h"

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Video.h"
#include "model/storage/Store.h"

#include <QMap>
#include <QVector>
#include <QWidget>

#include <functional>

class LapVideoWidget;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

class Ui_VideoWidget
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageVideo = nullptr;
    QVBoxLayout* pageVideoLayout = nullptr;
    QWidget* pageNoVideo = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* labelNoVideo = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class VideoWidget : public QWidget
{
    Q_OBJECT

public:
    // At most this many players exist.
    static constexpr int MAX_PLAYERS = 4;

    VideoWidget(JyxReference<Store> const& store, QWidget* parent);
    ~VideoWidget() override;

    void unloadVideos();
    void distributeVideosIntoGrid();
    void retranslateUi();

    // The height a cell of the given width needs for the messages shown in it (0: none).
    using CellHeightRule = std::function<int(int cellWidth)>;

    // The column count that wastes the least area for n players of mean aspect ratio `aspect`
    // with lap labels of labelWidth x labelHeight on a page of that size; the waste of each
    // column count 1..n goes to *wastes when given. Given a rule, only the counts whose cells are
    // high enough for it compete; when none is, the one that comes closest wins.
    static int chooseColumnCount(QSize const& page, int n, float aspect, int labelWidth, int labelHeight,
                                 QVector<float>* wastes = nullptr, CellHeightRule const& cellHeight = {});
    // The lowest page of that width on which some column count for n players gives every cell the
    // height of the rule (0 without one).
    static int minimumPageHeight(int width, int n, int labelWidth, CellHeightRule const& cellHeight);

    // The players in grid order: the order of the selected laps.
    QList<LapVideoWidget*> players() const { return m_players; }
    Ui_VideoWidget* form() const { return m_ui; }
    // The clocks of new players read this source (tests move it by hand).
    void setTimeSource(TimeSource const& source) { m_timeSource = source; }

public slots:
    void handleCursorPositionChanged(CursorPosition position);
    void loadVideos();
    void seekToCurrentCursorPosition();
    void syncVideos(RunRef run);

protected:
    // Creates the player of a lap (tests count what it does).
    virtual LapVideoWidget* createPlayer(JyxReference<Lap> const& lap);
    // Lets the user align the working copy of the run's videos in the alignment dialog; true when
    // accepted.
    virtual bool alignVideos(RunRef const& run, WorkingVideoMultiMap& videos);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void handleRunChanged(RunRef const& run, Run::Fields field);
    // The first player in grid order with a loaded chapter.
    LapVideoWidget* steeringPlayer() const;

    Ui_VideoWidget* m_ui;
    JyxReference<Store> m_store;
    QMap<JyxReference<Lap>, LapVideoWidget*> m_lapVideoWidgets;
    // The same players in the order of the selected laps: the map's order is the laps' addresses,
    // which change from one run of the program to the next.
    QList<LapVideoWidget*> m_players;
    bool m_seekPending = false;
    TimeSource m_timeSource;
};
