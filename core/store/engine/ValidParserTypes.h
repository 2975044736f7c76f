#pragma once
// The parser types whose runs the store's run lists and counts show: the types of the parsers
// this build registers, 0 (no parser), and AiM XRK (14), whose runs older builds imported.
// Runs of other types stay in the store but are left out of every list and count.

#include "model/entities/ModelTypes.h"

#include <QSet>
#include <QString>

QSet<int> getValidParserTypes();
// The set as decimal numbers joined with "," for an SQL "IN (...)" test; the text is made of
// digits and commas only.
QString getValidParserTypesAsString();
