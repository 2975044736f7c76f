// The import widget's import of the run on screen, the mapping tab, the buttons with the
// Import all loop, and the backup of source files.

#include "windows/import/ImportChoiceModels.h"
#include "widgets/NMoreProxyModel.h"
#include "windows/import/ImportWidget.h"
#include "widgets/TableHost.h"

#include "settings/JyxSettings.h"
#include "video/VideoManagement.h"

#include "cloud/sync/QjStore.h"
#include "model/entities/Track.h"
#include "model/entities/Video.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"
#include "model/storage/StoreTransaction.h"
#include "model/values/Data.h"
#include "model/values/Units.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

NMoreProxyModel const* top(QAbstractItemModel const* model)
{
    return qobject_cast<NMoreProxyModel const*>(model);
}

// The first item whose normalised text is the combo's, or -1.
int chosenItem(QComboBox const* combo)
{
    QString const key = normalize(combo->currentText());
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (normalize(combo->itemText(i)) == key)
            return i;
    }
    return -1;
}

enum class Choice {
    None,
    New,
    Existing,
};

// What the combo's text names: nothing (empty, "Unknown"), a new entity, or the item's value.
Choice resolve(QComboBox const* combo, QAbstractItemModel const* model, int role, QVariant& value)
{
    if (normalize(combo->currentText()).isEmpty())
        return Choice::None;
    int const i = chosenItem(combo);
    if (i >= 0 && combo->itemData(i, ImportRoles::Unknown).toBool())
        return Choice::None;
    NMoreProxyModel const* proxy = top(model);
    if (i < 0 || (proxy && i >= proxy->sourceRowCount()))
        return Choice::New;
    value = combo->itemData(i, role);
    return Choice::Existing;
}

// The share of the bar that copying the run's series, laps and videos fills; the run's later
// fields and the commit take the rest.
constexpr double COPY_SHARE = 0.9;

// Thrown through the store's copy when Cancel was pressed: the copy is undone.
struct StoreCopyCancelled
{
};

// A choice combo as the review shows it: its text (typed or chosen), the row chosen, and the rows
// offered after the store's (the new layouts, drivers or vehicles the run brings).
struct ComboState
{
    QString text;
    int row = -1;
    QString rowText;
    QList<QMap<int, QVariant>> newRows;
};

// Everything an item of the choice models may hold.
QMap<int, QVariant> itemValues(QModelIndex const& index)
{
    QMap<int, QVariant> values = index.model()->itemData(index);
    for (int const role : {int(ImportRoles::Driver), int(ImportRoles::Vehicle), int(ImportRoles::Setup),
             int(ImportRoles::Unknown), int(ImportRoles::TrackLayout)}) {
        QVariant const value = index.data(role);
        if (value.isValid())
            values.insert(role, value);
    }
    return values;
}

ComboState comboState(QComboBox const* combo)
{
    ComboState state;
    state.text = combo->currentText();
    state.row = combo->currentIndex();
    state.rowText = combo->itemText(state.row);
    if (NMoreProxyModel const* proxy = top(combo->model())) {
        for (int n = 0; n < proxy->extraItemCount(); ++n)
            state.newRows.append(itemValues(proxy->extraItemIndex(n)));
    }
    return state;
}

// Shows the state again on the combo's new model, built from the store as it was when the state
// was taken: the same rows, so the same row is the same choice.
void restoreComboState(QComboBox* combo, ComboState const& state)
{
    if (auto* proxy = qobject_cast<NMoreProxyModel*>(combo->model())) {
        proxy->clearExtraItemData();
        for (int n = 0; n < state.newRows.size(); ++n)
            proxy->setExtraItemData(n, state.newRows.at(n));
    }
    int row = state.row;
    if (row < 0 || row >= combo->count() || combo->itemText(row) != state.rowText)
        row = combo->findText(state.rowText, Qt::MatchExactly);
    combo->setCurrentIndex(row);
    if (combo->currentText() != state.text)
        combo->setEditText(state.text);
}

// What the import writes into the parsed run (in the scratch store) before the copy: the page's
// name, tags, notes and videos, and the series of mapped columns with the channels made for
// them. undo() puts the run back as it was parsed, for a copy that did not happen.
class ParsedRunEdits
{
public:
    explicit ParsedRunEdits(JyxReference<Run> const& run)
        : run(run)
        , name(run->getName())
        , tags(run->getTags())
        , notes(run->getNotes())
        , videos(run->getVideos().values())
    {
    }

