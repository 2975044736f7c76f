/*
 * Lets the user pick tracks from an online list and copies the chosen ones into the local store.
 * The manager's signals fill the model, the model feeds a filtering proxy and the table shows the
 * proxy, so a table row is a proxy row. The country combo is rebuilt from the model and the
 * proxy's filters after a fetch or a filter change. A click on a download button reads the fetched
 * file bytes into a temporary store, asks about overwrites, writes the result to the real store
 * and records in a dynamic property whether accept() may close the dialog.
 */
#include "windows/tracks/TrackDownloadDialog.h"

#include "windows/tracks/CountryModel.h"
#include "windows/tracks/TrackDownloadDialogForm.h"
#include "windows/tracks/TrackDownloadModel.h"
#include "windows/tracks/TrackPrompts.h"

#include "model/foundation/Exception.h"
#include "model/platform/ProgramIdentity.h"
#include "model/values/Countries.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "store/engine/SqliteStore.h"
#include "widgets/ListViews.h"
#include "widgets/MultiSortFilterProxyModel.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTableView>

#include <algorithm>

// importTracks() sets this dynamic property and accept() reads it. Until it is set, property()
// returns an invalid QVariant, which accept() takes as leave to close.
char const* const TrackDownloadDialog::CLOSE_AFTER_DOWNLOAD_PROPERTY = "CLOSE_AFTER_DOWNLOAD";

namespace {

// Has to match the country column of TrackDownloadModel, where 0 is status, 1 is name and 2 is
// country.
int const COUNTRY_COLUMN = 2;

QString const& mailtoLink()
{
    // To QString::arg the "%20" is a place marker too, but one call replaces just the lowest
    // number, so both "%1" become the address and "%20" stays. A second arg() on this text would
    // overwrite the encoded space.
    static QString const link
        = QStringLiteral("<a href=\"mailto:%1?subject=New%20Track\">%1</a>").arg(SUPPORT_EMAIL.toHtmlEscaped());
    return link;
}

} // namespace

// The model connects itself to the manager in its own constructor, ahead of the connections made
// here. Its slot for trackListFetched therefore runs first, and handleTrackListFetched() already
// finds the new rows in the model.
TrackDownloadDialog::TrackDownloadDialog(
    JyxReference<Store> const& store, QWidget* parent, TrackDatabaseEndpoint endpoint)
    : TrackLoader(parent)
    , ui(new Ui_TrackDownloadDialog)
    , store(store)
    , manager(new TrackDownloadManager(store->getTrackLayouts(), this, std::move(endpoint)))
    , model(new TrackDownloadModel(manager, this))
    , proxy(new MultiSortFilterProxyModel(this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The error page doubles as the waiting page: in kart mode it reads "Fetching all kart
    // tracks..." until a list or an error arrives.
    ui->stackedWidget->setCurrentWidget(ui->pageError);
    ui->labelError->setText(tr("%1...").arg(tr("Fetching all %1").arg(getModeStringWithTracks())));
    ui->labelMissing->setText(tr("Track missing? Send your data to %0.").arg(mailtoLink()));
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { update(); });

    // Filters on this column work on country codes instead of the translated names shown, so the
    // values passed to addFilter() and removeFilter() have to be codes as well.
    proxy->setColumnFilterRole(COUNTRY_COLUMN, TrackDownloadModel::CountryCodeRole);
    proxy->setSourceModel(model);
    connect(proxy, &MultiSortFilterProxyModel::filteringChanged, this, [this] {
        QList<QLocale::Country> countries;
        for (QVariant const& code : proxy->getFilters(COUNTRY_COLUMN))
            countries.append(getCountryFromCode(code.toString()));
        JyxUserSettings::setTrackCountryFilters(countries);
        recreateCountrySortModel();
    });
    ui->tableTracks->setModel(proxy);
    connect(model, &QAbstractItemModel::dataChanged, this,
        [this](QModelIndex const& topLeft, QModelIndex const& bottomRight) {
            // Downloads change status cells after the table was sorted, so the sort is repeated
            // when status is the sort column. A change spanning columns 0 to 2 passes the column
            // test, one spanning 1 to 2 does not.
            QHeaderView* const header = ui->tableTracks->horizontalHeader();
            if (topLeft.column() <= 0 && bottomRight.column() >= 0 && header->sortIndicatorSection() == 0)
                ui->tableTracks->sortByColumn(0, header->sortIndicatorOrder());
        });
    recreateCountrySortModel();
    connect(ui->comboCountryFilter, &CheckableComboBox::checkStateChanged, this,
        &TrackDownloadDialog::handleCountryFilterChanged);
    connect(ui->comboCountryFilter, &CheckableComboBox::cleared, this, [this] {
        proxy->removeFilter(COUNTRY_COLUMN);
        resetDownloadAllButton(proxy);
        recreateCountrySortModel();
    });
    connect(manager, &TrackDownloadManager::trackListFetchError, this, &TrackDownloadDialog::handleTrackListFetchError);
    connect(manager, &TrackDownloadManager::trackListFetched, this, &TrackDownloadDialog::handleTrackListFetched);
    // The combo is rebuilt here as well because a finished download replaces the whole model
    // entry, country code included.
    connect(manager, &TrackDownloadManager::finished, this, [this] {
        refreshButton()->setEnabled(true);
        downloadAllButton()->setEnabled(proxy->rowCount() > 0);
        recreateCountrySortModel();
    });
    for (QPushButton* const button : {refreshButton(), downloadButton(), downloadAllButton()})
        button->setEnabled(false);
    downloadButton()->setText(tr("Download"));
    resetDownloadAllButton(proxy);
    refreshButton()->setText(tr("Refresh"));
    connect(ui->tableTracks->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &TrackDownloadDialog::handleTrackSelectionChanged);
    // Comes last, when the signals are connected and the buttons disabled, so that no result of
    // the fetch is missed.
    manager->fetch();
}

