#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rfid::sim {

// Splits console input into lines. Only the bytes added since the last call
// are scanned for a line end, and a line longer than kMaxLine is not kept: its
// bytes are dropped up to the next line end and it comes out as one
// overLong() mark, so that input without line ends cannot grow memory.
class ConsoleLines
{
public:
    static constexpr std::size_t kMaxLine = 4096;

    struct Line
    {
        std::string text;
        bool overLong = false;
    };

    // The lines that data completes.
    std::vector<Line> add(const char *data, std::size_t size)
    {
        std::vector<Line> lines;
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n') {
                lines.push_back(Line{std::move(m_pending), m_overLong});
                m_pending.clear();
                m_overLong = false;
            } else if (m_pending.size() < kMaxLine && !m_overLong) {
                m_pending += c;
            } else {
                m_pending.clear();
                m_overLong = true;
            }
        }
        return lines;
    }
    // At the end of input: the last line, if it did not end in a newline.
    Line finish()
    {
        Line last{std::move(m_pending), m_overLong};
        m_pending.clear();
        m_overLong = false;
        return last;
    }

private:
    std::string m_pending;
    bool m_overLong = false;
};

} // namespace rfid::sim