    // A channel of the scratch store made for a mapped column.
    void channelMade(JyxReference<Channel> const& channel) { madeChannels.append(channel); }

    // The run's series of the channel for a mapped column to fill.
    JyxReference<Data> seriesToFill(JyxReference<Channel> const& channel)
    {
        if (JyxReference<Data> const data = run->getData(channel, false)) {
            filledSeries.append({data, data->getRawValues()});
            return data;
        }
        JyxReference<Data> const data = run->newData(channel, false);
        madeSeries.append(data);
        return data;
    }

    void undo()
    {
        for (JyxReference<Data> const& data : madeSeries)
            data->remove();
        for (auto const& filled : filledSeries)
            filled.first->setRawValues(filled.second);
        for (JyxReference<Channel> const& channel : madeChannels)
            channel->remove();
        for (JyxReference<Video> const& video : run->getVideos().values()) {
            if (!videos.contains(video))
                video->remove();
        }
        for (JyxReference<Video> const& video : videos) {
            if (video->isRemoved())
                video->setRemoved(false);
        }
        run->setTags(tags);
        run->setName(name);
        run->setNotes(notes);
    }

private:
    JyxReference<Run> run;
    QString name;
    QSet<QString> tags;
    QString notes;
    QList<JyxReference<Video>> videos;
    QList<JyxReference<Data>> madeSeries;
    QList<QPair<JyxReference<Data>, QVector<Measurement>>> filledSeries;
    QList<JyxReference<Channel>> madeChannels;
};

} // namespace

void ImportWidget::runCopied(JyxReference<Run> const&)
{
}

void ImportWidget::reportStoreProgress(double fraction)
{
    showWorkProgress(fraction);
    // Input and painting only: timers (a sync waiting to start) and network replies wait until
    // the store's transaction has ended.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    if (storeCancelRequested)
        throw StoreCopyCancelled();
}

void ImportWidget::applyVideoPath(JyxReference<Run> const& run)
{
    QString const path = ui->lineEditVideoPath->text();
    QList<JyxReference<Video>> const defaults = run->getDefaultVideos();
    if (!path.isEmpty() && !defaults.isEmpty() && defaults.first()
        && path == defaults.first()->getPath().absoluteFilePath())
        return;
    for (JyxReference<Video> const& video : run->getVideos().values())
        video->remove();
    if (path.isEmpty())
        return;
    VideoManagement::addChaptersToRun(run, path);
}

