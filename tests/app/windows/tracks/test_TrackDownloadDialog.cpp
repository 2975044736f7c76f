// The track download model and dialog: rows following the client's results, the country filter,
// and the download into the store, against a loopback online track database.

#include "support_TracksFixture.h"

#include "../../trackdatabase/support_TrackDatabase.h"

#include "windows/tracks/TrackDownloadDialog.h"
#include "windows/tracks/TrackDownloadDialogForm.h"
#include "windows/tracks/TrackDownloadModel.h"

#include "model/values/Countries.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "widgets/ListViews.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace track_download_dialog_test {

namespace {

using namespace pellwick::test;

// Makes a listed track without a status or a local layout. Its address is derived from the name
// unless one is given, so two calls with the same name give equal tracks. The normalized name is
// the lower-case name: ZOLDER and zolder share one.
CloudTrack listed(QString const& name, QString const& url = QString())
{
    CloudTrack track;
    track.name = name;
    track.normalizedName = name.toLower();
    track.type = TrackLayout::KART;
    track.url = QUrl(url.isEmpty() ? "https://tracks.example/" + name : url);
    track.countryCode = QStringLiteral("BE");
    return track;
}

// Tests the model alone, with no server: the tests emit the manager's signals themselves and look
// at the rows. The manager is declared before the model because the model is given its address,
// and so it is also destroyed after it.
class TrackDownloadModelTest : public TracksFixture
{
protected:
    TrackDownloadManager manager{{}, nullptr};
    TrackDownloadModel model{&manager, nullptr};

