/*
 * Edits the properties of one run in a modal form. The constructor builds the widgets, fills them
 * from the run and then takes a snapshot of the form in `initial`; applyChanges() compares against
 * it and writes the fields that differ in one store transaction. Split source, setup and videos
 * are held as working copies and written along with the rest. The source files take another path:
 * they are zipped or imported again, after a download from the cloud store where none are usable
 * on disk, and a reimport acts at once, without waiting for OK.
 */
#include "windows/browser/RunPropertiesWindow.h"

#include "video/VideoManagement.h"
#include "video/VideoSyncDialog.h"

#include "windows/browser/AddUnknownProxyModel.h"
#include "windows/browser/SourceFilesArchive.h"
#include "windows/models/DriverModel.h"
#include "windows/models/SimpleVehicleModel.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "widgets/Labels.h"
#include "widgets/TableHost.h"
#include "cloud/sync/OriginalDatafilesDownload.h"

#include "cloud/sync/QjStore.h"
#include "import/framework/ImportedFiles.h"
#include "import/framework/ParserRegistry.h"

#include "model/channels/Channel.h"
#include "model/entities/Driver.h"
#include "model/entities/SortPredicates.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"
#include "model/storage/StoreTransaction.h"
#include "model/values/Countries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// In metres, compared with distanceTo() in setupTrackList(): an official layout 9,999 m from the
// run's GPS midpoint is listed, one 10,001 m away is not, and exactly 10,000 m still counts as
// near.
constexpr double MAX_LAYOUT_DISTANCE_M = 10000.0;

// One runner serves all windows of the process. The function-local static is created on first use,
// so the setter may run at any point of program start; until then the runner is empty and tests
// false.
RunPropertiesWindow::ImportRunner& importRunnerSlot()
{
    static RunPropertiesWindow::ImportRunner runner;
    return runner;
}

// Same scheme for the setup editor; while it is empty, on_btnEditBuild_clicked() returns without
// doing anything.
RunPropertiesWindow::SetupEditor& setupEditorSlot()
{
    static RunPropertiesWindow::SetupEditor editor;
    return editor;
}

QString notAvailableYet()
{
    return RunPropertiesWindow::tr("not available yet");
}

// A coordinate of exactly 0.0 counts as not set, and one of them is enough: latitude 0.0 with
// longitude 7.5 gives false.
bool hasPosition(Location2D const& location)
{
    return location.latitude != 0.0 && location.longitude != 0.0;
}

// Where a layout lies: its track's location, else its first GPS split point; none (invalid)
// when neither has two non-zero coordinates.
bool layoutReferencePosition(TrackLayoutRef const& layout, Location2D& position)
{
    TrackRef const track = layout->getTrack();
    if (track && hasPosition(track->getLocation())) {
        position = track->getLocation();
        return true;
    }
    LocationList const points = layout->getSplitPoints();
    if (!points.isEmpty() && hasPosition(points.first())) {
        position = points.first();
        return true;
    }
    // `position` is left as the caller passed it. setupTrackList() lists such a layout anyway,
    // since its distance cannot be judged.
    return false;
}

// A run duplicates another when both came from the same source files (equal checksum text) and
// started at the same time; never a null run.
bool isDuplicateOf(RunRef const& run, RunRef const& other)
{
    return run && other && run->getSourceFileChecksum() == other->getSourceFileChecksum()
           && run->getStartTime() == other->getStartTime();
}

// A layout without a track is looked up as AnyCountry; the world icon steps in whenever the lookup
// finds no flag.
QIcon flagOrWorld(TrackLayoutRef const& layout)
{
    TrackRef const track = layout->getTrack();
    QIcon const flag = getIconIfPresent(getCountryCode(track ? track->getCountry() : QLocale::AnyCountry));
    return flag.isNull() ? getIcon(QStringLiteral("world")) : flag;
}

} // namespace

// Call this before a window is built: setReadOnly() looks at the runner during construction to
// decide whether the Reimport button is enabled.
void RunPropertiesWindow::setImportRunner(ImportRunner runner)
{
    importRunnerSlot() = std::move(runner);
}

// The editor is looked up at each click, so setting it also reaches windows that are already open.
void RunPropertiesWindow::setSetupEditor(SetupEditor editor)
{
    setupEditorSlot() = std::move(editor);
}

// ---- construction -------------------------------------------------------------------------------

