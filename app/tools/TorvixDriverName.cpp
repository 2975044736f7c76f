/*
 * Connects standard output to a loop that prints one line per file; the overload taking a stream
 * does the work.
 */
#include "tools/TorvixDriverName.h"

#include "import/torvix/TorvixParser.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

int getTorvixDriverNameMain(QStringList const& files)
{
    QFile output;
    output.open(stdout, QIODevice::WriteOnly);
    QTextStream out(&output);
    return getTorvixDriverNameMain(files, out);
}

int getTorvixDriverNameMain(QStringList const& files, QTextStream& out)
{
    for (QString const& path : files) {
        QString const name = TorvixParser::readDriverNameFromFile(path);
        out << path << '\t' << name << '\n';
        // Flushing here makes each line visible before the next file is read.
        out.flush();
    }
    return 0;
}
