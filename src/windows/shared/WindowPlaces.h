#pragma once

#include <QObject>

class QWidget;

namespace rfid::windows {

class Settings;

// Remembers where each of the program's windows was and how large, by its
// objectName, and puts it there again when it next opens. Installed on the
// application, it serves every window without the window knowing: the main
// window, the function windows, the trace, the card map, the module test.
// Qt's own dialogs (message boxes, file choosers) and popups are left alone,
// as is a window without an objectName.
//
// A place on no screen now (a screen that is gone) is not applied: the
// window opens where it would without settings, and standard error says so.
// A size is applied only to a window that can be resized, and never larger
// than the screen's free area.
class WindowPlaces : public QObject
{
    Q_OBJECT

public:
    explicit WindowPlaces(Settings &settings, QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether window is one whose place is remembered.
    static bool isRemembered(const QWidget *window);
    void restore(QWidget *window);
    void save(const QWidget *window);

    Settings &m_settings;
};

} // namespace rfid::windows