    QVariant cell(int row, int column, int role = Qt::DisplayRole) const { return model.index(row, column).data(role); }
    // Asks for the flags of the first column only, as a stand for the whole row.
    bool selectable(int row) const { return model.flags(model.index(row, 0)).testFlag(Qt::ItemIsSelectable); }
};

TEST_F(TrackDownloadModelTest, RowsFollowTheResults)
{
    JyxReference<TrackLayout> const local = layout(QStringLiteral("Genk"));
    CloudTrack withLocal = listed(QStringLiteral("Genk"));
    // The local layout is what later separates "Has changes" from "New" when a track turns out to
    // be downloadable.
    withLocal.localLayout = local;
    CloudTrack unknownCountry = listed(QStringLiteral("Nowhere"));
    // A code that matches no country; the row is still listed, and its country role gives 0.
    unknownCountry.countryCode = QStringLiteral("QQ");
    emit manager.trackListFetched(
        {withLocal, listed(QStringLiteral("Spa")), listed(QStringLiteral("Spa")), unknownCountry});
    // The two equal Spa entries are both kept: the model does not merge duplicates.
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Status");
    EXPECT_EQ(cell(0, 0).toString(), "Unknown");
    EXPECT_EQ(cell(0, 1).toString(), "Genk");
    EXPECT_EQ(cell(0, 2).toString(), getTranslatedCountryName(QLocale::Belgium));
    EXPECT_EQ(cell(0, 2, TrackDownloadModel::CountryRole).toInt(), int(QLocale::Belgium));
    EXPECT_EQ(cell(3, 0, TrackDownloadModel::CountryRole).toInt(), 0);
    EXPECT_EQ(cell(0, 1, TrackDownloadModel::LocalLayoutRole).value<TrackLayoutRef>(), local);
    // A row without a local layout still answers this role with a valid variant, so callers have
    // to test the reference inside it and not the variant.
    EXPECT_TRUE(cell(1, 1, TrackDownloadModel::LocalLayoutRole).isValid());
    // While the status is unknown there is nothing to download, so the row cannot be selected.
    EXPECT_FALSE(selectable(0));

    // A result for a track that is not listed changes nothing.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    CloudTrack stranger = listed(QStringLiteral("Stranger"));
    stranger.status = CloudTrack::DownloadableStatus;
    emit manager.trackDownloaded(stranger);
    emit manager.trackDownloadError(stranger, QStringLiteral("gone"));
    // Neither a success nor an error for an unlisted track may touch a row, so the spy stays empty
    // after both.
    EXPECT_EQ(changed.size(), 0);

    CloudTrack changedGenk = withLocal;
    // The copy keeps its local layout, so the downloadable status reads as "Has changes". The Spa
    // below has none and reads as "New".
    changedGenk.status = CloudTrack::DownloadableStatus;
    changedGenk.data = "file";
    emit manager.trackDownloaded(changedGenk);
    CloudTrack newSpa = listed(QStringLiteral("Spa"));
    newSpa.status = CloudTrack::DownloadableStatus;
    emit manager.trackDownloaded(newSpa);
    EXPECT_EQ(cell(0, 0).toString(), "Has changes");
    // The file's bytes travel with the result and are kept in the row.
    EXPECT_EQ(cell(0, 0, TrackDownloadModel::FileRole).toByteArray(), "file");
    EXPECT_EQ(cell(1, 0).toString(), "New");
    EXPECT_EQ(cell(2, 0).toString(), "Unknown"); // only the first of two equal rows
    EXPECT_TRUE(selectable(0));
    EXPECT_TRUE(selectable(1));
    EXPECT_FALSE(selectable(2));
    EXPECT_EQ(cell(1, 0, Qt::ToolTipRole).toString(), "Track can be downloaded");
}

TEST_F(TrackDownloadModelTest, TracksOfOneNormalizedNameShareTheirErrorText)
{
    // The addresses differ but the normalized name is zolder for both, so the two are separate
    // rows with a name in common.
    CloudTrack upper = listed(QStringLiteral("ZOLDER"), QStringLiteral("https://tracks.example/1"));
    CloudTrack lower = listed(QStringLiteral("zolder"), QStringLiteral("https://tracks.example/2"));
    emit manager.trackListFetched({upper, lower});
    emit manager.trackDownloadError(upper, QStringLiteral("first"));
    EXPECT_EQ(cell(0, 0, Qt::ToolTipRole).toString(), "first");
    // The status belongs to the row: only the track that failed is in error, although the text is
    // already stored under the name they share.
    EXPECT_EQ(cell(1, 0, Qt::ToolTipRole).toString(), "Download status unknown");
    emit manager.trackDownloadError(lower, QStringLiteral("second"));
    for (int row : {0, 1}) {
        EXPECT_EQ(cell(row, 0).toString(), "Error");
        // The second error replaced the text stored for the shared name, so the first row now
        // shows "second" as well.
        EXPECT_EQ(cell(row, 0, Qt::ToolTipRole).toString(), "second");
        EXPECT_FALSE(selectable(row));
    }
    // A new list forgets the errors.
    emit manager.trackListFetched({upper});
    EXPECT_EQ(cell(0, 0).toString(), "Unknown");
}

// Runs the real dialog against the loopback server. A test first sets up the server with
// serveFile() and serve(), then opens the dialog, then clicks. Message texts are collected in a
// list instead of being shown, so no box can block a test.
class TrackDownloadDialogTest : public TracksFixture
{
protected:
    void SetUp() override
    {
        TracksFixture::SetUp();
        // The mode decides which list the dialog asks for; serve() answers for kart unless told
        // otherwise, so the two have to agree.
        JyxSettings::setMode(Jyx::MODE_KART);
        TrackPrompts::setProgressObserver({});
        TrackPrompts::setInformationMessage([this](QWidget*, QString const& text, QString const& details) {
            informations.append(text + " | " + details);
        });
    }

    void TearDown() override
    {
        // The handler holds this fixture's pointer, so it is taken out before the fixture goes
        // away.
        TrackPrompts::setInformationMessage({});
        TracksFixture::TearDown();
    }

    // Publishes the list for a mode and gives each track a default file, except for names already
    // in served. A test that wants a special file or a failure for a track has to register it
    // before calling this.
    void serve(QList<QPair<QString, QString>> const& namesAndCountries, QString const& mode = QStringLiteral("kart"))
    {
        QJsonArray tracks;
        for (auto const& entry : namesAndCountries) {
            tracks.append(listEntry(entry.first, entry.second));
            if (!served.contains(entry.first))
                serveFile(entry.first, trackFile(entry.first));
        }
        server.setResponse("/v2/tracks/" + mode, answer(200, listBody(tracks)));
    }