RunPropertiesWindow::RunPropertiesWindow(JyxReference<Store> const& store, JyxReference<Run> const& run,
                                         QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , run(run)
    , store(store)
{
    Q_ASSERT(run);
    // A working copy: on_btnReplaceGPSTiming_clicked() alters it, and applyChanges() writes it
    // back when it differs from what the run holds.
    splitSource = run->getSplitSource();
    buildForm();
    // Hidden but still in use: the line edit is filled below, and applyChanges() takes the setup
    // name from it.
    lineEditSetup->hide();
    btnEditBuild->hide();

    // No row has this index, so the first selection made while the combo box is filled gets past
    // the early return in on_comboCar_currentIndexChanged().
    currentVehicleIndex = -1;
    setupTrackList();

    // The "Unknown" row is added on top of the sorting proxy, not beneath it. It therefore takes
    // no part in the sorting and stays after the last vehicle whatever the vehicles are called.
    auto* vehicleSort = new QSortFilterProxyModel(this);
    vehicleSort->setSourceModel(new SimpleVehicleModel(store, this));
    vehicleSort->setSortCaseSensitivity(Qt::CaseInsensitive);
    vehicleSort->sort(0, Qt::AscendingOrder);
    comboCar->setModel(new AddUnknownProxyModel(vehicleSort, this));
    // Has to come before the setup lines below. Selecting a vehicle fires
    // on_comboCar_currentIndexChanged(), which overwrites `setup` and its name with the vehicle's
    // current setup; the run's own values are then put back over them.
    selectVehicle(run->getVehicle());
    lineEditSetup->setText(run->getSetupName());
    setup = run->getSetup();
    lineEditName->setText(run->getName());

    auto* driverSort = new QSortFilterProxyModel(this);
    driverSort->setSourceModel(new DriverModel(store, this));
    driverSort->setSortCaseSensitivity(Qt::CaseInsensitive);
    driverSort->sort(0, Qt::AscendingOrder);
    comboDriver->setModel(new AddUnknownProxyModel(driverSort, this));
    selectDriver(run->getDriver());

    QDateTime const start = run->getStartTime();
    timeStart->setTime(start.time());
    dateStart->setDate(start.date());
    lineEditTags->setText(run->getSortedTags().join(QStringLiteral(", ")));
    // Replaces the default caption "Car" from buildForm() with the word for the current mode.
    labelVehicle->setText(JyxSettings::getModeVehicleString());
    checkBoxPreferGPSDistance->setChecked(run->getPreferGPSDistance());
    bool const hasGPSDistance = run->getChannelsWithData().containsChannelsWithType(Channel::TYPE_GPS_DISTANCE);
    checkBoxPreferGPSDistance->setEnabled(hasGPSDistance);
    textEditNotes->setPlainText(run->getNotes());
    loadWorkingVideos();
    refreshVideoInputs();

    QString const userId = JyxSettings::getMostRecentUser().id;
    // Placed after the lists and videos are filled, because it reads the selected track row and
    // the working videos to set the buttons that depend on them.
    setReadOnly(QjStore::isOwnedByAnother(run.data(), userId));

    labelClearVideo->setContentsMargins(0, 0, 5, 0);
    connect(labelClearVideo, &ClickableLabel::clicked, this, &RunPropertiesWindow::on_labelClearVideo_clicked);
    updateSourceLabel();

    // The snapshot is read back from the widgets and not from the run, so a value that a widget
    // changes on being filled does not count as an edit by the user. It must follow all the
    // filling above; anything set later would be taken for a change and written on OK.
    initial.layout = getTrackLayout(comboTrack->currentIndex());
    initial.vehicle = getVehicle(comboCar->currentIndex());
    initial.driver = getDriver(comboDriver->currentIndex());
    initial.date = dateStart->date();
    initial.time = timeStart->time();
    initial.tags = lineEditTags->text();
    initial.name = lineEditName->text();
    initial.setupName = lineEditSetup->text();
    initial.setup = setup;
    initial.preferGPSDistance = checkBoxPreferGPSDistance->isChecked();
    initial.notes = textEditNotes->toPlainText();
    // From here on a change of vehicle asks before it discards a setup.
    filling = false;
}

RunPropertiesWindow::~RunPropertiesWindow() = default;

// Creates and connects the widgets but loads nothing from the run. As the signals are connected
// before the constructor fills the lists, the slots already run during filling; they must cope
// with a half-filled form, and `filling` tells on_comboCar_currentIndexChanged() not to ask
// questions then. Qt's default tab order follows the order of creation, so moving a widget here
// also moves it in the tab chain.
void RunPropertiesWindow::buildForm()
{
    setObjectName(QStringLiteral("RunPropertiesWindow"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Session Properties"));
    resize(337, 739);
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    outer->addLayout(form);

    lineEditName = new QLineEdit(this);
    form->addRow(tr("Name"), lineEditName);

    comboTrack = new QComboBox(this);
    // The form's growth policy widens just those fields whose size policy is expanding. A line
    // edit has that by default, a combo box has not.
    comboTrack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    form->addRow(tr("Track"), comboTrack);

    lblSource = new QLabel(this);
    lblSource->setAlignment(Qt::AlignCenter);
    form->addRow(tr("Timing"), lblSource);
    btnReplaceGPSTiming = new QPushButton(tr("Replace timing with GPS"), this);
    form->addRow(QString(), btnReplaceGPSTiming);

    dateStart = new QDateEdit(this);
    form->addRow(tr("Start Time"), dateStart);
    timeStart = new QTimeEdit(this);
    // Shows milliseconds, the full precision of QTime, so the start time can be edited exactly.
    timeStart->setDisplayFormat(QStringLiteral("HH:mm:ss.zzz"));
    form->addRow(QString(), timeStart);

    comboDriver = new QComboBox(this);
    form->addRow(tr("Driver"), comboDriver);

    auto* vehicleColumn = new QVBoxLayout;
    comboCar = new QComboBox(this);
    vehicleColumn->addWidget(comboCar);
    auto* setupRow = new QHBoxLayout;
    setupRow->setSpacing(3);
    lineEditSetup = new QLineEdit(this);
    btnEditBuild = new QToolButton(this);
    btnEditBuild->setText(QStringLiteral("..."));
    // Enabled by on_lineEditSetup_textChanged() once there is a setup name.
    btnEditBuild->setEnabled(false);
    setupRow->addWidget(lineEditSetup);
    setupRow->addWidget(btnEditBuild);
    vehicleColumn->addLayout(setupRow);
    labelVehicle = new QLabel(tr("Car"), this);
    form->addRow(labelVehicle, vehicleColumn);

    auto* videoRow = new QHBoxLayout;
    videoRow->setSpacing(3);
    auto* frameVideo = new QFrame(this);
    frameVideo->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QHBoxLayout(frameVideo);
    frameLayout->setSpacing(2);
    frameLayout->setContentsMargins(2, 0, 2, 0);
    labelVideoName = new QLabel(frameVideo);
    labelClearVideo = new ClickableLabel(frameVideo);
    // A cross mark where the font has one, else a heavy or a plain multiplication sign.
    labelClearVideo->setText(
        firstDrawnCharacter(labelClearVideo->font(), {QChar(0x274C), QChar(0x2716), QChar(0x00D7)}));
    frameLayout->addWidget(labelVideoName, 1);
    frameLayout->addWidget(labelClearVideo);
    btnFindVideo = new QToolButton(this);
    btnFindVideo->setText(QStringLiteral("..."));
    btnSyncVideo = new QToolButton(this);
    btnSyncVideo->setText(tr("Align"));
    videoRow->addWidget(frameVideo, 1);
    videoRow->addWidget(btnFindVideo);
    videoRow->addWidget(btnSyncVideo);
    form->addRow(tr("Video"), videoRow);

    lineEditTags = new QLineEdit(this);
    form->addRow(tr("Tags"), lineEditTags);

    auto* notesColumn = new QVBoxLayout;
    notesColumn->setSpacing(0);
    textEditNotes = new PlainTextEditWithMessage(this);
    textEditNotes->setFont(QFont(QStringLiteral("Courier New")));
    btnFillNotes = new QToolButton(this);
    btnFillNotes->setText(tr("Fill from previous session"));
    notesColumn->addWidget(textEditNotes);
    notesColumn->addWidget(textEditNotes->band());
    notesColumn->addWidget(btnFillNotes);
    form->addRow(tr("Notes"), notesColumn);

    auto* filesRow = new QHBoxLayout;
    btnCopyTo = new WaitToolButton(this);
    btnCopyTo->setText(tr("Copy To ..."));
    btnReimport = new WaitToolButton(this);
    btnReimport->setText(tr("Reimport"));
    filesRow->addWidget(btnCopyTo);
    filesRow->addWidget(btnReimport);
    form->addRow(tr("Data Files"), filesRow);

    checkBoxPreferGPSDistance = new QCheckBox(tr("Prefer GPS"), this);
    form->addRow(tr("Distance"), checkBoxPreferGPSDistance);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    outer->addWidget(buttonBox);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &RunPropertiesWindow::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &RunPropertiesWindow::on_buttonBox_rejected);
    // The signal has an int and a string overload in Qt 5, so the int one has to be picked
    // explicitly; the slot expects the row.
    connect(comboTrack, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RunPropertiesWindow::on_comboTrack_currentIndexChanged);
    connect(btnReplaceGPSTiming, &QPushButton::clicked, this, &RunPropertiesWindow::on_btnReplaceGPSTiming_clicked);
    connect(comboCar, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RunPropertiesWindow::on_comboCar_currentIndexChanged);
    connect(lineEditSetup, &QLineEdit::textChanged, this, &RunPropertiesWindow::on_lineEditSetup_textChanged);
    connect(btnEditBuild, &QToolButton::clicked, this, &RunPropertiesWindow::on_btnEditBuild_clicked);
    connect(btnFillNotes, &QToolButton::clicked, this, &RunPropertiesWindow::on_btnFillNotes_clicked);
    connect(btnCopyTo, &QToolButton::clicked, this, &RunPropertiesWindow::on_btnCopyTo_clicked);
    connect(btnReimport, &QToolButton::clicked, this, &RunPropertiesWindow::on_btnReimport_clicked);

    connect(btnFindVideo, &QToolButton::clicked, this, &RunPropertiesWindow::on_btnFindVideo_clicked);
    connect(btnSyncVideo, &QToolButton::clicked, this, &RunPropertiesWindow::on_btnSyncVideo_clicked);
    btnFindVideo->setToolTip(tr("Select video for run..."));
}

// ---- track list and timing ----------------------------------------------------------------------

QString RunPropertiesWindow::entryText(TrackLayoutRef const& layout) const
{
    // A null layout is a valid argument. Otherwise the text avoids naming the track twice: track
    // "Hill Ring" with layout "Short" gives "Hill Ring (Short)", while layout "hill ring short"
    // already begins with the track's name, ignoring case, and is shown alone. If one of the names
    // is blank, the other is used.
    if (!layout)
        return tr("Unknown");
    QString const layoutName = layout->getName().trimmed();
    TrackRef const track = layout->getTrack();
    if (!track)
        return layoutName;
    QString const trackName = track->getName().trimmed();
    if (trackName.isEmpty())
        return layoutName;
    if (layoutName.isEmpty())
        return trackName;
    if (layoutName.startsWith(trackName, Qt::CaseInsensitive))
        return layoutName;
    return QStringLiteral("%1 (%2)").arg(trackName, layoutName);
}

// Collects the candidates, filters them by distance, sorts them by their text and refills the
// combo box with "Unknown" as its last row. Official layouts far from the run are left out; the
// run's own layout and unofficial ones are listed wherever they lie.
void RunPropertiesWindow::setupTrackList()
{
    TrackLayoutRef const own = run->getTrackLayout();
    Location2D const midpoint = run->getGPSMidpoint();
    QList<TrackLayoutRef> candidates = store ? store->getTrackLayoutsForParserType(run->getParserType())
                                             : QList<TrackLayoutRef>();
    // The run's own layout is always offered, also when the query does not return it (a layout
    // of another platform or a removed one): otherwise "OK" would move the run to the first row.
    if (own && !candidates.contains(own))
        candidates.append(own);

    // A run without a usable GPS midpoint cannot be compared by distance, so nothing is filtered
    // out.
    bool const everyCandidate = midpoint.latitude == 0.0 || midpoint.longitude == 0.0;
    QList<QPair<QString, TrackLayoutRef>> entries;
    for (TrackLayoutRef const& layout : candidates) {
        if (!layout)
            continue;
        // The distance is worked out just for official layouts that are not the run's own. With a
        // known midpoint, an unofficial layout 500 km away is listed, an official one at the same
        // place is not.
        bool listed = everyCandidate || layout == own || !layout->isOfficial();
        if (!listed) {
            Location2D position;
            listed = !layoutReferencePosition(layout, position)
                     || position.distanceTo(midpoint) <= MAX_LAYOUT_DISTANCE_M;
        }
        if (listed)
            entries.append(qMakePair(entryText(layout), layout));
    }
    // Stable, so layouts with equal texts keep the order in which the store returned them.
    std::stable_sort(entries.begin(), entries.end(), [](auto const& a, auto const& b) {
        return stringsLessThanByCaseInsensitiveLocaleAware(a.first, b.first);
    });

    // Clearing, adding and selecting would each fire currentIndexChanged. The signals are held
    // back until the run's row is selected, and the slot is then called once by hand.
    comboTrack->blockSignals(true);
    comboTrack->clear();
    int ownRow = -1;
    for (auto const& entry : entries) {
        TrackLayoutRef const& layout = entry.second;
        QIcon const icon = layout->isOfficial() ? getIcon(QStringLiteral("linked")) : flagOrWorld(layout);
        comboTrack->addItem(icon, entry.first, QVariant::fromValue(layout));
        if (layout == own)
            ownRow = comboTrack->count() - 1;
    }
    // Holds a null layout, which is what getTrackLayout() returns for it. Added after sorting, so
    // it stays last, and selected when the run has no layout.
    comboTrack->addItem(getIcon(QStringLiteral("world")), tr("Unknown"), QVariant::fromValue(TrackLayoutRef()));
    if (!own)
        ownRow = comboTrack->count() - 1;
    comboTrack->setCurrentIndex(qMax(0, ownRow));
    comboTrack->blockSignals(false);
    // Needed because the blocked signals never reached the slot: without this call the GPS timing
    // button would keep its state from buildForm().
    on_comboTrack_currentIndexChanged(comboTrack->currentIndex());
}

// Null for the "Unknown" row, and also for row -1, where itemData() gives an invalid variant and
// value() a default-constructed reference. Callers must check for null.
TrackLayoutRef RunPropertiesWindow::getTrackLayout(int row) const
{
    return comboTrack->itemData(row, Qt::UserRole).value<TrackLayoutRef>();
}

// The entity is read through the proxies by role, so the result fits the row as it is sorted now.
// Null means no driver.
DriverRef RunPropertiesWindow::getDriver(int row) const
{
    return comboDriver->itemData(row, DriverModel::DriverRole).value<DriverRef>();
}

VehicleRef RunPropertiesWindow::getVehicle(int row) const
{
    return comboCar->itemData(row, SimpleVehicleModel::VehicleRole).value<VehicleRef>();
}

// Judges the layout selected in the form, which may differ from the one stored in the run.
bool RunPropertiesWindow::trackHasGPSReceiver() const
{
    TrackLayoutRef const layout = getTrackLayout(comboTrack->currentIndex());
    return layout && layout->getStartFinishReceiver() == TrackReceiver::GPS;
}

// Looks at the split source stored in the run; a replacement pending in `splitSource` is not
// considered.
bool RunPropertiesWindow::runHasMagnetReceiver()
{
    return run->getSplitSource().info.startFinishReceiver == TrackReceiver::MAGNET;
}

// Sets the text, visibility and enabled state of the GPS timing button for the layout in `row`.
// Besides being the slot of the combo box it is called directly by setupTrackList() and
// setReadOnly(), so it must stay free of side effects on the run.
void RunPropertiesWindow::on_comboTrack_currentIndexChanged(int row)
{
    SplitSource const stored = run->getSplitSource();
    btnReplaceGPSTiming->setText(stored.info.startFinishReceiver == TrackReceiver::GPS
                                     ? tr("Recalculate GPS times")
                                     : tr("Replace timing with GPS"));
    TrackLayoutRef const layout = getTrackLayout(row);
    // Without a layout timed by GPS there are no GPS split points to calculate with, so the button
    // disappears altogether.
    if (!layout || layout->getStartFinishReceiver() != TrackReceiver::GPS) {
        btnReplaceGPSTiming->setEnabled(false);
        btnReplaceGPSTiming->hide();
        return;
    }
    btnReplaceGPSTiming->show();
    // Enabled when a calculation could change something: the layout's split points differ from the
    // stored ones, or the stored type is 1, which is the type shown as "Original". A run of type 2
    // with the same points shows the button disabled.
    btnReplaceGPSTiming->setEnabled(!readOnly
                                    && (layout->getSplitPoints() != stored.info.splitPoints || stored.type == 1));
}

// Prepares the new timing in the working copy; the run itself is changed in applyChanges(), so
// Cancel drops it.
void RunPropertiesWindow::on_btnReplaceGPSTiming_clicked()
{
    TrackLayoutRef const layout = getTrackLayout(comboTrack->currentIndex());
    if (!layout)
        return;
    // Starts again from the stored source, so a second click after choosing another layout keeps
    // nothing of the first attempt.
    splitSource = run->getSplitSource();
    splitSource.type = 2;
    splitSource.info.splitPoints = layout->getSplitPoints();
    splitSource.info.splitReceiver = layout->getSplitReceiver();
    splitSource.info.startFinishReceiver = layout->getStartFinishReceiver();
    updateSourceLabel();
    // Stays disabled until on_comboTrack_currentIndexChanged() runs again, because another click
    // with the same layout would give the same result.
    btnReplaceGPSTiming->setEnabled(false);
}

// Describes the working copy, not the stored source, so a pending replacement shows at once. Type
// 1 with receiver 2 reads "Original GPS splits"; after a click on the GPS timing button type 2
// makes it "Recalculated GPS splits". Any other type also reads "Recalculated".
void RunPropertiesWindow::updateSourceLabel()
{
    QString receiver;
    switch (splitSource.info.startFinishReceiver) {
    case 0:
        //: Ex: Original splits of unknown origin
        receiver = tr("splits of unknown origin");
        break;
    case 1:
        //: Ex: Recalculated magnet splits
        receiver = tr("magnet splits");
        break;
    case 2:
        //: Ex: Recalculated GPS splits
        receiver = tr("GPS splits");
        break;
    case 3:
        //: Ex: Original IR splits
        receiver = tr("IR splits");
        break;
    case 4:
        //: Ex: Original loop splits
        receiver = tr("loop splits");
        break;
    // An unlisted receiver leaves the text empty, so the label shows just the first word.
    default:
        break;
    }
    //: Ex: Original GPS splits
    QString const original = tr("Original %0");
    //: Ex: Recalculated magnet splits
    QString const recalculated = tr("Recalculated %0");
    QString text = splitSource.type == 1 ? original : recalculated;
    lblSource->setText(text.replace(QStringLiteral("%0"), receiver));
}

// ---- vehicle, driver, notes ------------------------------------------------------------------------

void RunPropertiesWindow::selectVehicle(VehicleRef const& vehicle)
{
    for (int row = 0; row < comboCar->count(); ++row) {
        if (getVehicle(row).data() == vehicle.data()) {
            comboCar->setCurrentIndex(row);
            return;
        }
    }
}

void RunPropertiesWindow::selectDriver(DriverRef const& driver)
{
    // As for vehicles: a null driver selects "Unknown", and a driver missing from the list leaves
    // the selection alone.
    for (int row = 0; row < comboDriver->count(); ++row) {
        if (getDriver(row).data() == driver.data()) {
            comboDriver->setCurrentIndex(row);
            return;
        }
    }
}

// Replaces the working setup with that of the newly chosen vehicle, after asking if a setup would
// be lost. `currentVehicleIndex` holds the last accepted row and lets the slot go back to it.
void RunPropertiesWindow::on_comboCar_currentIndexChanged(int row)
{
    if (row == currentVehicleIndex)
        return;
    // Filling the form never asks: the run's own setup is loaded after the vehicle anyway.
    if (!filling && !setup.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        tr("This will override your current setup. Do you want me to continue?"),
                        QMessageBox::Yes | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Yes) {
            // Fires this slot again with the old row, which equals `currentVehicleIndex` and
            // returns at once; the user is not asked a second time.
            comboCar->setCurrentIndex(currentVehicleIndex);
            return;
        }
    }
    // Recorded only after the question, since a refusal still needs the previous row.
    currentVehicleIndex = row;
    VehicleRef const vehicle = getVehicle(row);
    if (!vehicle) {
        // With "Unknown" chosen there is no setup left to lose, so picking a vehicle next asks
        // nothing.
        setup.clear();
        lineEditSetup->clear();
        lineEditSetup->setEnabled(false);
        btnEditBuild->setEnabled(false);
        return;
    }
    setup = vehicle->getCurrentSetup();
    // The setup is named by the date in the form, not the stored date of the run, so an edited
    // start date is taken into account.
    lineEditSetup->setText(
        QStringLiteral("%1 %2").arg(tr("Setup on"), QLocale::system().toString(dateStart->date(), QLocale::ShortFormat)));
}

void RunPropertiesWindow::on_lineEditSetup_textChanged()
{
    btnEditBuild->setEnabled(!lineEditSetup->text().isEmpty());
}

void RunPropertiesWindow::on_btnEditBuild_clicked()
{
    VehicleRef const vehicle = getVehicle(comboCar->currentIndex());
    SetupEditor const& editor = setupEditorSlot();
    if (!vehicle || !editor)
        return;
    // The editor works on a copy. If it returns false, `setup` and its name stay as they were.
    QMap<QString, QString> edited = setup;
    if (!editor(vehicle, edited, this))
        return;
    setup = edited;
    // Named after the first stored setup it equals, else plainly "Setup".
    QString name = QStringLiteral("Setup");
    // The map is walked in key order, so when several stored setups have equal contents the
    // alphabetically first name wins. A match called "Wet" gives "Wet on" followed by the form's
    // date.
    QMap<QString, QMap<QString, QString>> const stored = vehicle->getSetups();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        if (it.value() == setup) {
            name = it.key();
            break;
        }
    }
    lineEditSetup->setText(
        QStringLiteral("%1 on %2").arg(name, QLocale::system().toString(dateStart->date(), QLocale::ShortFormat)));
}

