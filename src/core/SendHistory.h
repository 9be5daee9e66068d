#pragma once

#include <QList>
#include <QString>
#include <optional>

class QSettings;

namespace rfid::core {

// What the terminal sent once: the Send Area's text as it was, and whether
// Hex was ticked (the same text means other bytes with and without it).
struct SentText
{
    QString text;
    bool hex = false;

    friend bool operator==(const SentText &, const SentText &) = default;
};

// The terminal's last sends, newest first, and a place in them for stepping
// back and forth as a shell's history does. A send that repeats the newest
// entry is kept once.
class SendHistory
{
public:
    static constexpr qsizetype kMaxEntries = 50;
    // A longer send (a pasted page of data) is not kept: every entry is
    // written to the settings file on each send and shown in a drop-down.
    static constexpr qsizetype kMaxTextLength = 16 * 1024;

    const QList<SentText> &entries() const { return m_entries; }

    // Puts sent in front (dropping the oldest beyond kMaxEntries; nothing
    // for a text over kMaxTextLength) and ends any stepping: the next older()
    // starts from the newest again.
    void add(const SentText &sent);

    // One step back from where the stepping is: the first step keeps
    // current (what is being typed) to come back to. Nothing when there is
    // no older entry.
    std::optional<SentText> older(const SentText &current);
    // One step forward; past the newest entry, the text that was being typed
    // when the stepping began. Nothing when not stepping.
    std::optional<SentText> newer();

    // Under terminal/history in settings. Entries that settings do not hold
    // in full (no text) are left out on loading.
    void load(QSettings &settings);
    void save(QSettings &settings) const;

private:
    QList<SentText> m_entries;
    // The entry shown now while stepping; -1 while not stepping.
    qsizetype m_at = -1;
    SentText m_draft;
};

} // namespace rfid::core
