// The main window's exports: dispatch, the save dialogs and the framing of each file form.
//
// Every export runs under one progress dialog (runWithProgress): the bar follows the rows
// written (the package file: its bytes) and is full only once the export is done; its Cancel
// stops the export without a message. Every file goes through a QSaveFile: the target appears
// only once the last row is written and the file committed; a file that cannot be written, a
// writer that throws, or a Cancel leaves no file behind and any existing file as it was, and
// clipboard text reaches the clipboard only whole.

#include "windows/main/MainDockingWindow.h"

#include "windows/laps/ExportDialog.h"

#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "import/package/JyxPackageWriter.h"

#include "model/export/DashWareExport.h"
#include "model/export/ExportProgress.h"
#include "model/export/KmlExport.h"
#include "model/export/RaceRenderExport.h"
#include "model/export/TextExport.h"
#include "model/foundation/Exception.h"
#include "model/platform/LargeBuffers.h"

#include "store/rows/SqliteData.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace {

// The clipboard's separator, the same for every clipboard export.
QString const CLIPBOARD_SEPARATOR = QStringLiteral("\t");

// Thrown by an export's progress once Cancel was pressed: the export stops where it is.
struct ExportCancelled
{
};

// UTF-8, fixed notation, C locale: the same numbers whatever the user's locale.
void prepareNumbers(QTextStream& stream)
{
    // The settings stay with the stream, so they have to be made before the first number is
    // written. The C locale writes 1.5 and not 1,5, which matters in comma-separated files: a
    // decimal comma would split one value into two columns. When the stream writes into a QString,
    // as for the clipboard, the codec has no effect.
    stream.setCodec("UTF-8");
    stream.setRealNumberNotation(QTextStream::FixedNotation);
    stream.setLocale(QLocale::c());
}

// The dialog's channels in its own order: by display name, then id.
ChannelList orderedChannels(ChannelSet const& set)
{
    // Null references are dropped while copying, because the comparison below dereferences both of
    // its sides.
    ChannelList channels;
    for (ChannelRef const& channel : set) {
        if (channel)
            channels.append(channel);
    }
    // The set's own order carries no meaning, so the list is sorted. The id decides between equal
    // display names, which keeps the column order the same from one export to the next.
    std::sort(channels.begin(), channels.end(), [](ChannelRef const& a, ChannelRef const& b) {
        QString const nameA = a->getDisplayName();
        QString const nameB = b->getDisplayName();
        return nameA != nameB ? nameA < nameB : a->getId() < b->getId();
    });
    return channels;
}

} // namespace

// The first suffix is the default, so callers put the preferred one first. With {.tsv, .txt,
// .csv}, "lap" becomes "lap.tsv", "lap.txt" stays, and "lap.TXT" becomes "lap.TXT.tsv" because
// case counts. An empty list leaves the name alone.
QString MainDockingWindow::withSuffix(QString const& name, QStringList const& suffixes)
{
    for (QString const& suffix : suffixes) {
        if (name.endsWith(suffix, Qt::CaseSensitive))
            return name;
    }
    return suffixes.isEmpty() ? name : name + suffixes.first();
}

// A cancelled dialog returns an empty string, which chooseExportFileName takes as the end of the
// export.
QString MainDockingWindow::askSaveFileName(QString const& folder, QString const& filter)
{
    return QFileDialog::getSaveFileName(nullptr, QString(), folder, filter);
}

