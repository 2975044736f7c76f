#include "import/torvix/TvxParser.h"

#include "import/framework/ImportTexts.h"
#include "import/framework/ImportedFiles.h"
#include "import/framework/ScratchStoreCloser.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Pieces of the serialised-object stream around the two byte ranges, and the run record's own
// markers. A byte FF of the full sectors-start pattern matches any byte.
QByteArray const& sectorsOffsetFlag()
{
    static QByteArray const SECTORS_OFFSET_FLAG
        = QByteArray::fromHex("73720009636F6D31322E4F757400000000000000010200094900026964");
    return SECTORS_OFFSET_FLAG;
}

QByteArray const& sectorsStartFlag()
{
    static QByteArray const SECTORS_START_FLAG = QByteArray::fromHex("787400054F757420317371007E00");
    return SECTORS_START_FLAG;
}

QByteArray const& sectorsStartFullFlag()
{
    static QByteArray const SECTORS_START_FULL_FLAG
        = QByteArray::fromHex("787400054F757420317371007E00FF0000FFFF0000FF007571007E00FF0000FFFF0101");
    return SECTORS_START_FULL_FLAG;
}

QByteArray const& dataEndFlagA()
{
    static QByteArray const DATA_END_FLAG_A = QByteArray::fromHex("80FFFEFC");
    return DATA_END_FLAG_A;
}

QByteArray const& dataEndFlagB()
{
    static QByteArray const DATA_END_FLAG_B = QByteArray::fromHex("80FFFEFB");
    return DATA_END_FLAG_B;
}

QByteArray const& dataStartFlag()
{
    static QByteArray const DATA_START_FLAG = QByteArray::fromHex("80FFFEFD");
    return DATA_START_FLAG;
}

// The sector bytes begin this far into a confirmed sectors-start pattern (its last two bytes are
// the first two sector bytes).
constexpr int SECTOR_BYTES_IN_PATTERN = 33;

[[noreturn]] void fail(QString const& message)
{
    throw DataException(message, 0);
}

bool matchesFullFlag(QByteArray const& bytes, int at)
{
    QByteArray const& pattern = sectorsStartFullFlag();
    if (qint64(at) + pattern.size() > bytes.size())
        return false;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) != char(0xFF) && pattern.at(i) != bytes.at(at + i))
            return false;
    }
    return true;
}

} // namespace

TvxParser::~TvxParser() = default;

QList<QPair<QString, QString>> TvxParser::getFileTypes() const
{
    return {qMakePair(QStringLiteral(".tvx"), tr("TORVIX Quillmark file"))};
}

bool TvxParser::parsesExtension(QString const& extension) const
{
    return extension.compare(QLatin1String(".tvx"), Qt::CaseInsensitive) == 0;
}

ParserType TvxParser::getType() const
{
    return PARSER_TYPE_TVX;
}

QByteArray TvxParser::containerFromTvx(QByteArray const& tvx)
{
    // The offset's two bytes lie OFFSET_DISTANCE bytes before the pattern: a pattern nearer the
    // start of the file leaves no room for them.
    int const offsetFlag = tvx.indexOf(sectorsOffsetFlag());
    if (offsetFlag < OFFSET_DISTANCE)
        fail(QStringLiteral("I could not find the sectors offset."));
    int const offset = int(static_cast<unsigned char>(tvx.at(offsetFlag - OFFSET_DISTANCE)))
        | int(static_cast<unsigned char>(tvx.at(offsetFlag - OFFSET_DISTANCE + 1))) << 8;

    int sectorsStart = -1;
    for (int at = tvx.indexOf(sectorsStartFlag()); at >= 0; at = tvx.indexOf(sectorsStartFlag(), at + 1)) {
        if (matchesFullFlag(tvx, at)) {
            sectorsStart = at + SECTOR_BYTES_IN_PATTERN;
            break;
        }
    }
    if (sectorsStart < 0)
        fail(QStringLiteral("I could not find the sectors start."));

    int endFlag = tvx.indexOf(dataEndFlagA());
    if (endFlag < 0)
        endFlag = tvx.indexOf(dataEndFlagB());
    if (endFlag < 0)
        fail(QStringLiteral("I could not find the end of the data."));
    int const dataEnd = endFlag + 4;
    // The last start before the end marker (one right after it would start an empty record).
    int const dataStart = tvx.lastIndexOf(dataStartFlag(), endFlag);
    if (dataStart < 0)
        fail(QStringLiteral("I could not find the start of the data."));

    // The count is fixed: whatever follows the sector bytes in the file is copied too.
    QByteArray sectors(SECTORS_SIZE, '\0');
    int const count = std::min(SECTORS_SIZE - offset, tvx.size() - sectorsStart);
    std::copy_n(tvx.constData() + sectorsStart, count, sectors.data() + offset);

    QByteArray container;
    JyxDataStream stream(&container, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << TorvixParser::SECTORS_MAGIC << SECTORS_SIZE;
    stream.writeRawData(sectors.constData(), sectors.size());
    stream << TorvixParser::DATA_MAGIC << qint32(dataEnd - dataStart);
    stream.writeRawData(tvx.constData() + dataStart, dataEnd - dataStart);
    return container;
}

JyxReference<Store> TvxParser::parseFile(QString const& fileName, QList<QString>& sourceFiles,
    QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
    QMap<JyxReference<Run>, ParserUnmappedData>&, QObject* progressReceiver, char const* progressMember) const
{
    // The parsers' file: one that the import has deferred is unpacked as it opens.
    FileWithProgressReport file(fileName, nullptr, nullptr);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("I could not open that file. Error code: %1").arg(int(file.error())));
    sourceFiles.append(fileName);
    if (file.size() > MAX_FILE_BYTES)
        fail(QStringLiteral("This file is larger than a Tvx file can be (64 MiB)."));
    QByteArray const container = containerFromTvx(file.readAll());
    fileRecognised();

    // A private folder in the data folder's "Temp" (which the program empties at start-up), removed
    // with the container file whenever this call ends.
    QTemporaryDir folder(QDir(importTemporaryFolder()).filePath(QStringLiteral("tvx-XXXXXX")));
    if (!folder.isValid())
        fail(QStringLiteral("I could not create the sectors file. Error code: %1").arg(int(QFileDevice::OpenError)));
    QFile containerFile(QDir(folder.path()).filePath(QStringLiteral("Data.jyxtvx")));
    if (!containerFile.open(QIODevice::WriteOnly))
        fail(QStringLiteral("I could not create the sectors file. Error code: %1").arg(int(containerFile.error())));
    if (containerFile.write(container) != container.size() || !containerFile.flush())
        fail(QStringLiteral("I could not create the sectors file. Error code: %1").arg(int(containerFile.error())));
    containerFile.close();

    // The container is no source file of the run; its warnings are the Tvx file's.
    QList<QString> containerSources;
    JyxReference<Store> const store = parseContainer(containerFile.fileName(), fileName, containerSources, channelMap,
        warnings, progressReceiver, progressMember);
    ScratchStoreCloser closer(store);
    setChecksum(&file, store);
    closer.release();
    return store;
}
