#pragma once

#include "widgets/ReceiveText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <array>
#include <vector>

namespace rfid::widgets {

// Content of one row: [begin, end) excludes the line break or the wrap.
struct RowSpan
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Breaks a ReceiveText into rows no wider than a width, as a word-wrapping
// text box does.
//
// Rows are not stored: only the start of every kRowsPerCheckpoint-th row is,
// and the rows between two checkpoints are wrapped again when they are needed
// (painting, hit tests, screen readers). wrapTail() wraps appended characters
// only, resuming where the last row stopped, so an append costs time in
// proportion to what it adds however much the text holds, and a hex dump that
// is one unbroken line of "AB 02 FC " stays as cheap as a text of short lines.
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
        qsizetype next = -1; // start of the following row; -1 if the text ends first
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
    // The layout would end the row at U+2028 and U+2029; they are drawn and
    // measured as spaces.
    static bool isLayoutSeparator(QChar c)
    {
        return c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    }

    // Wraps the whole text again (after clear(), a new font or width).
    void rewrapAll();
    // Wraps what was appended since the last call.
    void wrapTail();

    int rowCount() const { return m_rowCount; }
    qsizetype rowStart(int row) const;
    RowSpan rowSpan(int row) const { return rowFrom(rowStart(row)).span; }
    RowResult rowFrom(qsizetype start) const;
    // The row that shows the character at offset (the last row for the end).
    int rowOfOffset(qsizetype offset) const;

private:
    // Where the wrapping of one row stands.
    struct RowScan
    {
        qsizetype start = 0; // where the row starts: its first character, or the LF
                             // of a CR LF that two appends split
        qsizetype begin = 0; // first character shown
        qsizetype pos = 0;   // next character to look at
        qsizetype breakAt = -1;
        qint64 x = 0; // 1/64 pixel
    };

    RowScan startRow(qsizetype start) const;
    bool scanRow(RowScan &scan, RowResult &result) const;
    template<typename Char> bool scanChars(const Char *d, RowScan &scan, RowResult &result) const;
    qint32 advance(qsizetype index, int *length) const;

    static constexpr int kRowsPerCheckpoint = 16;

    const ReceiveText &m_text;
    std::vector<qsizetype> m_checkpoints{0}; // start of rows 0, 16, 32, ...
    int m_rowCount = 1;
    RowScan m_tail; // the last row, wrapped as far as the text goes

    QFont m_font;
    QFontMetricsF m_metrics;
    qint32 m_width = 64;
    qint32 m_tabStop = 5120;
    std::array<qint32, 256> m_latin1Advance{};
    mutable QHash<char16_t, qint32> m_otherAdvance;
};

} // namespace rfid::widgets
