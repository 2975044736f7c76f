/*
 * Gathers objects into per-kind maps and writes them out as one package body. Additions, including
 * merges, go through addExportable, so its null and duplicate rules hold everywhere. The static
 * writer then walks the maps in a fixed order and lets each object write its own record.
 */
#include "model/foundation/JyxExportableObject.h"

#include "model/foundation/JyxDataStream.h"

void ExportablePackage::addExportable(int id, JyxReference<JyxExportableObject> const& object, Type type)
{
    if (!object)
        return;
    // Taken after the null test, because operator[] creates the inner map for a kind not seen
    // before.
    QMap<int, JyxReference<JyxExportableObject>>& objects = m_objects[type];
    if (!objects.contains(id))
        objects.insert(id, object);
}

JyxReference<JyxExportableObject> ExportablePackage::getExportable(int id, Type type) const
{
    // value() yields an empty map for an absent kind and then a null handle for an absent id, so a
    // lookup inserts nothing.
    return m_objects.value(type).value(id);
}

QMap<int, JyxReference<JyxExportableObject>> ExportablePackage::getExportables(Type type) const
{
    return m_objects.value(type);
}

int ExportablePackage::count(Type type) const
{
    return m_objects.value(type).size();
}

ExportablePackage& ExportablePackage::operator+=(ExportablePackage const& other)
{
    for (auto type = other.m_objects.cbegin(); type != other.m_objects.cend(); ++type) {
        for (auto entry = type.value().cbegin(); entry != type.value().cend(); ++entry)
            addExportable(entry.key(), entry.value(), type.key());
    }
    return *this;
}

// Enum values cannot serve as this order: TRACK_LAYOUT is 6 yet precedes RUN, 4, and LAP, 5.
ExportablePackage::Type const JyxExportableObject::EXPORT_TYPE_ORDER[7]
    = {ExportablePackage::CHANNEL, ExportablePackage::DRIVER, ExportablePackage::VEHICLE, ExportablePackage::TRACK,
        ExportablePackage::TRACK_LAYOUT, ExportablePackage::RUN, ExportablePackage::LAP};

JyxExportableObject::~JyxExportableObject() = default;

void JyxExportableObject::exportRawDataToStream(QTextStream&, ChannelList const&, QString, double)
{
}

ExportablePackage JyxExportableObject::getExportablePackage()
{
    return ExportablePackage();
}

bool JyxExportableObject::readFromStream(QDataStream&, ExportablePackage&, int)
{
    return false;
}

void JyxExportableObject::exportKMLPlacemarksToStream(QTextStream&, ChannelList const&)
{
}

void JyxExportableObject::exportRaceRenderToStream(QTextStream&, ChannelList const&, qint64)
{
}

void JyxExportableObject::exportDashwareToStream(QTextStream&, ChannelList const&)
{
}

void JyxExportableObject::exportPackageToStream(ExportablePackage const& package, JyxDataStream& stream)
{
    for (ExportablePackage::Type type : EXPORT_TYPE_ORDER) {
        QMap<int, JyxReference<JyxExportableObject>> const objects = package.getExportables(type);
        // Written for empty kinds too: two channels and one run give the counts 2, 0, 0, 0, 0, 1,
        // 0.
        stream << qint32(objects.size());
        for (auto const& object : objects)
            object->writeToStream(stream);
    }
}