// Looks up the previous session by the track, driver and start time now in the form, so unsaved
// edits of these count. The notes go into the editor and reach the run through applyChanges().
void RunPropertiesWindow::on_btnFillNotes_clicked()
{
    TrackLayoutRef const layout = getTrackLayout(comboTrack->currentIndex());
    if (!layout) {
        textEditNotes->setMessage(tr("Please select a track first."));
        return;
    }
    DriverRef const driver = getDriver(comboDriver->currentIndex());
    // The run itself is passed along with the time. Without a store the result is null and is
    // handled like "no earlier session".
    RunRef const previous = store ? store->getMostRecentSession(layout, driver, formStartTime(), run) : RunRef();
    if (!previous) {
        textEditNotes->setMessage(tr("There is no earlier session."));
        // Puts the run's stored notes back, so text filled in by an earlier click for another
        // track or driver does not remain.
        textEditNotes->setPlainText(run->getNotes());
    } else if (previous->getNotes().isEmpty()) {
        textEditNotes->setMessage(tr("Threre are no previous notes."));
        textEditNotes->setPlainText(run->getNotes());
    } else {
        //: as in "From just now" or "From 10 minutes ago"
        textEditNotes->setMessage(tr("from %0").replace(QStringLiteral("%0"), agoText(previous->getStartTime())));
        textEditNotes->setPlainText(previous->getNotes());
    }
}

