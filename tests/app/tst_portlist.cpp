/*
 * Drives a MainWindow against two ptys and checks what its port list shows, which device each
 * choice leads to and what the start options do. The devices the window believes present come from
 * m_present, which its enumeration callback copies at each call, so a test plugs or unplugs an
 * adapter by assigning to that list. A device set before makeForm is listed from the start; a
 * later change shows once the list is dropped down. init and cleanup give each test function and
 * each data row fresh ptys and an empty list. Message boxes are answered and recorded by m_boxes,
 * so the tests count them and read their texts afterwards.
 */
#include "Modal.h"
#include "Pty.h"
#include "app/MainWindow.h"
#include "app/PickList.h"
#include "serial/Port.h"
#include "serial/SystemPorts.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using rfid::app::MainWindow;
using rfid::app::StartOptions;
using rfid::serial::SystemPort;
using rfid::test::ModalAnswerer;
using rfid::test::ScriptedPeer;

namespace {

// Fills in each detail the tooltip test expects, with the same values at each call, so two
// adapters would differ in name and path only. The ids show as four hex digits, 0x0403 as 0403,
// and systemDevicesFollowTheComItems compares the whole text: a change here needs one there.
SystemPort usbAdapter(const QString &name, const QString &path)
{
    SystemPort port;
    port.name = name;
    port.path = path;
    port.description = u"FT232R USB UART"_qs;
    port.manufacturer = u"FTDI"_qs;
    port.vendorId = 0x0403;
    port.productId = 0x6001;
    port.serialNumber = u"A10K5ABC"_qs;
    port.byIdPath = u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ABC-if00-port0"_qs;
    return port;
}

// Leaves the description, the ids and the serial number at their defaults, as for a port of which
// only the name and the path are known.
SystemPort plainPort(const QString &name, const QString &path)
{
    SystemPort port;
    port.name = name;
    port.path = path;
    return port;
}

QStringList itemsOf(const QComboBox *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->itemText(i));
    return items;
}

// The fixed head of the list: COM1 at index 0 to COM15 at index 14, so the first system device has
// index 15.
QStringList comItems()
{
    QStringList items;
    for (int n = 1; n <= 15; ++n)
        items.append(QStringLiteral("COM%1").arg(n));
    return items;
}

} // namespace

// The port list beyond COM1 to COM15 (the devices the system reports, fed by
// a fake enumeration whose "adapters" are ptys), and the main window started
// with --port, --baud and --open.
class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void systemDevicesFollowTheComItems();
    void listFollowsHotPlugAndKeepsTheChoice();
    void systemDeviceOpensAndIsRefusedWhileOpen();
    void lossOfASystemDeviceNamesIt();
    void startOptions_data();
    void startOptions();

private:
    // COM3 is the first pty; the other COM items name missing devices.
    MainWindow *makeForm();
    void pick(MainWindow &form, const QString &item);
    // Drops the list down and up again, as a user looking at it does.
    void lookAtList(MainWindow &form);

    ScriptedPeer *m_com3 = nullptr;
    ScriptedPeer *m_usb = nullptr;
    ModalAnswerer *m_boxes = nullptr;
    // Shared with the enumeration callback of the window, so an assignment through this pointer
    // reaches a window that already exists. init makes a new list instead of emptying the old one.
    std::shared_ptr<QList<SystemPort>> m_present;
};

void TestPortList::init()
{
    QString error;
    m_com3 = new ScriptedPeer;
    QVERIFY2(m_com3->start(&error), qPrintable(error));
    m_usb = new ScriptedPeer;
    QVERIFY2(m_usb->start(&error), qPrintable(error));
    m_boxes = new ModalAnswerer;
    m_boxes->answerBoxes();
    m_present = std::make_shared<QList<SystemPort>>();
}

// The windows are locals of the test functions, held by unique_ptr, so they are gone before the
// ptys they use are deleted here.
void TestPortList::cleanup()
{
    delete m_boxes;
    delete m_usb;
    delete m_com3;
}

