// The walk over a sync reply: one diff per turn of the event loop, and how diffs are read.

#include "cloud/sync/SyncStateProcessor.h"

#include "LoopTurns.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {

// Malformed text or a top-level value that is no array yields an empty array rather than a
// failure, so a typing slip in a literal shows up as missing diffs.
QJsonArray diffs(char const* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

TEST(SyncStateProcessor, ReadsEachDiff)
{
    // Each row pins one reading rule: operation and type match in any letter case while the id
    // keeps its own, and a value of the wrong JSON type reads as if it were unknown or empty.
    struct Case
    {
        char const* label;
        char const* json;
        SyncStateProcessor::DiffOp op;
        SyncStateProcessor::QjObjectType type;
        char const* id;
        // Tells whether the parsed entity has content; a delete expects false even though its JSON
        // carries one.
        bool hasEntity;
    } const cases[] = {
        {"letter case", R"({"op": "ADD", "type": "Session", "id": "AbC", "entity": {"a": 1}})",
            SyncStateProcessor::DIFF_OP_ADD, SyncStateProcessor::OBJECT_TYPE_SESSION, "AbC", true},
        {"unknown operation", R"({"op": "remove", "type": "team", "id": "x"})", SyncStateProcessor::DIFF_OP_UNKNOWN,
            SyncStateProcessor::OBJECT_TYPE_TEAM, "x", false},
        {"a delete drops its entity", R"({"op": "delete", "type": "layout", "id": "x", "entity": {"a": 1}})",
            SyncStateProcessor::DIFF_OP_DELETE, SyncStateProcessor::OBJECT_TYPE_LAYOUT, "x", false},
        {"an add without entity", R"({"op": "add", "type": "entityfile", "id": "x"})", SyncStateProcessor::DIFF_OP_ADD,
            SyncStateProcessor::OBJECT_TYPE_ENTITY_FILE, "x", false},
        {"mistyped keys", R"({"op": 1, "type": ["share"], "id": 5})", SyncStateProcessor::DIFF_OP_UNKNOWN,
            SyncStateProcessor::OBJECT_TYPE_UNKNOWN, "", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        SyncStateProcessor::Diff const diff
            = SyncStateProcessor::parseJsonDiff(QJsonDocument::fromJson(QByteArray(c.json)).object());
        EXPECT_EQ(diff.op, c.op);
        EXPECT_EQ(diff.type, c.type);
        EXPECT_EQ(diff.id, QString::fromLatin1(c.id));
        EXPECT_EQ(!diff.entity.isEmpty(), c.hasEntity);
    }
    // The kinds use a JSON object with nothing but a type, so the type must be readable without an
    // operation or id. The last row is a word that has to fall back to unknown.
    struct Kind
    {
        char const* text;
        SyncStateProcessor::QjObjectType type;
    } const kinds[] = {{"team", SyncStateProcessor::OBJECT_TYPE_TEAM}, {"user", SyncStateProcessor::OBJECT_TYPE_USER},
        {"track", SyncStateProcessor::OBJECT_TYPE_TRACK}, {"layout", SyncStateProcessor::OBJECT_TYPE_LAYOUT},
        {"vehicle", SyncStateProcessor::OBJECT_TYPE_VEHICLE}, {"session", SyncStateProcessor::OBJECT_TYPE_SESSION},
        {"entityfile", SyncStateProcessor::OBJECT_TYPE_ENTITY_FILE}, {"share", SyncStateProcessor::OBJECT_TYPE_SHARE},
        {"invitation", SyncStateProcessor::OBJECT_TYPE_UNKNOWN}};
    for (Kind const& k : kinds)
        EXPECT_EQ(SyncStateProcessor::parseJsonDiff(QJsonObject{{"type", QString::fromLatin1(k.text)}}).type, k.type) << k.text;
}

TEST(SyncStateProcessor, OneDiffPerTurnThenComplete)
{
    // The parent owns the processor made with new and deletes it when the test ends.
    QObject parent;
    auto* processor = new SyncStateProcessor(
        diffs(R"([{"op": "post", "type": "track", "id": "1"}, 7, {"op": "patch", "type": "vehicle", "id": "3"}])"), &parent);
    QList<QString> events;
    QList<quint64> turnOfDiff;
    pellwick::test::LoopTurns turns;
    // Stores the loop turn next to each diff, so that both the order and the spacing of the
    // deliveries can be checked.
    QObject::connect(processor, &SyncStateProcessor::diffReady, [&](SyncStateProcessor::Diff const& diff) {
        events.append(QStringLiteral("diff ") + diff.id);
        turnOfDiff.append(turns.count);
    });
    QSignalSpy complete(processor, &SyncStateProcessor::processingComplete);
    // The first diff arrives inside run itself, before any event loop turns; the connections must
    // therefore be in place beforehand.
    processor->run();
    EXPECT_EQ(events, QList<QString>{QStringLiteral("diff 1")});
    ASSERT_TRUE(complete.wait(30000));
    // The bare 7 is no object, yet it is not skipped: it arrives as a diff with an empty id, and
    // the walk goes on to the third element.
    EXPECT_EQ(events, (QList<QString>{QStringLiteral("diff 1"), QStringLiteral("diff "), QStringLiteral("diff 3")}));
    ASSERT_EQ(turnOfDiff.size(), 3);
    // Strictly rising turn numbers prove that no two diffs shared a turn.
    EXPECT_LT(turnOfDiff[0], turnOfDiff[1]);
    EXPECT_LT(turnOfDiff[1], turnOfDiff[2]);
    EXPECT_EQ(complete.size(), 1);

    // Empty: complete inside the first run.
    SyncStateProcessor empty(QJsonArray(), nullptr);
    // Both spies must exist before run, because completion is signalled during that call and would
    // otherwise be missed.
    QSignalSpy emptyComplete(&empty, &SyncStateProcessor::processingComplete);
    QSignalSpy emptyDiffs(&empty, &SyncStateProcessor::diffReady);
    empty.run();
    EXPECT_EQ(emptyComplete.size(), 1);
    EXPECT_TRUE(emptyDiffs.isEmpty());
}

} // namespace
