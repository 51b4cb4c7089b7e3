#pragma once

// Two network namespaces of their own joined by a veth pair, for a call whose
// server and one client can reach each other only over that link: the server
// side (which this process's main thread enters, so that the dev server and
// everything the thread starts later live there) and the client side (where a
// program runs through `ip netns exec`). Each side has its loopback up and one
// address of a /30; the machine's own namespace is left as it was, so tests
// running beside this one see no interface come and go.
//
// Names carry this process's id; both namespaces (and with them the veth pair)
// go when this object does, when the process ends however it ends (a small
// watcher deletes them then), and at the next start of any such pair if both
// failed.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace zeltest {

class NetworkNamespacePair
{
public:
    NetworkNamespacePair()
    {
        const QString id = QString::number(QCoreApplication::applicationPid());
        m_server = QStringLiteral("zelnet-%1-s").arg(id);
        m_client = QStringLiteral("zelnet-%1-c").arg(id);
        m_serverLink = QStringLiteral("zv%1s").arg(id);
        m_clientLink = QStringLiteral("zv%1c").arg(id);
    }
    ~NetworkNamespacePair() { remove(); }
    NetworkNamespacePair(const NetworkNamespacePair &) = delete;
    NetworkNamespacePair &operator=(const NetworkNamespacePair &) = delete;

    static QString serverAddress() { return QStringLiteral("10.213.0.1"); }
    static QString clientAddress() { return QStringLiteral("10.213.0.2"); }
    QString clientNamespace() const { return m_client; }

    // Makes both namespaces and the link; false with the reason when this
    // machine does not let this process (no `ip`, no CAP_NET_ADMIN and
    // CAP_SYS_ADMIN, as in an unprivileged container).
    bool create(QString *why)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty() &&
            !QFile::exists(QStringLiteral("/usr/sbin/ip")) &&
            !QFile::exists(QStringLiteral("/sbin/ip"))) {
            *why = QStringLiteral("the ip command (iproute2) is not installed");
            return false;
        }
        removeLeftovers();
        if (!ip({QStringLiteral("netns"), QStringLiteral("add"), m_server}, why)) {
            *why = QStringLiteral("this machine does not let the test make a network namespace "
                                  "(it needs CAP_NET_ADMIN and CAP_SYS_ADMIN): ") +
                   *why;
            return false;
        }
        m_made = true;
        watchForExit();
        const QString slash30 = QStringLiteral("/30");
        return ip({QStringLiteral("netns"), QStringLiteral("add"), m_client}, why) &&
               ip({QStringLiteral("-n"), m_server, QStringLiteral("link"), QStringLiteral("add"),
                   m_serverLink, QStringLiteral("type"), QStringLiteral("veth"),
                   QStringLiteral("peer"), QStringLiteral("name"), m_clientLink,
                   QStringLiteral("netns"), m_client},
                  why) &&
               side(m_server, m_serverLink, serverAddress() + slash30, why) &&
               side(m_client, m_clientLink, clientAddress() + slash30, why);
    }

    // Moves this thread (and what it starts from now on) to the server side.
    bool enterServerSide(QString *why)
    {
        m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int target =
            ::open(qPrintable(QStringLiteral("/run/netns/") + m_server), O_RDONLY | O_CLOEXEC);
        const bool entered = m_home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (!entered)
            *why = QStringLiteral("cannot enter the namespace: %1").arg(qt_error_string(errno));
        if (target >= 0)
            ::close(target);
        return entered;
    }

    // Back to the namespace this thread came from, and both namespaces gone.
    void remove()
    {
        if (m_home >= 0) {
            ::setns(m_home, CLONE_NEWNET);
            ::close(m_home);
            m_home = -1;
        }
        if (!m_made)
            return;
        m_made = false;
        QString ignored;
        ip({QStringLiteral("netns"), QStringLiteral("delete"), m_client}, &ignored);
        ip({QStringLiteral("netns"), QStringLiteral("delete"), m_server}, &ignored);
    }

    // Runs `ip` with the arguments; false with what it said when it fails.
    static bool ip(const QStringList &args, QString *why)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("ip"), args);
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            *why = QStringLiteral("ip %1: no answer").arg(args.join(QLatin1Char(' ')));
            return false;
        }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
        *why = QStringLiteral("ip %1: %2")
                   .arg(args.join(QLatin1Char(' ')), said.isEmpty() ? p.errorString() : said);
        return false;
    }

private:
    bool side(const QString &ns, const QString &link, const QString &address, QString *why)
    {
        const QString n = QStringLiteral("-n");
        return ip({n, ns, QStringLiteral("addr"), QStringLiteral("add"), address,
                   QStringLiteral("dev"), link},
                  why) &&
               ip({n, ns, QStringLiteral("link"), QStringLiteral("set"), link,
                   QStringLiteral("up")},
                  why) &&
               ip({n, ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                   QStringLiteral("up")},
                  why);
    }

    // Pairs whose process is gone (it was killed before it could delete them).
    static void removeLeftovers()
    {
        static const QRegularExpression name(QStringLiteral("^zelnet-(\\d+)-[sc]$"));
        const QStringList all =
            QDir(QStringLiteral("/run/netns")).entryList(QDir::Files | QDir::System);
        for (const QString &ns : all) {
            const auto match = name.match(ns);
            if (!match.hasMatch() || QFile::exists(QStringLiteral("/proc/") + match.captured(1)))
                continue;
            QString ignored;
            ip({QStringLiteral("netns"), QStringLiteral("delete"), ns}, &ignored);
        }
    }

    // A watcher outside this process deletes both namespaces once it ends,
    // even when it is killed at its deadline.
    void watchForExit()
    {
        QProcess::startDetached(QStringLiteral("sh"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("exec </dev/null >/dev/null 2>&1; "
                                                "while kill -0 \"$0\"; do sleep 1; done; "
                                                "ip netns delete \"$1\"; ip netns delete \"$2\""),
                                 QString::number(QCoreApplication::applicationPid()), m_client,
                                 m_server});
    }

    QString m_server;
    QString m_client;
    QString m_serverLink;
    QString m_clientLink;
    bool m_made = false;
    int m_home = -1;
};

} // namespace zeltest
