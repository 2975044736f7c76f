#pragma once
// Shared helpers of the channel-table tests that check display names: how a row's names are made,
// and a translator that shows which translation context, source text and disambiguation a name was
// looked up with.

#include "model/channels/Channel.h"
#include "model/values/Units.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cmath>

namespace pellwick::test {

enum NameKind {
    TYPE_NAMES, // the long and short names of the row's channel type
    TEMPERATURE_NAMES, // the type's names followed by a number
    OWN_NAMES, // names of the row's own
    EMPTY_NAMES,
};

struct ExpectedNames
{
    NameKind kind;
    int number;
    char const* longName;
    char const* shortName;
    char const* disambiguation;
};

// While alive, every translated text comes out as "context|source|disambiguation".
class RecordingTranslator : public QTranslator
{
public:
    RecordingTranslator() { QCoreApplication::installTranslator(this); }
    ~RecordingTranslator() override { QCoreApplication::removeTranslator(this); }

    QString translate(char const* context, char const* sourceText, char const* disambiguation, int /*n*/) const override
    {
        return marked(context, sourceText, disambiguation);
    }
    bool isEmpty() const override { return false; }

    static QString marked(char const* context, char const* sourceText, char const* disambiguation)
    {
        return QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(sourceText) + QLatin1Char('|')
            + QString::fromUtf8(disambiguation ? disambiguation : "");
    }
};

// Two factors are the same when both are NaN or they are equal.
inline bool sameFactor(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// One id of a table and what every lookup of the id gives.
struct SelectedRowCase
{
    int id;
    int type;
    double factor;
    int unit;
    char const* longName; // null: empty
    char const* shortName;
};

// Compares type, division factor, unit and display names of every case's id.
template <typename Id, typename Cases>
void expectSelectedRows(Cases const& cases, Channel::Type (*typeOf)(Id), double (*factorOf)(Id),
    Unit const* (*unitOf)(Id), QString (*longNameOf)(Id), QString (*shortNameOf)(Id))
{
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        Id const id = static_cast<Id>(c.id);
        EXPECT_EQ(int(typeOf(id)), c.type);
        EXPECT_TRUE(sameFactor(factorOf(id), c.factor));
        ASSERT_NE(unitOf(id), nullptr);
        EXPECT_EQ(int(unitOf(id)->specific), c.unit);
        EXPECT_EQ(longNameOf(id), c.longName ? QString::fromLatin1(c.longName) : QString());
        EXPECT_EQ(shortNameOf(id), c.shortName ? QString::fromLatin1(c.shortName) : QString());
    }
}

// Every header, as stored (lower case) and in upper case, gives the id of the first row listing it.
template <typename IdFromHeader>
void expectHeadersGiveTheirFirstIds(QHash<QString, int> const& firstIdOfHeader, IdFromHeader idFromHeader)
{
    for (auto it = firstIdOfHeader.cbegin(); it != firstIdOfHeader.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(it.key(), it.key().toLower());
        EXPECT_EQ(int(idFromHeader(it.key())), it.value());
        EXPECT_EQ(int(idFromHeader(it.key().toUpper())), it.value());
    }
}

} // namespace pellwick::test
