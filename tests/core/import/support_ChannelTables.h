#pragma once
// Helpers of the channel-table tests: the expected tables are transcribed from the tables' own
// documentation and compared row by row, in order, duplicates included.

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace pellwick::test {

inline QStringList toStringList(std::vector<char const*> const& names)
{
    QStringList list;
    for (char const* name : names)
        list << QString::fromLatin1(name);
    return list;
}

// Compares id, type and names of every row; extra fields are the caller's to compare.
template <typename Row, typename Expected, std::size_t N>
void expectSameRows(std::vector<Row> const& rows, Expected const (&expected)[N])
{
    ASSERT_EQ(rows.size(), N);
    for (std::size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(int(rows[i].id), expected[i].id);
        EXPECT_EQ(int(rows[i].type), expected[i].type);
        EXPECT_EQ(rows[i].names, toStringList(expected[i].names));
    }
}

} // namespace pellwick::test
