#pragma once
// The data files of AiM's newer loggers (".xrk", ".xrz"). Reading them takes the vendor's reader
// library, which does not exist for this platform: every parse is refused with a message that
// tells the user to export the session as CSV instead. Not offered by the parser registry.
//
// createLaps is the lap step of a reader built on that library: it takes the laps of an open
// file from a library that exports "get_laps_count" and "get_lap_info" with C linkage.

#include "import/framework/Parser.h"

#include <QDir>

class QLibrary;

class AIMXRKParser : public Parser
{
public:
    AIMXRKParser() = default;

    // Always throws DataException (code 0) with the refusal message; opens nothing and leaves
    // every out-argument alone.
    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
        char const* progressMember) const override;
    // (".xrk", "AIM data file") and (".xrz", "AIM data file").
    QList<QPair<QString, QString>> getFileTypes() const override;
    // Exactly ".xrk" or ".xrz" (letter case counts).
    bool parsesExtension(QString const& extension) const override;
    ParserType getType() const override;
    // AiM channel id to channel, for every channel with an AiM id (neither -1 nor the family's
    // "no id" 0); the later of two channels of one id wins.
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const& channels) const override;

    // Where the vendor's analysis software keeps its sessions.
    static QDir getDefaultDir();

    // Adds to the run one lap per lap the library reports for the file (in index order), each
    // with one split time: its duration truncated to whole nanoseconds. Laps the library does
    // not report (result 0 or less) are skipped; a library without both functions adds nothing.
    // Store failures pass through.
    static void createLaps(QLibrary& library, int file, JyxReference<Run> const& run);
};
