/*
 * Shows the box configurations of one volume as editable rows, reads them from its box files and
 * writes them back. Loading remembers the channels and the device, then parks each configuration
 * in m_pending or, once the widgets exist, adds a row; build() turns the parked ones into rows.
 * New, copied and loaded rows all pass through connectNewBoxConfigurationItem(), which wires their
 * signals to the handlers here. m_loadedFiles ties loading to saving: it names the files that a
 * save backs up and may remove, so loadConfigurations() has to come before saveConfigurations().
 */
#include "FemloxConfigurationList.h"

#include "FemloxConfigurationListItem.h"
#include "FemloxConfigurationWidget.h"
#include "SensorConfigurationMenu.h"
#include "devices/dramo/SetupFolder.h"
#include "model/foundation/JyxDataStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace DramoSensors;

namespace {

QString const FACTORY_FILE = QStringLiteral("Femlox_Factory.bin");

// Opens a box file for reading; never through a link.
bool openBox(QString const& path, QFile* file)
{
    // isFile() follows links, so a link to a regular file would pass that test alone; the separate
    // isSymLink() test turns it away.
    QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    file->setFileName(path);
    return file->open(QIODevice::ReadOnly);
}

} // namespace

namespace {

ResizingListWidget* makeRowList(QWidget* parent, char const* name)
{
    auto* list = new ResizingListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setDropIndicatorShown(false);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setResizeMode(QListView::Adjust);
    // QListView may then take one row's size as the size of all, so the rows must share the same
    // height.
    list->setUniformItemSizes(true);
    list->setAttribute(Qt::WA_MacShowFocusRect, false);
    list->viewport()->setAutoFillBackground(false); // transparent: the rows lie on the tab
    return list;
}

} // namespace

FemloxConfigurationList::FemloxConfigurationList(QWidget* parent)
    : QWidget(parent)
{
    // build() casts layout() back to QVBoxLayout without a check, so the layout must exist from
    // construction on and keep this type.
    new QVBoxLayout(this);
}

void FemloxConfigurationList::ensureBuilt() const
{
    if (!m_built)
        const_cast<FemloxConfigurationList*>(this)->build();
}

void FemloxConfigurationList::showEvent(QShowEvent* event)
{
    ensureBuilt();
    QWidget::showEvent(event);
}