// The caller owns the window. Both callbacks capture by value, the path as a copy and the list
// through its shared pointer, so neither reaches into the test object. The number passed to the
// first one counts from 1: n == 3 is COM3, the item at index 2.
MainWindow *TestPortList::makeForm()
{
    const QString com3 = m_com3->slavePath();
    auto present = m_present;
    auto *form = new MainWindow(
        [com3](int n) { return n == 3 ? com3 : QStringLiteral("/dev/rfidtool-none-%1").arg(n); },
        [present] { return *present; });
    form->show();
    return form;
}

void TestPortList::pick(MainWindow &form, const QString &item)
{
    // findText matches the whole text by default, so COM1 does not find COM10. It gives -1 for a
    // text that is not listed.
    const int index = form.portList->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    form.portList->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand to make the window act on the choice.
    emit form.portList->activated(index);
}

void TestPortList::lookAtList(MainWindow &form)
{
    form.portList->showPopup();
    form.portList->hidePopup();
}

void TestPortList::systemDevicesFollowTheComItems()
{
    *m_present = {plainPort(u"ttyS2"_qs, m_com3->slavePath()), // COM3's device
                  usbAdapter(u"ttyUSB0"_qs, m_usb->slavePath())};
    std::unique_ptr<MainWindow> form(makeForm());
    // ttyS2 has the path of COM3 and so gets no item of its own: two devices are present, one item
    // is added, and it lands at index 15.
    QCOMPARE(itemsOf(form->portList), comItems() << u"ttyUSB0"_qs);
    QCOMPARE(form->portList->itemData(2, Qt::ToolTipRole).toString(), m_com3->slavePath());
    QCOMPARE(form->portList->itemData(15, Qt::ToolTipRole).toString(),
             m_usb->slavePath() +
                 u"\nFT232R USB UART\nManufacturer: FTDI\nUSB 0403:6001\nSerial number: A10K5ABC\n"
                 "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ABC-if00-port0"_qs);
    // The start is as ever.
    QCOMPARE(form->portList->currentText(), u"COM3"_qs);
    // The port has its device before it is opened, so the choice can be checked here without
    // opening anything.
    QCOMPARE(form->port().deviceName(), m_com3->slavePath());
}

