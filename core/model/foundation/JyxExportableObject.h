#pragma once
// The export interface of everything the user can export: runs and laps from the
// export menu; channels, drivers, vehicles, tracks and track layouts as the companions of a run
// in the session package. The defaults write nothing; runs and laps provide the text, KML,
// RaceRender and DashWare writers and their packages, and the store-backed classes the binary
// record (writeToStream) and reading it back.
//
// ExportablePackage collects the objects to be saved in a session package, keyed by kind and by
// their ids in their store; it holds handles, so the objects stay alive while it exists.

#include "model/foundation/JyxObject.h"
#include "model/foundation/JyxReference.h"

#include <QMap>
#include <QString>

class ChannelList;
class JyxDataStream;
class JyxExportableObject;
class QDataStream;
class QTextStream;

class ExportablePackage
{
public:
    enum Type : int {
        CHANNEL = 0,
        DRIVER = 1,
        VEHICLE = 2,
        TRACK = 3,
        RUN = 4,
        LAP = 5,
        TRACK_LAYOUT = 6,
    };

    // Adds the object under (type, id); a null object is ignored, and an object already under
    // (type, id) stays.
    void addExportable(int id, JyxReference<JyxExportableObject> const& object, Type type);
    // The object under (type, id), or null.
    JyxReference<JyxExportableObject> getExportable(int id, Type type) const;
    // All objects of one type by id.
    QMap<int, JyxReference<JyxExportableObject>> getExportables(Type type) const;
    int count(Type type) const;
    // Adds every entry of other through addExportable: entries already present win.
    ExportablePackage& operator+=(ExportablePackage const& other);

private:
    QMap<Type, QMap<int, JyxReference<JyxExportableObject>>> m_objects;
};

class JyxExportableObject : public virtual JyxObject
{
public:
    // ---- Operations in slot order ----
    virtual void exportRawDataToStream(
        QTextStream& stream, ChannelList const& channels, QString separator, double frequency);
    // An empty package.
    virtual ExportablePackage getExportablePackage();
    // The binary record of the object; every exportable class provides it.
    virtual void writeToStream(JyxDataStream& stream) = 0;
    // Returns false.
    virtual bool readFromStream(QDataStream& stream, ExportablePackage& package, int version);
    virtual void exportKMLPlacemarksToStream(QTextStream& stream, ChannelList const& channels);
    virtual void exportRaceRenderToStream(QTextStream& stream, ChannelList const& channels, qint64 offset);
    virtual void exportDashwareToStream(QTextStream& stream, ChannelList const& channels);
    ~JyxExportableObject() override;

    // The order in which the package body is written: channels, drivers, vehicles, tracks,
    // track layouts, runs, laps (every kind after the kinds its records refer to).
    static ExportablePackage::Type const EXPORT_TYPE_ORDER[7];
    // The package body: per type of EXPORT_TYPE_ORDER, the count as a 32-bit integer, then
    // writeToStream of each object in ascending id order.
    static void exportPackageToStream(ExportablePackage const& package, JyxDataStream& stream);
};
