#pragma once

#include <QString>

class QAbstractItemModel;
class QWidget;

namespace rfid::windows {

// The one serial port's choice and state as the main window keeps them, for
// a window with a port line of its own (PortLine): it shows the same lists
// and changes the same port, so opening it in either shows in both. The main
// window calls PortLine::showState() whenever any of this changes.
class PortControl
{
public:
    virtual ~PortControl() = default;

    // The main window's port and rate lists; a port line shows the same items.
    virtual QAbstractItemModel *portItems() = 0;
    virtual QAbstractItemModel *rateItems() = 0;
    // What the lists show now: an item, or a device given by path.
    virtual QString portText() const = 0;
    // The device the port opens, for a tooltip.
    virtual QString portDevice() const = 0;
    virtual QString rateText() const = 0;
    // Picks an item of the lists, as a pick in the main window does (refused
    // with a box while the port is open).
    virtual void pickPort(int row) = 0;
    virtual void pickRate(int row) = 0;
    // Brings the port list up to date with the system's devices.
    virtual void listPorts() = 0;

    virtual bool isPortOpen() = 0;
    // A function or window holds the port: the lists and Open/Close wait.
    virtual bool isPortHeld() const = 0;
    // Opens a closed port or closes an open one, as the main window's button
    // does; a failure shows the COM ERROR box over boxParent, the window the
    // user asked from. True when the port is open afterwards.
    virtual bool openOrClosePort(QWidget *boxParent) = 0;
};

} // namespace rfid::windows