// No is the default button, so pressing Enter by reflex keeps the existing file. The text shows
// the file's name without its folder.
bool MainDockingWindow::confirmReplace(QString const& fileName)
{
    return QMessageBox::question(this, tr("Replace file?"),
                                 tr("A file named \"%1\" already exists. Do you want to replace it?")
                                     .arg(QFileInfo(fileName).fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void MainDockingWindow::showError(QString const& title, QString const& text)
{
    QMessageBox::warning(this, title, text);
}

MainDockingWindow::ExportChoice MainDockingWindow::askExportChoice(bool textExport, bool withFrequency,
                                                                   ChannelSet const& offered,
                                                                   ChannelSet const& enabled)
{
    // Starts with accepted false, so a dialog that was dismissed returns this value untouched and
    // exportExportables stops on it.
    ExportChoice choice;
    ExportDialog dialog(textExport, withFrequency, offered, enabled, this);
    if (dialog.exec() != QDialog::Accepted)
        return choice;
    choice.accepted = true;
    choice.fileExport = dialog.isFileExport();
    // The dialog hands back a set; the order given here becomes the order in which the export
    // functions receive the channels.
    choice.channels = orderedChannels(dialog.selectedChannels());
    choice.frequency = dialog.getFrequency();
    return choice;
}

// Shared by every export that writes a file; callers treat an empty result as "stop without a
// message". The suffix is added after the dialog has closed: "lap" typed for a KML export becomes
// "lap.kml", a file the dialog never asked about.
QString MainDockingWindow::chooseExportFileName(QString const& filter, QStringList const& suffixes)
{
    QString const answer = askSaveFileName(JyxUserSettings::getLastExportDirectory(), filter);
    if (answer.isEmpty())
        return QString();
    // Stored before the replace question, so the folder is remembered even when the user then
    // declines.
    JyxUserSettings::setLastExportDirectory(QFileInfo(answer).absolutePath());
    QString const name = withSuffix(answer, suffixes);
    // The dialog asked about the name it was given; a suffix added here can lead to another file.
    if (name != answer && QFileInfo::exists(name) && !confirmReplace(name))
        return QString();
    return name;
}

// Runs the work synchronously on the calling thread and returns when it has finished, failed or
// been cancelled. Only ExportCancelled and Exception are caught here; anything else thrown by the
// work passes on to the caller.
void MainDockingWindow::runWithProgress(Exportables const& exportables,
                                        std::function<void(std::function<void(double)> const&)> const& work)
{
    constexpr int STEPS = 1000;
    // The first exportable alone decides the label. The lists built in this file hold either laps
    // or runs, not a mixture.
    bool const laps = !exportables.isEmpty() && JyxReference<Lap>(exportables.first());
    QProgressDialog progress(laps ? tr("Exporting lap(s) ...") : tr("Exporting session(s) ..."), tr("Cancel"), 0,
                             STEPS, this);
    progress.setWindowTitle(tr("Export"));
    progress.setWindowModality(Qt::WindowModal);
    // Without this, QProgressDialog waits to see whether the work takes long enough before it
    // appears.
    progress.setMinimumDuration(0);
    // By default the dialog resets and hides itself when the bar reaches its maximum; here it
    // stays until this function is done with it.
    progress.setAutoReset(false);
    progress.setValue(0);
    auto const report = [&progress](double fraction) {
        // The conversion cuts off decimals: 0.9996 gives 999 of 1000, so rounding cannot fill the
        // bar early. For a modal dialog, setValue also processes pending events. That is how a
        // click on Cancel gets noticed during the work, and why wasCanceled is asked afterwards.
        progress.setValue(int(fraction * STEPS));
        // Once the export is done, a late Cancel changes nothing.
        if (fraction < 1.0 && progress.wasCanceled())
            throw ExportCancelled();
    };
    try {
        work(report);
    } catch (ExportCancelled const&) {
        // Nothing was written: the file was never committed, the clipboard not touched.
    } catch (Exception const& e) {
        // The window-modal progress dialog goes first, so the error box does not open while it is
        // still up.
        progress.close();
        showError(tr("Export failed"), e.getMessage());
    }
}

// The callback only writes content; opening, flushing, committing and naming the file in error
// messages are done here. All of it runs inside runWithProgress, so whatever is thrown below
// leaves through the destructors of stream and file before it is handled there.
void MainDockingWindow::writeTextFile(QString const& fileName, Exportables const& exportables,
                                      std::function<void(QTextStream&, ExportProgress&)> const& write)
{
    runWithProgress(exportables, [&](std::function<void(double)> const& report) {
        auto const failure = [&fileName](QString const& problem) {
            return DataException(tr("I could not write the file '%1': %2").arg(fileName, problem));
        };
        // Declared before the stream: on the way out, the stream hands its rest to the file,
        // which then drops what was written unless committed.
        QSaveFile file(fileName);
        // Text mode turns line ends into the platform's own, so "\n" becomes "\r\n" on Windows.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            throw failure(file.errorString());
        QTextStream stream(&file);
        ExportProgress progress(exportables, report);
        try {
            write(stream, progress);
        } catch (Exception const& e) {
            // Puts the file name in front of the writer's own message. ExportCancelled is not an
            // Exception, so it passes this handler and stays a silent cancel.
            throw failure(e.getMessage());
        }
        // The stream buffers its output. It has to be emptied before the commit, or the last rows
        // would be missing from the committed file, and before the status check, or a failure in
        // that last write would go unseen.
        stream.flush();
        // The order matters: after a stream error commit is not called, so the incomplete data
        // never replaces the target.
        if (stream.status() != QTextStream::Ok || !file.commit())
            throw failure(file.errorString());
        // Comes after the commit because 1.0 is the value at which the report no longer throws on
        // Cancel.
        report(1.0);
    });
}

void MainDockingWindow::exportRunTriggered(ExportMenu::ExportType type)
{
    exportRuns(GlobalState::instance()->getSelectedRuns(), type);
}

void MainDockingWindow::exportLapTriggered(ExportMenu::ExportType type)
{
    // The explicit LapList selects the overload that takes laps.
    exportLapTriggered(LapList(GlobalState::instance()->getSelectedLaps()), type);
}

void MainDockingWindow::exportRunTriggered(RunRef const& run, ExportMenu::ExportType type)
{
    exportRuns(RunList({run}), type);
}

void MainDockingWindow::exportLapTriggered(LapList const& laps, ExportMenu::ExportType type)
{
    // An empty selection ends here, before any dialog opens.
    if (laps.isEmpty())
        return;
    Exportables exportables;
    for (LapRef const& lap : laps)
        exportables.append(lap);
    // Offers the channels for which these laps have data.
    exportExportables(exportables, type, laps.getChannelsWithData());
}

void MainDockingWindow::exportRuns(RunList const& runs, ExportMenu::ExportType type)
{
    if (runs.isEmpty())
        return;
    Exportables exportables;
    for (RunRef const& run : runs)
        exportables.append(run);
    exportExportables(exportables, type, runs.getChannelsWithData());
}

// The common path of lap and run exports: package files go straight to their writer, the other
// types first ask for channels and then branch to the clipboard or to the writer of their format.
void MainDockingWindow::exportExportables(Exportables const& exportables, ExportMenu::ExportType type,
                                          ChannelSet const& offered)
{
    // An export reads whole runs and writes them out; when it is over, the series it loaded are
    // dropped (those loaded before stay) and the memory goes back.
    FreedMemoryRelease const release;
    // Declared second and therefore destroyed first: the series are dropped before the other guard
    // gives memory back. Both run on every way out, early returns included.
    LoadedSeriesRelease const loaded;
    if (type == ExportMenu::JYX_FILE) {
        exportToJyx(exportables);
        return;
    }
    ChannelSet enabled;
    // For Google Earth the position channels are passed as the enabled set; for the other types
    // that set stays empty.
    if (type == ExportMenu::GOOGLE_EARTH) {
        for (ChannelRef const& channel : offered) {
            if (channel
                && (channel->getType() == Channel::TYPE_LATITUDE || channel->getType() == Channel::TYPE_LONGITUDE))
                enabled.insert(channel);
        }
    }
    // Play mode ends before the channel dialog opens. A package export has already returned and
    // leaves it as it is.
    GlobalState::instance()->setPlayMode(false);
    bool const textExport = type == ExportMenu::RAW_TSV || type == ExportMenu::INTERPOLATED_TSV;
    bool const withFrequency = type == ExportMenu::INTERPOLATED_TSV;
    ExportChoice const choice = askExportChoice(textExport, withFrequency, offered, enabled);
    if (!choice.accepted)
        return;
    // A raw export never resamples, whatever the (hidden) frequency box holds.
    double const frequency = withFrequency ? choice.frequency : 0.0;
    // Only the text types have a clipboard form. For the others a false fileExport is ignored and
    // a file is written.
    if (!choice.fileExport && textExport) {
        exportToClipboard(exportables, choice.channels, frequency);
        return;
    }
    switch (type) {
    case ExportMenu::RAW_TSV:
    case ExportMenu::INTERPOLATED_TSV:
        exportToFile(exportables, choice.channels, frequency);
        break;
    case ExportMenu::GOOGLE_EARTH:
        exportToKML(exportables, choice.channels);
        break;
    case ExportMenu::DASHWARE:
        exportToDashware(exportables, choice.channels);
        break;
    case ExportMenu::RACERENDER:
        exportToRaceRender(exportables, choice.channels);
        break;
    // JYX_FILE was handled above, so it needs no case here.
    default:
        break;
    }
}

void MainDockingWindow::exportToJyx(Exportables const& exportables)
{
    QString const name = chooseExportFileName(tr("Jyx File (*.jyx)"), {QStringLiteral(".jyx")});
    if (name.isEmpty())
        return;
    // The writer receives the report itself, without an ExportProgress, and no 1.0 is reported
    // here: the final step of the bar is left to the writer.
    runWithProgress(exportables, [&](std::function<void(double)> const& report) {
        JyxPackageWriter::writeFile(name, exportables, report);
    });
}

// Writes one header, then the rows of every exportable beneath it, so several laps or runs form a
// single table. Null references are skipped. It neither flushes nor closes the stream; that is the
// caller's part.
void MainDockingWindow::exportRawDataToStream(Exportables const& exportables, ChannelList const& channels,
                                              double frequency, QString const& separator, QTextStream& stream,
                                              ExportProgress* progress)
{
    prepareNumbers(stream);
    TextExport::exportRawDataHeaderToStream(stream, channels.getDisplayNames(), separator);
    for (JyxReference<JyxExportableObject> const& exportable : exportables) {
        if (exportable)
            TextExport::exportRows(stream, *exportable, channels, separator, frequency, progress);
    }
}

void MainDockingWindow::exportToClipboard(Exportables const& exportables, ChannelList const& channels,
                                          double frequency)
{
    runWithProgress(exportables, [&](std::function<void(double)> const& report) {
        ExportProgress progress(exportables, report);
        QString text;
        {
            // The inner block ends the stream's life before the text is handed to the clipboard.
            QTextStream stream(&text, QIODevice::WriteOnly);
            exportRawDataToStream(exportables, channels, frequency, CLIPBOARD_SEPARATOR, stream, &progress);
            stream.flush();
        }
        // A Cancel or an error during the rows leaves the function before this line, so the
        // clipboard keeps its earlier content.
        QApplication::clipboard()->setText(text, QClipboard::Clipboard);
        report(1.0);
    });
}

void MainDockingWindow::exportToFile(Exportables const& exportables, ChannelList const& channels, double frequency)
{
    QString const name = chooseExportFileName(
        tr("Text File (*.tsv *.csv *.txt)"), {QStringLiteral(".tsv"), QStringLiteral(".txt"), QStringLiteral(".csv")});
    if (name.isEmpty())
        return;
    // Decided by the final name, suffix included: "lap.csv" gets commas, while "lap.txt" and a
    // bare "lap", by now "lap.tsv", get tabs.
    QString const separator = name.endsWith(QStringLiteral(".csv")) ? QStringLiteral(",") : QStringLiteral("\t");
    writeTextFile(name, exportables, [&](QTextStream& stream, ExportProgress& progress) {
        exportRawDataToStream(exportables, channels, frequency, separator, stream, &progress);
    });
}

void MainDockingWindow::exportToDashware(Exportables const& exportables, ChannelList const& channels)
{
    QString const name = chooseExportFileName(tr("CSV (*.csv *.txt)"), {QStringLiteral(".csv"), QStringLiteral(".txt")});
    if (name.isEmpty())
        return;
    writeTextFile(name, exportables, [&](QTextStream& stream, ExportProgress& progress) {
        // Needed here because this format does not go through exportRawDataToStream, which makes
        // the same call for the text exports.
        prepareNumbers(stream);
        DashWareExport::exportDashwareHeaderToStream(stream, channels.getDashWareNames());
        for (JyxReference<JyxExportableObject> const& exportable : exportables) {
            if (exportable)
                DashWareExport::exportRows(stream, *exportable, channels, &progress);
        }
    });
}

void MainDockingWindow::exportToKML(Exportables const& exportables, ChannelList const& channels)
{
    QString const name = chooseExportFileName(tr("Google Earth File (*.kml)"), {QStringLiteral(".kml")});
    if (name.isEmpty())
        return;
    writeTextFile(name, exportables, [&](QTextStream& stream, ExportProgress& progress) {
        // Has to match the encoding named in the XML declaration below.
        stream.setCodec("UTF-8");
        stream << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               << "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">"
               << "<Document>";
        for (JyxReference<JyxExportableObject> const& exportable : exportables) {
            if (exportable)
                KmlExport::exportPlacemarks(stream, *exportable, channels, &progress);
        }
        // Closes what was opened before the loop. If a placemark throws, these tags are not
        // written, but neither is the file committed, so no unclosed document reaches the target.
        stream << "</Document>"
               << "</kml>";
    });
}

void MainDockingWindow::exportToRaceRender(Exportables const& exportables, ChannelList const& channels)
{
    QString const name = chooseExportFileName(tr("CSV (*.csv *.txt)"), {QStringLiteral(".csv"), QStringLiteral(".txt")});
    // The header below dereferences the store, so a null one ends the export before a file is
    // opened.
    if (name.isEmpty() || !m_store)
        return;
    writeTextFile(name, exportables, [&](QTextStream& stream, ExportProgress& progress) {
        prepareNumbers(stream);
        // The rows must use the columns the header returns, not the chosen channels, or values and
        // headings could fail to line up.
        ChannelList const columns = RaceRenderExport::exportRaceRenderHeaderToStream(stream, *m_store, channels);
        for (JyxReference<JyxExportableObject> const& exportable : exportables) {
            if (exportable)
                RaceRenderExport::exportRows(stream, *exportable, columns, 0, &progress);
        }
    });
}
