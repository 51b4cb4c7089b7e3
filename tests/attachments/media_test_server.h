#pragma once

// The dev server on a thread of its own with Alice signed in on it as the
// current site, and the media files of the media tests: the player reads its
// source on the main thread and waits there for the network, so the server
// must go on answering meanwhile.
#include "api/config.h"
#include "api/http/request_factory.h"
#include "dev_server_thread.h"
#include "models/attachment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace zeltest {

constexpr qint64 kMiB = 1024 * 1024;

inline QByteArray randomBytes(qsizetype size)
{
    QList<quint32> words((size + 3) / 4);
    QRandomGenerator::global()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.constData()), size);
}

class MediaTestServer
{
public:
    // Call from initTestCase; false (with a test failure) when the server did not start.
    bool start()
    {
        m_thread = std::make_unique<zeldev::DevServerThread>();
        if (!m_thread->ok()) {
            QTest::qFail(qPrintable(m_thread->error()), __FILE__, __LINE__);
            return false;
        }
        m_control = std::make_unique<zeldev::TestClient>(m_thread->fixture());
        QString ca;
        m_thread->run([&](zeldev::DevServer &server) {
            m_filesDir = server.filesDir();
            ca = server.caPath();
        });
        qputenv("ZELVARO_EXTRA_CA", ca.toLocal8Bit());
        zel::RequestFactory::instance().reloadTrust();
        zeldev::TestClient signer(m_thread->fixture());
        m_session = signer.signIn(1);
        zel::Config::setCurrentSite(m_thread->site());
        zel::Config::setSessionToken(m_session);
        return !m_session.isEmpty();
    }
    void stop()
    {
        m_control.reset();
        m_thread.reset();
    }
    // Forgets the recorded requests and the fault rules.
    bool reset() { return m_control->control(QStringLiteral("/_test/reset")).status == 200; }
    QString session() const { return m_session; }

    // A file in the server's folder, attached to the demo workspace.
    zel::Attachment addFile(const QString &name, const QString &type, qint64 size)
    {
        qint64 id = 0;
        m_thread->run([&](zeldev::DevServer &server) {
            zeldev::DevStore &store = server.store();
            store.exec(QStringLiteral("INSERT INTO attachments (acc_id, owner_id, title, type, "
                                      "size, bucket, file_name, created_at) VALUES ('ws-acme', "
                                      "1, ?, ?, ?, 'files', ?, 0)"),
                       {name, type, size, name});
            id = store.scalar(QStringLiteral("SELECT last_insert_rowid()")).value().toLongLong();
        });
        zel::Attachment a;
        a.id = id;
        a.title = name;
        a.type = type;
        a.fileName = name;
        a.bucket = QStringLiteral("files");
        return a;
    }
    QString filePath(const QString &name) const { return QDir(m_filesDir).filePath(name); }
    QUrl downloadUrl(const QString &name) const
    {
        return QUrl(m_thread->site() + QStringLiteral("/api/1.0/download/") + name);
    }
    // The key the server's fault rules and records know the download of `name` by.
    static std::string downloadKey(const QString &name)
    {
        return "GET /api/1.0/download/" + name.toStdString();
    }
    bool putFile(const QString &name, const QByteArray &content)
    {
        QFile file(filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    bool fault(const nlohmann::ordered_json &rule)
    {
        return m_control->control(QStringLiteral("/_test/faults"), rule).status == 200;
    }
    // The download of `name` goes out at about `bytesPerSecond`, as on a slow link.
    bool slowDownloads(const QString &name, qint64 bytesPerSecond)
    {
        return fault(
            {{"match", downloadKey(name)}, {"mode", "slow"}, {"bytesPerSecond", bytesPerSecond}});
    }
    QList<zeldev::RecordedRequest> recorded()
    {
        QList<zeldev::RecordedRequest> requests;
        m_thread->run([&](zeldev::DevServer &server) {
            requests = server.faults().recorded();
            requests.detach();
        });
        return requests;
    }
    // Where the download requests of `name` asked their range to start.
    QList<qint64> rangeStarts(const QString &name)
    {
        QList<qint64> starts;
        for (const zeldev::RecordedRequest &r : recorded()) {
            if (r.method.toStdString() != downloadKey(name))
                continue;
            const std::string range = r.headers.value("range", std::string());
            starts.append(
                range.rfind("bytes=", 0) == 0
                    ? QByteArray::fromStdString(range.substr(6)).split('-').value(0).toLongLong()
                    : -1);
        }
        return starts;
    }
    // A video of uncompressed frames (so that time and bytes go in step, and
    // no decoder is needed), or an audio file of plain samples.
    // Made by GStreamer's command-line tool (scripts/setup installs it); a
    // file that could not be made is a failure, with why in madeWhy().
    zel::Attachment makeMedia(const QString &name, const QStringList &pipeline, const QString &type)
    {
        const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
        if (gst.isEmpty()) {
            m_madeWhy = QStringLiteral("gst-launch-1.0 is missing (gstreamer1.0-tools)");
            return {};
        }
        QProcess make;
        make.start(gst, QStringList{QStringLiteral("-q")} + pipeline +
                            QStringList{QStringLiteral("!"), QStringLiteral("filesink"),
                                        QStringLiteral("location=") + filePath(name)});
        if (!make.waitForFinished(120000) || make.exitStatus() != QProcess::NormalExit ||
            make.exitCode() != 0) {
            m_madeWhy = QStringLiteral("gst-launch-1.0 could not make %1 (exit %2): %3")
                            .arg(name)
                            .arg(make.exitCode())
                            .arg(QString::fromLocal8Bit(make.readAllStandardError()));
            return {};
        }
        return addFile(name, type, QFileInfo(filePath(name)).size());
    }
    QString madeWhy() const { return m_madeWhy; }
    zel::Attachment makeVideo(const QString &name, int width, int height, int frames)
    {
        return makeMedia(name,
                         {QStringLiteral("videotestsrc"),
                          QStringLiteral("num-buffers=%1").arg(frames),
                          QStringLiteral("pattern=ball"), QStringLiteral("!"),
                          QStringLiteral("video/x-raw,format=I420,width=%1,height=%2,"
                                         "framerate=30/1")
                              .arg(width)
                              .arg(height),
                          QStringLiteral("!"), QStringLiteral("avimux")},
                         QStringLiteral("video/x-msvideo"));
    }
    zel::Attachment makeAudio(const QString &name, int seconds)
    {
        // Buffers of 1024 samples at 44.1 kHz.
        return makeMedia(name,
                         {QStringLiteral("audiotestsrc"),
                          QStringLiteral("num-buffers=%1").arg(seconds * 44100 / 1024),
                          QStringLiteral("!"),
                          QStringLiteral("audio/x-raw,format=S16LE,rate=44100,channels=2"),
                          QStringLiteral("!"), QStringLiteral("wavenc")},
                         QStringLiteral("audio/x-wav"));
    }

private:
    std::unique_ptr<zeldev::DevServerThread> m_thread;
    std::unique_ptr<zeldev::TestClient> m_control;
    QString m_session;
    QString m_filesDir;
    QString m_madeWhy;
};

} // namespace zeltest
