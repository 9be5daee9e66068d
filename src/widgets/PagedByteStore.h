#pragma once

#include "widgets/ByteStore.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <deque>
#include <functional>

namespace rfid::widgets {

// A ByteStore that keeps at most a memory budget of bytes in memory: the
// newest. Older pages go to an anonymous temporary file (unlinked as soon as
// it is made, so a crash leaves nothing behind) and are read back a page at a
// time when asked for.
//
// If the temporary file cannot be made or written (no such folder, disk
// full), the store says so once through the failure handler and keeps every
// later byte in memory: a byte, once appended, is never lost.
class PagedByteStore : public ByteStore
{
public:
    static constexpr qint64 kDefaultBudget = 64 * 1024 * 1024;

    // tempDir: where the temporary file goes; empty for the system's
    // temporary folder (QStandardPaths::TempLocation).
    explicit PagedByteStore(qint64 memoryBudget = kDefaultBudget, QString tempDir = QString());
    ~PagedByteStore() override;
    PagedByteStore(const PagedByteStore &) = delete;
    PagedByteStore &operator=(const PagedByteStore &) = delete;

    using FailureHandler = std::function<void(const QString &reason)>;
    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }

    qint64 size() const override { return m_size; }
    void append(QByteArrayView bytes) override;
    void clear() override;
    QByteArrayView bytesAt(qint64 offset) const override;

    qint64 pageSize() const { return m_pageSize; }
    // Bytes held in memory now (whole pages, the last one partly filled).
    qint64 bytesInMemory() const { return qint64(m_pages.size()) * m_pageSize; }
    qint64 bytesInFile() const { return m_filePages * m_pageSize; }
    bool fileFailed() const { return m_failed; }

private:
    bool openFile();
    void spillOldestPage();
    void fail(const QString &reason);

    const qint64 m_budget;
    const qint64 m_pageSize;
    const QString m_tempDir;
    FailureHandler m_onFailure;

    qint64 m_size = 0;
    qint64 m_filePages = 0;         // pages [0, m_filePages) are in the file
    std::deque<QByteArray> m_pages; // pages m_filePages... in memory, the last one filling
    int m_fd = -1;
    bool m_failed = false;

    // Pages read back from the file, used in turn.
    struct CachedPage
    {
        qint64 index = -1;
        QByteArray bytes;
    };
    mutable std::array<CachedPage, 4> m_cache;
    mutable size_t m_nextCache = 0;
};

} // namespace rfid::widgets
