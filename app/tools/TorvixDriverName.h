#pragma once
// Developer tool: prints the driver name stored in each given Torvix download container, one line
// per file ("<path>\t<name>"), on the standard output stream. No window opens.

#include <QStringList>

class QTextStream;

// For each path in order; a file that cannot be read ends the whole call with the reader's
// DataException. Returns 0.
int getTorvixDriverNameMain(QStringList const& files);
// The same, writing to `out`.
int getTorvixDriverNameMain(QStringList const& files, QTextStream& out);
