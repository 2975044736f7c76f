#pragma once
// The reader of the system's own session package (".jyx") and the reader and writer of its track
// file (".otrack"). Both files are a magic, a version and records written by the entities
// themselves (writeToStream / readFromStream); this class frames them and decides what is made
// of them.
//
// A package is read into a new in-memory scratch store that the caller owns and closes (see
// Parser.h); a failed read closes the store it made before the exception leaves. Nothing in
// the file is matched against existing objects: references between records resolve only through
// the ids of the same file.
//
// Damaged files: every count read from the file is checked against the bytes that are left
// before anything is read for it, and once the magic has matched, every failure is a
// DataException that says which record is damaged. A record that names an object the file does
// not define stops the read: the stream would no longer be at a record boundary. Two sessions of
// one id are damage too: their laps, which name their session by id, could not be told apart.
//
// A name ending in ".jyx" in any letter case is read, as every reader takes its names.

#include "import/framework/Parser.h"

#include "model/foundation/JyxExportableObject.h"

#include <QMap>

class BackgroundChecksum;
class JyxDataStream;

// The working state of one read.
struct JyxParserState
{
    int version = 0;
    JyxReference<Store> store;
    ExportablePackage package;
    // Runs whose parser type this build does not import, under their ids in the file.
    QMap<int, JyxReference<Run>> rejectedRuns;
};

class JyxParser : public Parser
{
public:
    static QString const MAGIC;
    static QString const TRACK_MAGIC;
    static constexpr int VERSION = 39;
    // Packages of at least this many bytes are read into a scratch store in a temporary file,
    // smaller ones into memory: a long session is not held in memory while it is imported.
    static constexpr qint64 DEFAULT_FILE_STORE_THRESHOLD = 52428800;

    JyxParser() = default;
    // A parser whose scratch store goes to disk from fileStoreThreshold bytes on.
    explicit JyxParser(qint64 fileStoreThreshold);

    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
        char const* progressMember) const override;
    // (".jyx", "Pellwick file").
    QList<QPair<QString, QString>> getFileTypes() const override;
    // ".jyx" in any letter case.
    bool parsesExtension(QString const& extension) const override;
    ParserType getType() const override;
    // Package channels carry their own definitions: always empty.
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const& channels) const override;

    // Writes the track file of one layout: its track (none when the layout is null or has no
    // track) and the layout itself.
    static void exportOTrackFile(JyxReference<TrackLayout> const& layout, JyxDataStream& stream);
    // Reads a track file into the store, or into a new in-memory scratch store when the store is
    // null; returns the store that received the tracks and layouts. countryCode (ISO, may be
    // empty) is given to every track whose record has no country.
    static JyxReference<Store> parseOTrackFile(
        QDataStream& stream, JyxReference<Store> const& store, QString const& countryCode);

protected:
    // The scratch store of a package read below the file store threshold, in memory; tests
    // substitute their own.
    virtual JyxReference<Store> newScratchStore() const;
    // The scratch store of a package from the threshold on, in a temporary file that goes with
    // the store.
    virtual JyxReference<Store> newFileScratchStore() const;

private:
    // The records after the magic and version, into the state's store; the runs get the file's
    // checksum.
    void readPackage(JyxDataStream& stream, JyxParserState& state, FileWithProgressReport& file,
        BackgroundChecksum& checksum, QString const& fileName, QMap<QString, QStringList>& warnings) const;
    // The lap section, into the state's runs (see the definition).
    static void readLaps(JyxDataStream& stream, JyxParserState& state, FileWithProgressReport& file);

    qint64 m_fileStoreThreshold = DEFAULT_FILE_STORE_THRESHOLD;
};

// Lets the store read its sample package through the import driver (see store/engine/SampleData.h).
void installSampleDataReader();
