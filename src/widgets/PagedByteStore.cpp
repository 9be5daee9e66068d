#include "widgets/PagedByteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace rfid::widgets {

namespace {

// Pages are a sixteenth of the budget, so that the budget is kept to within
// a page, and at most 1 MiB, so that reading one back for a paint is quick.
qint64 pageSizeFor(qint64 budget)
{
    return std::clamp<qint64>(budget / 16, 64, 1024 * 1024);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

PagedByteStore::PagedByteStore(qint64 memoryBudget, QString tempDir)
    : m_budget(std::max<qint64>(memoryBudget, 1)), m_pageSize(pageSizeFor(memoryBudget)),
      m_tempDir(tempDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation)
                                  : std::move(tempDir))
{
}

PagedByteStore::~PagedByteStore()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 PagedByteStore::room() const
{
    qint64 left = m_totalCap - m_size;
    if (m_failed)
        left = std::min(left, failedMemoryCap() - bytesInMemory() +
                                  (m_pages.empty() ? 0 : m_pageSize - m_pages.back().size()));
    return std::max<qint64>(left, 0);
}

void PagedByteStore::append(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        if (room() == 0) {
            const bool first = m_refused == 0;
            m_refused += bytes.size();
            if (first && m_onLimit)
                m_onLimit(m_failed ? failedMemoryCap() : m_totalCap);
            return;
        }
        if (m_pages.empty() || m_pages.back().size() == m_pageSize) {
            m_pages.emplace_back();
            m_pages.back().reserve(m_pageSize);
        }
        QByteArray &page = m_pages.back();
        const qint64 n = std::min({qint64(bytes.size()), m_pageSize - page.size(), room()});
        page.append(bytes.first(n));
        bytes = bytes.sliced(n);
        m_size += n;
        spillExcess();
    }
}

void PagedByteStore::spillExcess()
{
    // After a failure, the file is tried again only every kRetryPages new
    // pages, not for every byte.
    if (m_failed && qint64(m_pages.size()) < m_pagesAtFailure + kRetryPages)
        return;
    while (bytesInMemory() > m_budget && m_pages.size() > 1) {
        if (!spillOldestPage())
            return;
        m_failed = false;
    }
}

void PagedByteStore::clear()
{
    m_pages.clear();
    m_size = 0;
    m_filePages = 0;
    m_refused = 0;
    m_failed = false; // the file is tried again for the next pages
    for (CachedPage &c : m_cache)
        c = CachedPage();
    // The file is kept for the next pages; its old content is never read again.
    if (m_fd >= 0 && ::ftruncate(m_fd, 0) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool PagedByteStore::openFile()
{
    const QByteArray dir = QFile::encodeName(QDir::toNativeSeparators(m_tempDir));
    // O_TMPFILE: a file with no name at all. Where the file system cannot do
    // that, a named file removed at once.
    m_fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray pattern = dir + "/rfidtool-receive-XXXXXX";
        m_fd = ::mkstemp(pattern.data());
        if (m_fd >= 0)
            ::unlink(pattern.constData());
    }
    if (m_fd >= 0)
        return true;
    fail(QCoreApplication::translate("rfid::widgets::PagedByteStore",
                                     "The temporary file in %1 could not be made: %2.")
             .arg(QDir::toNativeSeparators(m_tempDir), systemReason(errno)));
    return false;
}

bool PagedByteStore::spillOldestPage()
{
    if (m_fd < 0 && !openFile())
        return false;
    const QByteArray &page = m_pages.front();
    const off_t at = off_t(m_filePages * m_pageSize);
    qint64 done = 0;
    while (done < page.size()) {
        const ssize_t n =
            ::pwrite(m_fd, page.constData() + done, size_t(page.size() - done), at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(QCoreApplication::translate("rfid::widgets::PagedByteStore",
                                             "The temporary file in %1 could not be written: %2.")
                     .arg(QDir::toNativeSeparators(m_tempDir),
                          systemReason(n < 0 ? errno : ENOSPC)));
            return false;
        }
        done += n;
    }
    m_pages.pop_front();
    ++m_filePages;
    return true;
}

void PagedByteStore::fail(const QString &reason)
{
    // Said once for each time the file goes from working to failed, not at
    // every retry.
    const bool first = !m_failed;
    m_failed = true;
    m_pagesAtFailure = qint64(m_pages.size());
    if (first && m_onFailure)
        m_onFailure(reason);
}

QByteArrayView PagedByteStore::bytesAt(qint64 offset) const
{
    Q_ASSERT(offset >= 0 && offset < m_size);
    const qint64 index = offset / m_pageSize;
    const qint64 within = offset % m_pageSize;
    if (index >= m_filePages)
        return QByteArrayView(m_pages[size_t(index - m_filePages)]).sliced(within);
    for (const CachedPage &c : m_cache) {
        if (c.index == index)
            return QByteArrayView(c.bytes).sliced(within);
    }
    CachedPage &c = m_cache[m_nextCache];
    m_nextCache = (m_nextCache + 1) % m_cache.size();
    c.index = index;
    c.bytes.resize(m_pageSize);
    qint64 done = 0;
    while (done < m_pageSize) {
        const ssize_t n = ::pread(m_fd, c.bytes.data() + done, size_t(m_pageSize - done),
                                  off_t(index * m_pageSize + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The page was written whole; a read that fails now (the disk
            // went away) shows as zeros rather than ending the program.
            qWarning("Receive Area: reading back page %lld failed: %s", index,
                     std::strerror(n < 0 ? errno : EIO));
            std::fill(c.bytes.begin() + done, c.bytes.end(), '\0');
            c.index = -1;
            break;
        }
        done += n;
    }
    return QByteArrayView(c.bytes).sliced(within);
}

} // namespace rfid::widgets
