#include "widgets/TextWrapper.h"

#include "core/CodePage.h"

#include <algorithm>
#include <cmath>

namespace rfid::widgets {

namespace {

// A row that never reaches the width (a flood of spaces or of zero-width
// characters) is cut after this many characters, so that neither the
// wrapping of the last row nor the layout of a visible row can grow without end.
constexpr qint64 kMaxRowLength = 4096;
// Tab stops every eight average characters, as in a Windows text box.
constexpr int kTabStopChars = 8;
// Characters read at a time where they are measured one by one.
constexpr qint64 kWindow = 256;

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
        m_advance[c] = toFixed(m_metrics.horizontalAdvance(QString(core::CodePage::toChar(c))));
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b)
        m_hexDigitsAdvance[b] =
            m_advance[uchar(kDigits[b >> 4])] + m_advance[uchar(kDigits[b & 15])];
}

TextWrapper::RowScan TextWrapper::startRow(qint64 start) const
{
    RowScan scan;
    scan.start = scan.begin = start;
    if (start == 0) {
        scan.pos = scan.beginAt = m_text.positionOf(0);
        return scan;
    }
    // A CR that ended the text ended its row; the LF that follows it in a later
    // append belongs to that line break, not to a line of its own.
    ReceiveText::Position p = m_text.positionOf(start - 1);
    uchar pair[2] = {0, 0};
    m_text.peek(p, pair, 2);
    m_text.advance(p, 1);
    scan.pos = scan.beginAt = p;
    scan.afterCr = pair[0] == '\r';
    skipLfAfterCr(scan);
    return scan;
}

void TextWrapper::skipLfAfterCr(RowScan &scan) const
{
    if (!scan.afterCr || scan.pos.offset != scan.start || scan.start >= m_text.size())
        return;
    uchar c = 0;
    m_text.peek(scan.pos, &c, 1);
    scan.afterCr = false;
    if (c != '\n')
        return;
    m_text.advance(scan.pos, 1);
    scan.beginAt = scan.pos;
    scan.begin = scan.start + 1;
}

TextWrapper::RowScan TextWrapper::nextRow(const RowScan &scan, const RowResult &row) const
{
    RowScan next;
    next.start = next.begin = row.next;
    next.beginAt = scan.beginAt;
    m_text.advance(next.beginAt, row.next - scan.begin);
    next.pos = next.beginAt;
    next.afterCr = row.endedByCr;
    skipLfAfterCr(next);
    return next;
}

// Scans on from scan.pos. True when the row is complete (result filled);
// false when the text ends first (result holds the row so far and scan can
// be resumed after more text is appended).
bool TextWrapper::scanRow(RowScan &scan, RowResult &result) const
{
    const qint64 n = m_text.size();
    uchar window[kWindow + 1];
    for (;;) {
        if (scan.pos.offset >= n) {
            result = {{scan.begin, n}, -1};
            return false;
        }
        if (m_hexShortcut) {
            const QByteArrayView bytes = m_text.hexBytesAt(scan.pos);
            if (!bytes.isEmpty()) {
                const qint64 used = scanHex(bytes, scan, result);
                if (used < 0)
                    return true;
                m_text.advance(scan.pos, 3 * used);
                if (used == bytes.size())
                    continue;
            }
        }
        // One lookahead character, for the LF of a CR LF.
        const qint64 got = m_text.peek(scan.pos, window, kWindow + 1);
        const qint64 usable = std::min(got, kWindow);
        const qint64 from = scan.pos.offset;
        if (scanChars(window, got, usable, scan, result))
            return true;
        m_text.advance(scan.pos, usable);
        Q_ASSERT(scan.pos.offset == from + usable);
    }
}

// Hex text from a byte's first character on: whole tokens "AB " while they
// fit. A token fits when its two digits do (its space may hang over). Gives
// the bytes taken, or -1 when the row ended before a token; stops early where
// the character rules must decide (a token too wide for an empty row, the
// longest row).
qint64 TextWrapper::scanHex(QByteArrayView bytes, RowScan &scan, RowResult &result) const
{
    const qint64 width = m_width;
    const qint64 space = m_advance[' '];
    const qint64 begin = scan.begin;
    const qint64 lastStart = begin + kMaxRowLength - 3; // a token must end inside the row
    qint64 pos = scan.pos.offset;
    qint64 x = scan.x;
    qint64 breakAt = scan.breakAt;
    qint64 i = 0;
    for (; i < bytes.size() && pos <= lastStart; ++i) {
        const qint64 digits = m_hexDigitsAdvance[uchar(bytes[i])];
        if (x + digits > width && pos > begin) {
            if (breakAt <= begin)
                break; // no space on the row: the token is cut, character by character
            result = {{begin, breakAt}, breakAt};
            return -1;
        }
        if (x + digits > width)
            break;
        x += digits + space;
        pos += 3;
        breakAt = pos;
    }
    scan.x = x;
    scan.breakAt = breakAt;
    return i;
}

