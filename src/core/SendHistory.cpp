/*
 * Keeps the list of sent texts and the stepping position in it, and stores the list in QSettings.
 * m_at counts from the newest entry at 0, and -1 means the user's own draft is showing. add() and
 * load() both end the stepping, because they change what an index refers to.
 */
#include "SendHistory.h"

#include <QSettings>

namespace rfid::core {
namespace {

const QString kGroup = QStringLiteral("terminal");
const QString kArray = QStringLiteral("history");
const QString kText = QStringLiteral("text");
const QString kHex = QStringLiteral("hex");

} // namespace

void SendHistory::add(const SentText &sent)
{
    // Reset before the early returns, so a send that is not stored still ends the stepping.
    m_at = -1;
    if (sent.text.size() > kMaxTextLength)
        return;
    if (!m_entries.isEmpty() && m_entries.first() == sent)
        return;
    m_entries.prepend(sent);
    if (m_entries.size() > kMaxEntries)
        m_entries.resize(kMaxEntries);
}

std::optional<SentText> SendHistory::older(const SentText &current)
{
    if (m_at + 1 >= m_entries.size())
        return std::nullopt;
    // Only the step away from -1 saves the draft; later steps would overwrite it with a history
    // entry.
    if (m_at < 0)
        m_draft = current;
    return m_entries.at(++m_at);
}

std::optional<SentText> SendHistory::newer()
{
    if (m_at < 0)
        return std::nullopt;
    // From 0 this gives -1, which returns the draft and ends the stepping.
    if (--m_at < 0)
        return m_draft;
    return m_entries.at(m_at);
}

void SendHistory::load(QSettings &settings)
{
    m_entries.clear();
    m_at = -1;
    settings.beginGroup(kGroup);
    const int size = settings.beginReadArray(kArray);
    for (int i = 0; i < size && m_entries.size() < kMaxEntries; ++i) {
        settings.setArrayIndex(i);
        const QVariant text = settings.value(kText);
        if (text.isValid() && text.toString().size() <= kMaxTextLength)
            m_entries.append({text.toString(), settings.value(kHex).toBool()});
    }
    settings.endArray();
    settings.endGroup();
}

void SendHistory::save(QSettings &settings) const
{
    settings.beginGroup(kGroup);
    // Without this, entries of a longer list saved earlier would stay behind the new ones.
    settings.remove(kArray);
    settings.beginWriteArray(kArray, int(m_entries.size()));
    for (int i = 0; i < m_entries.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(kText, m_entries.at(i).text);
        settings.setValue(kHex, m_entries.at(i).hex);
    }
    settings.endArray();
    settings.endGroup();
}

} // namespace rfid::core
