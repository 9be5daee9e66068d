/*
 * Checks how serial devices are listed, tied to COM numbers, matched with their by-id links and
 * described, mostly on a temporary folder laid out like /dev. init() builds that folder anew for
 * each test function and data row, and dev() turns a short name into a path inside it.
 * comDevices() supplies the COM mapping that the tested functions take as an argument, so adapters
 * and links can be arranged that the machine lacks. realEnumeration() asks the machine for its
 * ports but still looks for links in the temporary folder.
 */
#include "serial/SystemPorts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rfid::serial;

Q_DECLARE_METATYPE(QList<rfid::serial::SystemPort>)

namespace {

// The remaining fields keep their defaults, which describePort() is expected to leave out of its
// text.
SystemPort port(const QString &name, const QString &path)
{
    SystemPort p;
    p.name = name;
    p.path = path;
    return p;
}

// Keeps the order, so comparing the names checks the sequence as well.
QStringList namesOf(const QList<SystemPort> &ports)
{
    QStringList names;
    for (const SystemPort &p : ports)
        names.append(p.name);
    return names;
}

} // namespace

// A fake /dev in a temporary folder: device nodes are stood in for by plain
// files, udev's links by symlinks.
class TestSystemPorts : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void portsBeyondCom_data();
    void portsBeyondCom();
    void comNumberOfDevice();
    void linksByDevice();
    void describePort_data();
    void describePort();
    void realEnumeration();

