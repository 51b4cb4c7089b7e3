// Two demo users talk through their chat message services against the dev
// server: Alice in this process, Bruno in a second process of this program
// (each client is one signed-in user per process). Answers get lost, pushes
// arrive twice and a message is deleted while it is being created; in the end
// both lists hold the server's thread.

#include "api/config.h"
#include "api/http/request_factory.h"
#include "chat_e2e.h"

#include <QApplication>
#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace zel;
using namespace zeltest;

namespace {

// Bruno's side: commands on stdin, one answer line per command on stdout.
//   send <text>     sends through the service and waits for the delivery
//   list            the list's ids, newest first, comma-separated
//   quit
int runPeer()
{
    const QString site = qEnvironmentVariable("ZEL_PEER_SITE");
    const QString sid = qEnvironmentVariable("ZEL_PEER_SID");
    RequestFactory::instance().reloadTrust();
    Config::setCurrentSite(site);
    Config::setSessionToken(sid);
    SessionUser::setCurrent(demoUser(2, QStringLiteral("Bruno Keller")));
    WsApi ws;
    ws.setEventsController(&eventsController());
    QString realtime = site;
    realtime.replace(0, 5, QStringLiteral("wss"));
    QCoro::waitFor(ws.connect(realtime, sid));
    const auto actor = awaitValue(zelApi().actor.actorGet(kAcc, kChat));
    if (!actor || !*actor)
        return 2;
    Chat chat(*actor, 2);
    chat.load();
    // Loading and subscribing come before the ready line, because the parent starts sending once
    // it has read that line.
    chat.service->wsSubscribe();
    auto say = [](const QString &line) {
        std::fputs(qPrintable(line + u'\n'), stdout);
        // Stdout is a pipe here and buffered in blocks; without the flush an answer would stay in
        // this process and the parent's ask would time out.
        std::fflush(stdout);
    };
    say(QStringLiteral("ready"));
    // Holds the bytes of a command whose newline has not arrived yet. Decoding waits for the whole
    // line, so a UTF-8 character split between two reads stays intact.
    QByteArray pending;
    QSocketNotifier input(0, QSocketNotifier::Read);
    bool running = true;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            running = false;
            return;
        }
        pending.append(buffer, int(n));
        int end;
        // One read can bring several commands or part of one: after list, a newline and qu, the
        // list is answered and qu waits for the next read.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (line.startsWith(QLatin1String("send "))) {
                // waitFor runs a nested event loop. With the notifier on, further input would
                // re-enter this handler in the middle of the send, and its answer could overtake
                // this one.
                input.setEnabled(false);
                QCoro::waitFor(chat.service->sendMsg(line.mid(5)));
                input.setEnabled(true);
                say(QStringLiteral("sent"));
            } else if (line == QLatin1String("list")) {
                say(QStringLiteral("list ") + idsOf(chat.items()).join(u','));
            } else if (line == QLatin1String("quit")) {
                running = false;
            }
        }
    });
    while (running)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    chat.service->wsUnsubscribe();
    ws.close();
    return 0;
}

} // namespace

// The server member is declared before the process member and so destroyed after it: a peer still
// running then keeps its server until QProcess has ended it.
class TstE2eChatTwoUsers : public QObject
{
    Q_OBJECT
    ChatServer m_chat;
    QProcess m_bruno;
    QStringList m_lines;

