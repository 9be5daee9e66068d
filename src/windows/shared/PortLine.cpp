#include "windows/shared/PortLine.h"

#include "widgets/ElidingLineEdit.h"
#include "widgets/Shades.h"
#include "windows/shared/PortControl.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace rfid::windows {
namespace {

const QColor kOpenColour(0xFF, 0, 0);

// A drop-down list that is brought up to date each time it drops down:
// adapters come and go while the program runs.
class RefreshingList : public QComboBox
{
public:
    RefreshingList(std::function<void()> beforeShowing, QWidget *parent)
        : QComboBox(parent), m_beforeShowing(std::move(beforeShowing))
    {
    }

    void showPopup() override
    {
        m_beforeShowing();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforeShowing;
};

// Editable only to show a text no item has (a device given by path); what is
// typed is never applied, as in the main window.
void showAnyText(QComboBox *list, const QString &accessibleName)
{
    list->setEditable(true);
    list->setLineEdit(new widgets::ElidingLineEdit(list));
    list->setInsertPolicy(QComboBox::NoInsert);
    list->lineEdit()->setReadOnly(true);
    list->setAccessibleName(accessibleName);
    list->lineEdit()->setAccessibleName(accessibleName);
}

} // namespace

PortLine::PortLine(PortControl &control, QWidget *parent) : QWidget(parent), m_control(control)
{
    setObjectName(QStringLiteral("portLine"));
    portBox = new RefreshingList([this] { m_control.listPorts(); }, this);
    portBox->setObjectName(QStringLiteral("portBox"));
    portBox->setModel(control.portItems());
    showAnyText(portBox, tr("Port"));
    // Wide enough for a device path such as /dev/serial/by-id/usb-...
    portBox->setMinimumWidth(260);
    rateBox = new QComboBox(this);
    rateBox->setObjectName(QStringLiteral("rateBox"));
    rateBox->setModel(control.rateItems());
    showAnyText(rateBox, tr("Baud rate"));
    rateBox->setMinimumWidth(90);
    openButton = new QPushButton(this);
    openButton->setObjectName(QStringLiteral("portOpenButton"));
    openButton->setAutoDefault(false);
    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("portStateLabel"));

    auto *portLabel = new QLabel(tr("&Port:"), this);
    portLabel->setBuddy(portBox);
    // Every letter of "Rate" is another control's mnemonic in the card map.
    auto *rateLabel = new QLabel(tr("Rate:"), this);
    rateLabel->setBuddy(rateBox);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{portLabel, portBox, rateLabel, rateBox,
                                                       openButton, stateLabel})
        layout->addWidget(w);
    layout->addStretch(1);

    connect(portBox, &QComboBox::activated, this, [this](int row) {
        m_control.pickPort(row);
        showState();
    });
    connect(rateBox, &QComboBox::activated, this, [this](int row) {
        m_control.pickRate(row);
        showState();
    });
    connect(openButton, &QPushButton::clicked, this, [this] {
        m_control.openOrClosePort(window());
        showState();
    });
    showState();
}

void PortLine::showState()
{
    if (m_showing)
        return;
    m_showing = true;
    const bool open = m_control.isPortOpen();
    const bool held = m_control.isPortHeld();
    const QString port = m_control.portText();
    portBox->setCurrentIndex(portBox->findText(port));
    portBox->setEditText(port);
    portBox->lineEdit()->setCursorPosition(0);
    portBox->setToolTip(m_control.portDevice());
    rateBox->setCurrentIndex(rateBox->findText(m_control.rateText()));
    rateBox->setEditText(m_control.rateText());
    const QString caption = open ? tr("Clos&e port") : tr("Op&en port");
    openButton->setText(caption);
    openButton->setAccessibleName(QString(caption).remove(u'&'));
    // Red while open, as the main window's indicator; as dark or light a red
    // as the window's ground needs for the words to be read.
    stateLabel->setText(open ? tr("Port open") : tr("Port closed"));
    const QColor red = widgets::readableOn(kOpenColour, palette().color(QPalette::Window));
    stateLabel->setStyleSheet(
        open ? QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(red.name())
             : QString());
    for (QWidget *w : std::initializer_list<QWidget *>{portBox, rateBox, openButton})
        w->setEnabled(!held);
    m_showing = false;
}

void PortLine::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showState();
}

} // namespace rfid::windows
