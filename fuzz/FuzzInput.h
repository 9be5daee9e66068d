#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Reads a fuzzer's input from the front: a few control bytes, then the rest as
// a byte string or as text. Past the end every byte reads as 0, so any input,
// the empty one included, is a valid case.
namespace rfid::fuzz {

class FuzzInput
{
public:
    FuzzInput(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }
    std::size_t remaining() const { return m_size - m_pos; }

    std::uint8_t byte() { return atEnd() ? 0 : m_data[m_pos++]; }
    std::uint16_t word()
    {
        const std::uint16_t low = byte();
        return std::uint16_t(low | byte() << 8);
    }

    // Up to max bytes (all that are left by default).
    QByteArrayView bytes(std::size_t max = SIZE_MAX)
    {
        const std::size_t n = remaining() < max ? remaining() : max;
        const QByteArrayView out(m_data + m_pos, qsizetype(n));
        m_pos += n;
        return out;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// How the rest of an input becomes text: the low two bits of a mode byte.
// UTF-16 takes the bytes as little-endian code units as they come, lone
// surrogates included; the alphabet maps each byte to a character that
// matters to hex text (digits of both cases, space, line breaks, tab, letters
// past F, 00, characters outside the code page), so short inputs already make
// long meaningful texts.
QString textFromBytes(QByteArrayView bytes, std::uint8_t mode);

// A property of the code under test does not hold: report it and abort, which
// libFuzzer records as a crash with the input that caused it.
[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

} // namespace rfid::fuzz