    // One command to Bruno's process and its answer; the dev server lives in
    // this process, so the wait keeps the event loop running.
    QString ask(const QString &command)
    {
        // The count is taken before writing, so only a line that arrives afterwards ends the wait.
        // takeLast removes the answer again. After 30 seconds the placeholder text comes back,
        // which fails the comparisons with sent.
        const int before = int(m_lines.size());
        m_bruno.write((command + u'\n').toUtf8());
        if (!QTest::qWaitFor([&] { return m_lines.size() > before; }, 30000))
            return QStringLiteral("(no answer)");
        return m_lines.takeLast();
    }
    QStringList brunoList()
    {
        const QString line = ask(QStringLiteral("list"));
        // The prefix is five characters long: list 7,5 gives 7 and 5. For an empty chat the reader
        // has trimmed the line to list, so mid(5) is empty and so is the result.
        return line.mid(5).split(u',', Qt::SkipEmptyParts);
    }
    bool sameAsServer(const QStringList &shown, const QStringList &server)
    {
        // Compares the shown ids with as many from the front of the server's list, whatever their
        // order. The size check also keeps the iterator below in range. A doubled id still shows:
        // a, a, b makes a set of two, three distinct server ids a set of three.
        if (shown.size() > server.size())
            return false;
        const QSet<QString> a(shown.begin(), shown.end());
        const QSet<QString> b(server.begin(), server.begin() + shown.size());
        if (a != b)
            qWarning() << "shown" << shown << "server" << server.mid(0, shown.size());
        return a == b;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_chat.start());
        zeldev::TestClient signer(m_chat.server().fixture());
        const QString brunoSid = signer.signIn(2);
        QVERIFY(!brunoSid.isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEL_PEER_SITE"), m_chat.server().site());
        env.insert(QStringLiteral("ZEL_PEER_SID"), brunoSid);
        env.insert(QStringLiteral("ZELVARO_EXTRA_CA"), m_chat.server().fixture().server().caPath());
        m_bruno.setProcessEnvironment(env);
        // Bruno's warnings go to this process's stderr, so they cannot be mistaken for answers on
        // stdout.
        m_bruno.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(&m_bruno, &QProcess::readyReadStandardOutput, this, [this] {
            while (m_bruno.canReadLine())
                m_lines << QString::fromUtf8(m_bruno.readLine()).trimmed();
        });
        m_bruno.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peer")});
        QVERIFY(m_bruno.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return m_lines.contains(QStringLiteral("ready")); }, 30000));
        m_lines.clear();
    }
    void cleanupTestCase()
    {
        m_bruno.write("quit\n");
        if (!QTest::qWaitFor([&] { return m_bruno.state() == QProcess::NotRunning; }, 10000))
            m_bruno.kill();
    }

    void exchangeWithFaults()
    {
        QVERIFY(m_chat.prepare());
        Chat alice(m_chat.actor(), 1);
        alice.load();
        alice.service->wsSubscribe();

        // A plain exchange.
        alice.send(QStringLiteral("Hi Bruno"));
        QCOMPARE(ask(QStringLiteral("send Hi Alice")), QStringLiteral("sent"));
        QTRY_VERIFY_WITH_TIMEOUT(alice.byText(QStringLiteral("Hi Alice")), 10000);
        QVERIFY(alice.byText(QStringLiteral("Hi Alice"))->unreadMark);

        // Bruno's answer is lost: his socket's echo still shows the message.
        QVERIFY(m_chat.fault(Json{{"match", "reaction/create"}, {"mode", "cut"}, {"times", 1}}));
        QCOMPARE(ask(QStringLiteral("send Did you get this?")), QStringLiteral("sent"));
        QTRY_VERIFY_WITH_TIMEOUT(alice.byText(QStringLiteral("Did you get this?")), 10000);

        // Alice's own answer is lost too.
        QVERIFY(m_chat.fault(Json{{"match", "reaction/create"}, {"mode", "cut"}, {"times", 1}}));
        alice.send(QStringLiteral("Mine got lost"));
        QTRY_COMPARE_WITH_TIMEOUT(alice.byText(QStringLiteral("Mine got lost"))->status,
                                  ReactionStatus::sent, 10000);

        // The last message is pushed twice more to everyone.
        const auto last = alice.byText(QStringLiteral("Mine got lost"));
        // The push needs the record as the server's own JSON, not the parsed object from Alice's
        // list, so a raw client fetches a short page and the loop picks the message by id.
        zeldev::TestClient raw(m_chat.server().fixture());
        raw.setSession(m_chat.server().session());
        const auto rawPage = raw.rpc(QStringLiteral("reaction/list"),
                                     Json{{"accId", "ws-acme"},
                                          {"rootActorId", kChat.toStdString()},
                                          {"limit", 5},
                                          {"with", {"user", "attachments", "parentActor:user"}}});
        Json model;
        for (const Json &r : rawPage.json["result"]["list"])
            if (r["id"] == last->id.toStdString())
                model = r;
        QVERIFY(model.is_object());
        // Each push has to reach at least two sockets; a reply without a count reads as 0 and
        // fails.
        for (int i = 0; i < 2; ++i)
            QVERIFY(
                m_chat.control()
                    .control(QStringLiteral("/_test/ws/push"),
                             Json{{"frame",
                                   {{"type", "createReaction"}, {"payload", {{"model", model}}}}}})
                    .json.value("sent", 0) >= 2);

        // Alice deletes a message while its creation runs.
        QVERIFY(m_chat.fault(
            Json{{"match", "reaction/create"}, {"mode", "delay"}, {"delayMs", 400}, {"times", 1}}));
        // The task is not awaited yet: the message must already be in Alice's list when deleteMsg
        // asks for its id, while the create request is held up for 400 ms.
        auto task = alice.service->sendMsg(QStringLiteral("Oops, wrong chat"));
        alice.service->deleteMsg(alice.byText(QStringLiteral("Oops, wrong chat"))->id);
        QCoro::waitFor(std::move(task));
        QTRY_COMPARE_WITH_TIMEOUT(m_chat.paramsOf(QStringLiteral("reaction/delete")).size(), 1,
                                  10000);

        QCOMPARE(ask(QStringLiteral("send Bye")), QStringLiteral("sent"));
        QTRY_VERIFY_WITH_TIMEOUT(alice.byText(QStringLiteral("Bye")), 10000);
        QTest::qWait(300); // the last echoes settle

        const QStringList server = m_chat.serverThread();
        const QStringList aliceIds = idsOf(alice.items());
        const QStringList brunoIds = brunoList();
        QVERIFY(sameAsServer(aliceIds, server));
        QVERIFY(sameAsServer(brunoIds, server));
        // Looking each text's id up again must give one entry, so neither the repeated pushes nor
        // the lost answers left a second copy in Alice's list.
        for (const char *text :
             {"Hi Bruno", "Hi Alice", "Did you get this?", "Mine got lost", "Bye"})
            QCOMPARE(alice.find(alice.byText(QString::fromUtf8(text))->id).size(), 1);
        QVERIFY(!alice.byText(QStringLiteral("Oops, wrong chat")));
        // Sizes are compared as well as sets, since a set alone would hide an id listed twice on
        // one side.
        QCOMPARE(aliceIds.size(), brunoIds.size());
        QCOMPARE(QSet<QString>(aliceIds.begin(), aliceIds.end()),
                 QSet<QString>(brunoIds.begin(), brunoIds.end()));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The flag is handled before Qt Test sees the arguments, as it is not one of its options. The
    // application object comes first because both roles need an event loop.
    if (argc > 1 && QByteArray(argv[1]) == "--peer")
        return runPeer();
    TstE2eChatTwoUsers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_chat_two_users.moc"
