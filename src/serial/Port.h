#pragma once

#include "LineSettings.h"
#include "PortError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

namespace rfid::serial {

// The product's one serial port: port number, line settings, open state, raw
// writes and reads, and a signal when bytes are waiting.
//
// The tool sleeps on the user interface thread between a command and its
// reply, with no event loop in between. So write() hands the bytes to the
// operating system before it returns, and read()/bytesAvailable() pull in
// whatever the operating system has received meanwhile, not only what the
// event loop has copied.
class Port : public QObject
{
    Q_OBJECT

public:
    // Bytes that arrived together, with the time they came in (milliseconds
    // since the port opened, as msSinceOpen()).
    struct Arrival
    {
        QByteArray bytes;
        qint64 ms = 0;
    };

    using Resolver = std::function<QString(int)>;

    // resolver maps a port number to a device; by default resolvePortName().
    explicit Port(QObject *parent = nullptr, Resolver resolver = {});
    ~Port() override;

    // The port number last chosen; it stays while a device path is in use.
    int portNumber() const { return m_portNumber; }
    // Only while closed; throws PortError(Busy) while open. Drops a device
    // path chosen before.
    void setPortNumber(int n);
    // Chooses a device by its path instead of a port number: a system device
    // outside COM1 to COM15 (/dev/ttyUSB0). Only while closed; throws
    // PortError(Busy) while open. setPortNumber() goes back to the number.
    void setDevicePath(const QString &path);
    // The path chosen by setDevicePath(); empty while a port number is in use.
    QString devicePath() const { return m_devicePath; }
    // The device the next opening uses: the device path, or what the port
    // number resolves to.
    QString deviceName() const;
    QString deviceNameOf(int n) const;

    const LineSettings &lineSettings() const { return m_settings; }
    // Applies at once, open or closed; throws PortError(Settings).
    void setLineSettings(const LineSettings &settings);

    bool isOpen() const;
    // Opens the device with the line settings; does nothing while open.
    // Throws PortError with the system's reason.
    void open();
    // Does nothing while closed.
    void close();

    // One write, bytes in order, handed to the operating system before
    // returning. Throws PortError (NotOpen, Lost, Io).
    void write(QByteArrayView bytes);
    // At most maxBytes of what is waiting, in order of arrival; the rest
    // stays waiting. Empty when closed.
    QByteArray read(qint64 maxBytes);
    // Everything waiting, in order of arrival; empty when closed.
    QByteArray readAll();
    // Like read(), each piece with the time it arrived: readers that measure
    // the gaps of the line use these times, not the time they read. With
    // maxBytes < 0, everything waiting.
    QList<Arrival> readArrivals(qint64 maxBytes = -1);
    // Reads at most maxBytes of what is waiting and drops them; the trace
    // hears of them through chunkDiscarded(). Returns how many there were.
    qint64 discardInput(qint64 maxBytes);
    // Number of bytes waiting; 0 when closed.
    qint64 bytesAvailable();
    // Blocks the calling thread until bytes are waiting or milliseconds have
    // passed, whichever comes first; true when bytes are waiting. Unlike a
    // sleep it returns as soon as the device sends, so a reader that expects
    // more of a stream does not hold the device up.
    bool waitForReadyRead(int milliseconds);
    // Milliseconds since the port was last opened; 0 before the first opening.
    qint64 msSinceOpen() const { return m_sinceOpen.isValid() ? m_sinceOpen.elapsed() : 0; }

signals:
    // Every chunk that write() handed to the operating system and every
    // non-empty chunk that a read gave a caller, with the time since the
    // port opened: what a protocol trace lists. Emitted synchronously inside
    // those calls, and only built when something is connected, so a listener
    // must be quick (keep the bytes, read them later) and must not call back
    // into this port.
    // A read gives one chunk per arrival, stamped with its arrival time.
    void chunkWritten(qint64 msSinceOpen, const QByteArray &bytes);
    void chunkRead(qint64 msSinceOpen, const QByteArray &bytes);
    // Bytes a caller read only to drop them (what was waiting before a
    // command, or after EndFunction), stamped with their arrival times.
    void chunkDiscarded(qint64 msSinceOpen, const QByteArray &bytes);

    // Received bytes are waiting. Raised only from the event loop, never from
    // inside one of this port's own calls.
    void readyRead();
    // The device disappeared while open; the port is closed already. Raised
    // from the event loop.
    void deviceLost(const QString &device, const QString &reason);

private:
    void pullIn();
    struct Stamp
    {
        qint64 count = 0;
        qint64 ms = 0;
    };
    // Bytes read and the arrivals they came in.
    struct Taken
    {
        QByteArray bytes;
        std::vector<Stamp> stamps;
        QList<Arrival> pieces() const;
    };
    void stampArrivals();
    Taken take(qint64 maxBytes);
    void onReadyRead();
    void emitReadyRead();
    void emitChunksRead(const QList<Arrival> &pieces);
    void onError(QSerialPort::SerialPortError error);
    void handleLoss(const QString &reason);
    bool deviceGone();
    PortError openError() const;

    QSerialPort m_port;
    QTimer m_watch;
    Resolver m_resolver;
    int m_portNumber = 1;
    QString m_devicePath;
    LineSettings m_settings;
    // Bytes in QSerialPort's buffer that have an arrival time, and the
    // times: one entry per arrival, oldest first.
    std::deque<Stamp> m_arrivals;
    qint64 m_stamped = 0;
    bool m_readyReadQueued = false;
    bool m_pulling = false;
    QString m_pendingLoss;
    QString m_device; // the device opened last
    QElapsedTimer m_sinceOpen;
};

} // namespace rfid::serial
