// The CSV helpers every text parser shares: cells of a quoted line, dates, times, numbers.
#include "FuzzSupport.h"

#include "import/csv/GenericCSVParser.h"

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
    return 0;
}
