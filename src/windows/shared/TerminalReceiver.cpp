#include "windows/shared/TerminalReceiver.h"

#include "link/WaitPolicy.h"
#include "serial/Port.h"
#include "windows/shared/UiSleep.h"

#include <QElapsedTimer>
#include <QTimer>

namespace rfid::windows {
namespace {

// A drain that has run this long lets the event loop in before it goes on, so
// a device that never stops sending cannot freeze the window.
constexpr int kDrainSliceMs = 100;
// A device that kept sending while the drain ran gets this long to deliver its
// next bytes before the drain ends. A flooding device writes in bursts with
// short gaps; ending the drain in such a gap would make its next bytes wait
// out a whole reply wait (200 ms) before they are shown.
constexpr int kStreamGapMs = 2;
// The bytes of a read are shown in pieces of this size, never tens of
// megabytes in one go.
constexpr qsizetype kMaxShownBytes = 64 * 1024;

} // namespace

TerminalReceiver::TerminalReceiver(serial::Port &port, std::function<bool()> busy,
                                   std::function<void(QByteArrayView)> show, QObject *parent)
    : QObject(parent), m_port(port), m_busy(std::move(busy)), m_show(std::move(show))
{
}

void TerminalReceiver::bytesArrived()
{
    if (m_busy()) {
        // The function reads its replies itself. A device that floods
        // meanwhile must not grow the port's buffer without end: the oldest
        // bytes past the bound go, through the trace, which counts them.
        const qint64 held = m_port.bytesAvailable();
        if (held > kMaxHeldWhileBusy)
            m_port.discardInput(held - kMaxHeldWhileBusy);
        return;
    }
    // A drain that paused to let the event loop in goes on by itself: these
    // bytes continue a stream already being shown, not a reply to wait for.
    if (m_drainQueued)
        return;
    if (streamGoesOn()) {
        m_streaming = true;
        drain();
        return;
    }
    // Let the rest of a reply arrive before showing it. The wait has held
    // the window already: the event loop gets in after the first piece.
    m_streaming = false;
    if (m_waitsForReplies)
        uiSleep(link::WaitPolicy::kWindowReplyPauseMs);
    drainFor(0);
}

bool TerminalReceiver::streamGoesOn() const
{
    return m_streamEnded.isValid() && m_streamEnded.elapsed() < kStreamResumeMs;
}

void TerminalReceiver::drain()
{
    drainFor(kDrainSliceMs);
}

void TerminalReceiver::drainFor(int sliceMs)
{
    m_drainQueued = false;
    m_streamEnded.invalidate();
    if (m_busy())
        return;
    QElapsedTimer slice;
    slice.start();
    // More than one read means bytes arrived while the drain ran: a stream.
    int reads = 0;
    for (;;) {
        // Everything waiting is taken, so that the port's buffer never
        // grows while a device floods; it is shown in bounded pieces.
        const QByteArray bytes = m_port.readAll();
        if (bytes.isEmpty()) {
            // A stream gets a moment to deliver its next bytes.
            if (m_streaming && m_port.waitForReadyRead(kStreamGapMs))
                continue;
            break;
        }
        if (++reads > 1)
            m_streaming = true;
        for (qsizetype at = 0; at < bytes.size(); at += kMaxShownBytes)
            m_show(QByteArrayView(bytes).sliced(at, qMin(kMaxShownBytes, bytes.size() - at)));
        if (slice.elapsed() >= sliceMs && !m_drainQueued) {
            m_drainQueued = true;
            QTimer::singleShot(0, this, &TerminalReceiver::drain);
            return;
        }
    }
    if (m_streaming)
        m_streamEnded.start();
    m_streaming = false;
}

} // namespace rfid::windows