    void serveFile(QString const& name, QByteArray const& file)
    {
        served.insert(name);
        // The file's path uses the name in lower case without its spaces: "Karting Genk" becomes
        // kartinggenk. Hyphens and accents stay.
        server.setResponse("/v2/trackfiles/" + name.toLower().remove(' ') + ".otrack", answer(200, file));
    }

    // Returns once the manager has reported that it is finished, so the rows have their final
    // status. A failed wait is only recorded, since a fatal assertion cannot be used in a function
    // that returns a value.
    std::unique_ptr<TrackDownloadDialog> openDialog()
    {
        auto dialog = std::make_unique<TrackDownloadDialog>(store, nullptr, endpointOf(server));
        // The fetch begins with the construction, but its answers need the event loop, which does
        // not run before waitUntil(). The spy is therefore in place in time.
        QSignalSpy finished(dialog->downloadManager(), &TrackDownloadManager::finished);
        EXPECT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        settleTracks();
        return dialog;
    }

    // Reads the model the table shows, so the names come sorted and filtered. downloadModel()
    // gives the rows in the order of the list instead.
    static QStringList tableNames(TrackDownloadDialog const& dialog)
    {
        QStringList names;
        QAbstractItemModel* const table = dialog.form()->tableTracks->model();
        for (int row = 0; row < table->rowCount(); ++row)
            names.append(table->index(row, 1).data().toString());
        return names;
    }

    QStringList layoutNames() const
    {
        QStringList names;
        for (JyxReference<TrackLayout> const& each : store->getTrackLayouts())
            names.append(each->getName());
        // Sorted, so that a comparison does not depend on the order in which the store hands out
        // its layouts.
        names.sort();
        return names;
    }

    static int comboIndex(CheckableComboBox* combo, QString const& text)
    {
        int const index = combo->findText(text);
        // findText() gives -1 for a missing text. The check names that text, which the caller's
        // later failure would not.
        EXPECT_GE(index, 0) << text.toStdString();
        return index;
    }