// ---- read-only and applying -------------------------------------------------------------------------

void RunPropertiesWindow::setReadOnly(bool value)
{
    readOnly = value;
    for (QWidget* widget : std::initializer_list<QWidget*>{btnEditBuild, comboCar, comboDriver, comboTrack, dateStart,
                                                         lineEditName, lineEditSetup, lineEditTags, timeStart,
                                                         textEditNotes, btnFillNotes, labelClearVideo})
        widget->setEnabled(!value);
    bool const hasGPSDistance = run->getChannelsWithData().containsChannelsWithType(Channel::TYPE_GPS_DISTANCE);
    // Also needs a GPS distance channel with data; without one there is nothing to prefer.
    // applyChanges() skips the check box while it is disabled.
    checkBoxPreferGPSDistance->setEnabled(!value && hasGPSDistance);
    // The state of the GPS timing button depends on `readOnly`, which has just changed, so it is
    // worked out again although the track is the same.
    on_comboTrack_currentIndexChanged(comboTrack->currentIndex());
    // Re-importing replaces the run: never for another user's run.
    btnReimport->setEnabled(!value && bool(importRunnerSlot()));
    btnReimport->setToolTip(importRunnerSlot() ? QString() : notAvailableYet());
    btnFindVideo->setEnabled(!value);
    refreshVideoInputs();
    if (value)
        btnEditBuild->setEnabled(false);
}

