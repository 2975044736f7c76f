#pragma once
// ExportMenu: the six export forms as a menu, each enabled only where it fits the selection.
//
// The main window's two menus (runs, laps) follow GlobalState's selection; a lap panel's menu is
// set up once from the selected laps. Groups: Google Earth needs latitude and longitude among
// the offered channels; DashWare and RaceRender need a single item; the text forms and the own
// file need data to be allowed. A form whose writer this build lacks stays disabled with the
// tool tip "Not available yet.".

#include "model/channels/Channel.h"

#include <QList>
#include <QMap>
#include <QMenu>
#include <QPointer>

class QAction;

class ExportMenu : public QMenu
{
    Q_OBJECT

public:
    enum ExportType : int {
        RAW_TSV = 0,
        INTERPOLATED_TSV = 1,
        JYX_FILE = 2,
        GOOGLE_EARTH = 3,
        DASHWARE = 4,
        RACERENDER = 5,
    };
    Q_ENUM(ExportType)

    ExportMenu(bool forRuns, QWidget* parent);
    ExportMenu(bool singleItemAllowed, bool dataAllowed, QWidget* parent);

    void setupOptions(ChannelSet const& offeredChannels, bool singleItemAllowed, bool dataAllowed);
    void retranslate();

    static QString getTranslatedText(ExportType type);
    // Whether this build writes the form.
    static bool isAvailable(ExportType type);

    QAction* action(ExportType type) const { return formActions.value(type); }

signals:
    void triggered(ExportMenu::ExportType type);

private slots:
    void rawTSV_triggered();
    void interpolatedTSV_triggered();
    void JyxFile_triggered();
    void googleEarth_triggered();
    void dashWare_triggered();
    void raceRender_triggered();
    void updateFromSelection();

private:
    void build();
    static void enableGroup(QList<QPointer<QAction>> const& group, bool enabled);

    QMap<ExportType, QPointer<QAction>> formActions;
    QList<QPointer<QAction>> gpsGroup;
    QList<QPointer<QAction>> singleItemGroup;
    QList<QPointer<QAction>> dataGroup;
    bool followsSelection = false;
    bool forRuns = false;
};

Q_DECLARE_METATYPE(ExportMenu::ExportType)