TrackDownloadDialog::~TrackDownloadDialog()
{
    // The form is a plain object without a QObject parent, so it is deleted by hand; the widgets
    // it points to belong to the dialog.
    delete ui;
}

QPushButton* TrackDownloadDialog::downloadButton() const
{
    return ui->buttonBox->button(QDialogButtonBox::Ok);
}

QPushButton* TrackDownloadDialog::downloadAllButton() const
{
    return ui->buttonBox->button(QDialogButtonBox::YesToAll);
}

QPushButton* TrackDownloadDialog::refreshButton() const
{
    return ui->buttonBox->button(QDialogButtonBox::Reset);
}

QString TrackDownloadDialog::getModeStringWithTracks()
{
    switch (JyxSettings::getMode()) {
    case Jyx::MODE_KART:
        return tr("kart tracks");
    case Jyx::MODE_CAR:
        return tr("car tracks");
    case Jyx::MODE_SPEEDWAY:
        return tr("speedway tracks");
    default:
        return tr("unknown tracks");
    }
}

void TrackDownloadDialog::accept()
{
    // QDialogButtonBox emits clicked before accepted, so on_buttonBox_clicked() has completed the
    // import and set the property by now. After a cancelled overwrite question or a failed write
    // it is false and the dialog stays open.
    QVariant const close = property(CLOSE_AFTER_DOWNLOAD_PROPERTY);
    if (!close.isValid() || close.toBool())
        TrackLoader::accept();
}

// An empty list leaves the message page showing, yet the sort and the combo rebuild still run, so
// no countries of an earlier list remain on offer.
void TrackDownloadDialog::handleTrackListFetched(QList<CloudTrack> tracks)
{
    if (tracks.isEmpty()) {
        ui->labelError->setText(tr("No %1 found.").arg(getModeStringWithTracks()));
        ui->stackedWidget->setCurrentWidget(ui->pageError);
    } else {
        ui->stackedWidget->setCurrentWidget(ui->pageTable);
    }
    proxy->invalidate();
    ui->tableTracks->sortByColumn(1, Qt::AscendingOrder);
    // Long track names are shown whole; the columns never get narrower than their default.
    QHeaderView* const header = ui->tableTracks->horizontalHeader();
    ui->tableTracks->resizeColumnToContents(1);
    header->resizeSection(1, std::max(header->sectionSize(1), header->defaultSectionSize()));
    recreateCountrySortModel();
    update();
}

void TrackDownloadDialog::handleTrackListFetchError(QString message)
{
    ui->labelError->setText(message);
    ui->stackedWidget->setCurrentWidget(ui->pageError);
}

void TrackDownloadDialog::handleTrackSelectionChanged()
{
    downloadButton()->setEnabled(ui->tableTracks->selectionModel()->hasSelection());
}