void ImportWidget::importRun()
{
    JyxReference<Run> const run = getCurrentRun();
    if (!run)
        return;
    if (newOnly) {
        for (JyxReference<Run> const& stored : actualStore->getRuns(run->getSourceFileChecksum())) {
            if (isDuplicateOf(run, stored))
                return;
        }
        for (JyxReference<Run> const& imported : importedRuns) {
            if (checkIfRunsAreTheSame(run, imported))
                return;
        }
    }
    QList<Store::ManualChannelMapping> toSet;
    QList<Store::ManualChannelMapping> toClear;
    ParseObjectMaps const mapsBefore = parseObjectMaps;
    QMap<JyxReference<TrackLayout>, JyxReference<TrackLayout>> const layoutsBefore = layoutsByDetectedLayout;
    QList<QComboBox*> const choiceCombos{ui->comboTrack, ui->comboDriver, ui->comboVehicle, ui->comboSetup};
    QList<ComboState> choicesBefore;
    for (QComboBox const* combo : choiceCombos)
        choicesBefore.append(comboState(combo));
    ParsedRunEdits parsedRunEdits(run);
    // Undoes what the widget holds of a copy that was rolled back: every handle to what it made
    // goes before the store forgets its cached rows, so that no stale object outlives them. The
    // models, which listed what the copy made, are built again from the store as it is now, and
    // the review shows the choices it showed before the copy; the parsed run is as it was parsed.
    auto const forgetRolledBack = [&] {
        parseObjectMaps = mapsBefore;
        layoutsByDetectedLayout = layoutsBefore;
        QList<QAbstractItemModel*> const oldModels{trackModel, driverModel, vehicleModel};
        setupModels();
        qDeleteAll(oldModels);
        actualStore->clearCache();
        for (int i = 0; i < choiceCombos.size(); ++i)
            restoreComboState(choiceCombos.at(i), choicesBefore.at(i));
        parsedRunEdits.undo();
    };
    storeCancelRequested = false;
    beginWork(Work::Storing);
    struct WorkEnd
    {
        ImportWidget* widget;
        ~WorkEnd() { widget->endWork(); }
    } const workEnd{this};
    try {
        // The parsed run takes what the page holds (it lives in the scratch store).
        for (UnmappedChannelWidget* row : mappingRows()) {
            JyxReference<Channel> const channel = row->getOrCreateSelectedDstChannel();
            if (channel && row->getMapState() == UnmappedChannelWidget::NewChannel)
                parsedRunEdits.channelMade(channel);
            ParserSrcChannelInfo const info = row->getParserInfo();
            Unit const* unit = row->getSelectedUnit();
            Store::ManualChannelMapping mapping;
            mapping.channel = channel;
            mapping.parserType = row->getParserType();
            mapping.header = info.name;
            mapping.parserUnit = unit;
            mapping.ignored = false;
            if (row->getMapState() == UnmappedChannelWidget::Unmapped)
                toClear.append(mapping);
            else
                toSet.append(mapping);
            if (!channel)
                continue;
            // Samples made on demand are read from the source file again; a file changed since
            // the parse is reported like a failed store write.
            QVector<Measurement> values;
            try {
                values = info.samples();
            } catch (DataException const& e) {
                throw StoreException(e.getMessage());
            }
            if (unit) {
                for (Measurement& sample : values)
                    sample.value = unit->convertTo(channel->getUnit(), sample.value);
            }
            parsedRunEdits.seriesToFill(channel)->setRawValues(values);
        }
        QSet<QString> tags;
        for (QString const& part : ui->lineTags->text().split(',')) {
            QString const tag = part.trimmed();
            if (!tag.isEmpty())
                tags.insert(tag);
        }
        run->setTags(tags);
        run->setName(ui->lineEditName->text());
        run->setNotes(ui->txtNotes->toPlainText());
        applyVideoPath(run);

        // An untouched start time is the run's exact one; an edited one is the editors'.
        QDateTime const startTime = getStartTime() == shownStartTime ? exactStartTime : getStartTime();

        // Everything written to the user's store is one transaction: new layout, vehicle and
        // driver, the copy, its later fields and the mappings all land, or none does.
        JyxReference<Run> const copy = inStoreTransaction(actualStore, "import_reviewed_run", [&] {
            JyxReference<TrackLayout> const sourceLayout = run->getTrackLayout();
            QString const layoutName = sourceLayout ? sourceLayout->getName() : QString("");
            JyxReference<TrackLayout> const layout = getNewTrackLayout(run);
            parseObjectMaps.trackLayouts.insert(layoutName, layout);
            layoutsByDetectedLayout.insert(detectedLayout, layout);

            JyxReference<Vehicle> const sourceVehicle = run->getVehicle();
            QString const vehicleName = sourceVehicle ? sourceVehicle->getName() : QString("");
            JyxReference<Vehicle> const vehicle = getNewVehicle(vehicleName, run);
            parseObjectMaps.vehicles.insert(vehicleName, vehicle);

            QMap<QString, QString> setup;
            QString setupName;
            if (vehicle) {
                setup = ui->comboSetup->currentData(ImportRoles::Setup).value<QMap<QString, QString>>();
                QString const date = QLocale::system().toString(ui->dateStartTime->date(), QLocale::ShortFormat);
                QString const current = ui->comboSetup->currentText();
                if (current == "Current Setup" || current.isEmpty())
                    setupName = QString("%1 %2").arg(tr("Setup on", "eg: Setup on 1/1/2017"), date);
                else
                    setupName = QString("%1 %2 %3").arg(current, tr("on", "eg: Lotus on 1/1/2017"), date);
            }

            JyxReference<Driver> const sourceDriver = run->getDriver();
            QString const driverName = sourceDriver ? sourceDriver->getName() : QString("");
            JyxReference<Driver> const driver = getNewDriver(driverName, run);
            parseObjectMaps.drivers.insert(driverName, driver);

            JyxReference<Run> const imported = actualStore->importRun(
                run, layout, vehicle, driver, [this](double fraction) { reportStoreProgress(fraction * COPY_SHARE); });
            runCopied(imported);
            imported->setSetup(setup);
            imported->setSetupName(setupName);
            imported->setStartTime(startTime);
            if (actualStore.dynamicCast<QjStore>()) {
                QjStore::setQjOwnerId(imported.data(), JyxSettings::getMostRecentUser().id);
                QString const cloudId = QjStore::getOrGenerateQjId(imported.data());
                for (PendingInvite const& invite : pendingInvites)
                    imported->inviteToShare(cloudId, invite.recipient, invite.recipientType, QString());
            }
            if (!toSet.isEmpty() || !toClear.isEmpty())
                actualStore->syncChannelMappings(toSet, toClear);
            // The last chance to stop: the commit that follows cannot be interrupted.
            reportStoreProgress(COPY_SHARE);
            return imported;
        });
        lastImportedRun = copy;
        importedRuns.insert(copy);
        showWorkProgress(1.0);
    } catch (StoreCopyCancelled const&) {
        // The transaction is rolled back; the run stays on screen, not imported.
        endWork();
        forgetRolledBack();
        showProgress(-1);
    } catch (StoreException const& e) {
        endWork();
        forgetRolledBack();
        showProgress(-1);
        showStoreException(e);
    }
}

