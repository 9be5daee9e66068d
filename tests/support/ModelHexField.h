#pragma once

#include "core/HexKeyFilter.h"

#include <QList>
#include <QString>

namespace rfid::testsupport {

// A hex entry field as the key filter sees it: keys applied at the end of the
// text as a line edit applies them (a full field refuses a character, a
// backspace removes the last one), and the keys the filter injects queued and
// fed back in order after the key that caused them, as the focused widget
// receives them. Keeps its own "skip next backspace" state.
class ModelHexField : public core::KeyInjector
{
public:
    static constexpr qint16 kBackspace = 8;
    // More handled keys than this for one typed key means the filter would
    // never stop injecting.
    static constexpr int kRunaway = 1000;

    QString text;
    int maxLength = -1; // no limit
    bool skipNextBackspace = false;

    // Types one key and every key it brings; gives how many were injected.
    int type(qint16 key)
    {
        m_injected = 0;
        m_queue = {key};
        int handled = 0;
        while (!m_queue.isEmpty() && !m_ranAway) {
            m_ranAway = ++handled >= kRunaway;
            apply(m_queue.takeFirst());
        }
        return m_injected;
    }

    // Types every character of keys; \b is a backspace.
    void type(QStringView keys)
    {
        for (QChar c : keys)
            type(qint16(c.unicode()));
    }

    bool ranAway() const { return m_ranAway; }
    // Key strings the filter injected that are none of "{BS}", " " or "".
    int unknownInjections() const { return m_unknown; }

    void inject(QStringView keys) override
    {
        while (!keys.isEmpty()) {
            ++m_injected;
            if (keys.startsWith(u"{BS}")) {
                m_queue.append(kBackspace);
                keys = keys.sliced(4);
            } else {
                if (keys.size() != 1 && keys[1] != u'{')
                    ++m_unknown;
                m_queue.append(qint16(keys.front().unicode()));
                keys = keys.sliced(1);
            }
        }
    }

private:
    void apply(qint16 key)
    {
        core::hexKeyFilter(text, key, *this, skipNextBackspace);
        if (key == kBackspace)
            text.chop(1);
        else if (key != 0 && (maxLength < 0 || text.size() < maxLength))
            text.append(QChar(char16_t(key)));
    }

    QList<qint16> m_queue;
    int m_injected = 0;
    int m_unknown = 0;
    bool m_ranAway = false;
};

} // namespace rfid::testsupport
