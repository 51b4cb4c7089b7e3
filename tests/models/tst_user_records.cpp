// Users, logins, access entries and invitations as the server sends them.
#include "models/access_user.h"
#include "models/zel_invite.h"
#include "models/zel_user.h"

#include <QtTest>

using namespace zel;

// The loginType table has a column of this enumeration, and table values are stored by metatype.
Q_DECLARE_METATYPE(zel::ZelUserLoginType)

namespace {
Json parse(const char *text)
{
    return Json::parse(text);
}
} // namespace

// Two styles of reading meet in these records. Ids, names and lists are strict, and a value of the
// wrong kind throws ModelTypeError. Flags and the login type are lenient, and a value they don't
// recognise falls back to false or unknown. The slots check both, then the JSON that is written
// back, where key order matters because it is compared as text.
class TstUserRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An empty object is a valid user. Missing ids become -1 rather than 0, and a missing nick
    // becomes "User".
    void emptyUser()
    {
        const ZelUser u = ZelUser::fromJson(Json::object());
        QCOMPARE(u.id, -1);
        QCOMPARE(u.saId, -1);
        QCOMPARE(u.nick, QStringLiteral("User"));
        QVERIFY(u.login.isEmpty() && u.status.isEmpty() && u.type.isEmpty());
        QVERIFY(u.logins.isEmpty());
        QVERIFY(!u.isApi());
    }

    // The type column holds JSON text, so a word needs its own quotes: "2" in quotes is a string,
    // while a bare 2 is a number code. An empty column means the key is left out.
    void loginType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<ZelUserLoginType>("expected");
        QTest::newRow("google") << R"("google")" << ZelUserLoginType::google;
        QTest::newRow("code 2") << "2" << ZelUserLoginType::google;
        // This word and "email" both lead to the email type, and so does code 7.
        QTest::newRow("vantrel") << R"("vantrel")" << ZelUserLoginType::email;
        QTest::newRow("email") << R"("email")" << ZelUserLoginType::email;
        QTest::newRow("code 7") << "7" << ZelUserLoginType::email;
        QTest::newRow("phone") << R"("phone")" << ZelUserLoginType::phone;
        QTest::newRow("code 6") << "6" << ZelUserLoginType::phone;
        // Words are matched with their case, so a capital letter makes the type unknown.
        QTest::newRow("capital G") << R"("Google")" << ZelUserLoginType::unknown;
        // Codes count only as JSON integers. Neither the text "2" nor the double 2.0 is taken for
        // code 2.
        QTest::newRow("digit text") << R"("2")" << ZelUserLoginType::unknown;
        QTest::newRow("double code") << "2.0" << ZelUserLoginType::unknown;
        QTest::newRow("other code") << "3" << ZelUserLoginType::unknown;
        QTest::newRow("null") << "null" << ZelUserLoginType::unknown;
        QTest::newRow("absent") << "" << ZelUserLoginType::unknown;
    }
    void loginType()
    {
        QFETCH(QString, type);
        QFETCH(ZelUserLoginType, expected);
        Json j{{"login", "x@y"}};
        // The key is added only when the row gives a value, so that "absent" tests a missing key
        // and "null" a present one.
        if (!type.isEmpty())
            j["type"] = Json::parse(type.toStdString());
        const ZelUserLogin login = ZelUserLogin::fromJson(j);
        QCOMPARE(login.type, expected);
        // Written back by the enumeration's name.
        QCOMPARE(QString::fromStdString(login.toJson()["type"].get<std::string>()),
                 zelUserLoginTypeName(expected));
    }

    // The "vantrel" login has the email type, so it supplies the address although the phone login
    // comes before it. The google login g@b is not the one returned. Without logins the address is
    // an empty string.
    void emailAndPhoneFromLogins()
    {
        const ZelUser u = ZelUser::fromJson(parse(R"({"id": 4, "logins": [
            {"login": "+100", "type": "phone"}, {"login": "a@b", "type": "vantrel"},
            {"login": "g@b", "type": 2}]})"));
        QCOMPARE(u.getEmail(), QStringLiteral("a@b"));
        QCOMPARE(u.getPhone(), QStringLiteral("+100"));
        QCOMPARE(ZelUser::fromJson(Json::object()).getEmail(), QString());
    }

    void userRoundTrip()
    {
        const Json in = parse(R"({"id": 3, "saId": 9, "login": "l", "status": "active",
            "nick": "Ann", "type": "api", "logins": [{"login": "a@b", "type": 7}]})");
        const ZelUser u = ZelUser::fromJson(in);
        QVERIFY(u.isApi());
        // The login type goes in as code 7 and comes out as the word "email", so the written text
        // differs from the input there.
        QCOMPARE(QString::fromStdString(u.toJson().dump()),
                 QStringLiteral(R"({"id":3,"saId":9,"login":"l","status":"active","nick":"Ann",)"
                                R"("type":"api","logins":[{"login":"a@b","type":"email"}]})"));
        // Reading that word gives the same type as the code did, so the user compares equal even
        // though the JSON changed.
        QCOMPARE(ZelUser::fromJson(u.toJson()), u);
    }

    void strictKeysFail_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("id as text") << R"({"id": "3"})";
        // Even a double without a fraction is refused as an id, unlike the owner id of a
        // notification entry, which is cut to an integer.
        QTest::newRow("id as double") << R"({"id": 3.0})";
        QTest::newRow("nick as number") << R"({"nick": 5})";
        QTest::newRow("logins not a list") << R"({"logins": {}})";
        // A bad element fails the whole user; it is not skipped.
        QTest::newRow("login element not an object") << R"({"logins": ["a"]})";
        QTest::newRow("login text not text") << R"({"logins": [{"login": 1}]})";
    }
    void strictKeysFail()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 ZelUser::fromJson(Json::parse(json.toStdString())));
    }

    // Null must take the same path as a missing key and give the defaults, although a strict key
    // would refuse other kinds of value.
    void nullIsAbsent()
    {
        const ZelUser u = ZelUser::fromJson(parse(R"({"id": null, "nick": null, "logins": null})"));
        QCOMPARE(u.id, -1);
        QCOMPARE(u.nick, QStringLiteral("User"));
    }

    void accessEntry_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("nick");
        QTest::newRow("no privs") << R"({"userId": 2})" << false << false << "User";
        // Only a JSON true grants a right. The text "true" and the number 1 leave it off, so a
        // malformed flag never widens access.
        QTest::newRow("text true") << R"({"privs": {"view": "true"}})" << false << false << "User";
        QTest::newRow("number 1") << R"({"privs": {"view": 1}})" << false << false << "User";
        QTest::newRow("true flags")
            << R"({"name": "Bo", "privs": {"view": true, "modify": true}})" << true << true << "Bo";
    }
    void accessEntry()
    {
        QFETCH(QString, json);
        QFETCH(bool, view);
        QFETCH(bool, modify);
        QFETCH(QString, nick);
        const AccessUser a = AccessUser::fromJson(Json::parse(json.toStdString()));
        QCOMPARE(a.privs.view, view);
        QCOMPARE(a.privs.modify, modify);
        QVERIFY(!a.privs.remove && !a.privs.sign && !a.privs.execute);
        // The user made from an access entry takes its id and name, with "User" when no name was
        // sent. Login and logins stay empty, as an entry has none to give.
        const ZelUser u = a.toUser();
        QCOMPARE(u.nick, nick);
        QCOMPARE(u.id, a.userId);
        QVERIFY(u.login.isEmpty() && u.logins.isEmpty());
    }

    void accessPrivsNotAnObjectFails()
    {
        // A single flag of the wrong kind just reads as false, but a list in place of the whole
        // privs object is an error.
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, AccessUser::fromJson(parse(R"({"privs": []})")));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, AccessUser::fromJson(parse(R"({"userId": "7"})")));
    }

    void presetsAndCopyWith()
    {
        // The positional values are view, modify, remove, sign and execute, in that order.
        QCOMPARE(AccessUserPrivs::VMR(), (AccessUserPrivs{true, true, true, false, false}));
        QCOMPARE(AccessUserPrivs::V(), (AccessUserPrivs{true, false, false, false, false}));
        // Named initialisers must follow declaration order, so the argument type of copyWith has
        // execute before view, the reverse of their places in AccessUserPrivs. An explicit false
        // must also count as given: view goes from true to false here, while the flags left out
        // keep their values.
        const AccessUserPrivs p = AccessUserPrivs::V().copyWith({.execute = true, .view = false});
        QCOMPARE(p, (AccessUserPrivs{false, false, false, false, true}));
        QCOMPARE(p.copyWith({}), p);
    }

    // Flags that are false are written too, so the receiver gets the complete set of rights and
    // not just those granted.
    void shareWritesAllFlagsInOrder()
    {
        const AccessShare share{QStringLiteral("create"), 12, AccessUserPrivs::V()};
        QCOMPARE(QString::fromStdString(share.toJson().dump()),
                 QStringLiteral(R"({"action":"create","userId":12,"privs":{"view":true,)"
                                R"("modify":false,"remove":false,"sign":false,"execute":false}})"));
    }

    // Defaults are written out instead of omitted: -1 for the ids, 0 for the times, empty text and
    // false flags.
    void emptyInviteWrittenBack()
    {
        const Json out = ZelInvite::fromJson(Json::object()).toJson();
        QCOMPARE(QString::fromStdString(out.dump()),
                 QStringLiteral(R"({"id":-1,"userId":-1,"saId":-1,"type":"","userName":"",)"
                                R"("createdAt":0,"updatedAt":0,"view":false,"modify":false,)"
                                R"("remove":false,"sign":false,"digitalSign":false,)"
                                R"("execute":false,"objId":"","objType":""})"));
    }

    void inviteRoundTrip()
    {
        const Json in = parse(R"({"id": 5, "userId": 2, "saId": 3, "type": "request",
            "userName": "Bo", "createdAt": 1700000000, "updatedAt": 1700000100, "view": true,
            "modify": "true", "remove": false, "sign": true, "digitalSign": true,
            "execute": 1, "objId": "a-1", "objType": "actor"})");
        const ZelInvite i = ZelInvite::fromJson(in);
        // modify was sent as the text "true" and execute as the number 1, so both read as false,
        // like the flags of an access entry.
        QVERIFY(i.view && !i.modify && i.sign && i.digitalSign && !i.execute);
        QCOMPARE(i.createdAt, 1700000000);
        QCOMPARE(ZelInvite::fromJson(i.toJson()), i);
        // Times are strict as well: "1700" as text throws instead of being converted.
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 ZelInvite::fromJson(parse(R"({"createdAt": "1700"})")));
    }
};

QTEST_GUILESS_MAIN(TstUserRecords)
#include "tst_user_records.moc"
