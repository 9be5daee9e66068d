#include "Port.h"

#include "PortError.h"
#include "PortNames.h"

#include <QFileInfo>
#include <QMetaMethod>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace rfid::serial {
namespace {

// How long a write may make no progress before the device counts as stalled.
constexpr int kWriteStallMs = 3000;
// Bound on the reads of one pull, so a flooding device cannot hold the thread.
constexpr int kMaxPullReads = 64;
// How often an open port is looked at without being asked. Qt turns its read
// notifier off after some read errors; the look brings waiting bytes in (and
// with them the notification) and notices a device that has gone.
constexpr int kWatchMs = 250;

bool isLossError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError:
    case QSerialPort::DeviceNotFoundError:
        return true;
    default:
        return false;
    }
}

} // namespace

Port::Port(QObject *parent, Resolver resolver) : QObject(parent), m_resolver(std::move(resolver))
{
    if (!m_resolver)
        m_resolver = [](int n) { return resolvePortName(n); };
    connect(&m_port, &QSerialPort::readyRead, this, &Port::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &Port::onError);
    m_watch.setInterval(kWatchMs);
    connect(&m_watch, &QTimer::timeout, this, &Port::pullIn);
}

Port::~Port()
{
    if (m_port.isOpen())
        m_port.close();
}

void Port::setPortNumber(int n)
{
    if (m_port.isOpen()) {
        throw PortError(PortError::Kind::Busy, deviceName(),
                        QStringLiteral("the port number cannot change while the port is open"));
    }
    m_portNumber = n;
    m_devicePath.clear();
}

void Port::setDevicePath(const QString &path)
{
    if (m_port.isOpen()) {
        throw PortError(PortError::Kind::Busy, deviceName(),
                        QStringLiteral("the device cannot change while the port is open"));
    }
    m_devicePath = path;
}

QString Port::deviceName() const
{
    return m_devicePath.isEmpty() ? deviceNameOf(m_portNumber) : m_devicePath;
}

QString Port::deviceNameOf(int n) const
{
    return m_resolver(n);
}

void Port::setLineSettings(const LineSettings &settings)
{
    const LineSettings *parsed = &settings;
    if (settings.baudRate <= 0) {
        throw PortError(PortError::Kind::Settings, deviceName(),
                        QStringLiteral("%1 is not a rate in bits a second").arg(settings.baudRate));
    }
    if (m_port.isOpen()) {
        const bool ok = m_port.setBaudRate(parsed->baudRate) && m_port.setParity(parsed->parity) &&
                        m_port.setDataBits(parsed->dataBits) &&
                        m_port.setStopBits(parsed->stopBits);
        if (!ok) {
            const QString reason = m_port.errorString();
            m_port.clearError();
            // Leave the port on the settings it had.
            m_port.setBaudRate(m_settings.baudRate);
            m_port.setParity(m_settings.parity);
            m_port.setDataBits(m_settings.dataBits);
            m_port.setStopBits(m_settings.stopBits);
            m_port.clearError();
            throw PortError(PortError::Kind::Settings, deviceName(), reason);
        }
    }
    m_settings = *parsed;
}

bool Port::isOpen() const
{
    return m_port.isOpen();
}

void Port::close()
{
    if (!m_port.isOpen())
        return;
    m_watch.stop();
    m_port.close();
    m_arrivals.clear();
    m_stamped = 0;
}

void Port::open()
{
    if (m_port.isOpen())
        return;
    m_device = deviceName();
    m_port.setPortName(m_device);
    m_port.setBaudRate(m_settings.baudRate);
    m_port.setParity(m_settings.parity);
    m_port.setDataBits(m_settings.dataBits);
    m_port.setStopBits(m_settings.stopBits);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_pendingLoss.clear();
    m_arrivals.clear();
    m_stamped = 0;
    if (!m_port.open(QIODevice::ReadWrite)) {
        const PortError error = openError();
        m_port.clearError();
        throw error;
    }
    // Some devices (pseudo-terminals among them) have no modem lines; that
    // is not a reason to refuse the port.
    m_port.setDataTerminalReady(true);
    m_port.clearError();
    m_sinceOpen.start();
    m_watch.start();
}

