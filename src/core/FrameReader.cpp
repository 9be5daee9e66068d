#include "FrameReader.h"

#include "HexText.h"

namespace rfid::core::protocol {
namespace {

// The framed command one of whose replies begins with this length and code.
Command replyOwner(quint8 length, quint8 code)
{
    for (const CommandRow &r : commandTable()) {
        if (replySize(r.command, length, code) > 0)
            return r.command;
    }
    return Command::None;
}

} // namespace

void FrameReader::feed(QByteArrayView bytes, qint64 ms)
{
    if (bytes.isEmpty())
        return;
    m_lastMs = ms;
    m_held.append(bytes);
    scan();
}

QList<Piece> FrameReader::take()
{
    return std::exchange(m_done, {});
}

int FrameReader::missing(int largestReply) const
{
    if (m_held.isEmpty())
        return 0;
    if (m_held.size() < 3)
        return int(qMax<qsizetype>(1, largestReply - m_held.size()));
    return int(quint8(m_held[1]) + 1 - m_held.size());
}

void FrameReader::finish(const QString &why)
{
    if (m_held.isEmpty())
        return;
    emitPiece(Piece::Kind::Stray, 0, m_held.size(), why);
    m_held.clear();
}

void FrameReader::abandonBegun(const QString &why)
{
    if (m_held.isEmpty())
        return;
    emitPiece(Piece::Kind::Stray, 0, 1, why);
    m_held.remove(0, 1);
    scan();
}

void FrameReader::emitPiece(Piece::Kind kind, qsizetype at, qsizetype size, QString why)
{
    Piece piece{kind, m_held.sliced(at, size), m_lastMs, std::move(why)};
    if (kind == Piece::Kind::Reply) {
        m_replyFound = true;
        m_reply = piece.bytes;
    }
    m_done.append(std::move(piece));
    m_searchFrom = 1; // a new head, if any, starts after this piece
}

QString FrameReader::falseHeader(quint8 length, quint8 code)
{
    const quint16 head = quint16(length << 8 | code);
    if (head != m_falseHead) {
        m_falseHead = head;
        m_falseWhy =
            QStringLiteral("false header: length %1 and code %2 fit no reply%3")
                .arg(hexByte(length), hexByte(code),
                     isFramed(m_expected) ? QStringLiteral(" to ") + commandName(m_expected)
                                          : QString());
    }
    return m_falseWhy;
}

// Whether a whole reply to the command sent lies after the AB of a begun
// head (the head and what is held after it). The bytes before m_searchFrom
// were found unable to start one; the search moves it on past every byte
// that never will, so that a head held over many reads is not searched
// from its start again at each.
bool FrameReader::replyAfterHead(QByteArrayView head)
{
    if (m_replyFound || !isFramed(m_expected))
        return false;
    qsizetype open = -1; // the first AB that may yet start the reply
    for (qsizetype at = head.indexOf(char(kHeader), m_searchFrom); at >= 0;
         at = head.indexOf(char(kHeader), at + 1)) {
        if (head.size() - at < kReplyHeadBytes) {
            if (open < 0)
                open = at;
            break; // no later AB has a whole head either
        }
        const quint8 length = quint8(head[at + 1]);
        if (replySize(m_expected, length, quint8(head[at + 2])) == 0)
            continue;
        if (head.size() - at < length + 1) {
            if (open < 0)
                open = at;
            continue;
        }
        if (replyMeaning(m_expected, head.sliced(at, length + 1)) != Meaning::Unrecognised)
            return true;
    }
    m_searchFrom = open < 0 ? head.size() : open;
    return false;
}

void FrameReader::scan()
{
    qsizetype at = 0; // the first held byte not yet given out
    while (at < m_held.size()) {
        const QByteArrayView rest = QByteArrayView(m_held).sliced(at);
        const qsizetype header = rest.indexOf(char(kHeader));
        if (header != 0) {
            const qsizetype size = header < 0 ? rest.size() : header;
            emitPiece(Piece::Kind::Stray, at, size, QStringLiteral("no frame: no header AB"));
            at += size;
            continue;
        }
        if (rest.size() < kReplyHeadBytes)
            break; // the head is not whole yet
        const quint8 length = quint8(rest[1]);
        const quint8 code = quint8(rest[2]);
        const bool reply = !m_replyFound && replySize(m_expected, length, code) > 0;
        const Command owner = reply ? m_expected : replyOwner(length, code);
        if (owner == Command::None) {
            emitPiece(Piece::Kind::Stray, at, 1, falseHeader(length, code));
            ++at;
            continue;
        }
        if (rest.size() < length + 1) {
            // A frame is begun: wait for the rest, unless the reply came
            // after its AB meanwhile.
            if (!replyAfterHead(rest))
                break;
            emitPiece(Piece::Kind::Stray, at, 1,
                      QStringLiteral("false header: gave way to the reply to %1")
                          .arg(commandName(m_expected)));
            ++at;
            continue;
        }
        if (reply) {
            emitPiece(Piece::Kind::Reply, at, length + 1, {});
        } else if (m_replyFound && owner == m_expected) {
            emitPiece(Piece::Kind::Frame, at, length + 1,
                      QStringLiteral("a second reply to %1").arg(commandName(owner)));
        } else if (isFramed(m_expected)) {
            emitPiece(Piece::Kind::Frame, at, length + 1,
                      QStringLiteral("a reply to %1, but %2 was sent")
                          .arg(commandName(owner), commandName(m_expected)));
        } else {
            emitPiece(Piece::Kind::Frame, at, length + 1, {});
        }
        at += length + 1;
    }
    m_held.remove(0, at);
}

ReportReader::ReportReader(Command mode, qint32 baudRate, int gapMs)
    : m_mode(mode), m_gapMs(gapMs),
      m_pauseMs(baudRate <= 0 ? gapMs : qBound(1, lineTimeMs(5, baudRate), gapMs))
{
}

void ReportReader::feed(QByteArrayView bytes, qint64 ms)
{
    if (bytes.isEmpty())
        return;
    if (closedBy(ms))
        close(false);
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (m_open.isEmpty())
            m_firstMs = ms;
        const qsizetype room = kMaxReportBytes - m_open.size();
        const qsizetype part = qMin(room, bytes.size() - at);
        m_open.append(bytes.sliced(at, part));
        m_lastMs = ms;
        at += part;
        if (m_open.size() >= kMaxReportBytes)
            close(true);
    }
}

