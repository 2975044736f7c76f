<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="en_US">
<context>
    <name>CreateTrackAndSetSplitsDialog</name>
    <message numerus="yes">
        <source>The following session(s) you imported has(s) no laps. Would you like to create laps for it(s) using GPS?</source>
        <translation>
            <numerusform>The following session you imported has no laps. Would you like to create laps for it using GPS?</numerusform>
            <numerusform>The following sessions you imported have no laps. Would you like to create laps for them using GPS?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FemloxConfigurationListItem</name>
    <message numerus="yes">
        <source>%n sensor(s) configured</source>
        <translation>
            <numerusform>%n sensor configured</numerusform>
            <numerusform>%n sensors configured</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GlobalState</name>
    <message numerus="yes">
        <source>You are about to delete %n session(s). The only way to get it(s) back is to re-import the original file(s).

Are you sure you want to continue?</source>
        <translation>
            <numerusform>You are about to delete %n session. The only way to get it back is to re-import the original file.

Are you sure you want to continue?</numerusform>
            <numerusform>You are about to delete %n sessions. The only way to get them back is to re-import the original files.

Are you sure you want to continue?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GraphsWidget</name>
    <message numerus="yes">
        <source>Previous Lap(s)</source>
        <translation>
            <numerusform>Previous Lap</numerusform>
            <numerusform>Previous Laps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Next Lap(s)</source>
        <translation>
            <numerusform>Next Lap</numerusform>
            <numerusform>Next Laps</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HistogramsWidget</name>
    <message numerus="yes">
        <source>Previous Lap(s)</source>
        <translation>
            <numerusform>Previous Lap</numerusform>
            <numerusform>Previous Laps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Next Lap(s)</source>
        <translation>
            <numerusform>Next Lap</numerusform>
            <numerusform>Next Laps</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ImportWidget</name>
    <message numerus="yes">
        <source>Unmapped Channel(s) (%n)</source>
        <translation>
            <numerusform>Unmapped Channel (%n)</numerusform>
            <numerusform>Unmapped Channels (%n)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>JyxApplication</name>
    <message>
        <source>Clear Settings</source>
        <translation>Clear Settings</translation>
    </message>
    <message>
        <source>Start Normally</source>
        <translation>Start Normally</translation>
    </message>
</context>
<context>
    <name>MainDockingWindow</name>
    <message numerus="yes">
        <source>Checking GPS quality of imported session(s)...</source>
        <translation>
            <numerusform>Checking GPS quality of imported session...</numerusform>
            <numerusform>Checking GPS quality of imported sessions...</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message numerus="yes">
        <source>about %n year(s) ago</source>
        <translation>
            <numerusform>about %n year ago</numerusform>
            <numerusform>about %n years ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n month(s) ago</source>
        <translation>
            <numerusform>about %n month ago</numerusform>
            <numerusform>about %n months ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n week(s) ago</source>
        <translation>
            <numerusform>about %n week ago</numerusform>
            <numerusform>about %n weeks ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n day(s) ago</source>
        <translation>
            <numerusform>about %n day ago</numerusform>
            <numerusform>about %n days ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n hour(s) ago</source>
        <translation>
            <numerusform>about %n hour ago</numerusform>
            <numerusform>about %n hours ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n minute(s) ago</source>
        <translation>
            <numerusform>about %n minute ago</numerusform>
            <numerusform>about %n minutes ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n second(s) ago</source>
        <translation>
            <numerusform>%n second ago</numerusform>
            <numerusform>%n seconds ago</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RunSelectionDialog</name>
    <message numerus="yes">
        <source>%n new sessions(s)</source>
        <translation>
            <numerusform>%n new session</numerusform>
            <numerusform>%n new sessions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>(%n new lap(s))</source>
        <translation>
            <numerusform>(%n new lap)</numerusform>
            <numerusform>(%n new laps)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n old sessions(s)</source>
        <translation>
            <numerusform>%n old session</numerusform>
            <numerusform>%n old sessions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>(%n old lap(s))</source>
        <translation>
            <numerusform>(%n old lap)</numerusform>
            <numerusform>(%n old laps)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Filtering by %n track(s)</source>
        <translation>
            <numerusform>Filtering by %n track</numerusform>
            <numerusform>Filtering by %n tracks</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Filtering by %n driver(s)</source>
        <translation>
            <numerusform>Filtering by %n driver</numerusform>
            <numerusform>Filtering by %n drivers</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Filtering by %n vehicle(s)</source>
        <translation>
            <numerusform>Filtering by %n vehicle</numerusform>
            <numerusform>Filtering by %n vehicles</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Open Session(s)</source>
        <translation>
            <numerusform>Open Session</numerusform>
            <numerusform>Open Sessions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Download Session(s)</source>
        <translation>
            <numerusform>Download Session</numerusform>
            <numerusform>Download Sessions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Delete Session(s)</source>
        <translation>
            <numerusform>Delete Session</numerusform>
            <numerusform>Delete Sessions</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RunSplitTimeAnalysisTable</name>
    <message numerus="yes">
        <source>Show Lap(s)</source>
        <translation>
            <numerusform>Show Lap</numerusform>
            <numerusform>Show Laps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Hide Lap(s)</source>
        <translation>
            <numerusform>Hide Lap</numerusform>
            <numerusform>Hide Laps</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SessionWidget</name>
    <message numerus="yes">
        <source>Show Lap(s)</source>
        <translation>
            <numerusform>Show Lap</numerusform>
            <numerusform>Show Laps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Hide Lap(s)</source>
        <translation>
            <numerusform>Hide Lap</numerusform>
            <numerusform>Hide Laps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Export Lap(s)</source>
        <translation>
            <numerusform>Export Lap</numerusform>
            <numerusform>Export Laps</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ShareRunDialog</name>
    <message numerus="yes">
        <source>%n lap(s)</source>
        <translation>
            <numerusform>%n lap</numerusform>
            <numerusform>%n laps</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>StoreSyncButton</name>
    <message numerus="yes">
        <source>%n session(s) still not synced.</source>
        <translation>
            <numerusform>%n session still not synced.</numerusform>
            <numerusform>%n sessions still not synced.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TrackDownloadDialog</name>
    <message numerus="yes">
        <source>Filtering by %n country(s)</source>
        <translation>
            <numerusform>Filtering by %n country</numerusform>
            <numerusform>Filtering by %n countries</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Sorry, I was unable to read %n track(s).</source>
        <translation>
            <numerusform>Sorry, I was unable to read %n track.</numerusform>
            <numerusform>Sorry, I was unable to read %n tracks.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TrackManagementWindow</name>
    <message numerus="yes">
        <source>Filtering by %n country(s)</source>
        <translation>
            <numerusform>Filtering by %n country</numerusform>
            <numerusform>Filtering by %n countries</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Sorry, I was unable to read %n file(s).</source>
        <translation>
            <numerusform>Sorry, I was unable to read %n file.</numerusform>
            <numerusform>Sorry, I was unable to read %n files.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TrackModel</name>
    <message numerus="yes">
        <source>%n run(s)</source>
        <translation>
            <numerusform>%n run</numerusform>
            <numerusform>%n runs</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n lap(s)</source>
        <translation>
            <numerusform>%n lap</numerusform>
            <numerusform>%n laps</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Units</name>
    <message>
        <source>Color</source>
        <translation>Colour</translation>
    </message>
</context>
</TS>
