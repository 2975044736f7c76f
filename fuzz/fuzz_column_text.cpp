// The column codecs that read text: every parse function fed the input as a text column value,
// and the property map read from "key=value" lines.
#include "FuzzSupport.h"

#include "model/values/ValueFormatter.h"
#include "store/codecs/SqliteColumnCodecs.h"

#include <QVariantMap>

// Decodes the input once as UTF-8 and hands the same text value to one column parser after
// another. They all run inside a single expectCleanFailure call, so a parser that throws ends the
// work on that input and the ones after it are not reached.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    QString const text = QString::fromUtf8(fuzz::bytes(data, size));
    QVariant const value(text);
    fuzz::expectCleanFailure([&] {
        SqliteColumnCodecs::parseInt(value);
        SqliteColumnCodecs::parseDateTime(value);
        SqliteColumnCodecs::parseColor(value);
        SqliteColumnCodecs::parseChannelType(value);
        SqliteColumnCodecs::parseLapType(value);
        SqliteColumnCodecs::parseTrackLayoutType(value);
        SqliteColumnCodecs::parseInterpolationMethod(value);
        SqliteColumnCodecs::parseUnit(value);
        // A formatter that was accepted must also work: it is written back and applied to a
        // negative fraction. A null reference skips both.
        JyxReference<ValueFormatter> const formatter = SqliteColumnCodecs::parseValueFormatter(value);
        if (formatter) {
            SqliteColumnCodecs::formatValueFormatter(formatter);
            formatter->format(-1234.5678);
        }
        SqliteColumnCodecs::parseParserType(value);
        SqliteColumnCodecs::parseVideoQuality(value);
        SqliteColumnCodecs::parseVisibility(value);
        SqliteColumnCodecs::parseCountry(value);

        QVariantMap properties;
        for (QString const& line : text.split(QLatin1Char('\n'))) {
            // Only the first "=" splits, so "a=b=c" gives key "a" with value "b=c", and "=x" gives
            // an empty key. A line without one is skipped, and a repeated key keeps its last
            // value.
            int const at = line.indexOf(QLatin1Char('='));
            if (at >= 0)
                properties.insert(line.left(at), line.mid(at + 1));
        }
        SqliteColumnCodecs::parseProperties(properties);
    });
    return 0;
}