void TestPortList::listFollowsHotPlugAndKeepsTheChoice()
{
    // m_present is still empty at this point, so only the COM items are there.
    std::unique_ptr<MainWindow> form(makeForm());
    QCOMPARE(form->portList->count(), 15);

    // Plugged in after the start: listed once the list is opened.
    *m_present = {usbAdapter(u"ttyUSB0"_qs, m_usb->slavePath())};
    lookAtList(*form);
    QCOMPARE(itemsOf(form->portList), comItems() << u"ttyUSB0"_qs);
    QCOMPARE(form->portList->currentText(), u"COM3"_qs);
    // System devices are added behind the COM items, so a choice among those keeps its index.
    QCOMPARE(form->portList->currentIndex(), 2);

    pick(*form, u"ttyUSB0"_qs);
    QCOMPARE(form->port().deviceName(), m_usb->slavePath());
    *m_present = {plainPort(u"ttyACM0"_qs, u"/dev/rfidtool-acm"_qs),
                  usbAdapter(u"ttyUSB0"_qs, m_usb->slavePath())};
    lookAtList(*form);
    QCOMPARE(itemsOf(form->portList), comItems() << u"ttyACM0"_qs << u"ttyUSB0"_qs);
    QCOMPARE(form->portList->currentText(), u"ttyUSB0"_qs);
    // ttyACM0 takes index 15 and moves ttyUSB0 from 15 to 16: the choice follows the name, not the
    // position.
    QCOMPARE(form->portList->currentIndex(), 16);

    // Pulled out: gone from the list; the choice and what the list shows stay.
    *m_present = {plainPort(u"ttyACM0"_qs, u"/dev/rfidtool-acm"_qs)};
    lookAtList(*form);
    QCOMPARE(itemsOf(form->portList), comItems() << u"ttyACM0"_qs);
    QCOMPARE(form->portList->currentText(), u"ttyUSB0"_qs);
    QCOMPARE(form->port().deviceName(), m_usb->slavePath());
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestPortList::systemDeviceOpensAndIsRefusedWhileOpen()
{
    *m_present = {usbAdapter(u"ttyUSB0"_qs, m_usb->slavePath()),
                  plainPort(u"ttyUSB1"_qs, u"/dev/rfidtool-usb1"_qs)};
    std::unique_ptr<MainWindow> form(makeForm());
    // Row 5 of the baud list is 115200, which is checked once the port is open. As in pick, the
    // signal has to be emitted by hand.
    form->baudList->setCurrentIndex(5);
    emit form->baudList->activated(5);
    pick(*form, u"ttyUSB0"_qs);
    QTest::mouseClick(form->openButton, Qt::LeftButton);
    QVERIFY(form->port().isOpen());
    QCOMPARE(form->openButton->text(), u"CLOSE COM"_qs);
    QCOMPARE(form->port().lineSettings().baudRate, 115200);
    form->sendArea->setPlainText(u"hi"_qs);
    QTest::mouseClick(form->sendButton, Qt::LeftButton);
    QVERIFY(m_usb->waitForReceived(2));
    QCOMPARE(m_usb->received(), QByteArray("hi"));
    // The window started on COM3, so this shows that the send went to the new choice alone.
    QVERIFY(m_com3->received().isEmpty());

    for (const QString &item : {u"COM3"_qs, u"ttyUSB1"_qs}) {
        pick(*form, item);
        QTRY_COMPARE(m_boxes->boxes().size(), 1);
        QCOMPARE(m_boxes->boxes().first().text, u"Please close the port first"_qs);
        QCOMPARE(m_boxes->boxes().first().title, u"Error"_qs);
        QCOMPARE(form->port().deviceName(), m_usb->slavePath());
        // Emptied for the next round, which again expects exactly one box.
        m_boxes->clear();
    }

    // Closed: a missing system device gets the usual box naming it.
    QTest::mouseClick(form->openButton, Qt::LeftButton);
    pick(*form, u"ttyUSB1"_qs);
    QTest::mouseClick(form->openButton, Qt::LeftButton);
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().title, u"COM ERROR"_qs);
    QCOMPARE(m_boxes->boxes().first().text,
             u"Com doesn't exist or is already used by other software"_qs);
    QVERIFY(m_boxes->boxes().first().informativeText.contains(u"/dev/rfidtool-usb1"));
    QVERIFY(!form->port().isOpen());

    // And back to COM3 by its item.
    m_boxes->clear();
    // The failed opening left the port closed, so another choice is accepted at once.
    pick(*form, u"COM3"_qs);
    QTest::mouseClick(form->openButton, Qt::LeftButton);
    QVERIFY(form->port().isOpen());
    QCOMPARE(form->port().deviceName(), m_com3->slavePath());
}

void TestPortList::lossOfASystemDeviceNamesIt()
{
    *m_present = {usbAdapter(u"ttyUSB0"_qs, m_usb->slavePath())};
    std::unique_ptr<MainWindow> form(makeForm());
    pick(*form, u"ttyUSB0"_qs);
    QTest::mouseClick(form->openButton, Qt::LeftButton);
    QVERIFY(form->port().isOpen());
    // Closing the master side hangs up the slave, much as pulling an adapter does. m_present still
    // lists the device, so the loss has to be noticed at the port and not through the enumeration.
    m_usb->closeMaster();
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().title, u"COM ERROR"_qs);
    QCOMPARE(
        m_boxes->boxes().first().text,
        QStringLiteral("The device %1 has gone away; the port is closed.").arg(m_usb->slavePath()));
    const QString details = m_boxes->boxes().first().informativeText;
    // Only the fixed start and end are compared; the text after Detail: is left open.
    QVERIFY2(details.contains(u"Reason: The device was disconnected.\nDetail: "),
             qPrintable(details));
    QVERIFY2(details.endsWith(u"Reconnect it and open the port again."), qPrintable(details));
    QCOMPARE(form->openButton->text(), u"OPEN COM"_qs);
}

