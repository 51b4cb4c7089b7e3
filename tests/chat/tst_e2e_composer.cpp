// The composer wired to the chat's message service against the dev server over
// HTTPS and WSS: mentions typed with real keys and chosen from the suggestion
// card reach the server in their stored form and come back from it as the same
// mentions; an edit loads them again and keeps them.

#include "../widgets/view_fixture.h"
#include "chat_e2e.h"

#include "mention_suggestion_card.h"
#include "send_field.h"
#include "tag_field.h"

#include <QApplication>

using namespace zel;
using namespace zeltest;

namespace {
// The composer of one chat, as the chat view wires it: a send goes to the
// message service with the composer's context and ask-AI switch.
struct WiredComposer
{
    explicit WiredComposer(Chat &chat)
        : window(ZelBrightness::light, QSize(600, 500))
    {
        window.layout->addStretch();
        field = window.add(new SendField);
        field->setAccess(chat.actor->access);
        QObject::connect(field, &SendField::sendRequested, field,
                         [this, &chat](const SendFieldMessage &m) {
                             sends.append(m);
                             delivery.emplace(chat.service->sendMsg(m.text, m.context, m.askAi));
                         });
    }
    bool show()
    {
        window.show();
        window.root->activateWindow();
        if (!QTest::qWaitForWindowActive(window.root.get()))
            return false;
        field->focusField();
        return QTest::qWaitFor([&] { return field->textField()->hasFocus(); });
    }
    void type(const QString &keys) { QTest::keyClicks(field->textField(), keys); }
    bool choose(const QString &name)
    {
        auto *card = field->textField()->suggestionCard();
        if (!card)
            return false;
        for (int i = 0; i < card->users().size(); ++i)
            if (card->users()[i].name == name) {
                QTest::mouseClick(card->rows()[i], Qt::LeftButton);
                return true;
            }
        return false;
    }
    void waitDelivered()
    {
        if (delivery)
            QCoro::waitFor(std::move(*delivery));
        delivery.reset();
    }

    ThemedWindow window;
    SendField *field;
    QList<SendFieldMessage> sends;
    std::optional<QCoro::Task<>> delivery;
};

QList<QPair<qint64, QString>> mentionsOf(const MentionText &text)
{
    QList<QPair<qint64, QString>> out;
    for (const Mention &m : text.mentions)
        out.append({m.user.userId, m.user.name});
    return out;
}
} // namespace

class TstE2eComposer : public QObject
{
    Q_OBJECT
    ChatServer m_chat;

    // The thread's message with that id as the server holds it now.
    std::optional<ZelReaction> fromServer(const QString &id)
    {
        const auto page = awaitValue(zelApi().reaction.list(kAcc, kChat, 100, 0));
        if (page)
            for (const ZelReaction &r : page->reactions)
                if (r.id == id)
                    return r;
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_chat.start()); }
    void init() { QVERIFY(m_chat.prepare()); }

    void mentionsComeBackAsTheSameMentions()
    {
        auto actor = m_chat.actor();
        QVERIFY(actor);
        Chat chat(actor, 1);
        chat.load();
        chat.service->wsSubscribe();
        WiredComposer composer(chat);
        QVERIFY(composer.show());
        QStringList names;
        for (const AccessUser &u : actor->access)
            names << u.name;
        const QString alice = QStringLiteral("Alice Martin");
        QVERIFY2(names.contains(alice) && names.size() >= 2, qPrintable(names.join(u',')));
        const QString bruno = names.at(names.indexOf(alice) == 0 ? 1 : 0);

        composer.type(QStringLiteral("Plan for @br"));
        QVERIFY(composer.choose(bruno));
        composer.type(QStringLiteral("and @AL"));
        QVERIFY(composer.choose(alice));
        composer.type(QStringLiteral("today"));
        QTest::keyClick(composer.field->textField(), Qt::Key_Return);
        QCOMPARE(composer.sends.size(), 1);
        composer.waitDelivered();

        const AccessUser brunoUser = actor->access.at(names.indexOf(bruno));
        const AccessUser aliceUser = actor->access.at(names.indexOf(alice));
        const QString stored =
            QStringLiteral("Plan for [user=%1]%2[/user] and [user=%3]%4[/user] today")
                .arg(brunoUser.userId)
                .arg(bruno)
                .arg(aliceUser.userId)
                .arg(alice);
        QCOMPARE(composer.sends[0].text, stored);
        // The request carried the stored form.
        const auto creates = m_chat.paramsOf(QStringLiteral("reaction/create"));
        QCOMPARE(creates.size(), 1);
        QCOMPARE(QString::fromStdString(creates[0].value("description", std::string())), stored);

        // The server's record, in the list and read again from the server.
        const auto shown = chat.byText(stored);
        QVERIFY(shown);
        QCOMPARE(shown->status, ReactionStatus::sent);
        const auto record = fromServer(shown->id);
        QVERIFY(record);
        QCOMPARE(record->description, stored);
        const QList<QPair<qint64, QString>> expected{{brunoUser.userId, bruno},
                                                     {aliceUser.userId, alice}};
        QCOMPARE(mentionsOf(MentionText::load(record->description, actor->access)), expected);

        // Editing it loads the same mentions; a sent edit keeps them.
        composer.field->setContext(SendFieldParentModel{std::make_shared<ZelReaction>(*record),
                                                        std::nullopt, std::nullopt,
                                                        SendFieldParentType::edit});
        composer.field->setInitialText(record->description);
        QCOMPARE(composer.field->textField()->toPlainText(),
                 QStringLiteral("Plan for @%1 and @%2 today").arg(bruno, alice));
        QCOMPARE(mentionsOf(composer.field->textField()->controller()->value()), expected);
        composer.type(QStringLiteral(" ok"));
        QTest::keyClick(composer.field->textField(), Qt::Key_Return);
        composer.waitDelivered();
        QCOMPARE(m_chat.paramsOf(QStringLiteral("reaction/update")).size(), 1);
        const auto edited = fromServer(shown->id);
        QVERIFY(edited);
        QCOMPARE(edited->description, stored + QStringLiteral(" ok"));
        QCOMPARE(mentionsOf(MentionText::load(edited->description, actor->access)), expected);
        chat.service->wsUnsubscribe();
    }
};

QTEST_MAIN(TstE2eComposer)
#include "tst_e2e_composer.moc"
