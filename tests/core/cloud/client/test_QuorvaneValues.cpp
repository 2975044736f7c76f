// Driver icon URLs and the sub-categories of original telemetry files.

#include "support_CloudFixture.h"

#include "cloud/client/QuorvaneValues.h"

#include <gtest/gtest.h>

#include <QSet>

namespace pellwick::test {
namespace {

using QuorvaneValues = CloudFolderTest;

TEST_F(QuorvaneValues, DriverIconUrls)
{
    EXPECT_EQ(Quorvane::formatDriverIconURL(QString()), QString());
    EXPECT_EQ(Quorvane::formatDriverIconURL(QStringLiteral("Flags/fr")), QStringLiteral("jyx://drivericons/Flags/fr"));
    EXPECT_EQ(Quorvane::parseDriverIconURL(QStringLiteral("jyx://drivericons/Flags/fr")), QStringLiteral("Flags/fr"));
    EXPECT_EQ(Quorvane::parseDriverIconURL(QStringLiteral("jyx://drivericons/")), QString());
    EXPECT_EQ(Quorvane::parseDriverIconURL(QString()), QString());
    EXPECT_FALSE(takeSyncLog().contains(QStringLiteral("Malformed")));

    EXPECT_EQ(Quorvane::parseDriverIconURL(QStringLiteral("JYX://drivericons/Smileys/face-cool")), QString());
    EXPECT_EQ(Quorvane::parseDriverIconURL(QStringLiteral("https://example.invalid/face.png")), QString());
    QString const log = takeSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Malformed driver icon url: JYX://drivericons/Smileys/face-cool")));
    EXPECT_TRUE(log.contains(QStringLiteral("Malformed driver icon url: https://example.invalid/face.png")));
}

TEST_F(QuorvaneValues, ParserTypesAndSubCategoriesPairOneToOne)
{
    // The rows whose sub-category is not 3000 plus the parser type: five swapped ones, and the
    // types from 27 on, which come after the unused 3024, 3026 and 3027.
    QHash<int, int> const exceptions = {{20, 3023}, {23, 3020}, {24, 3028}, {25, 3029}, {26, 3025}, {27, 3030},
        {28, 3031}, {29, 3032}, {30, 3033}, {31, 3034}, {32, 3035}};
    QSet<int> ids;
    for (int type = 0; type <= 32; ++type) {
        SCOPED_TRACE(type);
        int const id = Quorvane::getOriginalTelemetryIdFromParserType(ParserType(type));
        EXPECT_EQ(id, exceptions.value(type, 3000 + type));
        EXPECT_EQ(int(Quorvane::getParserTypeFromOriginalTelemetryId(id)), type);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 33);
    for (int unused : {3024, 3026, 3027, 2999, 3036, 2000})
        EXPECT_EQ(Quorvane::getParserTypeFromOriginalTelemetryId(unused), PARSER_TYPE_NONE) << unused;
    EXPECT_EQ(Quorvane::getOriginalTelemetryIdFromParserType(ParserType(33)), 3000);
    EXPECT_EQ(Quorvane::getOriginalTelemetryIdFromParserType(PARSER_TYPE_AIM_DRK), 3015);
    EXPECT_EQ(Quorvane::getOriginalTelemetryIdFromParserType(PARSER_TYPE_ASSETTO_CORSA), 3033);
}

} // namespace
} // namespace pellwick::test