PortError Port::openError() const
{
    const QString device = m_device;
    const QString reason = m_port.errorString();
    const QString lower = reason.toLower();
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return {PortError::Kind::NotFound, device, reason};
    case QSerialPort::PermissionError:
        if (lower.contains(u"lock") || lower.contains(u"busy"))
            return {PortError::Kind::Busy, device, reason,
                    QStringLiteral("Close the program that holds it, then open the port again.")};
        return {PortError::Kind::PermissionDenied, device, reason,
                QStringLiteral("Your user must be in the group that owns the device (%1), "
                               "usually dialout.")
                    .arg(QFileInfo(device).group())};
    default:
        if (lower.contains(u"busy"))
            return {PortError::Kind::Busy, device, reason,
                    QStringLiteral("Close the program that holds it, then open the port again.")};
        return {PortError::Kind::Io, device, reason};
    }
}

void Port::write(QByteArrayView bytes)
{
    if (!m_port.isOpen())
        throw PortError(PortError::Kind::NotOpen, deviceName(),
                        QStringLiteral("the port is closed"));
    if (bytes.isEmpty())
        return;
    // A write cut short says how far it got: the module may have acted on
    // the bytes that did go out.
    const auto cutShort = [&bytes](const QString &reason, qint64 left) {
        const QString howFar =
            QStringLiteral("wrote %1 of %2 bytes").arg(bytes.size() - left).arg(bytes.size());
        return reason.isEmpty() ? howFar : QStringLiteral("%1 (%2)").arg(reason, howFar);
    };
    const qint64 written = m_port.write(bytes.data(), bytes.size());
    if (written != bytes.size())
        throw PortError(PortError::Kind::Io, m_device,
                        cutShort(m_port.errorString(), bytes.size() - qMax<qint64>(written, 0)));
    // What QSerialPort still holds: the bytes not yet handed to the system.
    qint64 left = m_port.bytesToWrite();
    while (m_port.isOpen() && left > 0) {
        if (!m_port.waitForBytesWritten(kWriteStallMs)) {
            if (!m_port.isOpen() || !m_pendingLoss.isEmpty())
                break;
            throw PortError(
                PortError::Kind::Io, m_device,
                cutShort(
                    QStringLiteral("the device took no data for %1 s").arg(kWriteStallMs / 1000),
                    m_port.bytesToWrite()));
        }
        left = m_port.isOpen() ? m_port.bytesToWrite() : left;
    }
    if (!m_pendingLoss.isEmpty() || !m_port.isOpen())
        throw PortError(PortError::Kind::Lost, m_device, cutShort(m_pendingLoss, left));
    if (isSignalConnected(QMetaMethod::fromSignal(&Port::chunkWritten)))
        emit chunkWritten(msSinceOpen(), bytes.toByteArray());
}

void Port::pullIn()
{
    if (!m_port.isOpen() || m_pulling)
        return;
    m_pulling = true;
    for (int i = 0; i < kMaxPullReads && m_port.isOpen(); ++i) {
        if (!m_port.waitForReadyRead(0))
            break;
    }
    m_pulling = false;
    if (!m_pendingLoss.isEmpty() && m_port.isOpen())
        handleLoss(m_pendingLoss);
}

bool Port::waitForReadyRead(int milliseconds)
{
    if (!m_port.isOpen() || m_pulling)
        return false;
    if (m_port.bytesAvailable() != 0)
        return true;
    // The wait looks at the device before it blocks.
    m_pulling = true;
    m_port.waitForReadyRead(milliseconds);
    m_pulling = false;
    if (!m_pendingLoss.isEmpty() && m_port.isOpen())
        handleLoss(m_pendingLoss);
    return m_port.isOpen() && m_port.bytesAvailable() != 0;
}

void Port::stampArrivals()
{
    // What came into QSerialPort's buffer since the last look arrived now.
    const qint64 waiting = m_port.bytesAvailable();
    if (waiting > m_stamped) {
        m_arrivals.push_back({waiting - m_stamped, msSinceOpen()});
        m_stamped = waiting;
    }
}

Port::Taken Port::take(qint64 maxBytes)
{
    pullIn();
    if (!m_port.isOpen())
        return {};
    stampArrivals();
    Taken taken;
    taken.bytes = maxBytes < 0 ? m_port.readAll() : m_port.read(maxBytes);
    qint64 left = taken.bytes.size();
    while (left > 0 && !m_arrivals.empty()) {
        Stamp &next = m_arrivals.front();
        const qint64 part = qMin(next.count, left);
        taken.stamps.push_back({part, next.ms});
        left -= part;
        next.count -= part;
        if (next.count == 0)
            m_arrivals.pop_front();
    }
    if (left > 0) // bytes that came in unseen count as arriving now
        taken.stamps.push_back({left, msSinceOpen()});
    m_stamped = qMax<qint64>(0, m_stamped - taken.bytes.size());
    return taken;
}