QDateTime RunPropertiesWindow::formStartTime() const
{
    // Date and time come from separate widgets and are joined as local time.
    return QDateTime(dateStart->date(), timeStart->time(), Qt::LocalTime);
}

// Splits at commas, trims each part and drops empty ones; the set removes repeats. "wet, ,
// dry,wet" gives the two tags "wet" and "dry".
QSet<QString> RunPropertiesWindow::formTags() const
{
    QSet<QString> tags;
    for (QString const& part : lineEditTags->text().split(QLatin1Char(','))) {
        QString const tag = part.trimmed();
        if (!tag.isEmpty())
            tags.insert(tag);
    }
    return tags;
}

// Writes the changed fields in one store transaction. Fields are compared with `initial`, not with
// the run, so a value the user did not touch is not written over one that changed in the run while
// the window was open. Returns false, after a message, if an exception stopped the writing.
bool RunPropertiesWindow::applyChanges()
{
    if (readOnly)
        return true; // another user's run: nothing of it is ours to write
    try {
        inStoreTransaction(store, "RunPropertiesWindow:apply", [this] {
            // Two tests: the text must have been edited, and it must mean something else. Turning
            // "a, b" into "b,a" writes nothing, because the sets are equal.
            if (lineEditTags->text() != initial.tags && formTags() != run->getTags())
                run->setTags(formTags());
            // Entries are compared by the entity they hold: rows may move while the lists follow
            // the store.
            if (getTrackLayout(comboTrack->currentIndex()) != initial.layout)
                run->setTrackLayout(getTrackLayout(comboTrack->currentIndex()));
            if (getVehicle(comboCar->currentIndex()) != initial.vehicle)
                run->setVehicle(getVehicle(comboCar->currentIndex()));
            if (getDriver(comboDriver->currentIndex()) != initial.driver)
                run->setDriver(getDriver(comboDriver->currentIndex()));
            // The date and time edits read back what they were given; only an edit of either
            // writes, so a start time in a repeated hour is not moved to its other offset.
            if (dateStart->date() != initial.date || timeStart->time() != initial.time)
                run->setStartTime(formStartTime());
            // Choosing another vehicle has already loaded that vehicle's setup here, so a change
            // of vehicle writes its setup too if it differs.
            if (setup != initial.setup)
                run->setSetup(setup);
            if (lineEditSetup->text() != initial.setupName)
                run->setSetupName(lineEditSetup->text());
            if (lineEditName->text() != initial.name)
                run->setName(lineEditName->text());
            if (checkBoxPreferGPSDistance->isEnabled() && checkBoxPreferGPSDistance->isChecked() != initial.preferGPSDistance)
                run->setPreferGPSDistance(checkBoxPreferGPSDistance->isChecked());
            // Compared with the run because `splitSource` began as a copy of its source. The new
            // source has to be set before the split times are recalculated from it.
            if (!(splitSource == run->getSplitSource())) {
                run->setSplitSource(splitSource);
                run->recalculateSplitTimes();
            }
            if (textEditNotes->toPlainText() != initial.notes)
                run->setNotes(textEditNotes->toPlainText());
            // The list is not compared; the flag is set by the slots that choose, align or clear
            // videos.
            if (videosChanged)
                workingVideos.applyToRun(run);
        });
    } catch (std::exception const& error) {
        // The exception may have come after some setters had already run, so the cache is cleared
        // before the user is told.
        if (store)
            store->clearCache();
        // The program's own exceptions carry their text in getMessage(); others are logged with
        // what().
        auto const* own = dynamic_cast<Exception const*>(&error);
        qWarning().noquote() << "Session properties not saved:" << (own ? own->getMessage() : QString::fromLocal8Bit(error.what()));
        QMessageBox::warning(this, tr("Session Properties"),
                             tr("The changes could not be saved; the session was left as it was."));
        return false;
    }
    return true;
}