private:
    // Only builds the path; the file need not exist, which the tests use for missing devices.
    QString dev(const QString &name) const { return m_dir->filePath(u"dev/"_qs + name); }
    void makeDevice(const QString &name);
    void makeLink(const QString &link, const QString &target);
    // COMn on /dev/ttyS<n-1> of the fake /dev, COM3 on what com3 names.
    std::function<QString(int)> comDevices(const QString &com3) const;

    // Owns the folder: replacing or destroying it removes the folder with all its files and links.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSystemPorts::init()
{
    // Drops the previous folder, so links added by one test or row cannot turn up in the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(u"dev/serial/by-id"_qs));
    // There is no ttyS2, so COM3 leads to a missing device unless a test maps it elsewhere.
    for (const char *name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1", "ttyACM0"})
        makeDevice(QString::fromLatin1(name));
    // The target is relative to the link's own folder: from dev/serial/by-id two steps up lead to
    // dev/ttyUSB0.
    makeLink(u"serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ABC-if00-port0"_qs, u"../../ttyUSB0"_qs);
}

// Opening for writing creates the empty file. A failed check returns from this helper only; the
// caller runs on, with the test already marked as failed.
void TestSystemPorts::makeDevice(const QString &name)
{
    QFile file(dev(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// The target is stored as given and need not exist, so dangling links can be made too.
void TestSystemPorts::makeLink(const QString &link, const QString &target)
{
    QVERIFY(QFile::link(target, dev(link)));
}

std::function<QString(int)> TestSystemPorts::comDevices(const QString &com3) const
{
    // com3 is captured by value because the function outlives the argument. COM1 gives ttyS0 and
    // COM15 gives ttyS14; an empty com3 leaves COM3 on ttyS2.
    return [this, com3](int n) {
        if (n == 3 && !com3.isEmpty())
            return com3;
        return dev(QStringLiteral("ttyS%1").arg(n - 1));
    };
}

void TestSystemPorts::portsBeyondCom_data()
{
    // Paths are names under the fake /dev; "-" leaves COM3 on ttyS2.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("com3");
    QTest::addColumn<QStringList>("listed");

    // ttyS0 and ttyS1 are already reachable as COM1 and COM2, so nothing remains to list.
    QTest::newRow("nothing but the on-board ports")
        << QStringList{u"ttyS0"_qs, u"ttyS1"_qs} << u"-"_qs << QStringList{};
    QTest::newRow("an adapter plugged in is listed after them")
        << QStringList{u"ttyS0"_qs, u"ttyUSB0"_qs} << u"-"_qs << QStringList{u"ttyUSB0"_qs};
    QTest::newRow("every adapter, in the order given")
        << QStringList{u"ttyACM0"_qs, u"ttyUSB0"_qs, u"ttyUSB1"_qs} << u"-"_qs
        << QStringList{u"ttyACM0"_qs, u"ttyUSB0"_qs, u"ttyUSB1"_qs};
    QTest::newRow("an adapter mapped to COM3 is not listed twice")
        << QStringList{u"ttyUSB0"_qs, u"ttyUSB1"_qs} << u"ttyUSB0"_qs << QStringList{u"ttyUSB1"_qs};
    // The link leads to ttyUSB0, so the paths have to be compared after links are resolved; as
    // plain text they differ.
    QTest::newRow("COM3 mapped through the by-id link")
        << QStringList{u"ttyUSB0"_qs, u"ttyUSB1"_qs}
        << u"serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ABC-if00-port0"_qs
        << QStringList{u"ttyUSB1"_qs};
    QTest::newRow("COM3 mapped to a path with dots in it")
        << QStringList{u"ttyUSB1"_qs} << u"serial/../ttyUSB1"_qs << QStringList{};
    // A missing target matches none of the present devices and so hides none.
    QTest::newRow("COM3 mapped to a device that is not there")
        << QStringList{u"ttyUSB0"_qs} << u"ttyUSB9"_qs << QStringList{u"ttyUSB0"_qs};
}

void TestSystemPorts::portsBeyondCom()
{
    QFETCH(QStringList, present);
    QFETCH(QString, com3);
    QFETCH(QStringList, listed);
    QList<SystemPort> ports;
    for (const QString &name : present)
        ports.append(port(name, dev(name)));
    // "-" becomes an empty string, which makes comDevices() keep its default for COM3.
    const auto beyond =
        rfid::serial::portsBeyondCom(ports, comDevices(com3 == u"-" ? QString() : dev(com3)));
    QCOMPARE(namesOf(beyond), listed);
}

void TestSystemPorts::comNumberOfDevice()
{
    const auto com =
        comDevices(dev(u"serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ABC-if00-port0"_qs));
    // COM3 is mapped to the by-id link, and the device behind it is still recognised.
    QCOMPARE(rfid::serial::comNumberOfDevice(dev(u"ttyUSB0"_qs), com), 3);
    QCOMPARE(rfid::serial::comNumberOfDevice(dev(u"ttyS1"_qs), com), 2);
    // The search has to reach at least COM15 for this one.
    QCOMPARE(rfid::serial::comNumberOfDevice(dev(u"ttyS14"_qs), com), 15); // missing, same spelling
    // 0 means that no COM number leads to the device.
    QCOMPARE(rfid::serial::comNumberOfDevice(dev(u"ttyUSB1"_qs), com), 0);
}

void TestSystemPorts::linksByDevice()
{
    // '0' sorts before 'F', so this link comes first by name although it was made after the one
    // from init().
    makeLink(u"serial/by-id/usb-0000_second_link_to_ttyUSB0"_qs, u"../../ttyUSB0"_qs);
    // An absolute target, unlike the relative ones; both forms must resolve.
    makeLink(u"serial/by-id/usb-QinHeng_CH340_serial-if00-port0"_qs, dev(u"ttyUSB1"_qs));
    makeLink(u"serial/by-id/usb-unplugged-if00-port0"_qs, u"../../ttyUSB7"_qs);
    QFile plain(dev(u"serial/by-id/not-a-link"_qs));
    QVERIFY(plain.open(QIODevice::WriteOnly));

    const QMap<QString, QString> links = rfid::serial::linksByDevice(dev(u"serial/by-id"_qs));
    // Five entries lie in the folder: two links to ttyUSB0, one to ttyUSB1, one dangling link and
    // a plain file. The last two are left out and the first two share a key, which leaves two.
    QCOMPARE(links.size(), 2);
    // Of two links to one device, the first by name.
    QCOMPARE(links.value(canonicalDevice(dev(u"ttyUSB0"_qs))),
             dev(u"serial/by-id/usb-0000_second_link_to_ttyUSB0"_qs));
    QCOMPARE(links.value(canonicalDevice(dev(u"ttyUSB1"_qs))),
             dev(u"serial/by-id/usb-QinHeng_CH340_serial-if00-port0"_qs));
    // A missing folder gives an empty map and no error, as on a machine without such links.
    QVERIFY(rfid::serial::linksByDevice(dev(u"no-such-folder"_qs)).isEmpty());
}

void TestSystemPorts::describePort_data()
{
    QTest::addColumn<SystemPort>("port");
    QTest::addColumn<QString>("text");

    SystemPort full = port(u"ttyUSB0"_qs, u"/dev/ttyUSB0"_qs);
    full.description = u"FT232R USB UART"_qs;
    full.manufacturer = u"FTDI"_qs;
    // The leading zero must survive in the text: 0x0403 is written as 0403.
    full.vendorId = 0x0403;
    full.productId = 0x6001;
    full.serialNumber = u"A10K5ABC"_qs;
    full.byIdPath = u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ABC-if00-port0"_qs;
    QTest::newRow("USB adapter with everything known")
        << full
        << u"/dev/ttyUSB0\nFT232R USB UART\nManufacturer: FTDI\nUSB 0403:6001\n"
           "Serial number: A10K5ABC\n/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ABC-if00-port0"_qs;

    QTest::newRow("on-board port: only its path")
        << port(u"ttyS0"_qs, u"/dev/ttyS0"_qs) << u"/dev/ttyS0"_qs;

    // No manufacturer, description or serial number is set, so their lines are absent altogether
    // and not left blank.
    SystemPort cdc = port(u"ttyACM0"_qs, u"/dev/ttyACM0"_qs);
    cdc.vendorId = 0x2e8a;
    cdc.productId = 0x000a;
    QTest::newRow("ids in lower-case hex, four digits") << cdc << u"/dev/ttyACM0\nUSB 2e8a:000a"_qs;
}

void TestSystemPorts::describePort()
{
    QFETCH(SystemPort, port);
    QFETCH(QString, text);
    QCOMPARE(rfid::serial::describePort(port), text);
}

void TestSystemPorts::realEnumeration()
{
    // Whatever this machine has (often one on-board port, never a pty): each
    // with a name and a path, sorted, and its by-id link found once a link to
    // it exists.
    const QList<SystemPort> plain = systemPorts(dev(u"serial/by-id"_qs));
    qInfo() << "serial devices here:" << namesOf(plain);
    for (const SystemPort &p : plain) {
        QVERIFY(!p.name.isEmpty());
        QVERIFY(!p.path.isEmpty());
        QVERIFY(rfid::serial::describePort(p).startsWith(p.path));
        // The link from init() leads to the temporary ttyUSB0, so no real device has one yet. The
        // link made next is for the second enumeration below.
        QVERIFY(p.byIdPath.isEmpty());
        makeLink(u"serial/by-id/link-to-"_qs + p.name, p.path);
    }
    const QList<SystemPort> linked = systemPorts(dev(u"serial/by-id"_qs));
    // The links must add nothing to the list and leave its order alone. On a machine without ports
    // both lists are empty and the loops do not run.
    QCOMPARE(namesOf(linked), namesOf(plain));
    for (const SystemPort &p : linked)
        QCOMPARE(p.byIdPath, dev(u"serial/by-id/link-to-"_qs + p.name));
}

QTEST_GUILESS_MAIN(TestSystemPorts)
#include "tst_systemports.moc"