JyxReference<TrackLayout> ImportWidget::getNewTrackLayout(JyxReference<Run> const& run)
{
    QVariant value;
    switch (resolve(ui->comboTrack, trackModel, ImportRoles::TrackLayout, value)) {
    case Choice::None:
        return JyxReference<TrackLayout>();
    case Choice::New:
        return createNewTrackLayout(actualStore, run);
    case Choice::Existing:
        break;
    }
    return value.value<JyxReference<TrackLayout>>();
}

JyxReference<Vehicle> ImportWidget::getNewVehicle(QString const& sourceName, JyxReference<Run> const& run)
{
    QVariant value;
    switch (resolve(ui->comboVehicle, vehicleModel, ImportRoles::Vehicle, value)) {
    case Choice::None:
        return JyxReference<Vehicle>();
    case Choice::New:
        return createNewVehicle(actualStore, run);
    case Choice::Existing:
        break;
    }
    JyxReference<Vehicle> const vehicle = value.value<JyxReference<Vehicle>>();
    if (vehicle && !sourceName.isEmpty())
        vehicle->addAlternateName(sourceName);
    return vehicle;
}

JyxReference<Driver> ImportWidget::getNewDriver(QString const& sourceName, JyxReference<Run> const& run)
{
    QVariant value;
    switch (resolve(ui->comboDriver, driverModel, ImportRoles::Driver, value)) {
    case Choice::None:
        return JyxReference<Driver>();
    case Choice::New:
        return createNewDriver(actualStore, run);
    case Choice::Existing:
        break;
    }
    JyxReference<Driver> const driver = value.value<JyxReference<Driver>>();
    if (driver && !sourceName.isEmpty())
        driver->addAlternateName(sourceName);
    return driver;
}

JyxReference<Vehicle> ImportWidget::createNewVehicle(JyxReference<Store> const& store, JyxReference<Run> const&)
{
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    vehicle->setName(ui->comboVehicle->currentText());
    return vehicle;
}

JyxReference<Driver> ImportWidget::createNewDriver(JyxReference<Store> const& store, JyxReference<Run> const&)
{
    JyxReference<Driver> const driver = store->newDriver();
    driver->setName(ui->comboDriver->currentText());
    return driver;
}

JyxReference<TrackLayout> ImportWidget::createNewTrackLayout(
    JyxReference<Store> const& store, JyxReference<Run> const& run)
{
    JyxReference<Track> const track = store->newTrack();
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    JyxReference<TrackLayout> source = ui->comboTrack->currentData(ImportRoles::TrackLayout).value<JyxReference<TrackLayout>>();
    if (!source && run)
        source = run->getTrackLayout();
    if (source) {
        if (JyxReference<Track> const sourceTrack = source->getTrack())
            track->overwriteFrom(sourceTrack);
        layout->overwriteFrom(source);
    }
    if (layout->getType() == TrackLayout::Type(0)) {
        Jyx::Mode const mode = JyxSettings::getMode();
        layout->setType(mode == Jyx::MODE_CAR ? TrackLayout::Type(2)
                                              : mode == Jyx::MODE_SPEEDWAY ? TrackLayout::Type(3) : TrackLayout::Type(1));
    }
    layout->setName(ui->comboTrack->currentText());
    return layout;
}

// Mapping tab.

