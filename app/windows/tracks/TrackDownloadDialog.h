#pragma once
// TrackDownloadDialog: "Select tracks to download...". Fetches the online track list of the current
// mode as soon as it is made, shows every listed track with its download status, name and country
// (narrowed to some countries through the country filter, which is also stored as the user's track
// country filters), and writes the chosen tracks ("Download") or all the rows shown ("Download
// All" / "Download All Filtered") into the store after the track loader's overwrite questions, as
// one transaction. A download that was not cancelled closes the dialog; the opener reads
// importedCount. Downloaded files the track-file reader rejects are skipped and named.
//
// No control of the program opens it yet. GUI thread only.

#include "windows/tracks/TrackLoader.h"

#include "model/storage/Store.h"
#include "trackdatabase/TrackDownloadManager.h"

#include <QList>

class MultiSortFilterProxyModel;
class QAbstractButton;
class QPushButton;
class TrackDownloadModel;
class Ui_TrackDownloadDialog;

class TrackDownloadDialog : public TrackLoader
{
    Q_OBJECT

public:
    static char const* const CLOSE_AFTER_DOWNLOAD_PROPERTY;

    TrackDownloadDialog(JyxReference<Store> const& store, QWidget* parent, TrackDatabaseEndpoint endpoint = {});
    ~TrackDownloadDialog() override;

    Ui_TrackDownloadDialog* form() const { return ui; }
    TrackDownloadManager* downloadManager() const { return manager; }
    TrackDownloadModel* downloadModel() const { return model; }
    QPushButton* downloadButton() const;
    QPushButton* downloadAllButton() const;
    QPushButton* refreshButton() const;

    // Layouts written into the store during the dialog's life.
    int importedCount = 0;

public slots:
    void accept() override;
    void on_buttonBox_clicked(QAbstractButton* button);
    void handleTrackListFetchError(QString message);
    void handleTrackListFetched(QList<CloudTrack> tracks);
    void handleTrackSelectionChanged();
    void recreateCountrySortModel();
    void handleCountryFilterChanged(int index);

private:
    static QString getModeStringWithTracks();
    void resetDownloadAllButton(MultiSortFilterProxyModel const* proxy);
    struct Collected
    {
        QList<NewTrackLayoutPackage> packages;
        bool cancelled = false;
    };
    Collected getTracksToDownload(JyxReference<Store> const& temporary, bool all);
    void importTracks(bool all);

    Ui_TrackDownloadDialog* ui;
    JyxReference<Store> store;
    TrackDownloadManager* manager;
    TrackDownloadModel* model;
    MultiSortFilterProxyModel* proxy;
};