void TrackDownloadDialog::recreateCountrySortModel()
{
    CheckableComboBox* const combo = ui->comboCountryFilter;
    // Without this, check marks set during the rebuild could come back as filter changes and start
    // another rebuild. The handler is connected again at the end.
    disconnect(combo, &CheckableComboBox::checkStateChanged, this, &TrackDownloadDialog::handleCountryFilterChanged);
    QSet<int> present;
    // Reads the source model, not the proxy: countries whose tracks are filtered out must stay in
    // the combo so that the user can add them to the filter.
    for (int row = 0; row < model->rowCount(); ++row) {
        bool ok = false;
        int const country = model->index(row, 0).data(TrackDownloadModel::CountryRole).toInt(&ok);
        if (ok)
            present.insert(country);
    }
    QList<QPair<QString, QLocale::Country>> named;
    for (int const country : qAsConst(present))
        named.append({getTranslatedCountryName(QLocale::Country(country)), QLocale::Country(country)});
    // AnyCountry goes first whatever its name; the others follow by translated name.
    std::sort(named.begin(), named.end(), [](auto const& a, auto const& b) {
        if ((a.second == QLocale::AnyCountry) != (b.second == QLocale::AnyCountry))
            return a.second == QLocale::AnyCountry;
        return a.first < b.first;
    });
    QSet<QLocale::Country> filtered;
    for (QVariant const& code : proxy->getFilters(COUNTRY_COLUMN))
        filtered.insert(getCountryFromCode(code.toString()));

    combo->clear();
    combo->addClearItem();
    for (auto const& entry : qAsConst(named)) {
        combo->addCheckableItem(CountryModel::flagOrWorldIcon(entry.second), entry.first, int(entry.second), false);
        // Takes the new entry to be the second-to-last row, with one row behind it. With 3 rows in
        // the combo the entry is at index 1.
        int const index = combo->count() - 2;
        if (filtered.contains(entry.second))
            combo->setChecked(index, true);
        combo->setItemData(index, getCountryCode(entry.second), TrackDownloadModel::CountryCodeRole);
    }
    // The number counts the proxy's filters, including a country that has no track in the current
    // list and so no entry in the combo.
    combo->setDisplayText(filtered.isEmpty() ? tr("Filter Country") + QStringLiteral("...")
                                             : tr("Filtering by %n country(s)", nullptr, filtered.size()));
    combo->update();
    connect(combo, &CheckableComboBox::checkStateChanged, this, &TrackDownloadDialog::handleCountryFilterChanged);
}

void TrackDownloadDialog::handleCountryFilterChanged(int index)
{
    CheckableComboBox* const combo = ui->comboCountryFilter;
    // The index is valid just until the combo is rebuilt below, so the code is fetched before the
    // filter is touched.
    QVariant const code = combo->itemData(index, TrackDownloadModel::CountryCodeRole);
    if (combo->isChecked(index))
        proxy->addFilter(COUNTRY_COLUMN, code);
    else
        proxy->removeFilter(COUNTRY_COLUMN, code);
    recreateCountrySortModel();
    resetDownloadAllButton(proxy);
}

void TrackDownloadDialog::resetDownloadAllButton(MultiSortFilterProxyModel const* filter)
{
    downloadAllButton()->setText(
        filter->getFilters(COUNTRY_COLUMN).isEmpty() ? tr("Download All") : tr("Download All Filtered"));
}

void TrackDownloadDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    if (button == downloadButton()) {
        importTracks(false);
    } else if (button == downloadAllButton()) {
        importTracks(true);
    } else if (button == refreshButton()) {
        // A started fetch leaves the three buttons disabled. The manager's finished signal then
        // enables refresh, and download-all if rows are shown, while the download button waits for
        // a selection change.
        bool const started = manager->fetch();
        for (QPushButton* const each : {downloadButton(), downloadAllButton(), refreshButton()})
            each->setEnabled(!started);
    }
}

