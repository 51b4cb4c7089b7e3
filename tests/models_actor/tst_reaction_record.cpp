/*
 * Checks how ZelReaction, ReadReaction and AiTaskState are read from JSON, and how a reaction is
 * built locally before it is sent. Parsing is strict about the types of plain fields and names the
 * offending one in ModelTypeError, but data or treeInfo without the expected content only leads to
 * an undefined type or an absent AI state. The signed-in user is state shared by the process: the
 * unread rule and ZelReaction::sending both depend on it, so init() signs the same user in again
 * before each row, undoing any sign-out. The _data methods feed the methods of the same name.
 */
#include "models/session_user.h"
#include "models/zel_reaction.h"

#include <QTest>

#include <stdexcept>

using namespace zel;

namespace {
Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

// Identifier 1 is what the unread rows use for an own comment; 2 stands for somebody else.
ZelUser me()
{
    ZelUser u;
    u.id = 1;
    u.nick = QStringLiteral("Me");
    return u;
}
} // namespace

class TestReactionRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { SessionUser::setCurrent(me()); }

    void type_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<ReactionType>("type");
        QTest::newRow("sign") << R"({"id":"r","data":{"type":"sign"}})" << ReactionType::sign;
        QTest::newRow("freeze") << R"({"id":"r","data":{"type":"freeze"}})" << ReactionType::freeze;
        QTest::newRow("case differs")
            << R"({"id":"r","data":{"type":"Sign"}})" << ReactionType::undefined;
        QTest::newRow("data is text") << R"({"id":"r","data":"sign"})" << ReactionType::undefined;
        QTest::newRow("type not text")
            << R"({"id":"r","data":{"type":3}})" << ReactionType::undefined;
        QTest::newRow("named undefined")
            << R"({"id":"r","data":{"type":"undefined"}})" << ReactionType::undefined;
        QTest::newRow("no data") << R"({"id":"r"})" << ReactionType::undefined;
    }
    void type()
    {
        QFETCH(QString, json);
        QFETCH(ReactionType, type);
        const ZelReaction r = ZelReaction::fromJson(parse(json));
        QCOMPARE(r.type, type);
        // Holds even for the rows with text as data and with none, so callers may look up keys in
        // data without checking its kind.
        QVERIFY(r.data.is_object());
        QCOMPARE(r.status, ReactionStatus::init);
    }

    void typeErrors_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("field");
        // The identifier is required and must be text, unlike appId, where the number 7 is turned
        // into "7".
        QTest::newRow("no id") << R"({})"
                               << "id";
        QTest::newRow("numeric id") << R"({"id":5})"
                                    << "id";
        QTest::newRow("created as text") << R"({"id":"r","createdAt":"1"})"
                                         << "createdAt";
        QTest::newRow("user text") << R"({"id":"r","user":"u"})"
                                   << "user";
        QTest::newRow("parent text") << R"({"id":"r","parentActor":"p"})"
                                     << "parentActor";
        // The parent is parsed by the same rules, and its error passes through unchanged: the
        // field reported is the inner createdAt, not parentActor.
        QTest::newRow("failing parent") << R"({"id":"r","parentActor":{"id":"p","createdAt":"x"}})"
                                        << "createdAt";
        // An element that is no object is blamed on the list, while a wrong member inside an
        // element, as in the next row, is blamed on that member.
        QTest::newRow("attachment element") << R"({"id":"r","attachments":[1]})"
                                            << "attachments";
        QTest::newRow("attachment id as text") << R"({"id":"r","attachments":[{"id":"1"}]})"
                                               << "id";
        QTest::newRow("description number") << R"({"id":"r","description":1})"
                                            << "description";
    }
    void typeErrors()
    {
        QFETCH(QString, json);
        QFETCH(QString, field);
        try {
            ZelReaction::fromJson(parse(json));
            QFAIL("parsed");
        } catch (const ModelTypeError &e) {
            QCOMPARE(e.field(), field);
        }
    }

    void fields()
    {
        const ZelReaction r = ZelReaction::fromJson(parse(R"({"id":"r1","description":"hi",
            "user":{"id":2,"nick":"Bob"},"createdAt":10,"updatedAt":11,"appId":7,
            "appSettings":{"autorun":false},"treeInfo":{"rootActorId":"a"},
            "attachments":[{"id":4,"fileName":"f.png"}],
            "parentActor":{"id":"p1","parentActor":{"id":"p0"}}})"));
        QCOMPARE(r.user.nick, QStringLiteral("Bob"));
        QCOMPARE(r.appId, QStringLiteral("7"));
        QVERIFY(r.appSettings.has_value());
        QVERIFY(!r.appSettings->autorun);
        // The thread's place alone is no AI answer.
        QVERIFY(!r.ai.has_value());
        QCOMPARE(r.attachments.size(), 1);
        QCOMPARE(r.attachments[0].id, 4);
        QCOMPARE(r.parentActor->id, QStringLiteral("p1"));
        QCOMPARE(r.parentActor->parentActor->id, QStringLiteral("p0"));
        QCOMPARE(r.getID(), QStringLiteral("r1"));
        QVERIFY(r.listKey != ZelReaction().listKey);
    }

    void compareByCreation()
    {
        const auto a = ZelReaction::fromJson(parse(R"({"id":"a","createdAt":5})"));
        const auto b = ZelReaction::fromJson(parse(R"({"id":"b","createdAt":5})"));
        const auto c = ZelReaction::fromJson(parse(R"({"id":"c","createdAt":6})"));
        QCOMPARE(a.compareTo(b), 0);
        // Negative for the later one, 6 against 5, so a sort puts the newest first.
        QVERIFY(c.compareTo(a) < 0);
    }

    void unread_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("unread");
        QTest::newRow("comment from another")
            << R"({"id":"r","description":"hi","user":{"id":2},"data":{"type":"comment"}})" << true
            << true;
        // The description is tested for being empty without trimming, so two spaces count as text.
        QTest::newRow("whitespace only still counts")
            << R"({"id":"r","description":"  ","user":{"id":2},"data":{"type":"comment"}})" << true
            << true;
        QTest::newRow("empty comment")
            << R"({"id":"r","description":"","user":{"id":2},"data":{"type":"comment"}})" << true
            << false;
        QTest::newRow("own comment")
            << R"({"id":"r","description":"hi","user":{"id":1},"data":{"type":"comment"}})" << true
            << false;
        QTest::newRow("rating never")
            << R"({"id":"r","description":"5","user":{"id":2},"data":{"type":"rating"}})" << true
            << false;
        // The author is user 1 as in the own comment row, but with nobody signed in no reaction is
        // one's own.
        QTest::newRow("nobody signed in")
            << R"({"id":"r","description":"hi","user":{"id":1},"data":{"type":"comment"}})" << false
            << true;
    }
    void unread()
    {
        QFETCH(QString, json);
        QFETCH(bool, signedIn);
        QFETCH(bool, unread);
        if (!signedIn)
            SessionUser::setCurrent(std::nullopt);
        ZelReaction r = ZelReaction::fromJson(parse(json));
        // The mark starts as the opposite of the expected value, so the row passes only if
        // tryMarkAsUnread() writes it both when setting and when clearing.
        r.unreadMark = !unread;
        QCOMPARE(r.tryMarkAsUnread(), unread);
        QCOMPARE(r.unreadMark, unread);
    }

    void sendingMessage()
    {
        const auto parent =
            std::make_shared<const ZelReaction>(ZelReaction::fromJson(parse(R"({"id":"p"})")));
        const ZelReaction r =
            ZelReaction::sending(std::nullopt, QStringLiteral("hello"), parent, QString());
        QCOMPARE(r.status, ReactionStatus::sending);
        QCOMPARE(r.type, ReactionType::comment);
        QCOMPARE(r.user.id, 1);
        QCOMPARE(r.rid(), r.id);
        // Thirty-two hexadecimal digits and four hyphens. Position 14 is the version digit,
        // because 8 digits, a hyphen, 4 digits and a hyphen come before it: 8 + 1 + 4 + 1 = 14.
        QCOMPARE(r.id.size(), 36);
        QCOMPARE(r.id.at(14), QLatin1Char('1')); // a time-based identifier
        QCOMPARE(r.data.size(), 1u);
        QVERIFY(r.attachments.isEmpty());
        QCOMPARE(r.parentActor, parent);
        QVERIFY(r.createdAt > 0 && r.createdAt == r.updatedAt);

        const ZelReaction q =
            ZelReaction::sending(QList<Attachment>{Attachment::sending("/f")}, QStringLiteral("re"),
                                 nullptr, QStringLiteral("quoted"));
        QVERIFY(q.id != r.id);
        // The quote adds two keys after rid, and comparing text fixes their order.
        QCOMPARE(q.data.dump(),
                 R"({"rid":")" + q.id.toStdString() + R"(","quote":"quoted","quoteIndex":0})");
        QCOMPARE(q.attachments.size(), 1);

        // A message needs an author, so sending throws logic_error when nobody is signed in. This
        // comes last because it changes the shared user.
        SessionUser::setCurrent(std::nullopt);
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 ZelReaction::sending(std::nullopt, {}, nullptr, {}));
    }

    void ridAndRoot()
    {
        QCOMPARE(ZelReaction::fromJson(parse(R"({"id":"r"})")).rid(), QString());
        // Parsing does not look at the type of rid; the error shows up only when rid() reads it,
        // whereas a missing one gives an empty string.
        const auto bad = ZelReaction::fromJson(parse(R"({"id":"r","data":{"rid":5}})"));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, bad.rid());
        // The direct rootActorId wins over the one in treeInfo: a is returned, not b. With
        // neither, the result is empty.
        QCOMPARE(ZelReaction::rootActorIdFromModel(
                     parse(R"({"rootActorId":"a","treeInfo":{"rootActorId":"b"}})")),
                 QStringLiteral("a"));
        QCOMPARE(ZelReaction::rootActorIdFromModel(parse(R"({"treeInfo":{"rootActorId":"b"}})")),
                 QStringLiteral("b"));
        QCOMPARE(ZelReaction::rootActorIdFromModel(parse(R"({})")), QString());
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 ZelReaction::rootActorIdFromModel(parse(R"({"rootActorId":1})")));
    }

    void previewIsKept()
    {
        // The \n in this raw string is a JSON escape and becomes a line break. The quote, b and i
        // marks are dropped with their text kept, the two breaks end up as one space, and
        // [user=3]Ann[/user] becomes @Ann.
        ZelReaction r = ZelReaction::fromJson(parse(
            R"({"id":"r","description":"[quote=1]Q[/quote]\n\n[b]a[/b] <i>b</i> [user=3]Ann[/user]"})"));
        QCOMPARE(r.decriptionText(), QStringLiteral("Q a b @Ann"));
        // The preview is worked out once and kept, so changing the description afterwards does not
        // refresh it.
        r.description = QStringLiteral("other");
        QCOMPARE(r.decriptionText(), QStringLiteral("Q a b @Ann"));
    }

    void readMarker()
    {
        QCOMPARE(ReadReaction::fromJson(parse(R"({})")).readTime, 0);
        QCOMPARE(ReadReaction::fromJson(parse(R"({"readTime":9,"accId":"w","unreadReactions":0})"))
                     .readTime,
                 9);
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, ReadReaction::fromJson(parse(R"({"accId":1})")));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 ReadReaction::fromJson(parse(R"({"unreadReactions":"1"})")));
    }

    // A "treeInfo" is kept as the AI state only when it carries one.
    void aiStateOnlyWhenCarried_data()
    {
        QTest::addColumn<QString>("treeInfo");
        QTest::addColumn<bool>("kept");
        QTest::newRow("thread place") << R"({"rootActorId":"a"})" << false;
        QTest::newRow("empty") << R"({})" << false;
        // An extra object counts only if it has an aiTurn, and reasoning only if it is an object,
        // as the following rows show.
        QTest::newRow("extra without turn") << R"({"rootActorId":"a","extra":{"x":1}})" << false;
        QTest::newRow("reasoning not an object") << R"({"reasoning":[1]})" << false;
        QTest::newRow("reasoning")
            << R"({"rootActorId":"a","reasoning":{"inProgress":true}})" << true;
        QTest::newRow("turn") << R"({"extra":{"aiTurn":{"status":"running"}}})" << true;
    }

    void aiStateOnlyWhenCarried()
    {
        QFETCH(QString, treeInfo);
        QFETCH(bool, kept);
        const ZelReaction r = ZelReaction::fromJson(
            parse(QStringLiteral(R"({"id":"r1","treeInfo":)") + treeInfo + u'}'));
        QCOMPARE(r.ai.has_value(), kept);
        // The state is the treeInfo as a whole, rootActorId included, not just the part that made
        // it count.
        if (kept)
            QVERIFY(*r.ai == parse(treeInfo));
    }

    void aiTaskFinished_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("finished");
        QTest::newRow("running") << R"({"status":"running"})" << false;
        QTest::newRow("empty") << R"({})" << false;
        QTest::newRow("completed") << R"({"status":"completed"})" << true;
        // The status alone decides: canCancel is true here and the task is still finished.
        QTest::newRow("failed") << R"({"status":"failed","canCancel":true})" << true;
        QTest::newRow("canceled") << R"({"status":"canceled"})" << true;
    }
    void aiTaskFinished()
    {
        QFETCH(QString, json);
        QFETCH(bool, finished);
        QCOMPARE(AiTaskState::fromJson(parse(json)).finished(), finished);
    }
};

QTEST_GUILESS_MAIN(TestReactionRecord)
#include "tst_reaction_record.moc"
