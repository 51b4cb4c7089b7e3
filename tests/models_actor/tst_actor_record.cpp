/*
 * Checks how a ZelActor is built from JSON, how it merges and changes, and what it reports about
 * itself. The table-driven parsing test feeds JSON text through fromJson and uses fieldOf to turn
 * one named field into text, so a single table covers fields of many types. Other tests build
 * actors with actorOf, call the methods directly and count listener calls. The signed-in user, the
 * set of already reported type mismatches and the analytics singleton outlive a single actor, so
 * init() sets the first two again before each run and the analytics test resets the third itself.
 */
#include "../zelvaro_sdk/analytics/fake_analytics_client.h"
#include "core/analytics/zel_analytics.h"
#include "models/session_user.h"
#include "models/zel_actor.h"
#include "utils/clock.h"

#include <limits>

#include <QCoro/QCoroTask>
#include <QTest>

using namespace zel;

namespace {
Json parse(const char *text)
{
    return Json::parse(text);
}

// The second argument of fromJson supplies the workspace, which ends up in accId and does not come
// from the JSON text. Tests that need another workspace, or none, call fromJson themselves.
std::shared_ptr<ZelActor> actorOf(const char *text)
{
    return ZelActor::fromJson(parse(text), Json("ws1"));
}

ZelUser userWith(qint64 id, const char *nick)
{
    ZelUser u;
    u.id = id;
    u.nick = QString::fromUtf8(nick);
    return u;
}

// One field of an actor in a short text form, for table rows.
QString fieldOf(const ZelActor &a, const QString &field)
{
    // The names compared here are the strings used in the field column of the tables. A name that
    // matches no branch reaches the final "?", so a misspelt row fails its comparison and does not
    // pass unnoticed.
    if (field == QLatin1String("id"))
        return a.id;
    if (field == QLatin1String("accId"))
        return a.accId;
    if (field == QLatin1String("endDate"))
        return QString::number(a.endDateSeconds);
    if (field == QLatin1String("startDate"))
        return QString::number(a.startDateSeconds);
    // "absent" keeps a missing object apart from an empty one, which would dump as {}.
    if (field == QLatin1String("data"))
        return a.data ? QString::fromStdString(a.data->dump()) : QStringLiteral("absent");
    if (field == QLatin1String("metaInfo"))
        return a.metaInfo ? QString::fromStdString(a.metaInfo->dump()) : QStringLiteral("absent");
    // HexArgb writes alpha first, so an opaque #ff0000 becomes #ffff0000. The expected values
    // therefore carry two extra leading digits.
    if (field == QLatin1String("color"))
        return a.color ? a.color->name(QColor::HexArgb) : QStringLiteral("none");
    if (field == QLatin1String("freeze"))
        return a.freeze ? QStringLiteral("yes") : QStringLiteral("no");
    if (field == QLatin1String("starred"))
        return a.starred ? QStringLiteral("yes") : QStringLiteral("no");
    if (field == QLatin1String("title"))
        return a.title();
    if (field == QLatin1String("appId"))
        return a.appId;
    if (field == QLatin1String("formId"))
        return QString::number(a.formId);
    if (field == QLatin1String("user"))
        return QString::number(a.user.id) + u' ' + a.user.nick;
    // Each flag prints as 1 or 0 in the order view, modify, execute. View and execute without
    // modify give "101".
    if (field == QLatin1String("privs"))
        return QStringLiteral("%1%2%3").arg(a.privs.view).arg(a.privs.modify).arg(a.privs.execute);
    if (field == QLatin1String("access")) {
        QStringList names;
        for (const AccessUser &u : a.access)
            names << u.name;
        return names.join(u',');
    }
    // Each entry becomes the user key, a colon and four digits for view, sign, done and reject. A
    // user 7 who has only viewed reads "7:1000".
    if (field == QLatin1String("reactionsStats")) {
        QStringList parts;
        for (auto it = a.reactionsStats.begin(); it != a.reactionsStats.end(); ++it)
            parts << QStringLiteral("%1:%2%3%4%5")
                         .arg(it.key())
                         .arg(it->view)
                         .arg(it->sign)
                         .arg(it->done)
                         .arg(it->reject);
        return parts.join(u',');
    }
    if (field == QLatin1String("executionState")) {
        const ExecutionState &s = a.executionState;
        // The ids are copied to a list and sorted so that the text does not depend on the
        // iteration order of the container.
        QList<qint64> ids(s.canActNow.begin(), s.canActNow.end());
        std::sort(ids.begin(), ids.end());
        QStringList idTexts;
        for (qint64 id : ids)
            idTexts << QString::number(id);
        // The three parts are always separated by spaces, so an enabled state with no stage and no
        // ids reads "1 - " with a trailing space. The expected strings rely on that space.
        return QStringLiteral("%1 %2 %3")
            .arg(s.enabled)
            .arg(s.activeStage.value_or(QStringLiteral("-")))
            .arg(idTexts.join(u','));
    }
    if (field == QLatin1String("lastReaction"))
        return a.lastReaction ? a.lastReaction->id : QStringLiteral("absent");
    if (field == QLatin1String("notificationSettings"))
        return a.notificationSettings
                   ? QString::fromStdString(a.notificationSettings->toJson().dump())
                   : QStringLiteral("absent");
    if (field == QLatin1String("unreadReactions"))
        return QString::number(a.unreadReactions);
    return QStringLiteral("?");
}
} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot without that ending. m_log receives the lines written by the fake analytics client,
// which is given a pointer to it.
class TestActorRecord : public QObject
{
    Q_OBJECT
    QStringList m_log;

private Q_SLOTS:
    // Runs before every test function and again before every data row. User 1 becomes the
    // signed-in user, which the ownership, unread and one-to-one tests depend on. Mismatches are
    // reported once per field and type, so without the reset a numeric id in an earlier row would
    // silence the report that a later test waits for.
    void init()
    {
        SessionUser::setCurrent(userWith(1, "Me"));
        ZelActor::resetReportedMismatchesForTest();
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // These rows cover input that is accepted or quietly replaced by a default. For endDate
        // the value inside data comes first: 5 beats the outer 7, but "x" cannot be read as a
        // date, so the outer 1700 is used, and null ends as 0. Flags are strict in the other
        // direction: freeze and starred need a real true, while reaction flags need the number 1,
        // so true, "1" and 2 all count as unset.
        const struct
        {
            const char *name, *json, *field, *expected;
        } rows[] = {
            {"text id", R"({"id":"a1"})", "id", "a1"},
            {"numeric id as text", R"({"id":42})", "id", "42"},
            {"absent id", R"({})", "id", ""},
            {"workspace id", R"({})", "accId", "ws1"},
            {"end date from data wins", R"({"data":{"endDate":5},"endDate":7})", "endDate", "5"},
            {"unparsable data date falls back", R"({"data":{"endDate":"x"},"endDate":1700})",
             "endDate", "1700"},
            {"date as decimal text", R"({"startDate":" 12 "})", "startDate", "12"},
            {"no date", R"({"endDate":null})", "endDate", "0"},
            {"data not an object", R"({"data":[1],"endDate":3})", "data", "absent"},
            {"meta not an object", R"({"metaInfo":"x"})", "metaInfo", "absent"},
            {"meta object", R"({"metaInfo":{"k":1}})", "metaInfo", "{\"k\":1}"},
            {"colour", "{\"color\":\"#ff0000\"}", "color", "#ffff0000"},
            {"colour without hash", R"({"color":"00ff00"})", "color", "#ff00ff00"},
            {"empty colour", R"({"color":""})", "color", "none"},
            {"freeze only by true", R"({"freeze":"true"})", "freeze", "no"},
            {"frozen", R"({"freeze":true})", "freeze", "yes"},
            {"starred by 1 is not starred", R"({"starred":1})", "starred", "no"},
            {"title text form", R"({"title":12})", "title", "12"},
            {"app id text form", R"({"appId":9})", "appId", "9"},
            {"form id absent", R"({})", "formId", "0"},
            {"owner absent", R"({})", "user", "-1 User"},
            {"owner", R"({"user":{"id":3,"nick":"Ann"}})", "user", "3 Ann"},
            {"privileges", R"({"privs":{"view":true,"execute":true}})", "privs", "101"},
            {"access sorted by code unit", R"({"access":[{"name":"b"},{"name":"a"},{"name":"B"}]})",
             "access", "B,a,b"},
            {"reaction flags only by 1",
             R"({"reactionsStats":{"7":{"view":1,"sign":true,"done":"1","reject":2}}})",
             "reactionsStats", "7:1000"},
            {"execution state",
             R"({"executionState":{"enabled":true,"activeStage":"sign","canActNow":["3","x",4]}})",
             "executionState", "1 sign 3,4"},
            {"execution state not an object", R"({"executionState":"on"})", "executionState",
             "0 - "},
            {"can act now not a list", R"({"executionState":{"enabled":true,"canActNow":3}})",
             "executionState", "1 - "},
            {"last reaction", R"({"lastReaction":{"id":"r1"}})", "lastReaction", "r1"},
            {"mute", R"({"notificationSettings":{"snooze":10,"createdAt":5}})",
             "notificationSettings", "{\"snooze\":10,\"createdAt\":5}"},
            {"unread", R"({"unreadReactions":4})", "unreadReactions", "4"},
        };
        // The values are streamed in the order in which the columns were added. Changing one order
        // without the other would put text in the wrong column.
        for (const auto &r : rows)
            QTest::newRow(r.name) << QString::fromUtf8(r.json) << QString::fromLatin1(r.field)
                                  << QString::fromUtf8(r.expected);
    }
    void parsing()
    {
        QFETCH(QString, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const auto a = ZelActor::fromJson(Json::parse(json.toStdString()), Json("ws1"));
        QCOMPARE(fieldOf(*a, field), expected);
    }

    // These rows hold input that must throw, in contrast to the lenient fields of the parsing
    // table. The expected name is the field that was being read: a bad element inside access
    // reports access, but a numeric id inside lastReaction reports the inner id.
    void typeErrors_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("field");
        const struct
        {
            const char *json, *field;
        } rows[] = {
            {R"({"formId":"3"})", "formId"},
            {R"({"createdAt":"3"})", "createdAt"},
            {R"({"updatedAt":1.5})", "updatedAt"},
            {R"({"user":"ann"})", "user"},
            {R"({"privs":[]})", "privs"},
            {R"({"access":{}})", "access"},
            {R"({"access":[{"name":"a"},1]})", "access"},
            {R"({"reactionsStats":[]})", "reactionsStats"},
            {R"({"reactionsStats":{"7":true}})", "reactionsStats"},
            {R"({"lastReaction":"r"})", "lastReaction"},
            {R"({"lastReaction":{"id":5}})", "id"},
            {R"({"notificationSettings":1})", "notificationSettings"},
            {R"({"unreadReactions":"2"})", "unreadReactions"},
        };
        // The JSON text doubles as the row name, so a failure shows the input directly.
        for (const auto &r : rows)
            QTest::newRow(r.json) << QString::fromUtf8(r.json) << QString::fromLatin1(r.field);
    }
    void typeErrors()
    {
        QFETCH(QString, json);
        QFETCH(QString, field);
        // If fromJson returns normally, QFAIL records the failure and leaves the function. Only
        // ModelTypeError is caught, so another exception type would not be taken for the expected
        // one.
        try {
            ZelActor::fromJson(Json::parse(json.toStdString()));
            QFAIL("parsed");
        } catch (const ModelTypeError &e) {
            QCOMPARE(e.field(), field);
        }
    }