QList<Port::Arrival> Port::Taken::pieces() const
{
    QList<Arrival> list;
    qsizetype at = 0;
    for (const Stamp &stamp : stamps) {
        list.append({bytes.sliced(at, stamp.count), stamp.ms});
        at += stamp.count;
    }
    return list;
}

void Port::emitChunksRead(const QList<Arrival> &pieces)
{
    for (const Arrival &piece : pieces)
        emit chunkRead(piece.ms, piece.bytes);
}

QList<Port::Arrival> Port::readArrivals(qint64 maxBytes)
{
    const QList<Arrival> pieces = take(maxBytes).pieces();
    if (isSignalConnected(QMetaMethod::fromSignal(&Port::chunkRead)))
        emitChunksRead(pieces);
    return pieces;
}

QByteArray Port::read(qint64 maxBytes)
{
    Taken taken = take(qMax<qint64>(maxBytes, 0));
    if (isSignalConnected(QMetaMethod::fromSignal(&Port::chunkRead)))
        emitChunksRead(taken.pieces());
    return std::move(taken.bytes);
}

QByteArray Port::readAll()
{
    Taken taken = take(-1);
    if (isSignalConnected(QMetaMethod::fromSignal(&Port::chunkRead)))
        emitChunksRead(taken.pieces());
    return std::move(taken.bytes);
}

qint64 Port::discardInput(qint64 maxBytes)
{
    const Taken taken = take(maxBytes);
    if (isSignalConnected(QMetaMethod::fromSignal(&Port::chunkDiscarded))) {
        for (const Arrival &piece : taken.pieces())
            emit chunkDiscarded(piece.ms, piece.bytes);
    }
    return taken.bytes.size();
}

qint64 Port::bytesAvailable()
{
    pullIn();
    if (!m_port.isOpen())
        return 0;
    return m_port.bytesAvailable();
}

void Port::onReadyRead()
{
    stampArrivals();
    // May run inside waitForReadyRead(), that is inside one of our own calls:
    // only queue the notification here.
    if (m_readyReadQueued)
        return;
    m_readyReadQueued = true;
    QMetaObject::invokeMethod(this, &Port::emitReadyRead, Qt::QueuedConnection);
}

void Port::emitReadyRead()
{
    m_readyReadQueued = false;
    if (!m_port.isOpen() || m_port.bytesAvailable() == 0)
        return;
    emit readyRead();
}

bool Port::deviceGone()
{
#ifdef Q_OS_UNIX
    // Qt reports a read that found nothing as a read error: the read
    // notifier can fire for bytes that a pull has already taken, and a
    // terminal in raw mode then reads 0 bytes. Only a hang-up, or a device
    // node that has vanished, means the device is gone.
    pollfd p{int(m_port.handle()), POLLIN, 0};
    if (p.fd < 0 || ::poll(&p, 1, 0) < 0)
        return true;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    return !QFileInfo::exists(m_device);
#else
    return true;
#endif
}

void Port::onError(QSerialPort::SerialPortError error)
{
    if (!m_port.isOpen() || !isLossError(error))
        return;
    if (!deviceGone()) {
        m_port.clearError();
        return;
    }
    const QString reason = m_port.errorString();
    if (m_pulling) {
        // Closing inside waitForReadyRead() would pull the descriptor out from
        // under it; pullIn() closes once the wait has returned.
        if (m_pendingLoss.isEmpty())
            m_pendingLoss = reason;
        return;
    }
    handleLoss(reason);
}

void Port::handleLoss(const QString &reason)
{
    // Qt keeps a vanished device open and repeats the error in a busy loop;
    // closing here stops it.
    const QString device = m_device;
    m_pendingLoss = reason.isEmpty() ? QStringLiteral("the device went away") : reason;
    m_watch.stop();
    m_port.close();
    m_arrivals.clear();
    m_stamped = 0;
    const QString shown = m_pendingLoss;
    QMetaObject::invokeMethod(
        this, [this, device, shown] { emit deviceLost(device, shown); }, Qt::QueuedConnection);
}

} // namespace rfid::serial
