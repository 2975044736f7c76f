/*
 * Keeps one fixed table of parser slots and answers from it which run types and files can be
 * imported. Types are taken from every slot, while the file checks and dialog filters start from
 * getRegisteredParsers(), which drops slots without a parser. The overloads that take a parser
 * list call through each pointer without a null check, so a list passed in directly must hold no
 * null either. The shorter overloads fill in the registry's defaults and pass on to the longest
 * one.
 */
#include "import/framework/ParserRegistry.h"

#include "import/aim/AIMDRKParser.h"
#include "import/csv/AIMCSVParser.h"
#include "import/framework/Parser.h"
#include "import/package/JyxParser.h"
#include "import/torvix/TorvixCSVParser.h"
#include "import/torvix/TorvixParser.h"
#include "import/torvix/TvxParser.h"

#include <QCoreApplication>
#include <QMultiMap>

#include <algorithm>

namespace {

// Static objects of one file are constructed in the order they are written, so the parsers exist
// before the table that points to them.
JyxParser const s_jyxParser;
AIMCSVParser const s_aimCsvParser;
AIMDRKParser const s_aimDrkParser;
TorvixParser const s_torvixParser;
TorvixCSVParser const s_torvixCsvParser;
TvxParser const s_tvxParser;

// The parsers join their slots as their formats are built in.
QList<ParserSlot> const s_parsers = {
    {PARSER_TYPE_JYX, &s_jyxParser},
    {PARSER_TYPE_AIM_CSV, &s_aimCsvParser},
    {PARSER_TYPE_AIM_DRK, &s_aimDrkParser},
    {PARSER_TYPE_TORVIX, &s_torvixParser},
    {PARSER_TYPE_TORVIX_CSV, &s_torvixCsvParser},
    {PARSER_TYPE_TVX, &s_tvxParser},
};

} // namespace

QList<ParserSlot> const& getParserRegistry()
{
    return s_parsers;
}

QList<Parser const*> getRegisteredParsers()
{
    QList<Parser const*> parsers;
    for (ParserSlot const& slot : s_parsers) {
        if (slot.parser)
            parsers.append(slot.parser);
    }
    return parsers;
}

QSet<ParserType> getParserTypesAvailable()
{
    static QSet<ParserType> const types = [] {
        // No slot carries PARSER_TYPE_NONE, so it is added here, and isParserTypeAvailable()
        // accepts it as well.
        QSet<ParserType> result{PARSER_TYPE_NONE};
        for (ParserSlot const& slot : s_parsers)
            result.insert(slot.type);
        return result;
    }();
    return types;
}

bool isParserTypeAvailable(ParserType type)
{
    return getParserTypesAvailable().contains(type);
}

bool canParseFile(QFileInfo const& file)
{
    return canParseFile(file, getRegisteredParsers());
}

bool canParseFile(QFileInfo const& file, QList<Parser const*> const& parsers)
{
    QString name = file.fileName();
    if (Parser::hasExtension(name, QStringLiteral(".gz")))
        name.chop(3);
    // Only the last suffix counts: "run.csv.gz" has become "run.csv" and gives ".csv", while
    // "run.gz" has become "run" and is refused for want of a dot.
    int const dot = name.lastIndexOf(QLatin1Char('.'));
    if (name.isEmpty() || dot <= 0)
        return false;
    QString const extension = name.mid(dot);
    return std::any_of(
        parsers.begin(), parsers.end(), [&](Parser const* parser) { return parser->parsesExtension(extension); });
}

QStringList getFileNameFilters()
{
    return getFileNameFilters(getParserTypesAvailable(), true);
}

QStringList getFileNameFilters(QSet<ParserType> const& types, bool includeCompressed)
{
    return getFileNameFilters(getRegisteredParsers(), types, includeCompressed);
}

QStringList getFileNameFilters(
    QList<Parser const*> const& parsers, QSet<ParserType> const& types, bool includeCompressed)
{
    // QMultiMap keeps the values of one key most recently inserted first, the order of the
    // descriptions on a line.
    QMultiMap<QString, QString> descriptions;
    for (Parser const* parser : parsers) {
        if (!types.contains(parser->getType()))
            continue;
        for (QPair<QString, QString> const& type : parser->getFileTypes()) {
            descriptions.insert(type.first, type.second);
            if (includeCompressed) {
                descriptions.insert(type.first + QLatin1String(".gz"),
                    QCoreApplication::translate("QObject", "Compressed %1", "For example, 'Compressed AiM DPK file'")
                        .arg(type.second));
            }
        }
    }
    // An extension shared by several parsers appears once here, in ascending order, and its
    // descriptions are joined on one line.
    QStringList const extensions = descriptions.uniqueKeys();
    QStringList lines;
    for (QString const& extension : extensions) {
        lines.append(QStringList(descriptions.values(extension)).join(QLatin1String(", ")) + QLatin1String("(*")
            + extension + QLatin1Char(')'));
    }
    std::sort(lines.begin(), lines.end());
    // Added after the sort so that it stays last. One ".csv" type with its compressed variant
    // already makes two extensions and gets "All Formats (*.csv *.csv.gz)".
    if (extensions.size() > 1) {
        lines.append(QCoreApplication::translate("QObject", "All Formats") + QLatin1String(" (*")
            + extensions.join(QLatin1String(" *")) + QLatin1Char(')'));
    }
    return lines;
}
