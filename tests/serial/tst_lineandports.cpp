#include "serial/LineSettings.h"
#include "serial/LineTime.h"
#include "serial/PortError.h"
#include "serial/PortNames.h"

#include <QTest>

using namespace rfid::serial;

class TestLineAndPorts : public QObject
{
    Q_OBJECT

private slots:
    void portNames_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<QString>("expected");
        QTest::newRow("COM1 default") << 1 << QString() << u"/dev/ttyS0"_qs;
        QTest::newRow("COM15 default") << 15 << QString() << u"/dev/ttyS14"_qs;
        QTest::newRow("COM3 mapped") << 3 << u"/dev/ttyUSB0"_qs << u"/dev/ttyUSB0"_qs;
    }
    void portNames()
    {
        QFETCH(int, n);
        QFETCH(QString, mapping);
        QFETCH(QString, expected);
        QProcessEnvironment env;
        if (!mapping.isEmpty())
            env.insert(QStringLiteral("RFIDTOOL_COM%1").arg(n), mapping);
        env.insert(u"RFIDTOOL_COM99"_qs, u"/dev/other"_qs);
        QCOMPARE(resolvePortName(n, env), expected);
    }

    void comItemNumber_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("n");
        QTest::newRow("COM1") << u"COM1"_qs << 1;
        QTest::newRow("COM15") << u"COM15"_qs << 15;
        QTest::newRow("lower case") << u"com3"_qs << 3;
        QTest::newRow("COM0 is no item") << u"COM0"_qs << 0;
        QTest::newRow("COM16 is no item") << u"COM16"_qs << 0;
        QTest::newRow("leading zero") << u"COM03"_qs << 0;
        QTest::newRow("sign") << u"COM+3"_qs << 0;
        QTest::newRow("no number") << u"COM"_qs << 0;
        QTest::newRow("trailing text") << u"COM3x"_qs << 0;
        QTest::newRow("system name") << u"ttyUSB0"_qs << 0;
    }
    void comItemNumber()
    {
        QFETCH(QString, name);
        QFETCH(int, n);
        QCOMPARE(rfid::serial::comItemNumber(name), n);
    }

    void devicePathOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("system name") << u"ttyUSB0"_qs << u"/dev/ttyUSB0"_qs;
        QTest::newRow("absolute path") << u"/dev/pts/4"_qs << u"/dev/pts/4"_qs;
        QTest::newRow("by-id link") << u"/dev/serial/by-id/usb-FTDI-if00-port0"_qs
                                    << u"/dev/serial/by-id/usb-FTDI-if00-port0"_qs;
        QTest::newRow("relative path") << u"run/COM3"_qs << u"run/COM3"_qs;
    }
    void devicePathOf()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(rfid::serial::devicePathOf(name), path);
    }

    // The CLI's --port and the window's port name one device the same way.
    void deviceOfPortName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM3 mapped") << u"COM3"_qs << u"/run/user/0/rfidtool/COM3"_qs;
        QTest::newRow("COM4 unmapped") << u"com4"_qs << u"/dev/ttyS3"_qs;
        QTest::newRow("system name, no such device") << u"ttyUSB9"_qs << u"/dev/ttyUSB9"_qs;
        QTest::newRow("COM0 is no item") << u"COM0"_qs << u"/dev/COM0"_qs;
        QTest::newRow("COM16 is no item") << u"COM16"_qs << u"/dev/COM16"_qs;
        QTest::newRow("path") << u"/tmp/COM3"_qs << u"/tmp/COM3"_qs;
    }
    void deviceOfPortName()
    {
        QFETCH(QString, name);
        QFETCH(QString, device);
        QProcessEnvironment env;
        env.insert(u"RFIDTOOL_COM3"_qs, u"/run/user/0/rfidtool/COM3"_qs);
        QCOMPARE(rfid::serial::deviceOfPortName(name, env), device);
    }

    // Plain words first where the system's text misleads, the system's text
    // after them; elsewhere the system's text is the reason.
    void portErrorDetails_data()
    {
        QTest::addColumn<PortError::Kind>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("details");
        QTest::newRow("held by another program")
            << PortError::Kind::Busy << u"Permission error while locking the device"_qs
            << u"Device: /dev/ttyUSB0\nReason: The port is in use by another program.\n"
               "Detail: Permission error while locking the device\nHINT"_qs;
        QTest::newRow("disconnected")
            << PortError::Kind::Lost << u"Resource temporarily unavailable"_qs
            << u"Device: /dev/ttyUSB0\nReason: The device was disconnected.\n"
               "Detail: Resource temporarily unavailable\nHINT"_qs;
        QTest::newRow("disconnected, no system text")
            << PortError::Kind::Lost << QString()
            << u"Device: /dev/ttyUSB0\nReason: The device was disconnected.\nHINT"_qs;
        QTest::newRow("missing")
            << PortError::Kind::NotFound << u"No such file or directory"_qs
            << u"Device: /dev/ttyUSB0\nReason: No such file or directory\nHINT"_qs;
        QTest::newRow("no permission")
            << PortError::Kind::PermissionDenied << u"Permission denied"_qs
            << u"Device: /dev/ttyUSB0\nReason: Permission denied\nHINT"_qs;
    }
    void portErrorDetails()
    {
        QFETCH(PortError::Kind, kind);
        QFETCH(QString, reason);
        QFETCH(QString, details);
        QCOMPARE(PortError(kind, u"/dev/ttyUSB0"_qs, reason, u"HINT"_qs).details(), details);
    }

    // What a repeat's shortest interval and a file's pace are taken from.
    void lineTime_data()
    {
        QTest::addColumn<LineSettings>("line");
        QTest::addColumn<double>("bits");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<double>("milliseconds");
        QTest::newRow("a byte at 9600 8N1 is ten bits: 960 bytes a second")
            << LineSettings{.baudRate = 9600} << 10.0 << qint64(960) << 1000.0;
        QTest::newRow("1200 baud carries a tenth of a byte a millisecond")
            << LineSettings{.baudRate = 1200} << 10.0 << qint64(3) << 25.0;
        QTest::newRow("parity and two stop bits make eleven bits of seven data bits")
            << LineSettings{.baudRate = 1200,
                            .parity = QSerialPort::EvenParity,
                            .dataBits = QSerialPort::Data7,
                            .stopBits = QSerialPort::TwoStop}
            << 11.0 << qint64(120) << 1100.0;
        QTest::newRow("one and a half stop bits count as 1.5")
            << LineSettings{.baudRate = 9600,
                            .dataBits = QSerialPort::Data5,
                            .stopBits = QSerialPort::OneAndHalfStop}
            << 7.5 << qint64(1280) << 1000.0;
        QTest::newRow("nothing takes no time")
            << LineSettings{.baudRate = 115200} << 10.0 << qint64(0) << 0.0;
    }
    void lineTime()
    {
        QFETCH(LineSettings, line);
        QFETCH(double, bits);
        QFETCH(qint64, bytes);
        QFETCH(double, milliseconds);
        QCOMPARE(bitsPerByte(line), bits);
        QCOMPARE(lineMilliseconds(line, bytes), milliseconds);
        QCOMPARE(bytesCarriedIn(line, qint64(milliseconds)), bytes);
        // A moment short of the whole, and the last byte is not carried yet.
        if (bytes > 0)
            QVERIFY(bytesCarriedIn(line, qint64(milliseconds) - 1) < bytes);
    }
};

QTEST_APPLESS_MAIN(TestLineAndPorts)
#include "tst_lineandports.moc"
