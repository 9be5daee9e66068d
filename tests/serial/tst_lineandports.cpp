#include "serial/LineSettings.h"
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

    void settings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("baud");
        QTest::newRow("9600") << u"9600,n,8,1"_qs << true << 9600;
        QTest::newRow("115200") << u"115200,n,8,1"_qs << true << 115200;
        QTest::newRow("even 7 2") << u"1200,e,7,2"_qs << true << 1200;
        QTest::newRow("no rate") << u",n,8,1"_qs << false << 0;
        QTest::newRow("bad parity") << u"9600,x,8,1"_qs << false << 0;
        QTest::newRow("bad bits") << u"9600,n,9,1"_qs << false << 0;
        QTest::newRow("too few") << u"9600"_qs << false << 0;
    }
    void settings()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, baud);
        const auto parsed = LineSettings::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(parsed->baudRate, baud);
            QCOMPARE(parsed->toString(), text);
        }
    }
};

QTEST_APPLESS_MAIN(TestLineAndPorts)
#include "tst_lineandports.moc"
