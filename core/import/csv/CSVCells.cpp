#include "import/csv/CSVCells.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

char const* find(char const* begin, char const* end, char c)
{
    return static_cast<char const*>(std::memchr(begin, c, std::size_t(end - begin)));
}

// find for the end of a cell, which is short as a rule: where the line holds 16 bytes from the
// start, they are compared at once, without a call.
inline char const* findInCell(char const* begin, char const* end, char c)
{
#if defined(__SSE2__)
    if (end - begin >= 16) {
        __m128i const bytes = _mm_loadu_si128(reinterpret_cast<__m128i const*>(begin));
        unsigned const mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
        if (mask)
            return begin + __builtin_ctz(mask);
        return find(begin + 16, end, c);
    }
#endif
    return find(begin, end, c);
}

} // namespace

void CSVCells::split(char const* line, int length, int last)
{
    m_cells.clear();
    m_rest = {nullptr, nullptr};
    char const* p = line;
    // The rest runs to the line's own end: split on its own, it drops the same trailing comma.
    char const* const lineEnd = line + length;
    char const* end = lineEnd;
    if (length > 0 && end[-1] == ',')
        --end;

    if (!find(p, end, '"')) {
        // No quotes: the cells lie between the commas.
        for (;;) {
            char const* const comma = findInCell(p, end, ',');
            if (!comma) {
                m_cells.push_back({p, end});
                return;
            }
            m_cells.push_back({p, comma});
            p = comma + 1;
            if (int(m_cells.size()) > last) {
                m_rest = {p, lineEnd};
                return;
            }
        }
    }

    // Unquoted text is never longer than the line it comes from.
    m_unquoted.clear();
    m_unquoted.reserve(std::size_t(length));
    for (;;) {
        CSVCell cell;
        if (p == end || *p != '"') {
            // A bare cell: up to the next comma.
            char const* const comma = findInCell(p, end, ',');
            cell = {p, comma ? comma : end};
            p = cell.end;
        } else {
            char const* const open = p + 1;
            char const* const close = findInCell(open, end, '"');
            if (!close) {
                // An unclosed quote takes the rest of the line, commas and all.
                cell = {open, end};
                p = end;
            } else if (close + 1 == end || close[1] == ',') {
                cell = {open, close};
                p = close + 1;
            } else {
                // A doubled quote inside, or text after the closing quote: the cell is put
                // together in the buffer.
                std::size_t const start = m_unquoted.size();
                char const* q = open;
                while (q < end) {
                    if (*q == '"') {
                        if (q + 1 < end && q[1] == '"') {
                            m_unquoted.append("\"\"", 2);
                            q += 2;
                            continue;
                        }
                        ++q;
                        break;
                    }
                    m_unquoted.push_back(*q++);
                }
                char const* const comma = find(q, end, ',');
                p = comma ? comma : end;
                m_unquoted.append(q, std::size_t(p - q));
                cell = {m_unquoted.data() + start, m_unquoted.data() + m_unquoted.size()};
            }
        }
        m_cells.push_back(cell);
        if (p >= end)
            return;
        ++p;
        if (int(m_cells.size()) > last) {
            m_rest = {p, lineEnd};
            return;
        }
    }
}

bool CSVCells::blank() const
{
    for (CSVCell const& cell : m_cells) {
        if (!trimmed(cell).isEmpty())
            return false;
    }
    if (m_rest.begin == m_rest.end)
        return true;
    if (find(m_rest.begin, m_rest.end, '"')) {
        CSVCells rest;
        rest.split(m_rest.begin, int(m_rest.end - m_rest.begin));
        return rest.blank();
    }
    for (char const* p = m_rest.begin; p < m_rest.end; ++p) {
        if (*p != ',' && !isSpace(*p))
            return false;
    }
    return true;
}
