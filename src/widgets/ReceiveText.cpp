/*
 * Turns stored raw bytes into hex or plain characters on demand, so that the text itself is never
 * held in memory. Appending records where the mode changes and a character count for each block,
 * and a lookup uses these to turn a character offset into a Position. Readers then peek at codes
 * from that Position and advance it, which lets a long read or a save go on without a new lookup
 * for each piece. Runs, block offsets and total length describe the same bytes as the store, so
 * they must change together.
 */
#include "widgets/ReceiveText.h"

#include "core/CodePage.h"
#include "widgets/PagedByteStore.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

namespace rfid::widgets {

namespace {

// Writes all n bytes: a short write (a full disk, a file size limit) is
// followed by one that fails with the system's reason.
bool writeAll(QIODevice &device, const char *data, qint64 n)
{
    for (qint64 done = 0; done < n;) {
        const qint64 written = device.write(data + done, n - done);
        // A write of 0 bytes counts as a failure too; going on after it could loop for ever.
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Pieces in which a save streams the text or the bytes, in bytes.
constexpr qint64 kWritePiece = 1024 * 1024;

// How many bytes from at on, at most max, come before the next 00. The search
// is bounded by max, so that stepping through a long text row by row stays
// linear.
qint64 visibleStretch(QByteArrayView bytes, qint64 at, qint64 max)
{
    const char *from = bytes.data() + at;
    // The caller keeps at + max inside bytes, since memchr looks at up to max bytes without
    // knowing where the view ends.
    const void *zero = std::memchr(from, 0, size_t(max));
    return zero ? static_cast<const char *>(zero) - from : max;
}

qint64 nonZeroBytes(QByteArrayView bytes)
{
    return bytes.size() - std::count(bytes.begin(), bytes.end(), '\0');
}

} // namespace

// Rebuilds for a filled store what append() would have noted: one run in storedMode and the
// character offset of each block. An empty store gets no run, so the first append() opens one in
// its own mode.
ReceiveText::ReceiveText(std::unique_ptr<ByteStore> store, ReceiveMode storedMode)
    : m_store(store ? std::move(store) : std::make_unique<PagedByteStore>())
{
    const qint64 stored = m_store->size();
    if (stored == 0)
        return;
    m_runs.push_back({0, 0, storedMode});
    for (qint64 k = 0; k * kBlockBytes < stored; ++k) {
        m_blockOffsets.push_back(m_length);
        const qint64 end = std::min(stored, (k + 1) * kBlockBytes);
        if (storedMode == ReceiveMode::Hex) {
            // Hex needs no look at the bytes, as each makes three characters: a full block of 4096
            // adds 12288.
            m_length += 3 * (end - k * kBlockBytes);
            continue;
        }
        for (qint64 at = k * kBlockBytes; at < end;) {
            // bytesAt() may give fewer bytes than the block still needs, or more, so the piece is
            // cut at the block's end and the loop asks again from there.
            const QByteArrayView piece =
                m_store->bytesAt(at).first(std::min<qint64>(m_store->bytesAt(at).size(), end - at));
            m_length += nonZeroBytes(piece);
            at += piece.size();
        }
    }
}

ReceiveText::~ReceiveText() = default;

qint64 ReceiveText::charsOf(QByteArrayView bytes, ReceiveMode mode) const
{
    return mode == ReceiveMode::Hex ? 3 * bytes.size() : nonZeroBytes(bytes);
}

// The store must grow last: both the new run and index() take its size as the position of the
// first new byte. Bytes that are all 00 in plain mode return 0 although they were passed to the
// store.
qint64 ReceiveText::append(QByteArrayView bytes, ReceiveMode mode)
{
    if (bytes.isEmpty())
        return 0;
    // A run opens only when the mode changes, so neighbouring runs differ in mode and many small
    // appends in one mode share a single run.
    if (m_runs.empty() || m_runs.back().mode != mode)
        m_runs.push_back({m_store->size(), m_length, mode});
    const qint64 before = m_length;
    index(bytes, mode);
    m_store->append(bytes);
    return m_length - before;
}

// Notes the character offset of every block that starts inside bytes, and
// counts their characters.
void ReceiveText::index(QByteArrayView bytes, ReceiveMode mode)
{
    const qint64 first = m_store->size();
    qint64 at = 0;
    // Rounds first up to a block boundary. With 4000 bytes stored and 5000 coming, blocks start at
    // 4096 and 8192: the loop counts 96 and then 4096 bytes, and the 808 left are counted after
    // it. If first is itself a boundary, the first slice is empty and the block gets the length so
    // far.
    for (qint64 block = (first + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
         block < first + bytes.size(); block += kBlockBytes) {
        m_length += charsOf(bytes.sliced(at, block - first - at), mode);
        at = block - first;
        m_blockOffsets.push_back(m_length);
    }
    m_length += charsOf(bytes.sliced(at), mode);
}

void ReceiveText::clear()
{
    m_store->clear();
    m_runs.clear();
    m_blockOffsets.clear();
    m_length = 0;
}

qint64 ReceiveText::runEnd(int run) const
{
    // Runs lie end to end, so one ends where its successor begins, and the last one ends with the
    // store.
    return size_t(run + 1) < m_runs.size() ? m_runs[size_t(run + 1)].byte : m_store->size();
}

// Finds the run by binary search, then divides in hex, or in plain scans at most about one block,
// because 00s make the byte position impossible to compute.
ReceiveText::Position ReceiveText::positionOf(qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, m_length);
    // The end has no byte of its own and would send the plain scan past the store. The max keeps
    // run at 0 when there are no runs.
    if (offset == m_length)
        return {m_length, m_store->size(), 0, std::max(0, int(m_runs.size()) - 1)};
    // Takes the last run that starts at or before offset. A plain run of 00s alone shares its
    // offset with the run after it, and the later one, which has the character, is chosen.
    const auto runIt = std::upper_bound(m_runs.begin(), m_runs.end(), offset,
                                        [](qint64 o, const Run &r) { return o < r.offset; });
    const int run = int(runIt - m_runs.begin()) - 1;
    const Run &r = m_runs[size_t(run)];
    if (r.mode == ReceiveMode::Hex) {
        const qint64 within = offset - r.offset;
        // In a run starting at byte 0, offset 7 gives byte 2 and phase 1: the second digit of the
        // third byte.
        return {offset, r.byte + within / 3, int(within % 3), run};
    }
    // Plain: walk from the nearest known point, the run's start or the block's.
    const auto blockIt = std::upper_bound(m_blockOffsets.begin(), m_blockOffsets.end(), offset);
    const qint64 block = qint64(blockIt - m_blockOffsets.begin()) - 1;
    qint64 byte = r.byte;
    qint64 chars = r.offset;
    // The block's entry helps only if it lies past the run's start; an earlier one would begin the
    // scan in bytes of another mode.
    if (block >= 0 && block * kBlockBytes > byte) {
        byte = block * kBlockBytes;
        chars = m_blockOffsets[size_t(block)];
    }
    for (;;) {
        const QByteArrayView bytes = m_store->bytesAt(byte);
        for (const char b : bytes) {
            // A 00 moves byte but not chars, so the scan stops on the byte that shows the
            // character, never on a 00 before it.
            if (b != 0 && chars++ == offset)
                return {offset, byte, 0, run};
            ++byte;
        }
    }
}

// Works on copies of the byte and phase, and crosses pages and runs until out is full or the runs
// end.
qint64 ReceiveText::peek(const Position &p, uchar *out, qint64 max) const
{
    qint64 n = 0;
    qint64 byte = p.byte;
    int phase = p.phase;
    for (int run = p.run; n < max && size_t(run) < m_runs.size(); ++run) {
        const qint64 end = runEnd(run);
        const bool hex = m_runs[size_t(run)].mode == ReceiveMode::Hex;
        while (n < max && byte < end) {
            const QByteArrayView bytes = m_store->bytesAt(byte);
            const qint64 count = std::min<qint64>(bytes.size(), end - byte);
            qint64 i = 0;
            if (hex) {
                for (; i < count && n < max; ++i) {
                    const uchar b = uchar(bytes[i]);
                    const uchar token[3] = {uchar(kHexDigits[b >> 4]), uchar(kHexDigits[b & 15]),
                                            uchar(' ')};
                    // Starts at phase, so a read may begin or stop inside a byte: from phase 1 of
                    // AB it gives "B " first. The byte counts as done only once all three
                    // characters are out.
                    for (; phase < 3 && n < max; ++phase)
                        out[n++] = token[phase];
                    if (phase < 3)
                        break;
                    phase = 0;
                }
            } else {
                // Plain text is the bytes less their 00s: copied a stretch
                // between 00s at a time.
                while (i < count && n < max) {
                    if (bytes[i] == 0) {
                        ++i;
                        continue;
                    }
                    const qint64 take = visibleStretch(bytes, i, std::min(count - i, max - n));
                    std::memcpy(out + n, bytes.data() + i, size_t(take));
                    n += take;
                    i += take;
                }
            }
            byte += i;
            if (i < count)
                return n;
        }
    }
    return n;
}

// Keeps byte, phase, run and offset in step, so that p can go on being used without another
// positionOf().
void ReceiveText::advance(Position &p, qint64 count) const
{
    count = std::min(count, m_length - p.offset);
    while (count > 0) {
        const Run &r = m_runs[size_t(p.run)];
        const qint64 end = runEnd(p.run);
        if (r.mode == ReceiveMode::Hex) {
            const qint64 left = 3 * (end - p.byte) - p.phase;
            const qint64 step = std::min(count, left);
            // Counts from the first digit of the current byte: phase 2 and a step of 5 make 7,
            // which is two bytes on and phase 1.
            const qint64 total = p.phase + step;
            p.byte += total / 3;
            p.phase = int(total % 3);
            p.offset += step;
            count -= step;
        } else {
            while (count > 0 && p.byte < end) {
                const QByteArrayView bytes = m_store->bytesAt(p.byte);
                const qint64 n = std::min<qint64>(bytes.size(), end - p.byte);
                // Stops at the first shown byte past count, so 00s after
                // the last character taken are passed over too.
                qint64 i = 0;
                while (i < n) {
                    if (bytes[i] == 0) {
                        ++i;
                        continue;
                    }
                    if (count == 0)
                        break;
                    const qint64 take = visibleStretch(bytes, i, std::min(n - i, count));
                    count -= take;
                    p.offset += take;
                    i += take;
                }
                p.byte += i;
                if (i < n)
                    break;
            }
        }
        // A finished run hands over to the next one, which begins at its first character, hence
        // phase 0.
        if (p.byte == end && size_t(p.run + 1) < m_runs.size()) {
            ++p.run;
            p.phase = 0;
        }
    }
    // The next run starts where this one ends.
    while (p.byte == runEnd(p.run) && size_t(p.run + 1) < m_runs.size())
        ++p.run;
}

QByteArrayView ReceiveText::hexBytesAt(const Position &p) const
{
    if (p.phase != 0 || m_runs.empty() || m_runs[size_t(p.run)].mode != ReceiveMode::Hex ||
        p.byte >= runEnd(p.run))
        return {};
    const QByteArrayView bytes = m_store->bytesAt(p.byte);
    // Cut at the run's end, since the same page may go on with bytes received in plain mode.
    return bytes.first(std::min<qint64>(bytes.size(), runEnd(p.run) - p.byte));
}

void ReceiveText::read(qint64 position, qint64 length, QByteArray *out) const
{
    position = std::clamp<qint64>(position, 0, m_length);
    length = std::clamp<qint64>(length, 0, m_length - position);
    const qsizetype old = out->size();
    // Grows out first so that peek() writes straight behind what it already held; the clamped
    // length is what peek() can fill.
    out->resize(old + length);
    peek(positionOf(position), reinterpret_cast<uchar *>(out->data() + old), length);
}

QString ReceiveText::mid(qint64 position, qint64 length) const
{
    QByteArray codes;
    read(position, length, &codes);
    return core::CodePage::decode(codes);
}

QChar ReceiveText::at(qint64 offset) const
{
    // Stays 0 if offset is at the end, where peek() reads nothing.
    uchar code = 0;
    peek(positionOf(offset), &code, 1);
    return core::CodePage::toChar(code);
}

bool ReceiveText::writeText(QIODevice &device, qint64 from, qint64 to,
                            const Progress &progress) const
{
    from = std::clamp<qint64>(from, 0, m_length);
    to = std::clamp<qint64>(to, from, m_length);
    Position p = positionOf(from);
    QByteArray piece(kWritePiece, Qt::Uninitialized);
    while (p.offset < to) {
        const qint64 n =
            peek(p, reinterpret_cast<uchar *>(piece.data()), std::min(kWritePiece, to - p.offset));
        if (!writeAll(device, piece.constData(), n))
            return false;
        // Moves by what peek() delivered, so the next piece starts at the first character not yet
        // written.
        advance(p, n);
        if (progress && !progress(p.offset - from))
            return false;
    }
    return true;
}

// Here from and to count bytes, not characters: the stored bytes go out as received, 00s included
// and whatever their mode, in the pieces the store hands out.
bool ReceiveText::writeBytes(QIODevice &device, qint64 from, qint64 to,
                             const Progress &progress) const
{
    from = std::clamp<qint64>(from, 0, m_store->size());
    to = std::clamp<qint64>(to, from, m_store->size());
    for (qint64 at = from; at < to;) {
        const QByteArrayView bytes = m_store->bytesAt(at);
        const qint64 n = std::min<qint64>(bytes.size(), to - at);
        if (!writeAll(device, bytes.data(), n))
            return false;
        at += n;
        if (progress && !progress(at - from))
            return false;
    }
    return true;
}

} // namespace rfid::widgets