QList<UnmappedChannelWidget*> ImportWidget::mappingRows() const
{
    QList<UnmappedChannelWidget*> rows;
    for (int i = 0; i < ui->channelMappingLayout->count(); ++i) {
        if (auto* row = qobject_cast<UnmappedChannelWidget*>(ui->channelMappingLayout->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

void ImportWidget::fillInMappingsForCurrentRun()
{
    if (!parseStore)
        return;
    // The rows of the previous run go in every case: their samples belong to that run.
    while (QLayoutItem* item = ui->channelMappingLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    JyxReference<Run> const run = getCurrentRun();
    if (!run || !unmappedData.contains(run)) {
        disableMappings();
        setMappingTabTitle();
        return;
    }
    ui->tabLayoutRunInfoChannels->setTabEnabled(ui->tabLayoutRunInfoChannels->indexOf(ui->pageChannelMapping), true);
    ParserUnmappedData const data = unmappedData.value(run);
    ChannelList candidates;
    for (JyxReference<Channel> const& channel : parseStore->getChannelsSortedByName(Qt::AscendingOrder)) {
        if (run->getData(channel, false) || !UnmappedChannelWidget::isAllowedUserCreatedType(channel->getType()))
            continue;
        candidates.append(channel);
    }
    QSet<JyxReference<Channel>> claimed;
    for (auto it = data.channels.cbegin(); it != data.channels.cend(); ++it) {
        Store::ManualChannelMapping mapping = actualStore ? actualStore->getChannelMapping(data.parserType, it.key())
                                                          : Store::ManualChannelMapping();
        if (mapping.channel) {
            if (claimed.contains(mapping.channel)) {
                Store::ManualChannelMapping empty;
                empty.parserType = data.parserType;
                empty.header = it.key();
                mapping = empty;
            } else {
                claimed.insert(mapping.channel);
            }
        }
        auto* row = new UnmappedChannelWidget(it.value(), parseStore, candidates, data.parserType, mapping, this);
        connect(row, &UnmappedChannelWidget::mappingStateChanged, this, &ImportWidget::handleMappingStateChanged);
        ui->channelMappingLayout->addWidget(row);
    }
    ui->channelMappingLayout->addStretch();
    // The list does not scroll sideways: it is as wide as its widest row needs, beside the bar.
    int widest = 0;
    for (UnmappedChannelWidget* row : mappingRows())
        widest = qMax(widest, row->layout()->minimumSize().width());
    QMargins const margins = ui->channelMappingLayout->contentsMargins();
    QScrollArea* const area = ui->scrollAreaMappings;
    area->setMinimumWidth(widest + margins.left() + margins.right() + 2 * area->frameWidth()
                          + area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area));
    setMappingTabTitle();
}

void ImportWidget::handleMappingStateChanged(UnmappedChannelWidget::MapState state)
{
    if (handlingMappingChange)
        return;
    if (state == UnmappedChannelWidget::ExistingChannel) {
        auto* sender = qobject_cast<UnmappedChannelWidget*>(QObject::sender());
        JyxReference<Channel> const channel = sender ? sender->getSelectedDstChannel() : JyxReference<Channel>();
        if (!channel)
            return;
        for (UnmappedChannelWidget* row : mappingRows()) {
            if (row == sender || row->getMapState() != UnmappedChannelWidget::ExistingChannel
                || row->getSelectedDstChannel() != channel)
                continue;
            handlingMappingChange = true;
            row->clearMapping();
            handlingMappingChange = false;
        }
    }
    setMappingTabTitle();
}

void ImportWidget::setMappingTabTitle()
{
    int unmapped = 0;
    for (UnmappedChannelWidget* row : mappingRows()) {
        if (row->getMapState() == UnmappedChannelWidget::Unmapped)
            ++unmapped;
    }
    int const tab = ui->tabLayoutRunInfoChannels->indexOf(ui->pageChannelMapping);
    if (unmapped > 0) {
        ui->tabLayoutRunInfoChannels->setTabText(tab, tr("Unmapped Channel(s) (%n)", nullptr, unmapped));
        ui->tabLayoutRunInfoChannels->setTabIcon(tab, getIcon("warning"));
    } else {
        ui->tabLayoutRunInfoChannels->setTabText(tab, tr("Channels"));
        ui->tabLayoutRunInfoChannels->setTabIcon(tab, QIcon());
    }
}

void ImportWidget::disableMappings()
{
    ui->tabLayoutRunInfoChannels->setCurrentWidget(ui->pageRunInfo);
    ui->tabLayoutRunInfoChannels->setTabEnabled(ui->tabLayoutRunInfoChannels->indexOf(ui->pageChannelMapping), false);
}

// Buttons and Import all.

void ImportWidget::on_buttonImportLeaveOnDevice_clicked()
{
    doImport(false);
}

void ImportWidget::on_buttonAddAll_clicked()
{
    doImportAll(false);
}

void ImportWidget::on_buttonImportNew_clicked()
{
    doImportAll(true);
}

void ImportWidget::on_buttonIgnoreRun_clicked()
{
    // While work runs the button is Cancel.
    if (busyDepth > 0) {
        cancelWork();
        return;
    }
    advanceToNextRun(false);
}

void ImportWidget::ignoreRun()
{
    advanceToNextRun(false);
}

void ImportWidget::doImport(bool batch)
{
    storeCancelRequested = false;
    disableAll();
    importRun();
    bool const cancelled = storeCancelRequested;
    // A close asked for meanwhile waits for the import, then ends the widget.
    enableAll();
    if (hasFinished)
        return;
    // A cancelled copy leaves its run on screen to be imported again, ignored or closed.
    if (cancelled)
        return;
    advanceToNextRun(batch);
}

void ImportWidget::doImportAll(bool newOnlyArgument)
{
    disableAll();
    importingAll = true;
    refreshCancelButton();
    if (JyxReference<Run> const run = getCurrentRun()) {
        for (JyxReference<Run> const& stored : actualStore->getRuns(run->getSourceFileChecksum())) {
            if (isDuplicateOf(run, stored)) {
                includeDuplicates = true;
                break;
            }
        }
    }
    newOnly = newOnlyArgument;
    QTimer::singleShot(0, this, &ImportWidget::continueImportingAll);
}

void ImportWidget::continueImportingAll()
{
    if (parseStore && !closeRequested && importingAll && !hasFinished) {
        doImport(true);
        QTimer::singleShot(0, this, &ImportWidget::continueImportingAll);
        return;
    }
    importingAll = false;
    // "Import new only" holds for its batch only: a later single import takes what it is given.
    newOnly = false;
    enableAll();
    if (closeRequested)
        close();
    refreshCancelButton();
}

void ImportWidget::clearArchiveBit()
{
    if (fileQueue.isEmpty())
        return;
    QString twin = fileQueue.head();
    if (twin.contains(".lap"))
        twin.replace(".lap", ".log");
    else if (twin.contains(".log"))
        twin.replace(".log", ".lap");
    // File attributes of this kind do not exist here: nothing to change.
}

bool ImportWidget::isSafeFolderName(QString const& name)
{
    // \A and \z: "$" would also match before a trailing line feed.
    static QRegularExpression const pattern(QStringLiteral("\\A[0-9A-Za-z_-]{1,128}\\z"));
    return pattern.match(name).hasMatch();
}

namespace {

// Copies the file in blocks, adding the bytes copied to `copied`; the target appears only once
// the copy is whole. Failures are passed over, as the backup passes them over.
void copyCounting(QString const& source, QString const& target, std::atomic<qint64>* copied)
{
    if (!copied) {
        QFile::copy(source, target);
        return;
    }
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        qint64 const read = in.read(block.data(), block.size());
        if (read < 0)
            return;
        if (read == 0)
            break;
        if (out.write(block.constData(), read) != read)
            return;
        *copied += read;
    }
    out.commit();
}

} // namespace

void ImportWidget::backupFiles(QString const& subfolder, QStringList const& files)
{
    backupFiles(subfolder, files, nullptr);
}

void ImportWidget::backupFiles(QString const& subfolder, QStringList const& files, std::atomic<qint64>* copied)
{
    if (files.isEmpty())
        return;
    QString const base = QDir::current().absolutePath();
    if (!subfolder.isEmpty() && isSafeFolderName(subfolder)) {
        // One folder per recording: a file already there is the same file and stays.
        QString const folder = QString("%1/%2/%3").arg(base, "ImportedFiles", subfolder);
        QDir().mkpath(folder);
        for (QString const& file : files) {
            QString const target = QString("%1/%2").arg(folder, QFileInfo(file).fileName());
            if (!QFileInfo::exists(target))
                copyCounting(file, target, copied);
        }
        return;
    }
    // Named by the time of the copy; a file whose name is taken there (another failure within
    // the same second) goes to the next free "-2", "-3", ... folder, so no copy is lost.
    QString const stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm-ss");
    for (QString const& file : files) {
        QString const name = QFileInfo(file).fileName();
        for (int attempt = 1; attempt < 1000; ++attempt) {
            QString const folder = QString("%1/%2/%3").arg(base, "UnimportedFiles",
                attempt == 1 ? stamp : QString("%1-%2").arg(stamp).arg(attempt));
            QString const target = QString("%1/%2").arg(folder, name);
            if (QFileInfo::exists(target))
                continue;
            QDir().mkpath(folder);
            copyCounting(file, target, copied);
            break;
        }
    }
}
