#pragma once

#include "widgets/ByteStore.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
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
// later byte in memory: a byte, once appended, is never lost. It tries the
// file again after clear(), and while failed each time memory has grown by
// another kRetryPages pages (space may have come back).
//
// A total cap bounds what a device that never stops can take: past it,
// later bytes are not kept, only counted (refused()), and the limit handler
// is told once. While the file has failed, the bytes in memory are capped
// at failedMemoryCap().
class PagedByteStore : public ByteStore
{
public:
    static constexpr qint64 kDefaultBudget = 64 * 1024 * 1024;
    static constexpr qint64 kDefaultTotalCap = qint64(4) * 1024 * 1024 * 1024;
    static constexpr qint64 kRetryPages = 4;
    static constexpr qint64 kFailedMemoryFactor = 4;
    static constexpr qint64 kMinFailedMemoryCap = 256 * 1024 * 1024;
    qint64 failedMemoryCap() const
    {
        return std::max(kFailedMemoryFactor * m_budget, kMinFailedMemoryCap);
    }

    // tempDir: where the temporary file goes; empty for the system's
    // temporary folder (QStandardPaths::TempLocation).
    explicit PagedByteStore(qint64 memoryBudget = kDefaultBudget, QString tempDir = QString());
    ~PagedByteStore() override;
    PagedByteStore(const PagedByteStore &) = delete;
    PagedByteStore &operator=(const PagedByteStore &) = delete;

    using FailureHandler = std::function<void(const QString &reason)>;
    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }
    // Told once (until clear()) when a byte is refused at the total cap.
    using LimitHandler = std::function<void(qint64 cap)>;
    void setLimitHandler(LimitHandler handler) { m_onLimit = std::move(handler); }
    void setTotalCap(qint64 bytes) { m_totalCap = std::max<qint64>(bytes, 1); }
    qint64 totalCap() const { return m_totalCap; }
    // Bytes not kept since the last clear(): past the cap.
    qint64 refused() const { return m_refused; }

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
    bool spillOldestPage();
    void spillExcess();
    void fail(const QString &reason);
    qint64 room() const;

    const qint64 m_budget;
    const qint64 m_pageSize;
    const QString m_tempDir;
    FailureHandler m_onFailure;
    LimitHandler m_onLimit;
    qint64 m_totalCap = kDefaultTotalCap;
    qint64 m_refused = 0;
    qint64 m_pagesAtFailure = 0; // pages in memory when the file last failed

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