void RunPropertiesWindow::on_buttonBox_accepted()
{
    applyChanges();
    // Closes with 0, the same result as on Cancel and after a reimport, so exec() does not tell a
    // caller whether something was saved.
    done(0);
}

void RunPropertiesWindow::on_buttonBox_rejected()
{
    done(0);
}

// ---- videos -------------------------------------------------------------------------------------

void RunPropertiesWindow::loadWorkingVideos()
{
    workingVideos.clear();
    for (VideoRef const& video : run->getDefaultVideos())
        workingVideos.insert(WorkingVideo(video));
}

// Must be called after each change to `workingVideos`, as nothing announces one. The first video
// gives its file name to the label, and aligning also needs that file to exist on disk.
void RunPropertiesWindow::refreshVideoInputs()
{
    QList<WorkingVideo> const videos = workingVideos.getSpecificVideos(Video::DEFAULT_SPECIFIER);
    labelVideoName->setText(videos.isEmpty() ? QString() : videos.first().path.fileName());
    btnSyncVideo->setEnabled(!readOnly && !videos.isEmpty() && videos.first().path.isFile());
}

void RunPropertiesWindow::on_btnFindVideo_clicked()
{
    if (readOnly)
        return;
    QList<WorkingVideo> const videos = workingVideos.getSpecificVideos(Video::DEFAULT_SPECIFIER);
    QString const current = videos.isEmpty() ? QString() : videos.first().path.absoluteFilePath();
    QString const chosen = VideoManagement::chooseVideoFile(this, current);
    // An empty path means nothing was chosen. Choosing the same file again is ignored too, which
    // keeps the working list as it is, including an alignment made before.
    if (!chosen.isEmpty() && chosen != current) {
        // The whole list is replaced, not added to, by the chapters found for the chosen file.
        workingVideos = VideoManagement::chaptersOf(chosen, run->getParserType());
        videosChanged = true;
    }
    refreshVideoInputs();
}

