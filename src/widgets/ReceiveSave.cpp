#include "widgets/ReceiveSave.h"

#include "widgets/MessageBox.h"
#include "widgets/ReceiveText.h"

#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QSaveFile>
#include <algorithm>

namespace rfid::widgets {

namespace {

// A save shows its progress once it has taken this long.
constexpr int kProgressAfterMs = 400;

} // namespace

std::optional<ReceiveSave::Target> ReceiveSave::ask(QWidget *parent)
{
    const QString text = tr("Text as shown (*.txt)");
    const QString bytes = tr("Received bytes (*.bin)");
    QString chosen = text;
    const QString path = QFileDialog::getSaveFileName(parent, tr("Save Receive Area"), QString(),
                                                      text + QStringLiteral(";;") + bytes, &chosen);
    if (path.isEmpty())
        return std::nullopt;
    return Target{path, chosen == bytes ? Format::Bytes : Format::Text};
}

bool ReceiveSave::write(QWidget *parent, const ReceiveText &text, const Target &target,
                        QString *reason)
{
    reason->clear();
    const bool bytes = target.format == Format::Bytes;
    // What the area holds now; bytes that arrive while the save runs are not in it.
    const qint64 total = bytes ? text.byteCount() : text.size();
    // Unbuffered: a buffered QSaveFile counts a short write at commit() as
    // done and puts a truncated file in place of the old one.
    QSaveFile file(target.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *reason = file.errorString();
        return false;
    }
    QProgressDialog progress(
        tr("Saving the Receive Area to %1").arg(QDir::toNativeSeparators(target.path)),
        tr("Cancel"), 0, 1000, parent);
    progress.setWindowTitle(tr("Save As"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kProgressAfterMs);
    progress.setAutoReset(false);
    progress.setValue(0);
    const auto step = [&](qint64 done) {
        progress.setValue(int(done * 1000 / std::max<qint64>(1, total)));
        return !progress.wasCanceled();
    };
    const bool written =
        bytes ? text.writeBytes(file, 0, total, step) : text.writeText(file, 0, total, step);
    if (!written || !file.commit()) {
        if (!progress.wasCanceled())
            *reason = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void ReceiveSave::reportFailure(QWidget *parent, const QString &path, const QString &reason)
{
    showMessage(
        parent,
        {.title = tr("Error"),
         .text = tr("The Receive Area was not saved to %1.").arg(QDir::toNativeSeparators(path)),
         .informative = tr("%1\nThe Receive Area keeps everything it shows.").arg(reason)});
}

} // namespace rfid::widgets
