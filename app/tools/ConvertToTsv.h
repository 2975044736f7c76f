#pragma once
// Developer tool: turns logger files into tab-separated tables of eleven inertial and GPS
// channels sampled every 0.1 s, for training and checking the video alignment. No window opens;
// diagnostics go to the standard error stream. Each table is written to the current folder as
// the input file's name followed by ".csv" (tab-separated despite the extension).

#include "model/channels/Channel.h"
#include "model/foundation/JyxReference.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;
class Store;

// The channels of the table, in column order.
extern QList<Channel::Type> const TSV_CHANNEL_TYPES;

// Parses each file with the import driver and writes its table. A failure ends the work on that
// file only; exceptions of the import driver reach the caller. Returns 0.
int convertToTsv(QStringList const& files);

// Writes the table of the one run of `store` (parsed from `path`) to "<file name of path>.csv" in
// the current folder; a problem is reported on `diagnostics` with its line and no file is written.
void convertStoreToTsv(JyxReference<Store> const& store, QString const& path, QTextStream& diagnostics);
