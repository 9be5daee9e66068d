#pragma once

#include "LineSettings.h"
#include "PortError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <functional>

namespace rfid::serial {

// The product's one serial port: port number, line settings, open state, raw
// output and input, and a receive notification.
//
// The tool sleeps on the user interface thread between a command and its
// reply, with no event loop in between. So output() hands the bytes to the
// operating system before it returns, and input()/inBufferCount() pull in
// whatever the operating system has received meanwhile, not only what the
// event loop has copied.
class SerialComponent : public QObject
{
    Q_OBJECT

public:
    enum class InputMode { Text = 0, Binary = 1 };
    // Codes of commEvent().
    static constexpr int kEventNone = 0;
    static constexpr int kEventReceive = 2;

    using Resolver = std::function<QString(int)>;

    // resolver maps a port number to a device; by default resolvePortName().
    explicit SerialComponent(QObject *parent = nullptr, Resolver resolver = {});
    ~SerialComponent() override;

    // The port number last chosen; it stays while a device path is in use.
    int commPort() const { return m_commPort; }
    // Only while closed; throws PortError(Busy) while open. Drops a device
    // path chosen before.
    void setCommPort(int n);
    // Chooses a device by its path instead of a port number: a system device
    // outside COM1 to COM15 (/dev/ttyUSB0). Only while closed; throws
    // PortError(Busy) while open. setCommPort() goes back to the number.
    void setDevicePath(const QString &path);
    // The path chosen by setDevicePath(); empty while a port number is in use.
    QString devicePath() const { return m_devicePath; }
    // The device the next opening uses: the device path, or what the port
    // number resolves to.
    QString deviceName() const;
    QString deviceNameOf(int n) const;

    QString settings() const { return m_settings.toString(); }
    // Applies at once, open or closed; throws PortError(Settings).
    void setSettings(QStringView text);

    bool portOpen() const;
    // Opens or closes; throws PortError with the system's reason.
    void setPortOpen(bool open);

    InputMode inputMode() const { return m_inputMode; }
    // Both modes hand over the raw bytes: conversion to text is the caller's.
    void setInputMode(InputMode mode) { m_inputMode = mode; }

    // One write, bytes in order, handed to the operating system before
    // returning. Throws PortError (NotOpen, Lost, Io).
    void output(QByteArrayView bytes);
    // Everything waiting, in order of arrival; empty when closed.
    QByteArray input();
    // Number of bytes waiting; 0 when closed.
    int inBufferCount();
    int commEvent() const { return m_commEvent; }
    // Milliseconds since the port was last opened; 0 before the first opening.
    qint64 msSinceOpen() const { return m_sinceOpen.isValid() ? m_sinceOpen.elapsed() : 0; }

signals:
    // Every chunk that output() handed to the operating system and every
    // non-empty chunk that input() gave a caller, with the time since the
    // port opened: what a protocol trace lists. Emitted synchronously inside
    // those calls, and only built when something is connected, so a listener
    // must be quick (keep the bytes, read them later) and must not call back
    // into this component.
    void wrote(qint64 msSinceOpen, const QByteArray &bytes);
    void read(qint64 msSinceOpen, const QByteArray &bytes);

    // Received bytes are waiting. Raised only from the event loop, never from
    // inside one of this component's own calls.
    void onComm();
    // The device disappeared while open; the port is closed already. Raised
    // from the event loop.
    void deviceLost(const QString &device, const QString &reason);

private:
    void pullIn();
    void onReadyRead();
    void dispatchComm();
    void onError(QSerialPort::SerialPortError error);
    void handleLoss(const QString &reason);
    bool deviceGone();
    PortError openError() const;

    QSerialPort m_port;
    QTimer m_watch;
    Resolver m_resolver;
    int m_commPort = 1;
    QString m_devicePath;
    LineSettings m_settings;
    InputMode m_inputMode = InputMode::Text;
    int m_commEvent = kEventNone;
    bool m_commQueued = false;
    bool m_pulling = false;
    QString m_pendingLoss;
    QString m_device; // the device opened last
    QElapsedTimer m_sinceOpen;
};

} // namespace rfid::serial
