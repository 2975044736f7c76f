#pragma once
// The fixed registry of the parsers the system offers and the questions asked of it.
//
// The registry has six slots in index order: 0 session package (type 1), 1 AiM CSV (6), 2 AiM
// DRK (15), 3 Torvix container (8), 4 Torvix zipped CSV (21), 5 Tvx (10). A slot's parser is
// created once at start-up and lives until the process ends; a slot whose format is not built
// in yet has no parser and takes no file, but its type still counts as available, so runs of
// that type stay listed and importable from packages. Every scan walks the slots in index
// order, so for an extension that two parsers accept the lower index wins. Immutable after
// static initialisation; read without locks.
//
// The forms that take a parser list serve the import driver and its tests.

#include "model/entities/ModelTypes.h"

#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QStringList>

class Parser;

struct ParserSlot
{
    ParserType type;
    // Null until the format is built in.
    Parser const* parser;
};

// The six slots in index order.
QList<ParserSlot> const& getParserRegistry();
// The parsers of the registry that exist, in index order.
QList<Parser const*> getRegisteredParsers();

// The types of the six slots plus 0.
QSet<ParserType> getParserTypesAvailable();
bool isParserTypeAvailable(ParserType type);

// Whether a parser takes the file's extension (a trailing ".gz", in any letter case, is looked
// through); false for a name without a dot or with its only dot first.
bool canParseFile(QFileInfo const& file);
bool canParseFile(QFileInfo const& file, QList<Parser const*> const& parsers);

// File-dialog filter lines of every registered parser, compressed variants included.
QStringList getFileNameFilters();
// Lines "descriptions(*ext)" for the parsers whose type is in the set, sorted; with more than
// one extension a last line "All Formats (*ext *ext ...)".
QStringList getFileNameFilters(QSet<ParserType> const& types, bool includeCompressed);
QStringList getFileNameFilters(
    QList<Parser const*> const& parsers, QSet<ParserType> const& types, bool includeCompressed);
