#pragma once

#include "widgets/ByteStore.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace rfid::widgets {

// How received bytes are shown: as hex text ("AB 02 FC ", each byte two
// upper-case digits and a space) or as plain text (each byte its
// Windows-1252 character, bytes 00 left out).
enum class ReceiveMode : quint8 { Plain, Hex };

// The text of the Receive Area, kept as the bytes received.
//
// The store holds each received byte once; next to it only the points where
// the mode changed and, every kBlockBytes bytes, how many characters come
// before that byte. The characters are made from the bytes when they are
// read. Every character is one Windows-1252 code (hex digits and the space
// are ASCII), which is what read() gives.
//
// Offsets count characters, from 0; qint64 throughout, since a day of hex
// text is well over 2^31 characters.
class ReceiveText
{
public:
    // Where a character comes from: the byte that makes it and, in hex, which
    // of its three characters it is.
    struct Position
    {
        qint64 offset = 0; // character
        qint64 byte = 0;
        int phase = 0; // 0 to 2 in hex, 0 in plain
        int run = 0;   // index of the mode run that holds byte
    };

    // A store that already holds bytes (a test's) takes them as received in
    // storedMode. Without a store, a PagedByteStore with its default budget.
    explicit ReceiveText(std::unique_ptr<ByteStore> store = nullptr,
                         ReceiveMode storedMode = ReceiveMode::Plain);
    ~ReceiveText();

    // Returns the number of characters added.
    qint64 append(QByteArrayView bytes, ReceiveMode mode);
    void clear();

    qint64 size() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    qint64 byteCount() const { return m_store->size(); }
    const ByteStore &store() const { return *m_store; }

    QChar at(qint64 offset) const;
    // Characters [position, position + length), clamped to the text.
    QString mid(qint64 position, qint64 length) const;
    // The same as Windows-1252 codes, appended to out.
    void read(qint64 position, qint64 length, QByteArray *out) const;

    Position positionOf(qint64 offset) const;
    // Reads up to max codes from p on into out without moving p; returns how
    // many it read (fewer only at the end of the text).
    qint64 peek(const Position &p, uchar *out, qint64 max) const;
    // Moves p on by count characters (not past the end).
    void advance(Position &p, qint64 count) const;
    // In hex at the first character of a byte: the bytes from p.byte on that
    // make hex text without a break (same run, same page); otherwise empty.
    QByteArrayView hexBytesAt(const Position &p) const;
    // Moves p on by whole hex bytes taken from hexBytesAt().
    void advanceHexBytes(Position &p, qint64 bytes) const
    {
        p.byte += bytes;
        p.offset += 3 * bytes;
    }

    // Streams characters [from, to) or bytes [from, to) to device in pieces;
    // progress(done) after each piece may return false to stop. False if the
    // device refused a write or progress stopped it.
    using Progress = std::function<bool(qint64 done)>;
    bool writeText(QIODevice &device, qint64 from, qint64 to, const Progress &progress) const;
    bool writeBytes(QIODevice &device, qint64 from, qint64 to, const Progress &progress) const;

private:
    struct Run
    {
        qint64 byte = 0;   // first byte
        qint64 offset = 0; // its first character
        ReceiveMode mode = ReceiveMode::Plain;
    };

    static constexpr qint64 kBlockBytes = 4096;

    qint64 charsOf(QByteArrayView bytes, ReceiveMode mode) const;
    qint64 runEnd(int run) const;
    void index(QByteArrayView bytes, ReceiveMode mode);

    std::unique_ptr<ByteStore> m_store;
    std::vector<Run> m_runs;
    std::deque<qint64> m_blockOffsets; // first character at or after byte k * kBlockBytes
    qint64 m_length = 0;
};

} // namespace rfid::widgets
