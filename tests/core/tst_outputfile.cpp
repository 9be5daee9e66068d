#include "core/FileError.h"
#include "core/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using rfid::core::FileError;
using rfid::core::OutputFile;

class TestOutputFile : public QObject
{
    Q_OBJECT

private:
    static mode_t modeOf(const QString &path)
    {
        struct stat st = {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return 0;
        return st.st_mode & 0777;
    }
    // The names in dir other than the target.
    static QStringList othersIn(const QDir &dir, const QString &target)
    {
        QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(target);
        return names;
    }

private slots:
    void init() { m_oldMask = ::umask(0); } // the widest mode a file could get
    void cleanup() { ::umask(m_oldMask); }

    void replacesAReadableFileWithOneForItsOwnerOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("card.mfd"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

        OutputFile out(QStringLiteral("-o"), path);
        // What is being written is never readable by others, also before the
        // first byte: a reader that opened it then would keep its descriptor.
        // (Where the file system can, it has no name at all until written.)
        for (const QString &pending : othersIn(QDir(dir.path()), QStringLiteral("card.mfd")))
            QCOMPARE(modeOf(dir.filePath(pending)), mode_t(0600));
        QCOMPARE(modeOf(path), mode_t(0644)); // the old file stays until the new is whole

        out.writeAll("new bytes");
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("new bytes"));
        QCOMPARE(modeOf(path), mode_t(0600));
        QVERIFY(othersIn(QDir(dir.path()), QStringLiteral("card.mfd")).isEmpty());
    }

    void discardLeavesTheOldFileAndNoTemporaryFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keys.txt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("FFFFFFFFFFFF\n");
        old.close();

        {
            OutputFile out(QString(), path);
            out.discard();
        }
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("FFFFFFFFFFFF\n"));
        QVERIFY(othersIn(QDir(dir.path()), QStringLiteral("keys.txt")).isEmpty());
    }

    void aFolderThatCannotBeWrittenIsSaidWithTheName()
    {
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0500) == 0);
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        try {
            OutputFile out(QStringLiteral("-o"), dir.filePath(QStringLiteral("card.json")));
            QFAIL("opened a file in a folder that cannot be written");
        } catch (const FileError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("-o ")), qPrintable(e.message()));
        }
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    }

private:
    mode_t m_oldMask = 0;
};

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
