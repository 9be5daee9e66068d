#include "widgets/TextWrapper.h"

#include <algorithm>
#include <cmath>

namespace rfid::widgets {

namespace {

// A row that never reaches the width (a flood of spaces or of zero-width
// characters) is cut after this many characters, so that neither the
// wrapping of the last row nor the layout of a visible row can grow without end.
constexpr qsizetype kMaxRowLength = 4096;
// Tab stops every eight average characters, as in a Windows text box.
constexpr int kTabStopChars = 8;

} // namespace

qint32 TextWrapper::toFixed(qreal pixels)
{
    return qint32(std::lround(pixels * 64));
}

TextWrapper::TextWrapper(const ReceiveText &text) : m_text(text), m_metrics(m_font) {}

void TextWrapper::setFont(const QFont &font)
{
    m_font = font;
    m_font.setKerning(false);
    m_metrics = QFontMetricsF(m_font);
    m_tabStop = std::max(64, toFixed(kTabStopChars * m_metrics.averageCharWidth()));
    for (int c = 0; c < 256; ++c)
        m_latin1Advance[c] = toFixed(m_metrics.horizontalAdvance(QString(QChar(c))));
    m_otherAdvance.clear();
}

// Advance of the character (or surrogate pair) at index.
qint32 TextWrapper::advance(qsizetype index, int *length) const
{
    const QChar c = m_text.at(index);
    *length = 1;
    if (c.unicode() < 256)
        return m_latin1Advance[c.unicode()];
    if (isLayoutSeparator(c))
        return m_latin1Advance[u' '];
    if (c.isHighSurrogate() && index + 1 < m_text.size() && m_text.at(index + 1).isLowSurrogate()) {
        *length = 2;
        return toFixed(m_metrics.horizontalAdvance(m_text.mid(index, 2)));
    }
    auto it = m_otherAdvance.constFind(c.unicode());
    if (it == m_otherAdvance.cend())
        it = m_otherAdvance.insert(c.unicode(), toFixed(m_metrics.horizontalAdvance(QString(c))));
    return it.value();
}

TextWrapper::RowScan TextWrapper::startRow(qsizetype start) const
{
    RowScan scan;
    scan.start = scan.begin = scan.pos = start;
    // A CR that ended the text ended its row; the LF that follows it in a later
    // append belongs to that line break, not to a line of its own.
    if (start > 0 && start < m_text.size() && m_text.at(start) == u'\n' &&
        m_text.at(start - 1) == u'\r')
        scan.begin = scan.pos = start + 1;
    return scan;
}

// Scans on from scan.pos. True when the row is complete (result filled);
// false when the text ends first (result holds the row so far and scan can
// be resumed after more text is appended).
bool TextWrapper::scanRow(RowScan &scan, RowResult &result) const
{
    return m_text.isWide() ? scanChars(m_text.utf16(), scan, result)
                           : scanChars(m_text.latin1(), scan, result);
}

template<typename Char>
bool TextWrapper::scanChars(const Char *d, RowScan &scan, RowResult &result) const
{
    // The hot loop of every append: locals, so that the stores to x and i do
    // not make the compiler reload the members on each character.
    const qsizetype n = m_text.size();
    const qsizetype begin = scan.begin;
    const qsizetype limit = std::min(n, begin + kMaxRowLength);
    const qint64 width = m_width;
    const qint32 *latin1 = m_latin1Advance.data();
    qsizetype i = scan.pos;
    qsizetype breakAt = scan.breakAt;
    qint64 x = scan.x;
    for (; i < limit; ++i) {
        const char16_t c = d[i]; // Char is unsigned
        int length = 1;
        qint64 w = 0;
        if (c < 256) {
            w = latin1[c];
            if (c <= u' ') {
                if (c == u'\r' || c == u'\n') {
                    const qsizetype next = i + 1 + (c == u'\r' && i + 1 < n && d[i + 1] == u'\n');
                    result = {{begin, i}, next};
                    return true;
                }
                if (c == u' ' || c == u'\t') {
                    // White space may run past the width; the row can end after it.
                    x = c == u' ' ? x + w : (x / m_tabStop + 1) * m_tabStop;
                    breakAt = i + 1;
                    continue;
                }
            }
        } else {
            if (QChar::isHighSurrogate(c) && i + 1 == n)
                break; // its low half comes with the next append
            w = advance(i, &length);
        }
        if (x + w > width && i > begin) {
            const qsizetype end = breakAt > begin ? breakAt : i;
            result = {{begin, end}, end};
            return true;
        }
        x += w;
        i += length - 1;
    }
    if (i >= limit && i < n) {
        result = {{begin, i}, i}; // the longest row allowed
        return true;
    }
    scan.pos = i;
    scan.breakAt = breakAt;
    scan.x = x;
    result = {{begin, n}, -1};
    return false;
}

TextWrapper::RowResult TextWrapper::rowFrom(qsizetype start) const
{
    RowScan scan = startRow(start);
    RowResult result;
    scanRow(scan, result);
    return result;
}

void TextWrapper::wrapTail()
{
    if (m_tail.pos == m_tail.start)
        m_tail = startRow(m_tail.start);
    RowResult result;
    while (scanRow(m_tail, result)) {
        if (m_rowCount % kRowsPerCheckpoint == 0)
            m_checkpoints.push_back(result.next);
        ++m_rowCount;
        m_tail = startRow(result.next);
    }
}

void TextWrapper::rewrapAll()
{
    std::vector<qsizetype>{0}.swap(m_checkpoints);
    m_rowCount = 1;
    m_tail = startRow(0);
    wrapTail();
}

qsizetype TextWrapper::rowStart(int row) const
{
    row = std::clamp(row, 0, m_rowCount - 1);
    const int checkpoint = row / kRowsPerCheckpoint;
    qsizetype start = m_checkpoints[size_t(checkpoint)];
    for (int r = checkpoint * kRowsPerCheckpoint; r < row; ++r)
        start = rowFrom(start).next;
    return start;
}

int TextWrapper::rowOfOffset(qsizetype offset) const
{
    const auto it = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), offset);
    const auto checkpoint = std::distance(m_checkpoints.begin(), it) - 1;
    qsizetype start = m_checkpoints[size_t(std::max<qsizetype>(checkpoint, 0))];
    int row = int(std::max<qsizetype>(checkpoint, 0)) * kRowsPerCheckpoint;
    for (;;) {
        const qsizetype next = rowFrom(start).next;
        if (next < 0 || next > offset || row + 1 >= m_rowCount)
            return row;
        start = next;
        ++row;
    }
}

} // namespace rfid::widgets