    LoopbackHttpsServer server;
    // The names whose response is already set; serve() leaves these alone.
    QSet<QString> served;
    // One entry for each message, with its text and details joined by " | ".
    QStringList informations;
};

TEST_F(TrackDownloadDialogTest, ShowsTheFetchingAndTheEmptyList)
{
    LoopbackHttpsServer::Response slow = answer(200, listBody({}));
    // The delay holds the answer back, so the assertions below see the dialog while it is still
    // fetching.
    slow.delayMs = 200;
    server.setResponse(QStringLiteral("/v2/tracks/kart"), slow);
    // Made directly, because openDialog() would wait until the fetch is over.
    TrackDownloadDialog fetching(store, nullptr, endpointOf(server));
    EXPECT_EQ(fetching.form()->labelError->text(), "Fetching all kart tracks...");
    EXPECT_EQ(fetching.form()->stackedWidget->currentWidget(), fetching.form()->pageError);
    EXPECT_EQ(fetching.windowTitle(), "Select tracks to download...");
    // All three buttons are disabled during the fetch, Refresh included, so a second fetch cannot
    // be started on top of the first.
    for (QPushButton* const button :
        {fetching.downloadButton(), fetching.downloadAllButton(), fetching.refreshButton()})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(fetching.downloadAllButton()->text(), "Download All");

    // The mode is read for each new dialog: this one asks for the car list and names cars in its
    // text.
    JyxSettings::setMode(Jyx::MODE_CAR);
    serve({}, QStringLiteral("car"));
    auto dialog = openDialog();
    EXPECT_EQ(dialog->form()->labelError->text(), "No car tracks found.");
    EXPECT_TRUE(dialog->refreshButton()->isEnabled());
    // An empty list can be refreshed but offers nothing to download.
    EXPECT_FALSE(dialog->downloadAllButton()->isEnabled());
}

TEST_F(TrackDownloadDialogTest, AListErrorIsShownAsPlainText)
{
    // The second argument replaces the list's magic with text that looks like markup, which then
    // turns up in the error message.
    server.setResponse(QStringLiteral("/v2/tracks/kart"), answer(200, listBody({}, QStringLiteral("<b>x</b>"))));
    auto dialog = openDialog();
    EXPECT_EQ(dialog->form()->labelError->text(),
        "Track list magic is incorrect. Expected: \"TrackListMagic\", received: \"<b>x</b>\"");
    // A QLabel guesses the format by default and would draw the received text in bold. As plain
    // text the tags stay readable.
    EXPECT_EQ(dialog->form()->labelError->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog->refreshButton()->isEnabled());
}

TEST_F(TrackDownloadDialogTest, CountryFilterNarrowsDownloadAll)
{
    serve({{"Genk", "BE"}, {"Assen", "NL"}, {"Spa", "BE"}, {"Magny", "FR"}});
    auto dialog = openDialog();
    // Served as Genk, Assen, Spa, Magny, shown in alphabetical order.
    EXPECT_EQ(tableNames(*dialog), (QStringList{"Assen", "Genk", "Magny", "Spa"}));
    CheckableComboBox* const combo = dialog->form()->comboCountryFilter;
    EXPECT_EQ(combo->displayText(), "Filter Country...");
    // A checked country takes effect at once, on the table, the button's text and the stored
    // setting; there is no separate step to apply it.
    combo->setChecked(comboIndex(combo, getTranslatedCountryName(QLocale::Belgium)), true);
    combo->setChecked(comboIndex(combo, getTranslatedCountryName(QLocale::Netherlands)), true);
    EXPECT_EQ(combo->displayText(), "Filtering by 2 country(s)");
    QList<QLocale::Country> stored = JyxUserSettings::getTrackCountryFilters();
    // Sorted by enum value, in which Belgium comes before Netherlands, so the order of storing
    // does not matter.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (QList<QLocale::Country>{QLocale::Belgium, QLocale::Netherlands}));
    EXPECT_EQ(tableNames(*dialog), (QStringList{"Assen", "Genk", "Spa"}));
    EXPECT_EQ(dialog->downloadAllButton()->text(), "Download All Filtered");

    ASSERT_TRUE(dialog->downloadAllButton()->isEnabled());
    dialog->downloadAllButton()->click();
    // Magny is French and filtered out, so it is not imported. The click returns only when the
    // import is done, so nothing has to be waited for.
    EXPECT_EQ(layoutNames(), (QStringList{"Assen", "Genk", "Spa"}));
    EXPECT_EQ(dialog->importedCount, 3);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Relies on Genk being second in the store's own list, which unlike layoutNames() is not
    // sorted here.
    JyxReference<TrackLayout> const genk = store->getTrackLayouts().at(1);
    ASSERT_TRUE(genk->getTrack());
    EXPECT_EQ(genk->getTrack()->getCountry(), QLocale::Belgium);
}

TEST_F(TrackDownloadDialogTest, TheClearItemRemovesTheFilters)
{
    serve({{"Genk", "BE"}, {"Assen", "NL"}});
    auto dialog = openDialog();
    CheckableComboBox* const combo = dialog->form()->comboCountryFilter;
    combo->setChecked(comboIndex(combo, getTranslatedCountryName(QLocale::Belgium)), true);
    EXPECT_EQ(tableNames(*dialog), QStringList{"Genk"});
    // Emits the combo's signal directly instead of clicking its clear item. The dialog has to
    // reset the combo's text, the rows, the button and the stored filters together.
    emit combo->cleared();
    EXPECT_EQ(combo->displayText(), "Filter Country...");
    EXPECT_EQ(tableNames(*dialog), (QStringList{"Assen", "Genk"}));
    EXPECT_EQ(dialog->downloadAllButton()->text(), "Download All");
    EXPECT_TRUE(JyxUserSettings::getTrackCountryFilters().isEmpty());
}

TEST_F(TrackDownloadDialogTest, AllUpToDateWritesNothingAndCloses)
{
    JyxReference<TrackLayout> const genk = layout(QStringLiteral("Genk"), QLocale::Belgium);
    // The served file is made from the local layout itself, so comparing the two finds no
    // difference. It is registered before serve(), which would otherwise supply the default file.
    serveFile(QStringLiteral("Genk"), trackFileOf(genk));
    serve({{"Genk", "BE"}});
    auto dialog = openDialog();
    EXPECT_EQ(dialog->downloadModel()->index(0, 0).data().toString(), "Up to date");
    // A question would mean the dialog wants to overwrite a layout that has not changed, so being
    // asked fails the test.
    TrackPrompts::setOverwriteQuestion([](QWidget*, QString const&, QMessageBox::StandardButtons) {
        ADD_FAILURE() << "nothing to ask";
        return QMessageBox::Yes;
    });
    dialog->downloadAllButton()->click();
    EXPECT_EQ(layoutNames(), QStringList{"Genk"});
    // Having nothing to import still counts as success: the count is 0 and the dialog is accepted.
    EXPECT_EQ(dialog->importedCount, 0);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(genk->getSplitPoints(), LocationList());
}

TEST_F(TrackDownloadDialogTest, CancelInAQuestionKeepsTheDialogOpen)
{
    JyxReference<TrackLayout> const genk = layout(QStringLiteral("Genk"), QLocale::Belgium);
    serve({{"Genk", "BE"}, {"Assen", "NL"}});
    auto dialog = openDialog();
    dialog->show();
    QTableView* const table = dialog->form()->tableTracks;
    table->selectRow(0);
    // Row 0 is Assen and row 1 is Genk. The second call adds to the selection instead of replacing
    // it, as the count of two confirms.
    table->selectRow(1);
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 2);
    ASSERT_TRUE(dialog->downloadButton()->isEnabled());
    // The handler captures this variable by reference, so setting it to Yes later changes the
    // answer without installing a new handler.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    QStringList asked;
    TrackPrompts::setOverwriteQuestion([&](QWidget*, QString const& name, QMessageBox::StandardButtons) {
        asked.append(name);
        return answer;
    });
    dialog->downloadButton()->click();
    // Only Genk has a local copy to overwrite, so only Genk is asked about.
    EXPECT_EQ(asked, QStringList{"Genk"});
    // Assen needed no question and comes first in the table, yet it was not imported either:
    // Cancel drops the whole download, not just the track in question.
    EXPECT_EQ(layoutNames(), QStringList{"Genk"});
    EXPECT_EQ(genk->getTrack()->getCountry(), QLocale::Belgium);
    EXPECT_TRUE(dialog->isVisible());
    // The selection survives the cancel, so the second click below acts on the same two tracks.
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(dialog->importedCount, 0);

