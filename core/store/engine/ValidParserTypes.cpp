#include "store/engine/ValidParserTypes.h"

#include <QStringList>

#include <algorithm>

QSet<int> getValidParserTypes()
{
    // The registered parsers: own package file, AiM CSV, Torvix download container, Tvx file,
    // AiM DRK and Torvix zipped CSV.
    return {PARSER_TYPE_NONE, PARSER_TYPE_JYX, PARSER_TYPE_AIM_CSV, PARSER_TYPE_TORVIX, PARSER_TYPE_TVX,
        PARSER_TYPE_AIM_XRK, PARSER_TYPE_AIM_DRK, PARSER_TYPE_TORVIX_CSV};
}

QString getValidParserTypesAsString()
{
    QList<int> types = getValidParserTypes().values();
    std::sort(types.begin(), types.end());
    QStringList texts;
    for (int const type : qAsConst(types))
        texts.append(QString::number(type));
    return texts.join(QLatin1Char(','));
}