void RunPropertiesWindow::on_btnSyncVideo_clicked()
{
    if (readOnly)
        return;
    VideoSyncDialog dialog(store, run, workingVideos, nullptr);
    // The dialog's list is taken over on acceptance; otherwise the working list stays.
    if (dialog.exec() == QDialog::Accepted) {
        workingVideos = dialog.videos;
        videosChanged = true;
        refreshVideoInputs();
    }
}

void RunPropertiesWindow::on_labelClearVideo_clicked()
{
    if (readOnly)
        return;
    // Tested before the list is emptied. Clearing an empty list is no change, so OK then writes no
    // videos.
    if (!workingVideos.isEmpty())
        videosChanged = true;
    workingVideos.clear();
    refreshVideoInputs();
}

// ---- source files ---------------------------------------------------------------------------------

QString RunPropertiesWindow::getBackupPath() const
{
    // An empty result means that no source files are present for this checksum; the download uses
    // it to check whether files really arrived.
    QFileInfoList const files = SourceFilesArchive::sourceFiles(run->getSourceFileChecksum());
    if (files.isEmpty())
        return QString();
    return sourceFileFolder(run->getSourceFileChecksum());
}

void RunPropertiesWindow::handleMissingSourceFiles()
{
    QMessageBox::warning(this, tr("Original files not found"),
                         tr("I'm sorry, I'm unable to locate the original files for this data."));
}

// Called by the copy and reimport slots when they find no usable files. It starts a download and
// returns; on success the completion handler clicks `button` again, and that slot then finds the
// files and carries on.
void RunPropertiesWindow::handleDownloadOriginalDatafiles(WaitToolButton* button)
{
    // The cast gives null for a store that is not a cloud store, as it does for no store at all.
    JyxReference<QjStore> const cloudStore = store.dynamicCast<QjStore>();
    if (!cloudStore || sourceFilesFetched) {
        // No cloud copy to fetch, or it was fetched already and still holds nothing usable.
        handleMissingSourceFiles();
        return;
    }
    auto reportError = [this](QString const& text) {
        QMessageBox::warning(this, tr("Download Error"),
                             tr("I'm sorry, I'm unable to download the original files for this data")
                                 + QStringLiteral(": %1").arg(text));
    };
    // Both buttons are disabled, since both may need the same files and a second click would start
    // a second download.
    btnReimport->setEnabled(false);
    btnCopyTo->setEnabled(false);
    button->startWaiting();
    QString const toolTip = button->toolTip();
    button->setToolTip(tr("Downloading original files") + QStringLiteral("..."));
    OriginalDatafilesDownload* const download = cloudStore->downloadOriginalDatafiles(run);
    // The handle is the store's child: it goes once ended, also when this window closed first.
    connect(download, &OriginalDatafilesDownload::downloadComplete, download, &QObject::deleteLater);
    // A download can fail while being started. The error is then handled here, before the handler
    // below is connected.
    if (!download->errorText.isEmpty()) {
        button->stopWaiting();
        button->setToolTip(toolTip);
        // The text is copied out before the handle is handed over for deletion.
        QString const error = download->errorText;
        download->deleteLater();
        reportError(error);
        return;
    }
    // With the window as context object Qt drops this connection when the window is destroyed, so
    // the handler cannot run on a dead window. The handle is still valid here, although
    // deleteLater was connected first, because that deletion waits for the event loop.
    connect(download, &OriginalDatafilesDownload::downloadComplete, this, [=] {
        button->stopWaiting();
        button->setToolTip(toolTip);
        if (!download->errorText.isEmpty()) {
            reportError(download->errorText);
            return;
        }
        // A download without an error may still have brought no files, so the folder is checked as
        // well.
        if (getBackupPath().isEmpty()) {
            handleMissingSourceFiles();
            return;
        }
        // Set before the click below. If the clicked slot still finds nothing usable, it returns
        // to this method, which then reports the files as missing and does not download them again
        // and again.
        sourceFilesFetched = true;
        // Has to come before click(), which does nothing on a disabled button.
        btnReimport->setEnabled(!readOnly && bool(importRunnerSlot()));
        btnCopyTo->setEnabled(true);
        button->click();
    });
}

