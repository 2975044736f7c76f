#include "import/csv/internal/CSVRows.h"

#include "import/framework/ImportTexts.h"
#include "model/foundation/Exception.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace CSVParse {

void throwUnreadable()
{
    throw DataException(tr("I'm sorry. I could not open that file."));
}

void throwFileChanged(QString const& fileName)
{
    throw DataException(tr("The file %1 has changed since it was read.").arg(QFileInfo(fileName).fileName()));
}

qint64 wholeRowsEnd(QString const& fileName, qint64 namesRow, qint64 size)
{
    if (size <= namesRow)
        return size;
    QFile input(fileName);
    if (!input.open(QIODevice::ReadOnly))
        throwUnreadable();
    auto const readAt = [&input](qint64 position, qint64 count) {
        if (!input.seek(position))
            throwUnreadable();
        return input.read(count);
    };
    if (readAt(size - 1, 1) == "\n")
        return size;
    CSVCells cells;
    // The cells of a line that is not blank; 0 for a blank one.
    auto const cellsOf = [&cells](char const* line, int length) {
        if (length > 0 && line[length - 1] == '\r')
            --length;
        cells.split(line, length);
        return cells.blank() ? size_t(0) : cells.size();
    };
    auto const namesCells = [&] {
        if (!input.seek(namesRow))
            throwUnreadable();
        GenericCSVParser::LineReader names(&input, nullptr);
        char const* line = nullptr;
        int length = 0;
        return names.readLine(line, length) ? cellsOf(line, length) : size_t(0);
    };
    // The tail of the file, read back from the end in growing stretches up to the column-name
    // row and to twice the longest line the reader takes (a longer one it refuses anyway).
    qint64 const span = size - namesRow;
    qint64 const most = std::min(span, 2 * (GenericCSVParser::MAX_LINE_LENGTH + 1));
    for (qint64 window = std::min(span, qint64(1) << 16);; window = std::min(window * 2, most)) {
        QByteArray const tail = readAt(size - window, window);
        int const feed = tail.lastIndexOf('\n');
        if (feed >= 0) {
            qint64 const lastStart = size - window + feed + 1;
            size_t const lastCells = cellsOf(tail.constData() + feed + 1, tail.size() - feed - 1);
            if (lastCells == 0 || lastCells >= namesCells())
                return size;
            // The lines before it, back to the first whole one the stretch holds (the line at
            // its start may begin before it; at the column-name row it is that row).
            int lineEnd = feed;
            while (lineEnd > 0) {
                int const at = tail.lastIndexOf('\n', lineEnd - 1);
                if (at < 0)
                    break;
                size_t const count = cellsOf(tail.constData() + at + 1, lineEnd - at - 1);
                if (count > 0)
                    return lastCells < count ? lastStart : size;
                lineEnd = at;
            }
            // No such line after the column-name row, or none within reach: the row decides.
            if (window == span || window == most)
                return lastStart;
        } else if (window == most) {
            return size;
        }
    }
}

} // namespace CSVParse