// Turns proxy rows into packages that pair a freshly read layout with the local layout it may
// replace. Going through the proxy limits "all" to the rows that pass the country filter.
// Unreadable files are reported before the overwrite questions are asked.
TrackDownloadDialog::Collected TrackDownloadDialog::getTracksToDownload(JyxReference<Store> const& temporary, bool all)
{
    QModelIndexList rows;
    if (all) {
        for (int row = 0; row < proxy->rowCount(); ++row)
            rows.append(proxy->index(row, 0));
    } else {
        rows = ui->tableTracks->selectionModel()->selectedRows(0);
    }
    QProgressDialog progress(this);
    progress.setWindowTitle(tr("Tracks"));
    progress.setLabelText(tr("%1...").arg(tr("Collecting tracks")));
    progress.setMinimumDuration(100);
    progress.setRange(0, rows.size());
    progress.setValue(0);
    progress.setAutoClose(true);
    progress.setWindowModality(Qt::WindowModal);
    // The loop has no cancel check, so both the cancel button and the window's close button are
    // taken away.
    progress.setCancelButton(nullptr);
    progress.setWindowFlags(progress.windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
    progress.setMinimumWidth(300);
    TrackPrompts::observeProgress(&progress);

    QList<NewTrackLayoutPackage> packages;
    QStringList rejected;
    int done = 0;
    for (QModelIndex const& index : qAsConst(rows)) {
        // Counted before the checks below, so that skipped rows move the bar too.
        progress.setValue(++done);
        QVariant const file = index.data(TrackDownloadModel::FileRole);
        // "All" also collects rows that are up to date, unknown or in error; they are passed over
        // here without being listed as rejected.
        if (index.data(TrackDownloadModel::StatusRole).toInt() != CloudTrack::DownloadableStatus || file.isNull())
            continue;
        // QBuffer works on this array without copying it, so the array is declared first and
        // outlives the buffer.
        QByteArray bytes = file.toByteArray();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            // A null result and either exception count the same: the track's name goes on the
            // rejected list and the loop carries on with the next file.
            JyxReference<TrackLayout> const loaded
                = readTrackFile(buffer, index.data(TrackDownloadModel::CountryCodeRole).toString(), temporary);
            if (loaded)
                packages.append({loaded, index.data(TrackDownloadModel::LocalLayoutRole).value<TrackLayoutRef>()});
            else
                rejected.append(index.sibling(index.row(), 1).data().toString());
        } catch (DataException const&) {
            rejected.append(index.sibling(index.row(), 1).data().toString());
        } catch (StoreException const&) {
            rejected.append(index.sibling(index.row(), 1).data().toString());
        }
    }
    progress.setValue(rows.size());
    if (!rejected.isEmpty())
        TrackPrompts::showInformation(this, tr("Sorry, I was unable to read %n track(s).", nullptr, rejected.size()),
            rejected.join(QStringLiteral("\n")));
    TrackLoaderResult const result = determineNewTracksOverwrites(packages);
    return {result.packages, result.cancelled};
}

void TrackDownloadDialog::importTracks(bool all)
{
    // The layouts are read using this store, so it stays open until writePackages() is done with
    // them.
    JyxReference<Store> const temporary = SqliteStore::getStore(true);
    Collected const collected = getTracksToDownload(temporary, all);
    setProperty(CLOSE_AFTER_DOWNLOAD_PROPERTY, !collected.cancelled);
    if (!collected.cancelled) {
        QProgressDialog progress(this);
        progress.setLabelText(tr("%1...").arg(tr("Importing tracks")));
        progress.setMinimumDuration(100);
        progress.setRange(0, collected.packages.size());
        progress.setAutoClose(true);
        progress.setWindowModality(Qt::WindowModal);
        progress.setCancelButton(nullptr);
        progress.setWindowFlags(progress.windowFlags() & ~Qt::WindowCloseButtonHint);
        progress.setMinimumWidth(300);
        TrackPrompts::observeProgress(&progress);
        try {
            // The callback's index starts at 0, hence the + 1: with 3 packages the last call sets
            // 3, the maximum.
            TrackLoader::writePackages(
                store, collected.packages, [&progress](int index) { progress.setValue(index + 1); });
            // Reached only if the write did not throw, so a failed import adds nothing to the
            // count. Packages without a new layout are not counted.
            for (NewTrackLayoutPackage const& package : collected.packages) {
                if (package.newLayout)
                    ++importedCount;
            }
        } catch (StoreException const& failure) {
            store->clearCache();
            // Overrides the value set above, so that the accept() that follows this click keeps
            // the dialog open and the user can try again.
            setProperty(CLOSE_AFTER_DOWNLOAD_PROPERTY, false);
            TrackPrompts::showError(this, tr("Select tracks to download..."),
                tr("The tracks could not be saved:\n%1").arg(failure.getMessage()));
        }
        progress.setValue(collected.packages.size());
    }
    // The outcome of the import is settled by now, so a failure to close the temporary store is
    // dropped and does not leave the slot as an exception.
    try {
        temporary->close();
    } catch (Exception const&) {
    }
}