void FemloxConfigurationList::build()
{
    // Set before anything else: adding rows and updateListVisibility() call ensureBuilt() again,
    // which would otherwise start a second build from inside this one.
    m_built = true;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    m_stackedWidget = new QStackedWidget(this);
    m_pageList = new QWidget(m_stackedWidget);
    auto* listLayout = new QVBoxLayout(m_pageList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_listConfigurations = makeRowList(m_pageList, "listConfigurations");
    listLayout->addWidget(m_listConfigurations);
    listLayout->addStretch(1);
    m_pageLabel = new QWidget(m_stackedWidget);
    auto* labelLayout = new QVBoxLayout(m_pageLabel);
    auto* label = new QLabel(tr("Click one of the \"Add new\" buttons below to configure a new Femlox."), m_pageLabel);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    labelLayout->addWidget(label);
    m_stackedWidget->addWidget(m_pageList);
    m_stackedWidget->addWidget(m_pageLabel);
    layout->addWidget(m_stackedWidget, 1);

    auto* footer = new QWidget(this);
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame(footer);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    footerLayout->addWidget(line);
    m_listNewConfigurations = makeRowList(footer, "listNewConfigurations");
    m_listNewConfigurations->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listNewConfigurations->setAutoScroll(false);
    footerLayout->addWidget(m_listNewConfigurations);
    layout->addWidget(footer);

    m_listConfigurations->animationTime = 200;
    m_listNewConfigurations->animationTime = -1;
    // The "Add New" rows must exist before a configuration row is connected, because a row's
    // serialNumberChanged leads to updateAddButtonAvailability(), which uses m_newItem.
    loadNewConfigurationWidgets();
    // Each parked configuration becomes one row, with m_channels as the latest load left it. From
    // now on m_built sends loaded files straight to rows, so m_pending stays empty.
    QList<FemloxBoxConfiguration> const pending = m_pending;
    m_pending.clear();
    for (FemloxBoxConfiguration const& box : pending)
        connectNewBoxConfigurationItem(new FemloxConfigurationListItem(box, m_channels, m_listConfigurations));
    updateListVisibility();
}

ResizingListWidget* FemloxConfigurationList::rowList() const
{
    ensureBuilt();
    return m_listConfigurations;
}

FemloxConfigurationListNewItem* FemloxConfigurationList::newSerialRow() const
{
    ensureBuilt();
    return m_newItem;
}

FemloxConfigurationListNewItem* FemloxConfigurationList::newAnyRow() const
{
    ensureBuilt();
    return m_newAnyItem;
}

void FemloxConfigurationList::loadNewConfigurationWidgets()
{
    m_newItem = new FemloxConfigurationListNewItem(false, m_listNewConfigurations);
    m_newAnyItem = new FemloxConfigurationListNewItem(true, m_listNewConfigurations);
    connect(m_newItem, &FemloxConfigurationListNewItem::addNewClicked, this,
        &FemloxConfigurationList::handleNewConfigurationClicked);
    connect(m_newItem, &FemloxConfigurationListNewItem::serialNumberChanged, this,
        &FemloxConfigurationList::updateAddButtonAvailability);
    // The Any row has no number to type, so it takes no part in the clash check and can be used
    // repeatedly; hasMultipleWildcardConfigurations() finds the surplus.
    connect(m_newAnyItem, &FemloxConfigurationListNewItem::addNewClicked, this,
        &FemloxConfigurationList::handleNewAnyConfigurationClicked);
    m_listNewConfigurations->addWidget(m_newAnyItem);
    m_listNewConfigurations->addWidget(m_newItem);
}

int FemloxConfigurationList::rowCount() const
{
    ensureBuilt();
    return m_listConfigurations->count();
}

FemloxConfigurationListItem* FemloxConfigurationList::getListItem(int row) const
{
    ensureBuilt();
    // The cast gives null for a widget that is not a configuration row, so callers test the result
    // before using it.
    return qobject_cast<FemloxConfigurationListItem*>(m_listConfigurations->getWidget(row));
}

bool FemloxConfigurationList::showsHint() const
{
    ensureBuilt();
    return m_stackedWidget->currentWidget() == m_pageLabel;
}

void FemloxConfigurationList::updateListVisibility()
{
    ensureBuilt();
    m_stackedWidget->setCurrentWidget(rowCount() > 0 ? m_pageList : m_pageLabel);
}

QList<FemloxBoxConfiguration> FemloxConfigurationList::configurations() const
{
    QList<FemloxBoxConfiguration> boxes;
    for (int row = 0; row < rowCount(); ++row)
        if (FemloxConfigurationListItem* item = getListItem(row))
            boxes.append(item->box());
    return boxes;
}

void FemloxConfigurationList::setConfigurations(QList<FemloxBoxConfiguration> const& configurations)
{
    // Building first turns parked configurations into rows, which are then removed with the
    // others. m_loadedFiles is kept, so the next save still removes a loaded file that no new
    // configuration writes.
    ensureBuilt();
    while (rowCount() > 0)
        m_listConfigurations->removeWidget(m_listConfigurations->getWidget(0));
    for (FemloxBoxConfiguration const& box : configurations)
        connectNewBoxConfigurationItem(new FemloxConfigurationListItem(box, m_channels, m_listConfigurations));
    updateListVisibility();
}

void FemloxConfigurationList::connectNewBoxConfigurationItem(FemloxConfigurationListItem* item)
{
    ensureBuilt();
    // The item's constructor has emitted serialNumberChanged before these connections exist, so
    // adding a row does not itself refresh the "Add New" button; the serial row does that when it
    // clears a typed number after the click.
    connect(item, &FemloxConfigurationListItem::copyRequested, this, &FemloxConfigurationList::handleConfigurationCopy);
    connect(item, &FemloxConfigurationListItem::deleteRequested, this,
        &FemloxConfigurationList::handleConfigurationDelete);
    connect(item, &FemloxConfigurationListItem::serialNumberChanged, this,
        &FemloxConfigurationList::updateAddButtonAvailability);
    m_listConfigurations->addWidget(item);
    updateListVisibility();
}

void FemloxConfigurationList::handleNewAnyConfigurationClicked()
{
    addBoxConfigurationItem(SERIAL_ANY);
}

void FemloxConfigurationList::handleNewConfigurationClicked()
{
    addBoxConfigurationItem(m_newItem->getSerialNumber());
}

void FemloxConfigurationList::handleConfigurationCopy()
{
    // sender() is the row whose "Copy" was pressed. If the cast fails, the null source yields a
    // row with no ports copied.
    auto* source = qobject_cast<FemloxConfigurationListItem*>(sender());
    addBoxConfigurationItem(source);
}

void FemloxConfigurationList::handleConfigurationDelete()
{
    auto* item = qobject_cast<FemloxConfigurationListItem*>(sender());
    if (!item)
        return;
    // Only the row goes now; its file stays on the volume until a save finds that no row writes
    // it. The button is refreshed after the removal so that the freed number counts as available.
    m_listConfigurations->removeWidget(item);
    updateListVisibility();
    updateAddButtonAvailability();
}

void FemloxConfigurationList::updateAddButtonAvailability()
{
    unsigned short typed = m_newItem->getSerialNumber();
    bool allDiffer = true;
    // validateSerialNumber() stands before && because it also recolours the row and must run for
    // every one. With rows 12 and 40 and 40 typed, row 12 is cleared, row 40 turns pink and the
    // button is disabled.
    for (int row = 0; row < rowCount(); ++row)
        if (FemloxConfigurationListItem* item = getListItem(row))
            allDiffer = item->validateSerialNumber(typed) && allDiffer;
    m_newItem->setAddEnabled(allDiffer || typed == SERIAL_NONE);
}

unsigned short FemloxConfigurationList::serialNumberOfFileName(QString const& fileName)
{
    static QRegularExpression const boxFile(QStringLiteral("^Femlox_([0-9]{5})\\.bin$"));
    if (fileName == QLatin1String("Femlox_Default.bin"))
        return SERIAL_ANY;
    QRegularExpressionMatch match = boxFile.match(fileName);
    if (!match.hasMatch())
        return SERIAL_NONE;
    // Five digits can exceed 16 bits, so the range is checked before narrowing: "Femlox_00012.bin"
    // gives 12, while "Femlox_70000.bin" gives SERIAL_NONE instead of the 4464 a bare cast would
    // produce.
    int serialNumber = match.captured(1).toInt();
    return isSerialNumberValid(serialNumber) ? static_cast<unsigned short>(serialNumber) : SERIAL_NONE;
}

QString FemloxConfigurationList::setupFolder() const
{
    return QStringLiteral("%1/Setup").arg(m_device.mountPath);
}

void FemloxConfigurationList::loadConfigurations(ChannelSet const& channels, Device const& device)
{
    // Set before setupFolder() is asked, since that reads m_device. Rows and file names from an
    // earlier load are kept; this only adds to them.
    m_channels = channels;
    m_device = device;
    QDir folder(setupFolder());
    // Every file, sorted here; the name check below picks the box files (cheaper than QDir's wildcard filters).
    QStringList names = folder.entryList(QDir::Files, QDir::NoSort);
    // Zero-padded numbers make name order the same as numeric order, and digits sort before
    // letters, so "Femlox_Default.bin" comes after the numbered boxes.
    std::sort(names.begin(), names.end(),
        [](QString const& a, QString const& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (QString const& name : names) {
        unsigned short serialNumber = serialNumberOfFileName(name);
        if (serialNumber == SERIAL_NONE)
            continue; // not a box file of ours: left alone
        QFile file;
        // A file skipped here is not entered in m_loadedFiles, so a save does not remove it as an
        // unwritten one.
        if (!openBox(folder.filePath(name), &file))
            continue;
        JyxDataStream stream(&file);
        if (m_built) {
            addBoxConfigurationItem(stream, serialNumber);
        } else {
            // Must equal the version writeConfiguration() sets on its stream; the row overload
            // used above sets it itself.
            stream.setVersion(17);
            m_pending.append(FemloxConfigurationListItem::readBox(stream, serialNumber));
        }
        // Entered even when the content did not read: the row then holds an empty configuration,
        // and a save replaces the file after copying the old one to ".bak".
        m_loadedFiles.insert(name);
    }
    // updateListVisibility() builds the widgets, so without this test every load would build them
    // at once.
    if (m_built)
        updateListVisibility();
}

void FemloxConfigurationList::addBoxConfigurationItem(unsigned short serialNumber)
{
    ensureBuilt();
    // With an empty mount path setupFolder() would be "/Setup" at the file system root, so the
    // factory file is then not looked for.
    if (serialNumber == SERIAL_ANY && !m_device.mountPath.isEmpty()) {
        // A new Any configuration starts from the factory file when the volume has one.
        QFile factory;
        if (openBox(QDir(setupFolder()).filePath(FACTORY_FILE), &factory)) {
            JyxDataStream stream(&factory);
            stream.setVersion(17);
            addBoxConfigurationItem(stream, SERIAL_ANY);
            return;
        }
    }
    connectNewBoxConfigurationItem(new FemloxConfigurationListItem(m_channels, serialNumber, m_listConfigurations));
}

void FemloxConfigurationList::addBoxConfigurationItem(JyxDataStream& stream, unsigned short serialNumber)
{
    ensureBuilt();
    stream.setVersion(17);
    connectNewBoxConfigurationItem(
        new FemloxConfigurationListItem(stream, m_channels, serialNumber, m_listConfigurations));
}

void FemloxConfigurationList::addBoxConfigurationItem(FemloxConfigurationListItem* source)
{
    connectNewBoxConfigurationItem(new FemloxConfigurationListItem(source, m_channels, m_listConfigurations));
}

bool FemloxConfigurationList::hasMissingSerialNumbers() const
{
    // A row that is not a configuration item counts as missing its number.
    for (int row = 0; row < rowCount(); ++row)
        if (!getListItem(row) || getListItem(row)->getSerialNumber() == SERIAL_NONE)
            return true;
    return false;
}

bool FemloxConfigurationList::hasMatchingSerialNumbers() const
{
    QSet<unsigned short> seen;
    for (int row = 0; row < rowCount(); ++row) {
        unsigned short serialNumber = getListItem(row) ? getListItem(row)->getSerialNumber() : SERIAL_NONE;
        // Any and missing numbers are left to the two other checks: rows 12, Any, Any, 12 give
        // true at the fourth row, while Any, Any alone give false.
        if (!isSerialNumberValid(serialNumber))
            continue;
        if (seen.contains(serialNumber))
            return true;
        seen.insert(serialNumber);
    }
    return false;
}

bool FemloxConfigurationList::hasMultipleWildcardConfigurations() const
{
    int anyCount = 0;
    // The increment is reached only for Any rows, so the second of them ends the search.
    for (int row = 0; row < rowCount(); ++row)
        if (getListItem(row) && getListItem(row)->getSerialNumber() == SERIAL_ANY && ++anyCount > 1)
            return true;
    return false;
}

bool FemloxConfigurationList::createBackupConfigurations(QStringList const& names) const
{
    QDir folder(setupFolder());
    for (QString const& name : names) {
        QString path = folder.filePath(name);
        QString backup = path + QStringLiteral(".bak");
        // QFile::copy() refuses to overwrite, so an old backup has to go first. exists() is false
        // for a link with no target, hence the extra isSymLink() test.
        if (QFileInfo(backup).exists() || QFileInfo(backup).isSymLink())
            QFile::remove(backup); // removes a link itself, never its target
        if (!QFile::copy(path, backup))
            return false;
    }
    return true;
}

bool FemloxConfigurationList::saveConfigurations() const
{
    if (m_device.mountPath.isEmpty())
        return false;
    // The volume must be there, with a real "Setup" folder inside it (not a link leading elsewhere).
    if (!DramoSetup::isFolderInPlace(setupFolder()))
        return false;
    QDir folder(setupFolder());

    // Back up every box file we may replace or remove.
    QList<unsigned short> serialNumbers;
    // Stopping at a null item keeps serialNumbers aligned with the row indexes and lets the
    // writing loop below use getListItem(row) without testing it.
    for (int row = 0; row < rowCount(); ++row) {
        FemloxConfigurationListItem* item = getListItem(row);
        if (!item)
            return false;
        serialNumbers.append(item->getSerialNumber());
    }
    QStringList toBackUp;
    for (QString const& name : m_loadedFiles)
        toBackUp.append(name);
    for (unsigned short serialNumber : serialNumbers) {
        // Also covers a file that was not loaded but whose number a row now has, as writing that
        // row would replace it.
        QString name = QFileInfo(getConfigurationFilename(serialNumber)).fileName();
        QFileInfo info(folder.filePath(name));
        if (serialNumber != SERIAL_NONE && info.isFile() && !info.isSymLink() && !toBackUp.contains(name))
            toBackUp.append(name);
    }
    // QSet has no fixed order; sorting makes the backups run in the same order every time.
    toBackUp.sort();
    if (!createBackupConfigurations(toBackUp))
        return false;

    bool allWritten = true;
    QSet<QString> written;
    for (int row = 0; row < rowCount(); ++row) {
        // A row without a number reports success without writing, so its name is not entered in
        // written. After a failure the remaining rows are still written, but the removals below
        // are skipped.
        if (!getListItem(row)->writeConfiguration(m_device.mountPath)) {
            allWritten = false;
            continue;
        }
        if (serialNumbers.at(row) != SERIAL_NONE)
            written.insert(QFileInfo(getConfigurationFilename(serialNumbers.at(row))).fileName());
    }
    if (!allWritten)
        return false; // nothing removed: every loaded file is still there or rewritten

    // If 00012 and 00040 were loaded and box 12 was renumbered to 15, written holds 00015 and
    // 00040, so only "Femlox_00012.bin" is removed; its ".bak" remains.
    for (QString const& name : m_loadedFiles)
        if (!written.contains(name) && !QFile::remove(folder.filePath(name)))
            allWritten = false;
    m_loadedFiles = written;
    return allWritten;
}
