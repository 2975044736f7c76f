#include "FemloxConfigurationList.h"

#include "model/foundation/JyxDataStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

using namespace DramoSensors;

namespace {

QString const FACTORY_FILE = QStringLiteral("Femlox_Factory.bin");

bool readBox(QString const& path, unsigned short serialNumber, FemloxBoxConfiguration* box)
{
    QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    JyxDataStream stream(&file);
    stream.setVersion(17);
    return box->readConfiguration(stream, serialNumber);
}

} // namespace

FemloxConfigurationList::FemloxConfigurationList(QWidget* parent)
    : QWidget(parent)
{
    setStyleSheet(QStringLiteral("QListWidget { background-color: transparent; }"));
}

unsigned short FemloxConfigurationList::serialNumberOfFileName(QString const& fileName)
{
    static QRegularExpression const boxFile(QStringLiteral("^Femlox_([0-9]{5})\\.bin$"));
    if (fileName == QLatin1String("Femlox_Default.bin"))
        return SERIAL_ANY;
    QRegularExpressionMatch match = boxFile.match(fileName);
    if (!match.hasMatch())
        return SERIAL_NONE;
    int serialNumber = match.captured(1).toInt();
    return isSerialNumberValid(serialNumber) ? static_cast<unsigned short>(serialNumber) : SERIAL_NONE;
}

QString FemloxConfigurationList::setupFolder() const
{
    return QStringLiteral("%1/Setup").arg(m_device.mountPath);
}

void FemloxConfigurationList::loadConfigurations(ChannelSet const& channels, Device const& device)
{
    m_channels = channels;
    m_device = device;
    QDir folder(setupFolder());
    QStringList names = folder.entryList(
        {QStringLiteral("Femlox_?????.bin"), QStringLiteral("Femlox_Default.bin")}, QDir::Files,
        QDir::Name | QDir::IgnoreCase);
    for (QString const& name : names) {
        unsigned short serialNumber = serialNumberOfFileName(name);
        if (serialNumber == SERIAL_NONE)
            continue; // not a box file of ours: left alone
        FemloxBoxConfiguration box(serialNumber);
        if (!readBox(folder.filePath(name), serialNumber, &box))
            continue;
        box.setSerialNumber(serialNumber);
        m_configurations.append(box);
        m_loadedFiles.insert(name);
    }
}

void FemloxConfigurationList::addBoxConfigurationItem(unsigned short serialNumber)
{
    FemloxBoxConfiguration box(serialNumber);
    if (serialNumber == SERIAL_ANY && !m_device.mountPath.isEmpty()) {
        FemloxBoxConfiguration factory(SERIAL_ANY);
        if (readBox(QDir(setupFolder()).filePath(FACTORY_FILE), SERIAL_ANY, &factory))
            box = factory;
        box.setSerialNumber(SERIAL_ANY);
    }
    m_configurations.append(box);
}

bool FemloxConfigurationList::hasMissingSerialNumbers() const
{
    for (FemloxBoxConfiguration const& box : m_configurations)
        if (box.getSerialNumber() == SERIAL_NONE)
            return true;
    return false;
}

bool FemloxConfigurationList::hasMatchingSerialNumbers() const
{
    QSet<unsigned short> seen;
    for (FemloxBoxConfiguration const& box : m_configurations) {
        unsigned short serialNumber = box.getSerialNumber();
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
    for (FemloxBoxConfiguration const& box : m_configurations)
        if (box.getSerialNumber() == SERIAL_ANY && ++anyCount > 1)
            return true;
    return false;
}

bool FemloxConfigurationList::createBackupConfigurations(QStringList const& names) const
{
    QDir folder(setupFolder());
    for (QString const& name : names) {
        QString path = folder.filePath(name);
        QString backup = path + QStringLiteral(".bak");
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
    QFileInfo folderInfo(setupFolder());
    if (!folderInfo.isDir() || folderInfo.isSymLink())
        return false;
    QDir folder(setupFolder());

    // Back up every box file we may replace or remove.
    QStringList toBackUp;
    for (QString const& name : m_loadedFiles)
        toBackUp.append(name);
    for (FemloxBoxConfiguration const& box : m_configurations) {
        QString name = QFileInfo(getConfigurationFilename(box.getSerialNumber())).fileName();
        QFileInfo info(folder.filePath(name));
        if (box.getSerialNumber() != SERIAL_NONE && info.isFile() && !info.isSymLink() && !toBackUp.contains(name))
            toBackUp.append(name);
    }
    toBackUp.sort();
    if (!createBackupConfigurations(toBackUp))
        return false;

    bool allWritten = true;
    QSet<QString> written;
    for (FemloxBoxConfiguration const& box : m_configurations) {
        if (box.getSerialNumber() == SERIAL_NONE)
            continue;
        QString name = QFileInfo(getConfigurationFilename(box.getSerialNumber())).fileName();
        QString path = folder.filePath(name);
        if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
            allWritten = false;
            continue;
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            allWritten = false;
            continue;
        }
        JyxDataStream stream(&file);
        stream.setVersion(17);
        box.writeConfiguration(stream);
        if (stream.status() != QDataStream::Ok || !file.commit()) {
            allWritten = false;
            continue;
        }
        written.insert(name);
    }
    if (!allWritten)
        return false; // nothing removed: every loaded file is still there or rewritten

    for (QString const& name : m_loadedFiles)
        if (!written.contains(name) && !QFile::remove(folder.filePath(name)))
            allWritten = false;
    m_loadedFiles = written;
    return allWritten;
}
