#pragma once
// The cells of one line of a text export, split from the line's bytes without decoding them.
// The cells are those GenericCSVParser::parseQuotedCSV gives for the decoded line (one trailing
// comma dropped; a cell that starts with a double quote runs to its closing quote, a doubled
// quote inside it staying two quotes, and takes any text after the quote up to the next comma),
// for every codec that writes commas, double quotes and blanks as single ASCII bytes
// (ISO-8859-1, UTF-8).
//
// A cell is a range of bytes: of the line itself wherever the cell stands there whole (a bare
// cell, or a quoted one without doubled quotes or text after its closing quote), else of the
// splitter's own buffer. The ranges stay valid until the next split and while the line's bytes
// stay where they are. Splitting allocates nothing once the splitter has met its longest line.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CSVCell
{
    char const* begin;
    char const* end;

    bool isEmpty() const { return begin == end; }
};

class CSVCells
{
public:
    // Splits the line into its cells up to the cell of index `last`; what follows that cell's
    // comma is kept as the rest, unsplit (blank() still reads it).
    void split(char const* line, int length, int last = INT_MAX);

    std::size_t size() const { return m_cells.size(); }
    CSVCell const& operator[](std::size_t index) const { return m_cells[index]; }

    // Whether every cell, the rest's included, is empty after trimming.
    bool blank() const;

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
    // The cell without the blanks around it.
    static CSVCell trimmed(CSVCell cell)
    {
        while (cell.begin < cell.end && isSpace(*cell.begin))
            ++cell.begin;
        while (cell.end > cell.begin && isSpace(cell.end[-1]))
            --cell.end;
        return cell;
    }

    // The common plain decimal ("-12.75") in [p, end), nothing around it: with at most 2^53 as its
    // digits and at most 22 places, the digits and the power of ten are exact doubles and one
    // division rounds the quotient correctly, which gives the very double the general reading gives.
    // False for anything else, which the general reading then decides.
    [[gnu::always_inline]] static bool readPlainDecimal(char const* p, char const* const end, double& value)
    {
        bool const negative = p < end && *p == '-';
        if (negative)
            ++p;
        // More than 19 digits may wrap around; such a number is read the general way.
        std::uint64_t digits = 0;
        char const* const whole = p;
        while (p < end && unsigned(*p - '0') < 10u)
            digits = digits * 10 + unsigned(*p++ - '0');
        long const wholeDigits = p - whole;
        long places = 0;
        if (p < end && *p == '.') {
            char const* const fraction = ++p;
            while (p < end && unsigned(*p - '0') < 10u)
                digits = digits * 10 + unsigned(*p++ - '0');
            places = p - fraction;
        }
        long const count = wholeDigits + places;
        if (p != end || count <= 0 || count > 19 || digits > (std::uint64_t(1) << 53) || places > 22)
            return false;
        double const magnitude = double(digits) / EXACT_POWERS_OF_TEN[places];
        value = negative ? -magnitude : magnitude;
        return true;
    }

private:
    // Powers of ten that a double holds exactly.
    static constexpr double EXACT_POWERS_OF_TEN[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
        1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

    std::vector<CSVCell> m_cells;
    // The cells whose quotes were undone around other text, one after the other; its room is
    // taken for the whole line first, so that it never moves while a line is split.
    std::string m_unquoted;
    CSVCell m_rest{nullptr, nullptr};
};
