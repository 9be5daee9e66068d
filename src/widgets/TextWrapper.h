#pragma once

#include "widgets/ReceiveText.h"

#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <deque>

namespace rfid::widgets {

// Content of one row: [begin, end) excludes the line break or the wrap.
struct RowSpan
{
    qint64 begin = 0;
    qint64 end = 0;
};

// Breaks a ReceiveText into rows no wider than a width, as a word-wrapping
// text box does.
//
// Rows are not stored: only the start of every kRowsPerCheckpoint-th row is,
// and the rows between two checkpoints are wrapped again when they are needed
// (painting, hit tests, screen readers). wrapTail() wraps appended characters
// only, resuming where the last row stopped, so an append costs time in
// proportion to what it adds however much the text holds. Hex text is
// measured a byte (a token "AB ") at a time, straight from the received
// bytes, wherever that gives the same rows as going character by character.
//
// A row ends at a line break (CR LF, a lone CR or a lone LF), or at the last
// space before the character that would overflow the width, or at that
// character when the row has no space. Spaces may overflow (they hang at the
// right like in a text box).
class TextWrapper
{
public:
    struct RowResult
    {
        RowSpan span;
        qint64 next = -1; // start of the following row; -1 if the text ends first
        bool endedByCr = false;
    };

    explicit TextWrapper(const ReceiveText &text);

    // The font is used without kerning, so that a row is as wide as the sum
    // of its characters' advances, which is what the wrapping adds up.
    void setFont(const QFont &font);
    const QFont &font() const { return m_font; }
    const QFontMetricsF &metrics() const { return m_metrics; }
    // Tab stops, in 1/64 pixel.
    qint32 tabStop() const { return m_tabStop; }

    // Wrap width in 1/64 pixel, the unit of Qt's text layout: integer sums
    // are exact and quicker than floating point in the wrapping loop.
    qint32 width() const { return m_width; }
    void setWidth(qint32 width) { m_width = width; }
    static qint32 toFixed(qreal pixels);

    // Off: every character is measured on its own (for tests that compare
    // the two ways).
    void setHexShortcut(bool on) { m_hexShortcut = on; }

    // Wraps the whole text again (after clear(), a new font or width).
    void rewrapAll();
    // Wraps what was appended since the last call.
    void wrapTail();

    qint64 rowCount() const { return m_rowCount; }
    qint64 rowStart(qint64 row) const;
    RowSpan rowSpan(qint64 row) const { return rowFrom(rowStart(row)).span; }
    RowResult rowFrom(qint64 start) const;
    // The row that shows the character at offset (the last row for the end).
    qint64 rowOfOffset(qint64 offset) const;

private:
    // Where the wrapping of one row stands.
    struct RowScan
    {
        qint64 start = 0; // where the row starts: its first character, or the LF
                          // of a CR LF that two appends split
        qint64 begin = 0; // first character shown
        ReceiveText::Position beginAt;
        ReceiveText::Position pos; // next character to look at
        qint64 breakAt = -1;
        qint64 x = 0;         // 1/64 pixel
        bool afterCr = false; // the row before ended with a CR that ended the text then
    };

    RowScan startRow(qint64 start) const;
    RowScan nextRow(const RowScan &scan, const RowResult &row) const;
    void skipLfAfterCr(RowScan &scan) const;
    bool scanRow(RowScan &scan, RowResult &result) const;
    void wrapHexRows();
    void addRow(qint64 next);
    qint64 scanHex(QByteArrayView bytes, RowScan &scan, RowResult &result) const;
    bool scanChars(const uchar *d, qint64 got, qint64 usable, RowScan &scan,
                   RowResult &result) const;

    static constexpr qint64 kRowsPerCheckpoint = 32;

    const ReceiveText &m_text;
    std::deque<qint64> m_checkpoints{0}; // start of rows 0, 32, 64, ...
    qint64 m_rowCount = 1;
    RowScan m_tail; // the last row, wrapped as far as the text goes

    QFont m_font;
    QFontMetricsF m_metrics;
    qint32 m_width = 64;
    qint32 m_tabStop = 5120;
    bool m_hexShortcut = true;
    std::array<qint32, 256> m_advance{};          // by Windows-1252 code
    std::array<qint32, 256> m_hexDigitsAdvance{}; // both digits of a byte's hex text
};

} // namespace rfid::widgets