    void identifierMismatchReportedOncePerFieldAndType()
    {
        m_log.clear();
        auto &analytics = ZelAnalytics::instance();
        analytics.resetForTest();
        // The client writes into m_log through the pointer, so the log has to outlive its use by
        // the singleton.
        analytics.setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        // Initialisation is a coroutine, so the test blocks until it finishes. Clearing the log
        // afterwards leaves only the lines caused by the parsing below.
        QCoro::waitFor(analytics.initPosthog());
        m_log.clear();

        // Four parses lead to three reports. The number 42 is reported and still read as "42", 43
        // repeats the same field and type and is dropped, and "44" is proper text. The last call
        // adds two: a boolean id and a numeric workspace.
        QCOMPARE(ZelActor::fromJson(parse(R"({"id":42})"))->id, QStringLiteral("42"));
        ZelActor::fromJson(parse(R"({"id":43})"));
        ZelActor::fromJson(parse(R"({"id":"44"})"));
        ZelActor::fromJson(parse(R"({"id":true})"), Json(5));
        // The log is polled while events are processed, because captures need not have arrived
        // when fromJson returns.
        QTRY_COMPARE(m_log.size(), 3);
        QCOMPARE(m_log,
                 (QStringList{
                     QStringLiteral(
                         "capture model_type_mismatch model=ZelActor,field=id,actual_type=number"),
                     QStringLiteral(
                         "capture model_type_mismatch model=ZelActor,field=id,actual_type=boolean"),
                     QStringLiteral("capture model_type_mismatch "
                                    "model=ZelActor,field=accId,actual_type=number")}));
        // The singleton is shared by the whole process, so it is reset before the next test runs.
        analytics.resetForTest();
    }