    answer = QMessageBox::Yes;
    dialog->downloadButton()->click();
    // Genk was overwritten in place: the count of imported tracks is 2, and there is still only
    // one layout of that name.
    EXPECT_EQ(layoutNames(), (QStringList{"Assen", "Genk"}));
    EXPECT_EQ(dialog->importedCount, 2);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(TrackDownloadDialogTest, AFileTheReaderRejectsIsSkippedAndNamed)
{
    // Registered before serve(), so the default file does not replace it.
    serveFile(QStringLiteral("Broken"), "JyxBinaryTrackFile, or so it says");
    serve({{"Broken", "BE"}, {"Assen", "NL"}});
    auto dialog = openDialog();
    // A new track's file is read only when it is downloaded into the store.
    EXPECT_EQ(dialog->downloadModel()->index(0, 0).data().toString(), "New");
    // One unreadable file does not stop the download: Assen is still imported, and the failures
    // are reported together in a single message.
    dialog->downloadAllButton()->click();
    EXPECT_EQ(layoutNames(), QStringList{"Assen"});
    EXPECT_EQ(informations, QStringList{"Sorry, I was unable to read 1 track(s). | Broken"});
    EXPECT_EQ(dialog->importedCount, 1);
}

} // namespace

namespace {

using namespace pellwick::test;

// Twenty tracks of mixed status (new, with changes, up to date, failed) in five countries, two of
// them filtered: the picture a person sees. Saved when PELLWICK_SCREENSHOTS names a folder (run
// under Xvfb with QT_QPA_PLATFORM=xcb to look at it as drawn on a screen).
TEST_F(TrackDownloadDialogTest, TwentyTracksOfMixedStatusWithACountryFilter)
{
    QList<QPair<QString, QString>> const tracks = {{"Circuit de Spa-Francorchamps", "BE"}, {"Circuit Zolder", "BE"},
        {"Karting Genk", "BE"}, {"Mariembourg", "BE"}, {"TT Circuit Assen", "NL"}, {"Circuit Zandvoort", "NL"},
        {"Berghem", "NL"}, {"Lelystad", "NL"}, {"Nürburgring Nordschleife", "DE"}, {"Erftlandring Kerpen", "DE"},
        {"Oschersleben", "DE"}, {"Hahn", "DE"}, {"Autodromo Nazionale Monza", "IT"}, {"South Garda Karting", "IT"},
        {"Franciacorta", "IT"}, {"Adria", "IT"}, {"Magny-Cours", "FR"}, {"Le Mans Bugatti", "FR"}, {"Salbris", "FR"},
        {"Angerville", "FR"}};
    // Up to date: the user's own copy is served; with changes: the user's copy differs.
    for (QString const name : {"Karting Genk", "Berghem", "Adria"}) {
        JyxReference<TrackLayout> const mine = layout(name, QLocale::Belgium);
        // Registers the file made from the user's own layout, so these three compare as equal.
        serveFile(name, trackFileOf(mine));
    }
    // The added split point makes the local layout differ from the default file that serve()
    // publishes for these names.
    for (QString const name : {"Circuit Zolder", "Hahn", "Salbris"})
        layout(name, QLocale::Belgium)->setSplitPoints({Location2D(50.1, 5.1)});
    for (QString const name : {"Mariembourg", "Lelystad"}) {
        // Entering the name by hand keeps serve() from putting a file in place of the 404 answer
        // set here.
        served.insert(name);
        server.setResponse("/v2/trackfiles/" + name.toLower().remove(' ') + ".otrack", answer(404, "missing"));
    }
    // Comes after all special cases, because it fills in default files for the names not yet in
    // served.
    serve(tracks);
    auto dialog = openDialog();
    dialog->resize(640, 560);
    CheckableComboBox* const combo = dialog->form()->comboCountryFilter;
    combo->setChecked(comboIndex(combo, getTranslatedCountryName(QLocale::Belgium)), true);
    combo->setChecked(comboIndex(combo, getTranslatedCountryName(QLocale::Netherlands)), true);
    dialog->show();
    settleTracks();
    QTableView* const table = dialog->form()->tableTracks;
    table->selectRow(0);
    settleTracks();

    // Four Belgian and four Dutch tracks pass the filter; the other twelve are hidden.
    EXPECT_EQ(table->model()->rowCount(), 8);
    QStringList statuses;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        statuses.append(table->model()->index(row, 0).data().toString());
    statuses.removeDuplicates();
    statuses.sort();
    // The eight visible rows cover every status: Karting Genk and Berghem are up to date, Circuit
    // Zolder has changes, Mariembourg and Lelystad failed, and the remaining three are new.
    EXPECT_EQ(statuses, (QStringList{"Error", "Has changes", "New", "Up to date"}));
    // The longest name is shown whole.
    QFontMetrics const metrics(table->font());
    // Measured in the table's own font against the width of the name column, at the dialog size
    // set above.
    EXPECT_LE(metrics.horizontalAdvance("Circuit de Spa-Francorchamps"), table->columnWidth(1));

    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty()) {
        dialog->grab().save(folder + QStringLiteral("/track-download.png"));
        if (QScreen* const screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder + QStringLiteral("/track-download-screen.png"));
    }
}

} // namespace

} // namespace track_download_dialog_test