void RunPropertiesWindow::on_btnCopyTo_clicked()
{
    QFileInfoList const files = SourceFilesArchive::sourceFiles(run->getSourceFileChecksum());
    if (files.isEmpty()) {
        handleDownloadOriginalDatafiles(btnCopyTo);
        return;
    }
    // Quotation marks are removed for the file name: a run named Heat "A" is suggested as Heat
    // A.zip. A name that is empty afterwards becomes "Session".
    QString name = run->getName().remove(QLatin1Char('"'));
    if (name.isEmpty())
        name = tr("Session");
    QString const suggested = QDir(JyxUserSettings::getCopyRunDataToDir()).filePath(name + QStringLiteral(".zip"));
    QString const target = QFileDialog::getSaveFileName(this, tr("Save data files to ..."), suggested,
                                                        tr("Zip File (*.zip)"), nullptr,
                                                        QFileDialog::DontUseNativeDialog);
    if (target.isEmpty())
        return;
    // The folder is remembered before writing, so the next dialog starts there even if this zip
    // fails.
    JyxUserSettings::setCopyRunDataToDir(QFileInfo(target).absolutePath());
    if (!SourceFilesArchive::writeZip(files, target)) {
        QMessageBox::warning(this, tr("Unable to copy files"), tr("Sorry, I was unable to copy your files."));
        return;
    }
    SourceFilesArchive::reveal(target);
}

// Imports the source files of the run again and removes the runs this replaces. It takes effect at
// once and then closes the window without applyChanges(), so other edits in the form are not
// saved.
void RunPropertiesWindow::on_btnReimport_clicked()
{
    if (readOnly || !importRunnerSlot())
        return;
    QStringList paths;
    for (QFileInfo const& file : SourceFilesArchive::sourceFiles(run->getSourceFileChecksum())) {
        // Files that no parser accepts are skipped. If none is left, a download is tried, just as
        // when no files exist.
        if (canParseFile(file))
            paths.append(file.absoluteFilePath());
    }
    if (paths.isEmpty()) {
        handleDownloadOriginalDatafiles(btnReimport);
        return;
    }
    // Must be collected before the import: the new runs come from the same files, and a later
    // query by checksum could return them as well and have them removed.
    RunList const collected = store ? store->getRuns(run->getSourceFileChecksum()) : RunList();
    RunSet const imported = importRunnerSlot()(store, paths, this);
    // An import that brought nothing leaves the old runs alone. The signal comes after the
    // removal, so receivers meet the final state.
    if (!imported.isEmpty()) {
        removeReplacedRuns(run, collected, imported, this);
        emit runsImported(imported);
    }
    done(0);
}

// Decides which old runs go after a reimport and returns whether one was removed. `imported` must
// not be empty, which the caller checks: with both lists empty the counts would match and the
// edited run would be removed without a replacement.
bool RunPropertiesWindow::removeReplacedRuns(RunRef const& edited, RunList const& collected, RunSet const& imported,
                                             QWidget* parent)
{
    // Equal counts are taken as a full replacement: with 3 runs collected and 3 imported, all 3
    // old ones go. With 3 collected and 2 imported, at most the edited run goes, and only if one
    // of the new runs matches its checksum and start time.
    if (imported.size() == collected.size()) {
        for (RunRef const& old : collected) {
            if (!old->isRemoved())
                old->remove();
        }
        // The edited run may be missing from `collected`, for instance without a store. If the
        // loop has removed it already, the check prevents a second removal.
        if (!edited->isRemoved())
            edited->remove();
        return true;
    }
    // The counts differ: only a run the import provably replaced may go.
    bool const replaced = std::any_of(imported.cbegin(), imported.cend(),
                                      [&edited](RunRef const& fresh) { return isDuplicateOf(fresh, edited); });
    if (replaced) {
        edited->remove();
        QMessageBox::warning(parent, tr("Did not remove duplicate files"),
                             tr("I'm sorry, I couldn't be positive that I was going to clean up the correct files. "
                                "I have removed this run, but there may be others that have been duplicated."));
        return true;
    }
    // None of the new runs matches the edited one, so the old runs stay; a run listed twice can
    // still be removed by hand, a lost one cannot be restored here.
    QMessageBox::warning(parent, tr("Did not remove duplicate files"),
                         tr("I'm sorry, I couldn't be positive that I was going to clean up the correct files. "
                            "I have removed nothing, so this run may now be listed twice."));
    return false;
}