    // The expected text has one digit per action, worked out for user 9, the id that the test
    // passes in. The ids in reactionsStats and canActNow are chosen to match or miss that user.
    void availableActions_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // sign, done, reject
        QTest::newRow("frozen") << R"({"freeze":true,"privs":{"sign":true,"execute":true}})"
                                << "000";
        // Having signed uses up the sign action, and with no execute privilege there is nothing
        // left to do, so reject disappears as well.
        QTest::newRow("signer who signed, no execute")
            << R"({"privs":{"sign":true},"reactionsStats":{"9":{"sign":1}}})"
            << "000";
        // A pending signature allows both signing and rejecting. Done stays 0 because the execute
        // privilege is missing.
        QTest::newRow("signer who has not signed") << R"({"privs":{"sign":true}})"
                                                   << "101";
        // An earlier rejection by the same user closes all three actions, even though both
        // privileges are present.
        QTest::newRow("rejected")
            << R"({"privs":{"sign":true,"execute":true},"reactionsStats":{"9":{"reject":1}}})"
            << "000";
        QTest::newRow("execute stage, user may act")
            << R"({"privs":{"execute":true},"executionState":{"enabled":true,"activeStage":"execute","canActNow":[9]}})"
            << "011";
        // The user holds both privileges and is listed, so it is the active stage alone that turns
        // done off here.
        QTest::newRow("sign stage blocks done")
            << R"({"privs":{"execute":true,"sign":true},"executionState":{"enabled":true,"activeStage":"sign","canActNow":[9]}})"
            << "101";
        // With the execution state enabled, the privilege is not enough: only user 8 is listed, so
        // user 9 gets nothing.
        QTest::newRow("user not in can-act-now")
            << R"({"privs":{"execute":true},"executionState":{"enabled":true,"canActNow":[8]}})"
            << "000";
    }
    void availableActions()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const auto a = ZelActor::fromJson(Json::parse(json.toStdString()));
        const AvailableActions act = a->availableActions(9);
        QCOMPARE(QStringLiteral("%1%2%3").arg(act.sign).arg(act.done).arg(act.reject), expected);
    }

    // With no signers and no rejections the strings are empty, not "0/0" or "0". countUsers is 0
    // although access has one entry, so it is not simply the length of that list.
    void countStrings()
    {
        auto none = actorOf(R"({"access":[{"name":"a","privs":{"view":true}}]})");
        QCOMPARE(none->countSignString(), QString());
        QCOMPARE(none->countRejectString(), QString());
        QCOMPARE(none->countUsers(), 0);
        // Three entries may sign and one of them may also execute, which gives the totals in "0/3"
        // and "1/1". The single reactionsStats entry provides the one done and the one reject.
        // Rejections are shown as a bare count without a total.
        auto three = actorOf(R"({"access":[{"name":"a","privs":{"sign":true}},
            {"name":"b","privs":{"sign":true,"execute":true}},{"name":"c","privs":{"sign":true}}],
            "reactionsStats":{"1":{"done":1,"reject":1}}})");
        QCOMPARE(three->countSignString(), QStringLiteral("0/3"));
        QCOMPARE(three->countDoneString(), QStringLiteral("1/1"));
        QCOMPARE(three->countRejectString(), QStringLiteral("1"));
    }

    void readBookkeeping()
    {
        auto a = actorOf(R"({"unreadReactions":3})");
        int notified = 0;
        a->addListener([&] { ++notified; });
        // Marking 5 as read when 3 are unread stops at 0 and does not go negative. The restore of
        // -2 below is held at 0 in the same way.
        a->markAsReadReactions(5);
        QCOMPARE(a->unreadReactions, 0);
        a->restoreUnreadReactions(-2);
        QCOMPARE(a->unreadReactions, 0);
        a->restoreUnreadReactions(4);
        QCOMPARE(a->unreadReactions, 4);
        // All three calls notify, including the restore that left the count unchanged.
        QCOMPARE(notified, 3);
    }

    // A message is recognised by its id: the second m1 leaves the count at 1. The first one also
    // moves updatedAt to its own 50.
    void addNewReactionCountsEachMessageOnce()
    {
        auto a = actorOf(R"({"unreadReactions":0})");
        const Json msg = parse(
            R"({"id":"m1","description":" ","user":{"id":2},"updatedAt":50,"data":{"type":"comment"}})");
        a->addNewReaction(ZelReaction::fromJson(msg));
        QCOMPARE(a->unreadReactions, 1);
        QCOMPARE(a->updatedAt, 50);
        a->addNewReaction(ZelReaction::fromJson(msg));
        QCOMPARE(a->unreadReactions, 1);
        // The signed-in user's own message is not unread.
        a->addNewReaction(ZelReaction::fromJson(
            parse(R"({"id":"m2","description":"hi","user":{"id":1},"data":{"type":"comment"}})")));
        // User 1 was signed in by init(), so m2 does not raise the count, yet it still replaces
        // lastReaction.
        QCOMPARE(a->unreadReactions, 1);
        QCOMPARE(a->lastReaction->id, QStringLiteral("m2"));
    }

    // Signing adds to the existing entry of user 5 and keeps its view flag, giving "5:1100". A
    // comment has no flag, so user 6 gets no entry, but listeners are still told, which makes two
    // notifications.
    void addReactionSetsOneFlag()
    {
        auto a = actorOf(R"({"reactionsStats":{"5":{"view":1}}})");
        int notified = 0;
        a->addListener([&] { ++notified; });
        a->addReaction(5, ReactionType::sign);
        a->addReaction(6, ReactionType::comment);
        QCOMPARE(fieldOf(*a, QStringLiteral("reactionsStats")), QStringLiteral("5:1100"));
        QCOMPARE(notified, 2);
    }

    void updateAllTakesServerValuesAndKeepsLocalOnes()
    {
        auto held = actorOf(R"({"id":"a","formId":3,"ref":"r","picture":"p1","color":"000000",
            "title":"Old","description":"d1","data":{"endDate":10},"metaInfo":{"v":1},
            "unreadReactions":2,"notificationSettings":{"snooze":0,"createdAt":1},
            "lastReaction":{"id":"new","createdAt":100},"updatedAt":100})");
        // This local value is set before the listener is added, so its notification is not part of
        // the count checked below.
        held->update({.maxReadTimeOtherUsers = 77});
        int notified = 0;
        held->addListener([&] { ++notified; });
        auto fresh = actorOf(R"({"id":"a","formId":4,"ref":"other","picture":"p2",
            "color":"00ff00","freeze":true,"title":"New","description":"d2",
            "data":{"endDate":20,"startDate":15},"metaInfo":{"v":2},"unreadReactions":9,
            "lastReaction":{"id":"old","createdAt":50},"updatedAt":120,"starred":true})");
        // The two copies differ in nearly every field, so each check below shows which side won.
        // The whole merge notifies once, not once per field.
        held->updateAll(*fresh);

        QCOMPARE(notified, 1);
        // Taken from the fresh copy.
        QCOMPARE(held->titleField(), QStringLiteral("New"));
        QCOMPARE(held->description, QStringLiteral("d2"));
        QCOMPARE(held->picture, QStringLiteral("p2"));
        QCOMPARE(fieldOf(*held, QStringLiteral("color")), QStringLiteral("#ff00ff00"));
        QVERIFY(held->freeze);
        QVERIFY(held->starred);
        QCOMPARE(held->endDateSeconds, 20);
        QCOMPARE(held->startDateSeconds, 15);
        QCOMPARE(fieldOf(*held, QStringLiteral("metaInfo")), QStringLiteral(R"({"v":2})"));
        // An older last reaction keeps the current one, the fresh updatedAt stays.
        QCOMPARE(held->lastReaction->id, QStringLiteral("new"));
        QCOMPARE(held->updatedAt, 120);
        // Kept: identity and the purely local fields.
        QCOMPARE(held->formId, 3);
        QCOMPARE(held->ref, QStringLiteral("r"));
        QCOMPARE(held->unreadReactions, 2);
        QCOMPARE(held->maxReadTimeOtherUsers, 77);
        // The fresh copy has no notification settings at all, and that absence must not erase the
        // ones already held.
        QVERIFY(held->notificationSettings.has_value());
    }

    void updateAllTakesANewerLastReaction()
    {
        auto held = actorOf(R"({"id":"a","lastReaction":{"id":"r1","createdAt":10}})");
        auto fresh =
            actorOf(R"({"id":"a","updatedAt":20,"lastReaction":{"id":"r2","createdAt":30}})");
        held->updateAll(*fresh);
        QCOMPARE(held->lastReaction->id, QStringLiteral("r2"));
        // The newer reaction, created at 30, also lifts updatedAt above the 20 carried by the
        // fresh copy.
        QCOMPARE(held->updatedAt, 30);
        // With no last reaction on either side the merge must cope with both being empty, and
        // updatedAt is simply the fresh 5.
        auto none = actorOf(R"({"id":"b"})");
        none->updateAll(*actorOf(R"({"id":"b","updatedAt":5})"));
        QVERIFY(!none->lastReaction);
        QCOMPARE(none->updatedAt, 5);
    }

    void updateReplacesOnlyGivenFields()
    {
        auto a = actorOf(R"({"title":"T","description":"D","starred":true})");
        int notified = 0;
        a->addListener([&] { ++notified; });
        // An update with no fields changes nothing but still notifies, so the two calls give a
        // count of 2.
        a->update();
        // A given false counts as a value, not as a field left out, so starred really is cleared.
        a->update({.description = QStringLiteral("E"), .starred = false});
        QCOMPARE(notified, 2);
        QCOMPARE(a->title(), QStringLiteral("T"));
        QCOMPARE(a->description, QStringLiteral("E"));
        QVERIFY(!a->starred);
    }

    void listenerRemovedDuringNotifyIsNotCalled()
    {
        auto a = actorOf(R"({})");
        QStringList calls;
        // Declared ahead of the first listener because that listener captures it by reference; the
        // real id is assigned only after the second listener is added.
        ZelActor::ListenerId second = 0;
        // The actor pointer is captured by reference. Capturing a copy would let the actor own a
        // listener that owns the actor, and it would never be freed.
        a->addListener([&] {
            calls << QStringLiteral("first");
            a->removeListener(second);
        });
        second = a->addListener([&] { calls << QStringLiteral("second"); });
        // The first listener removes the second before its turn comes, so the second must be
        // skipped within the same round. The next round removes the same id again, which must do
        // no harm.
        a->notifyListeners();
        a->notifyListeners();
        QCOMPARE(calls, (QStringList{QStringLiteral("first"), QStringLiteral("first")}));
        QCOMPARE(a->listenerCount(), 1);
    }

    void oneToOneChats_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("isUser2");
        // Both participants are listed, with the other one first, so the title cannot be right
        // merely by taking the last entry or the signed-in user.
        const char *access = R"("access":[{"userId":2,"name":"Bob"},{"userId":1,"name":"Me"}])";
        // The ref names users 1 and 2, and user 1 is signed in, so the title is the name that
        // access holds for user 2. The stored title "x" is ignored for such a chat.
        QTest::newRow("other participant")
            << QStringLiteral(
                   R"({"ref":"p2pConversation_1_2","title":"x","data":{"chatType":"p2p"},%1})")
                   .arg(QString::fromLatin1(access))
            << "Bob" << true;
        QTest::newRow("me second")
            << QStringLiteral(R"({"ref":"p2pConversation_2_1","data":{"chatType":"p2p"},%1})")
                   .arg(QString::fromLatin1(access))
            << "Bob" << true;
        // The ref points to user 3, who has no access entry to supply a name, so the owner's nick
        // is used. A ref with a single id falls back in the same way.
        QTest::newRow("other not in access")
            << R"({"ref":"p2pConversation_1_3","user":{"nick":"Owner"},"data":{"chatType":"p2p"}})"
            << "Owner" << false;
        QTest::newRow("too few identifiers")
            << R"({"ref":"p2pConversation_1","user":{"nick":"Owner"},"data":{"chatType":"p2p"}})"
            << "Owner" << false;
        // The chat type decides, not the shape of the ref: a group keeps its own title and has no
        // other participant.
        QTest::newRow("group chat keeps its title")
            << R"({"ref":"p2pConversation_1_2","title":"Team","data":{"chatType":"group"}})"
            << "Team" << false;
    }
    void oneToOneChats()
    {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QFETCH(bool, isUser2);
        const auto a = ZelActor::fromJson(Json::parse(json.toStdString()));
        QCOMPARE(a->title(), title);
        QCOMPARE(a->isP2pChatUser(2), isUser2);
    }

    // The lower id comes first in both ref and title, whatever the argument order, so both
    // participants arrive at the same ref. When the ids are equal, the argument order is kept.
    void p2pRefTitleOrdersById()
    {
        const auto [ref, title] =
            ZelActor::createP2pRefTitle(userWith(9, "Zed"), userWith(3, "Al"));
        QCOMPARE(ref, QStringLiteral("p2pConversation_3_9"));
        QCOMPARE(title, QStringLiteral("Al:p2p:Zed"));
        const auto same = ZelActor::createP2pRefTitle(userWith(4, "A"), userWith(4, "B"));
        QCOMPARE(same.second, QStringLiteral("A:p2p:B"));
    }

    void ownerAndMeeting()
    {
        auto a = actorOf(R"({"user":{"id":1},"data":{"isPersistentMeeting":true}})");
        QVERIFY(a->isOwner());
        QVERIFY(a->isActiveMeeting());
        // Ownership is looked up when asked, not stored at parsing, so the same actor stops being
        // owned once nobody is signed in.
        SessionUser::setCurrent(std::nullopt);
        QVERIFY(!a->isOwner());
        // The text "true" is not accepted as a flag here either; a real boolean is needed.
        QVERIFY(!actorOf(R"({"data":{"isActiveMeeting":"true"}})")->isActiveMeeting());
    }

    // Snooze is a length in minutes, and zero or less means no end. With a length of 10, a mute
    // started 9 minutes ago still runs and one started 11 minutes ago is over.
    void mute_data()
    {
        QTest::addColumn<qint64>("snooze");
        QTest::addColumn<qint64>("minutesAgo");
        QTest::addColumn<bool>("muted");
        QTest::newRow("forever") << qint64(0) << qint64(100000) << true;
        QTest::newRow("negative is forever") << qint64(-1) << qint64(5) << true;
        QTest::newRow("running") << qint64(10) << qint64(9) << true;
        QTest::newRow("over") << qint64(10) << qint64(11) << false;
        // Lengths from the server whose end overflows, or lies past what a
        // date holds, are mutes without end.
        QTest::newRow("longest snooze") << std::numeric_limits<qint64>::max() << qint64(0) << true;
        // Converting this many minutes to seconds still just fits in 64 bits; it is adding the
        // start time that overflows. The row above already overflows in the multiplication.
        QTest::newRow("end overflows")
            << std::numeric_limits<qint64>::max() / 60 << qint64(5) << true;
        // Here the end fits as seconds, but no longer as the 64-bit milliseconds that QDateTime
        // works with.
        QTest::newRow("end past the last date")
            << std::numeric_limits<qint64>::max() / 1000 / 60 << qint64(5) << true;
    }
    void mute()
    {
        QFETCH(qint64, snooze);
        QFETCH(qint64, minutesAgo);
        QFETCH(bool, muted);
        ManualClock clock;
        const qint64 now = clock.now().toSecsSinceEpoch();
        // The start is computed back from the fixed clock, so 9 minutes ago means now minus 540
        // seconds, and the result does not depend on how fast the test runs.
        const ZelNotifSettings s{snooze, now - minutesAgo * 60};
        QCOMPARE(s.isMuted(clock), muted);
        QCOMPARE(ZelNotifSettings::create(snooze, clock).createdAt, now);
    }

    void dateString()
    {
        ManualClock clock; // 2026
        // These moments are built in local time, which is also how the expected 05:06 is to be
        // read.
        const qint64 inYear = QDateTime(QDate(2026, 3, 4), QTime(5, 6)).toSecsSinceEpoch();
        const qint64 before = QDateTime(QDate(2024, 3, 4), QTime(5, 6)).toSecsSinceEpoch();
        // The year is left out when it equals the clock's year and written otherwise, as the 2024
        // case shows.
        auto a = ZelActor::fromJson(Json{{"endDate", inYear}});
        QCOMPARE(a->dateString(clock), QStringLiteral("04 Mar, 05:06"));
        // An endDate of 0 counts as no date, so createdAt is shown. With neither, the string is
        // empty.
        auto b = ZelActor::fromJson(Json{{"endDate", 0}, {"createdAt", before}});
        QCOMPARE(b->dateString(clock), QStringLiteral("04 Mar 2024, 05:06"));
        QCOMPARE(actorOf("{}")->dateString(clock), QString());
    }

    void newestFirst()
    {
        auto a = actorOf(R"({"updatedAt":5})");
        auto b = actorOf(R"({"updatedAt":9})");
        // A negative result puts the actor first, so the one updated at 9 sorts ahead of the one
        // updated at 5. Equal times compare as 0.
        QVERIFY(b->compareTo(*a) < 0);
        QVERIFY(a->compareTo(*b) > 0);
        QCOMPARE(a->compareTo(*actorOf(R"({"updatedAt":5})")), 0);
    }
};

// The guiless main still creates a core application, whose event loop the coroutine wait and the
// polled comparison need. The moc include follows because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestActorRecord)
#include "tst_actor_record.moc"