bool TextWrapper::scanChars(const uchar *d, qint64 got, qint64 usable, RowScan &scan,
                            RowResult &result) const
{
    // The hot loop of plain text: locals, so that the stores to x and i do
    // not make the compiler reload the members on each character.
    const qint64 n = m_text.size();
    const qint64 base = scan.pos.offset;
    const qint64 begin = scan.begin;
    const qint64 rowLimit = begin + kMaxRowLength;
    const qint64 limit = std::min(base + usable, rowLimit);
    const qint64 width = m_width;
    const qint32 *advance = m_advance.data();
    qint64 i = base;
    qint64 breakAt = scan.breakAt;
    qint64 x = scan.x;
    for (; i < limit; ++i) {
        const uchar c = d[i - base];
        const qint64 w = advance[c];
        if (c <= ' ') {
            if (c == '\r' || c == '\n') {
                const bool crLf = c == '\r' && i + 1 < base + got && d[i + 1 - base] == '\n';
                result = {{begin, i}, i + 1 + crLf, c == '\r' && !crLf};
                return true;
            }
            if (c == ' ' || c == '\t') {
                // White space may run past the width; the row can end after it.
                x = c == ' ' ? x + w : (x / m_tabStop + 1) * m_tabStop;
                breakAt = i + 1;
                continue;
            }
        }
        if (x + w > width && i > begin) {
            const qint64 end = breakAt > begin ? breakAt : i;
            result = {{begin, end}, end};
            return true;
        }
        x += w;
    }
    if (i >= rowLimit && i < n) {
        result = {{begin, i}, i}; // the longest row allowed
        return true;
    }
    scan.breakAt = breakAt;
    scan.x = x;
    return false;
}

TextWrapper::RowResult TextWrapper::rowFrom(qint64 start) const
{
    RowScan scan = startRow(start);
    RowResult result;
    scanRow(scan, result);
    return result;
}

void TextWrapper::wrapTail()
{
    skipLfAfterCr(m_tail);
    RowResult result;
    for (;;) {
        if (m_hexShortcut)
            wrapHexRows();
        if (!scanRow(m_tail, result))
            break;
        addRow(result.next);
        m_tail = nextRow(m_tail, result);
    }
}

void TextWrapper::addRow(qint64 next)
{
    if (m_rowCount % kRowsPerCheckpoint == 0)
        m_checkpoints.push_back(next);
    ++m_rowCount;
}

// Hex text wraps at its tokens: a row ends before the token whose digits would
// overflow, right after the previous token's space. While that holds, rows
// are counted here in one pass over the stored bytes, without the scan state
// of a row being built and taken apart for every row. Anything else (a token
// too wide for an empty row, the longest row, a row that began in plain text
// and breaks there) is left to scanRow().
void TextWrapper::wrapHexRows()
{
    RowScan &scan = m_tail;
    if (scan.afterCr)
        return;
    const QByteArrayView bytes = m_text.hexBytesAt(scan.pos);
    if (bytes.isEmpty())
        return;
    const qint64 width = m_width;
    const qint64 space = m_advance[' '];
    const ReceiveText::Position first = scan.pos;
    qint64 begin = scan.begin;
    qint64 x = scan.x;
    qint64 breakAt = scan.breakAt;
    qint64 pos = first.offset;
    bool newRow = false;
    qint64 i = 0;
    for (; i < bytes.size(); ++i) {
        const qint64 digits = m_hexDigitsAdvance[uchar(bytes[i])];
        if (x + digits > width) {
            if (pos == begin || breakAt != pos)
                break;
            addRow(pos);
            begin = pos;
            x = 0;
            breakAt = -1;
            newRow = true;
            if (digits > width)
                break;
        }
        if (pos + 3 > begin + kMaxRowLength)
            break;
        x += digits + space;
        pos += 3;
        breakAt = pos;
    }
    if (newRow) {
        scan.start = scan.begin = begin;
        scan.beginAt = first;
        m_text.advance(scan.beginAt, begin - first.offset);
    }
    scan.pos = first;
    m_text.advance(scan.pos, pos - first.offset);
    scan.x = x;
    scan.breakAt = breakAt;
}

void TextWrapper::rewrapAll()
{
    std::deque<qint64>{0}.swap(m_checkpoints);
    m_rowCount = 1;
    m_tail = startRow(0);
    wrapTail();
}

qint64 TextWrapper::rowStart(qint64 row) const
{
    row = std::clamp<qint64>(row, 0, m_rowCount - 1);
    const qint64 checkpoint = row / kRowsPerCheckpoint;
    RowScan scan = startRow(m_checkpoints[size_t(checkpoint)]);
    for (qint64 r = checkpoint * kRowsPerCheckpoint; r < row; ++r) {
        RowResult result;
        RowScan resumed = scan;
        scanRow(resumed, result);
        scan = nextRow(scan, result);
    }
    return scan.start;
}

qint64 TextWrapper::rowOfOffset(qint64 offset) const
{
    const auto it = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), offset);
    const qint64 checkpoint = std::max<qint64>(qint64(it - m_checkpoints.begin()) - 1, 0);
    RowScan scan = startRow(m_checkpoints[size_t(checkpoint)]);
    qint64 row = checkpoint * kRowsPerCheckpoint;
    for (;;) {
        RowResult result;
        RowScan resumed = scan;
        scanRow(resumed, result);
        if (result.next < 0 || result.next > offset || row + 1 >= m_rowCount)
            return row;
        scan = nextRow(scan, result);
        ++row;
    }
}

} // namespace rfid::widgets
