// The CSV helpers every text parser shares: cells of a quoted line, dates, times, numbers.
#include "FuzzSupport.h"

#include "import/csv/CSVCells.h"
#include "import/csv/GenericCSVParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    QString const text = QString::fromUtf8(fuzz::bytes(data, size));
    GenericCSVParser::parseQuotedCSV(text);
    GenericCSVParser::parseQuotedCSVTrimmed(text);
    GenericCSVParser::isBlankLine(text);
    fuzz::expectCleanFailure([&] { GenericCSVParser::parseDate(text); });
    fuzz::expectCleanFailure([&] { GenericCSVParser::parseTime(text); });
    fuzz::expectCleanFailure([&] { GenericCSVParser::parseDouble(text); });

    // Data rows are split from their bytes: the same cells as the quoted split of the line read
    // as ISO-8859-1, and the same blankness (data rows take only ASCII blanks for blanks).
    QByteArray const line = fuzz::bytes(data, size);
    QString const latin1 = QString::fromLatin1(line);
    QStringList const expected = GenericCSVParser::parseQuotedCSV(latin1);
    CSVCells cells;
    cells.split(line.constData(), line.size());
    if (int(cells.size()) != expected.size())
        std::abort();
    if (!line.contains('\x85') && !line.contains('\xa0') && cells.blank() != GenericCSVParser::isBlankLine(latin1))
        std::abort();
    for (int i = 0; i < expected.size(); ++i) {
        if (QByteArray(cells[size_t(i)].begin, int(cells[size_t(i)].end - cells[size_t(i)].begin))
            != expected.at(i).toLatin1())
            std::abort();
    }
    return 0;
}
