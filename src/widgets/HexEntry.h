#pragma once

#include "core/HexKeyFilter.h"

#include <QObject>
#include <functional>

class QWidget;

namespace rfid::widgets {

// Types keys into the widget that has the keyboard focus by posting key
// presses and releases to it: they are handled after the key being handled
// now has been applied, in the order given, through the widget's event
// filters and key-press handler like typed keys. With no focused widget the
// keys are dropped.
class FocusKeyInjector : public core::KeyInjector
{
public:
    void inject(QStringView keys) override;
};

// Runs a field's key presses through hexKeyFilter: the hookup of every hex
// entry field (send area, key, address, length, input data).
class HexEntry : public QObject
{
    Q_OBJECT

public:
    // Filters the key presses of field, a QLineEdit, QPlainTextEdit or
    // QTextEdit, while active() is true (always when it is empty). The hookup
    // is a child of field and lives as long as it. Returns nullptr, and
    // installs nothing, for any other kind of widget.
    static HexEntry *install(QWidget *field, std::function<bool()> active = {});

    // Whether the next backspace any hooked field sees is one the filter
    // injected itself. One state for every field: the injected keys go to the
    // focused widget, so a backspace injected for one field may be consumed
    // in another when the focus moves in between.
    static bool skipsNextBackspace() { return s_skipNextBackspace; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HexEntry(QWidget *field, std::function<bool()> active);

    QWidget *m_field;
    std::function<bool()> m_active;
    FocusKeyInjector m_injector;

    static inline bool s_skipNextBackspace = false;
};

} // namespace rfid::widgets