QList<Report> ReportReader::take(qint64 now)
{
    if (closedBy(now))
        close(false);
    return std::exchange(m_closed, {});
}

QList<Report> ReportReader::finish()
{
    if (!m_open.isEmpty())
        close(false);
    return std::exchange(m_closed, {});
}

qint64 ReportReader::closesAt() const
{
    if (m_open.isEmpty())
        return -1;
    return m_lastMs + (whole() ? m_pauseMs : m_gapMs);
}

bool ReportReader::closedBy(qint64 now) const
{
    return !m_open.isEmpty() && now >= closesAt();
}

bool ReportReader::whole() const
{
    const int size = row(m_mode).resultSize;
    return size > 0 && m_open.size() % size == 0;
}

void ReportReader::close(bool cut)
{
    m_closed.append(judge(std::exchange(m_open, {}), m_firstMs, m_lastMs, cut));
}

Report ReportReader::judge(QByteArray bytes, qint64 firstMs, qint64 lastMs, bool cut) const
{
    Report report;
    report.bytes = std::move(bytes);
    report.firstMs = firstMs;
    report.lastMs = lastMs;
    if (row(m_mode).resultSize <= 0)
        return report;
    report.why = refusal(report.bytes, cut);
    if (!report.why.isEmpty())
        return report;
    const int size = row(m_mode).resultSize;
    for (qsizetype at = 0; at < report.bytes.size(); at += size) {
        const QByteArrayView result = QByteArrayView(report.bytes).sliced(at, size);
        report.results.append(result.toByteArray());
        report.meanings.append(resultMeaning(m_mode, result));
    }
    return report;
}

// Why a report shows no results; empty when it shows them all. Every reason
// is of bounded length, whatever the report's size.
QString ReportReader::refusal(QByteArrayView all, bool cut) const
{
    const int size = row(m_mode).resultSize;
    if (cut)
        return QStringLiteral("%1 bytes without a pause: no module reports that much at once")
            .arg(all.size());
    // A framed reply (to EndFunction, or a command sent in the mode) is no
    // run of results.
    if (all.size() >= 3 && quint8(all[0]) == kHeader && quint8(all[1]) + 1 == all.size() &&
        matchReply(all).command != Command::None)
        return QStringLiteral("a framed reply, not results of %1").arg(commandName(m_mode));
    if (all.size() % size != 0)
        return QStringLiteral("%1 bytes are not a whole number of results of %2 bytes")
            .arg(all.size())
            .arg(size);
    if (all.size() / size > kMaxResultsInReport)
        return QStringLiteral("%1 results without a pause: a module reports at most %2 at once")
            .arg(all.size() / size)
            .arg(kMaxResultsInReport);
    // At most kMaxResultsInReport results remain to name.
    QStringList refused;
    for (qsizetype at = 0; at < all.size(); at += size) {
        const QByteArrayView result = all.sliced(at, size);
        if (resultMeaning(m_mode, result) == Meaning::Unrecognised)
            refused.append(compactHex(result));
    }
    if (refused.isEmpty())
        return {};
    return QStringLiteral("%1 %2 no result of %3")
        .arg(refused.join(u' '), refused.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
             commandName(m_mode));
}

int lineTimeMs(qsizetype bytes, qint32 baudRate)
{
    if (baudRate <= 0)
        return 0;
    const qint64 bits = qint64(bytes) * 10 * 1000;
    return int((bits + baudRate - 1) / baudRate);
}

} // namespace rfid::core::protocol