void TestPortList::startOptions_data()
{
    // "$COM3" and "$USB" stand for the two ptys' paths.
    QTest::addColumn<bool>("listed"); // the enumeration reports $USB as ttyUSB0
    QTest::addColumn<QString>("port");
    // 0 stands for no rate given, and the window then stays at 9600. An empty port likewise keeps
    // COM3.
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("rate"); // the port's rate
    QTest::addColumn<QString>("box");

    const QString closed; // no box
    QTest::newRow("no options: COM3, 9600, closed")
        << true << QString() << 0 << false << u"COM3"_qs << u"$COM3"_qs << 9600 << closed;
    // Not listed, so the list shows the path itself. The next row gives the same path with the
    // device listed, and there the name is shown.
    QTest::newRow("a pty path, opened at 38400")
        << false << u"$USB"_qs << 38400 << true << u"$USB"_qs << u"$USB"_qs << 38400 << closed;
    QTest::newRow("a listed device by its path is its item")
        << true << u"$USB"_qs << 0 << true << u"ttyUSB0"_qs << u"$USB"_qs << 9600 << closed;
    QTest::newRow("a COM item") << true << u"COM5"_qs << 0 << false << u"COM5"_qs
                                << u"/dev/rfidtool-none-5"_qs << 9600 << closed;
    QTest::newRow("COM3's device by path is COM3")
        << true << u"$COM3"_qs << 0 << true << u"COM3"_qs << u"$COM3"_qs << 9600 << closed;
    QTest::newRow("a listed system device by name")
        << true << u"ttyUSB0"_qs << 1200 << true << u"ttyUSB0"_qs << u"$USB"_qs << 1200 << closed;
    // A bare name that is not listed is taken as a device under /dev: ttyUSB7 becomes
    // /dev/ttyUSB7.
    QTest::newRow("a device that is not there")
        << true << u"ttyUSB7"_qs << 0 << true << u"ttyUSB7"_qs << u"/dev/ttyUSB7"_qs << 9600
        << u"Com doesn't exist or is already used by other software"_qs;
}

void TestPortList::startOptions()
{
    QFETCH(bool, listed);
    QFETCH(QString, port);
    QFETCH(int, baud);
    QFETCH(bool, open);
    QFETCH(QString, shown);
    QFETCH(QString, device);
    QFETCH(int, rate);
    QFETCH(QString, box);
    // The data function runs before init has made the ptys of a row, so the rows can only carry
    // placeholders, which are filled in here.
    const auto paths = [this](QString text) {
        return text.replace(u"$COM3"_qs, m_com3->slavePath())
            .replace(u"$USB"_qs, m_usb->slavePath());
    };
    if (listed)
        *m_present = {usbAdapter(u"ttyUSB0"_qs, m_usb->slavePath())};
    std::unique_ptr<MainWindow> form(makeForm());
    form->start(StartOptions{paths(port), baud, open, {}});

    QCOMPARE(form->portList->currentText(), paths(shown));
    QCOMPARE(form->port().deviceName(), paths(device));
    QCOMPARE(form->port().lineSettings().baudRate, rate);
    QCOMPARE(form->baudList->currentText(), baud ? QString::number(baud) : u"9600"_qs);
    // A row that expects a box is one whose opening fails, so the port must then stay closed.
    const bool opens = open && box.isEmpty();
    QTRY_COMPARE(form->port().isOpen(), opens);
    if (open) {
        // After a failed start the button reads Open, not the OPEN COM seen after a lost device.
        QTRY_COMPARE(form->openButton->text(), opens ? u"CLOSE COM"_qs : u"Open"_qs);
        QTest::qWait(50); // the opening is queued: let it have run
    }
    if (box.isEmpty()) {
        QVERIFY(m_boxes->boxes().isEmpty());
    } else {
        QTRY_COMPARE(m_boxes->boxes().size(), 1);
        QCOMPARE(m_boxes->boxes().first().text, box);
        QCOMPARE(m_boxes->boxes().first().title, u"COM ERROR"_qs);
    }
    if (opens) {
        form->sendArea->setPlainText(u"x"_qs);
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        // The byte must arrive at the pty the row names, which shows that the right device was
        // opened and not just some device.
        ScriptedPeer *peer = paths(device) == m_usb->slavePath() ? m_usb : m_com3;
        QVERIFY(peer->waitForReceived(1));
    }
}

QTEST_MAIN(TestPortList)
#include "tst_portlist.moc"
