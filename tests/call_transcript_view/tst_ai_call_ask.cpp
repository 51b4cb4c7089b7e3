// The ask-AI sheet of a meeting against the dev server: what is posted for
// each way of closing the sheet, the prompt marker and its route, the
// analytics length and a refused post.
#include "screens/meeting/transcript/ai_call_ask.h"
#include "screens/meeting/transcript/transcript_parts.h"

#include "rpc_test_support.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "widgets/zel_modal_sheet.h"

#include <QPushButton>
#include <QtTest>

using namespace zel;
using Json = nlohmann::ordered_json;

namespace {

// Opens the ask-AI sheet over a plain widget, closes it in different ways and checks what reached
// the dev server. Each test starts the awaiting coroutine through openSheet(), acts on the sheet,
// polls Asked::done and then reads the result, the recorded reaction/create calls, the analytics
// and the toasts. The server is started once and prepared again before each test, when the lists
// are cleared too. The actor id below is expected both in the post and at the end of its route.
const QString kActor = QStringLiteral("acme-p2p-1-2");

struct Asked
{
    bool done = false;
    bool result = false;
};

// The actor is taken by value because the coroutine lives on after its caller returns. The context
// and out are plain pointers and must stay valid until the sheet has closed.
QCoro::Task<> ask(QWidget *context, QString actor, Asked *out)
{
    out->result = co_await showAiCallAsk(context, QStringLiteral("ws-acme"), actor);
    // Set last, so a test that sees done can trust result.
    out->done = true;
}

} // namespace

class TstAiCallAsk : public QObject
{
    Q_OBJECT

    SignedInServer m_server;
    QStringList m_analytics;
    QStringList m_toasts;
    std::unique_ptr<QWidget> m_screen;

    // Counts on the sheet being open as soon as detached() returns, without a turn of the event
    // loop. Returns null unless exactly one sheet is open and its content is an AiCallAskSheet,
    // which is why the tests check the pointer first.
    AiCallAskSheet *openSheet(const QString &actor, Asked *out)
    {
        detached(ask(m_screen.get(), actor, out), QStringLiteral("test ask"));
        const auto sheets = ZelModalSheet::openSheets(m_screen.get());
        if (sheets.size() != 1)
            return nullptr;
        return qobject_cast<AiCallAskSheet *>(sheets.constFirst()->content());
    }

    // The parameters of the recorded reaction/create calls, in the order of recording. A refused
    // call is not told apart here.
    QList<Json> created() const
    {
        QList<Json> out;
        for (const auto &r : m_server.recorded())
            if (r.method == QLatin1String("reaction/create"))
                out << r.params;
        return out;
    }

    // The ai_prompt_sent events without the eight characters of "capture ".
    QStringList prompts() const
    {
        QStringList out;
        for (const QString &line : m_analytics)
            if (line.startsWith(QLatin1String("capture ai_prompt_sent")))
                out << line.mid(8);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.recordAnalytics(&m_analytics);
        AppToast::setPresenter([this](QWidget *, const QString &message) { m_toasts << message; });
    }

    void init()
    {
        QVERIFY(m_server.prepare());
        m_analytics.clear();
        m_toasts.clear();
        // A new window per test, so that a sheet left by an earlier one cannot upset the count in
        // openSheet().
        m_screen = std::make_unique<QWidget>();
        m_screen->resize(600, 700);
        m_screen->show();
    }

    void cleanup() { m_screen.reset(); }

    void closedWithoutAQuestionSendsNothing()
    {
        Asked asked;
        AiCallAskSheet *sheet = openSheet(kActor, &asked);
        QVERIFY(sheet);
        QCOMPARE(sheet->chips().size(), 3);
        // Dismissing ends the awaiting coroutine with false, so the caller is not left waiting.
        ZelModalSheet::of(sheet)->dismiss();
        QTRY_VERIFY(asked.done);
        QVERIFY(!asked.result);
        QVERIFY(created().isEmpty());
        QVERIFY(prompts().isEmpty());
    }

    void blanksOnlySendNothing()
    {
        Asked asked;
        AiCallAskSheet *sheet = openSheet(kActor, &asked);
        QVERIFY(sheet);
        sheet->field()->setText(QStringLiteral("  \n  "));
        // The button still closes the sheet when the text is blank, but the outcome is the same as
        // for a dismissed one.
        sheet->sendButton()->click();
        QTRY_VERIFY(asked.done);
        QVERIFY(!asked.result);
        QVERIFY(created().isEmpty());
    }

    void questionIsSentTrimmedAndCountedWithItsBlanks()
    {
        Asked asked;
        AiCallAskSheet *sheet = openSheet(kActor, &asked);
        QVERIFY(sheet);
        // 48 characters between four blanks: 52 as the sheet returns it.
        const QString core = QStringLiteral("What did we decide about the launch date and why");
        QCOMPARE(core.size(), 48);
        sheet->field()->setText(QStringLiteral("  ") + core + QStringLiteral("  "));
        sheet->sendButton()->click();
        QTRY_VERIFY(asked.done);
        QVERIFY(asked.result);
        const QList<Json> sent = created();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromStdString(sent[0].value("description", "")), core);
        QCOMPARE(QString::fromStdString(sent[0].value("rootActorId", "")), kActor);
        QCOMPARE(QString::fromStdString(sent[0].value("type", "")), QStringLiteral("comment"));
        QVERIFY(!sent[0].contains("parentId"));
        QVERIFY(!sent[0].contains("data"));
        // The whole text can be compared because ordered_json keeps the keys in the order in which
        // they arrived.
        QCOMPARE(QString::fromStdString(sent[0]["extra"].dump()),
                 QStringLiteral(R"({"mcp":true,"context":{"route":"/app/meeting/acme-p2p-1-2",)"
                                R"("actorId":"acme-p2p-1-2"}})"));
        const QStringList events = prompts();
        QCOMPARE(events.size(), 1);
        // The bucket tells which length is counted: the trimmed 48 would fall under <50, the 52
        // with blanks fall in 50-200.
        QVERIFY2(events[0].contains(QLatin1String("chars_bucket=50-200")), qPrintable(events[0]));
        QVERIFY2(events[0].contains(QLatin1String("surface=call")), qPrintable(events[0]));
    }

    void chipSendsExactlyItsText()
    {
        Asked asked;
        AiCallAskSheet *sheet = openSheet(kActor, &asked);
        QVERIFY(sheet);
        QPushButton *chip = sheet->chips().at(1);
        QCOMPARE(chip->text(), QStringLiteral("Who promised what?"));
        chip->click();
        QTRY_VERIFY(asked.done);
        QVERIFY(asked.result);
        QCOMPARE(created().size(), 1);
        QCOMPARE(QString::fromStdString(created()[0].value("description", "")),
                 QStringLiteral("Who promised what?"));
        // The chip text has 18 characters and no blanks around it, so the bucket is <50.
        QVERIFY(prompts().constFirst().contains(QLatin1String("chars_bucket=<50")));
    }

    // "/app/meeting/" has 13 characters, so the full route would have 313. The cut at 200 leaves
    // 187 of the 300 x, while actorId next to it stays whole.
    void routeIsCutTo200()
    {
        const QString longId = QString(300, u'x');
        Asked asked;
        AiCallAskSheet *sheet = openSheet(longId, &asked);
        QVERIFY(sheet);
        sheet->chips().at(0)->click();
        QTRY_VERIFY(asked.done);
        const QList<Json> sent = created();
        QCOMPARE(sent.size(), 1);
        const QString route =
            QString::fromStdString(sent[0]["extra"]["context"].value("route", ""));
        QCOMPARE(route.size(), 200);
        QVERIFY(route.startsWith(QLatin1String("/app/meeting/xxx")));
        QCOMPARE(QString::fromStdString(sent[0]["extra"]["context"].value("actorId", "")), longId);
    }

    void refusedPostSaysSoAndReturnsFalse()
    {
        // The fault is set before the sheet opens, so the post made by the Return key below meets
        // it.
        QVERIFY(m_server.fault(Json{{"match", "reaction/create"},
                                    {"mode", "rpcError"},
                                    {"reason", "internalError"},
                                    {"message", "refused for the test"},
                                    {"times", 1}}));
        Asked asked;
        AiCallAskSheet *sheet = openSheet(kActor, &asked);
        QVERIFY(sheet);
        QTest::keyClicks(sheet->field(), QStringLiteral("Summarize it"));
        // Return in the field sends just as the button does.
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        QTRY_VERIFY(asked.done);
        QVERIFY(!asked.result);
        QCOMPARE(m_toasts,
                 QStringList{QStringLiteral("Could not start a conversation. Try again.")});
        // The prompt event belongs to an accepted post, so a refusal leaves no trace of it in the
        // analytics.
        QVERIFY(prompts().isEmpty());
    }
};

QTEST_MAIN(TstAiCallAsk)
#include "tst_ai_call_ask.moc"
