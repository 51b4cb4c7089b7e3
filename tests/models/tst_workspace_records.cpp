// Workspaces, system forms, group memberships, sharing settings, preferences
// state and form templates.
#include "models/zel_app_settings.h"
#include "models/zel_form.h"
#include "models/zel_selected_workspace.h"
#include "models/zel_settings.h"
#include "models/zel_workspace.h"

#include <QtTest>

using namespace zel;

// The visibility table stores its expected results by metatype, which needs this registration.
Q_DECLARE_METATYPE(zel::SmartFormVisibility)

namespace {
Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

// The default site and the address that belongs to it. A workspace without an address of its own
// gets the second when it is read from the first.
const WorkspaceSiteDefaults kSites{QStringLiteral("https://app.example.test"),
                                   QStringLiteral("https://www.example.test")};

// Builds a form with just the fields the lookups need; ref, picture and the flags keep their
// defaults.
SystemForm form(qint64 id, const char *title)
{
    SystemForm f;
    f.id = id;
    f.title = QString::fromLatin1(title);
    f.type = QStringLiteral("system");
    return f;
}
} // namespace

// Server records such as workspaces and system forms refuse values of the wrong kind, while
// sharing settings, group maps and form templates convert or drop them. Visibility then combines
// three inputs: the sharing settings, the user's groups and the current time, which is passed in
// so that the results do not depend on the clock.
class TstWorkspaceRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An address sent by the server wins. An empty or missing one depends on the site the
    // workspace came from: the default site maps to its public address, and another site stands
    // for itself.
    void workspaceSite_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("zelUrl");
        QTest::newRow("empty from default") << R"({"id": "w", "zel_url": ""})"
                                            << "https://app.example.test"
                                            << "https://www.example.test";
        QTest::newRow("absent from default") << R"({"id": "w"})"
                                             << "https://app.example.test"
                                             << "https://www.example.test";
        QTest::newRow("empty from other site") << R"({"id": "w", "zel_url": ""})"
                                               << "https://other.test"
                                               << "https://other.test";
        QTest::newRow("own address kept") << R"({"id": "w", "zel_url": "https://own.test"})"
                                          << "https://app.example.test"
                                          << "https://own.test";
    }
    void workspaceSite()
    {
        QFETCH(QString, json);
        QFETCH(QString, site);
        QFETCH(QString, zelUrl);
        const ZelWorkspace w = ZelWorkspace::fromJson(parse(json), site, kSites);
        QCOMPARE(w.zelUrl, zelUrl);
        // The rows give no name, so the default applies.
        QCOMPARE(w.name, QStringLiteral("Workspace"));
    }

    // The id has no default, so leaving it out fails, while a missing name is allowed. A number is
    // not converted to text for either.
    void workspaceFailures_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("no id") << R"({"name": "A"})";
        QTest::newRow("numeric id") << R"({"id": 5})";
        QTest::newRow("numeric name") << R"({"id": "w", "name": 5})";
    }
    void workspaceFailures()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 ZelWorkspace::fromJson(parse(json), QStringLiteral("s"), kSites));
    }

    void domainDropsEverySchemePrefix()
    {
        ZelWorkspace w;
        w.zelUrl = QStringLiteral("https://a.test/http://b/http://c");
        QCOMPARE(w.domain(), QStringLiteral("a.test/b/c"));
    }

    void systemForms()
    {
        const SystemForm f = SystemForm::fromJson(
            parse(R"({"id": 3, "title": "Events", "type": "system", "collapsed": "true",
                      "isDefault": true})"));
        // ref and picture are optional and stay empty. collapsed was sent as the text "true",
        // which does not count, whereas isDefault is a real boolean.
        QVERIFY(!f.ref && !f.picture && !f.collapsed && f.isDefault);
        // The cases in turn are a missing id, an id as text, a missing title, a missing type and a
        // ref that is a number.
        for (const char *bad :
             {R"({"title": "E", "type": "s"})", R"({"id": "3", "title": "E", "type": "s"})",
              R"({"id": 3, "type": "s"})", R"({"id": 3, "title": "E"})",
              R"({"id": 3, "title": "E", "type": "s", "ref": 1})"})
            QVERIFY_THROWS_EXCEPTION(ModelTypeError, SystemForm::fromJson(Json::parse(bad)));
    }

    void systemFormLookups()
    {
        const auto ws = ZelSelectedWorkspace::fromWorkspace(
            QStringLiteral("w"), QStringLiteral("W"), nullptr,
            {form(1, "events"), form(2, "Events"), form(3, "Events"), form(4, "Streams")});
        // Titles are matched with their case, so "events" with id 1 is passed over, and of the two
        // forms titled "Events" the earlier one, id 2, is taken.
        QCOMPARE(ws.formIdEvents(), 2);
        QCOMPARE(ws.formIdStreams(), std::optional<qint64>(4));
        // A missing scripts form is an ordinary result and gives an empty optional; a missing
        // events form is an error, as shown next.
        QCOMPARE(ws.formIdScripts(), std::nullopt);

        const auto none = ZelSelectedWorkspace::fromWorkspace(
            QStringLiteral("w"), QStringLiteral("W"), nullptr, {form(1, "events")});
        try {
            none.formIdEvents();
            // Reached only when the lookup did not throw. QFAIL records the failure and leaves the
            // test.
            QFAIL("no error");
        } catch (const std::logic_error &e) {
            // The message gives the title that was sought and the number of forms searched, 1
            // here, so both are part of what callers may see.
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("system form Events not found among 1 system forms"));
        }
    }

    void stateCopyKeepsUser()
    {
        ZelState s;
        s.user = ZelUser::fromJson(Json{{"id", 7}});
        // Only the workspace is passed, so the user set above must be carried over into the new
        // state.
        const ZelState next = s.copyWith(ZelSelectedWorkspace{QStringLiteral("w")});
        QCOMPARE(next.user->id, 7);
        QCOMPARE(next.workspace->id, QStringLiteral("w"));
    }

    void groupIds()
    {
        // The id inside an entry is the key of the result, and the outer key steps in when it is
        // missing, as for k2. k6 has the same id as k1 and replaces its list instead of adding to
        // it, leaving {2}. k4 is not an object and k5 has no list of groups, so both are dropped.
        const auto map = parseWorkspaceGroupIds(parse(R"({
            "k1": {"id": "ws-a", "groups": [{"id": 1}, {"id": "3"}, 4, {"id": 5}]},
            "k2": {"groups": [{"id": 9}]},
            "k3": {"id": 7, "groups": []},
            "k4": "not an object",
            "k5": {"id": "ws-x", "groups": "none"},
            "k6": {"id": "ws-a", "groups": [{"id": 2}]}})"));
        QCOMPARE(map.value(QStringLiteral("ws-a")), (QList<qint64>{2}));
        QCOMPARE(map.value(QStringLiteral("k2")), (QList<qint64>{9}));
        // The numeric id 7 becomes text, and an empty list of groups still gives an entry.
        QVERIFY(map.contains(QStringLiteral("7")));
        QVERIFY(!map.contains(QStringLiteral("ws-x")));
        // The keys left are "ws-a", "k2" and "7".
        QCOMPARE(map.size(), 3);
        QVERIFY(parseWorkspaceGroupIds(parse("[1]")).isEmpty());
    }

    // Each row also gives the JSON written back, which shows what is omitted: users, groups and
    // expired appear only when they hold something, while autorun and fullWidth are present in
    // these rows even at their defaults.
    void appSettingsReading_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("autorun");
        QTest::addColumn<qint64>("expired"); // -1: absent
        QTest::addColumn<QString>("written");
        QTest::newRow("only autorun") << R"({"autorun": true})" << true << qint64(-1)
                                      << R"({"autorun":true,"fullWidth":false})";
        QTest::newRow("autorun absent")
            << "{}" << true << qint64(-1) << R"({"autorun":true,"fullWidth":false})";
        QTest::newRow("autorun false") << R"({"autorun": false})" << false << qint64(-1)
                                       << R"({"autorun":false,"fullWidth":false})";
        // autorun is on unless a JSON false turns it off, so the text "false" leaves it on.
        QTest::newRow("autorun text false") << R"({"autorun": "false"})" << true << qint64(-1)
                                            << R"({"autorun":true,"fullWidth":false})";
        // Zero means no expiry, whether it comes as a number or as text. Were it kept as a time,
        // the form would count as long expired.
        QTest::newRow("expired 0")
            << R"({"expired": 0})" << true << qint64(-1) << R"({"autorun":true,"fullWidth":false})";
        QTest::newRow("expired text 0") << R"({"expired": "0"})" << true << qint64(-1)
                                        << R"({"autorun":true,"fullWidth":false})";
        QTest::newRow("expired soon") << R"({"expired": "soon"})" << true << qint64(-1)
                                      << R"({"autorun":true,"fullWidth":false})";
        QTest::newRow("expired text")
            << R"({"expired": "1700000000"})" << true << qint64(1700000000)
            << R"({"autorun":true,"fullWidth":false,"expired":1700000000})";
        // Elements that can be read as integers are kept, so [1, "2", null, "x"] becomes [1, 2].
        // The text in place of groups counts as no list.
        QTest::newRow("lists")
            << R"({"users": [1, "2", null, "x"], "groups": "nope", "fullWidth": true})" << true
            << qint64(-1) << R"({"users":[1,2],"autorun":true,"fullWidth":true})";
    }
    void appSettingsReading()
    {
        QFETCH(QString, json);
        QFETCH(bool, autorun);
        QFETCH(qint64, expired);
        QFETCH(QString, written);
        const auto s = ZelAppSettings::fromJson(parse(json));
        // Stops the test before the optional is dereferenced below.
        QVERIFY(s);
        QCOMPARE(s->autorun, autorun);
        QCOMPARE(s->expired.value_or(-1), expired);
        QCOMPARE(QString::fromStdString(s->toJson().dump()), written);
    }

    void appSettingsNotAnObject()
    {
        // Something other than an object gives no settings at all, which is different from {},
        // where the defaults apply.
        QVERIFY(!ZelAppSettings::fromJson(parse("[]")));
        QVERIFY(!ZelAppSettings::fromJson(parse("null")));
    }

    void visibility_data()
    {
        // An empty column stands for a form without settings. visibility() must treat it
        // separately, since empty text is not valid JSON.
        QTest::addColumn<QString>("settings"); // empty: none
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<QList<qint64>>("groups");
        QTest::addColumn<SmartFormVisibility>("expected");
        // Must equal the second that visibility() builds its time from, or the rows on the edge of
        // expiry lose their meaning.
        const qint64 noon = 1767268800; // the current second of the test
        QTest::newRow("no settings")
            << "" << qint64(1) << QList<qint64>{} << SmartFormVisibility::visible;
        QTest::newRow("unrestricted")
            << "{}" << qint64(1) << QList<qint64>{} << SmartFormVisibility::visible;
        // Being listed as a user is enough; this user belongs to no group.
        QTest::newRow("listed user") << R"({"users": [5], "groups": [9]})" << qint64(5)
                                     << QList<qint64>{} << SmartFormVisibility::visible;
        // User 6 is not listed, but one shared group, 9 here, is enough.
        QTest::newRow("member of group") << R"({"users": [5], "groups": [9]})" << qint64(6)
                                         << QList<qint64>{3, 9} << SmartFormVisibility::visible;
        QTest::newRow("not shared") << R"({"users": [5], "groups": [9]})" << qint64(6)
                                    << QList<qint64>{3} << SmartFormVisibility::notShared;
        // The expiry second itself already counts as over; one second later, in the next row, the
        // form is still visible.
        QTest::newRow("expiry now") << QStringLiteral(R"({"expired": %1})").arg(noon) << qint64(1)
                                    << QList<qint64>{} << SmartFormVisibility::expired;
        QTest::newRow("expiry next second")
            << QStringLiteral(R"({"expired": %1})").arg(noon + 1) << qint64(1) << QList<qint64>{}
            << SmartFormVisibility::visible;
        // User 6 is not in the list either, so this row fixes the order of the checks: expiry is
        // reported before missing sharing.
        QTest::newRow("expired before sharing")
            << QStringLiteral(R"({"users": [5], "expired": %1})").arg(noon - 60) << qint64(6)
            << QList<qint64>{} << SmartFormVisibility::expired;
        // Seconds whose thousandfold does not fit 64 bits: a date this far
        // ahead is not over, one this far back is.
        QTest::newRow("expiry far in the future")
            << R"({"expired": 85000333333330000})" << qint64(1) << QList<qint64>{}
            << SmartFormVisibility::visible;
        QTest::newRow("expiry far in the future, as text")
            << R"({"expired": "85000333333330000"})" << qint64(1) << QList<qint64>{}
            << SmartFormVisibility::visible;
        QTest::newRow("expiry far in the past") << R"({"expired": -85000333333330000})" << qint64(1)
                                                << QList<qint64>{} << SmartFormVisibility::expired;
        QTest::newRow("largest expiry") << R"({"expired": 9223372036854775807})" << qint64(1)
                                        << QList<qint64>{} << SmartFormVisibility::visible;
    }
    void visibility()
    {
        QFETCH(QString, settings);
        QFETCH(qint64, userId);
        QFETCH(QList<qint64>, groups);
        QFETCH(SmartFormVisibility, expected);
        // Keeps "no settings" apart from "{}"; both happen to be visible, but by different inputs
        // to smartFormView.
        const auto s =
            settings.isEmpty() ? std::nullopt : ZelAppSettings::fromJson(parse(settings));
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1767268800);
        QCOMPARE(smartFormView(s, groups, now, userId), expected);
    }

    // The time is given in milliseconds and the expiry in seconds, so the rows lie close to both
    // sides of a second's start.
    void expiryIsComparedBySecond_data()
    {
        QTest::addColumn<qint64>("expired");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<bool>("isExpired");
        const qint64 noon = 1767268800;
        QTest::newRow("last moment before") << noon + 1 << (noon + 1) * 1000 - 1 << false;
        QTest::newRow("the second itself") << noon + 1 << (noon + 1) * 1000 << true;
        // The 999 milliseconds are dropped, which leaves the expiry second, and that is already
        // over.
        QTest::newRow("within the second") << noon << noon * 1000 + 999 << true;
        // Before 1970 a second still begins at its lower end.
        QTest::newRow("half a second before 1970") << qint64(-1) << qint64(-500) << true;
        // -1001 ms belongs to second -2, which lies before the expiry at -1. Cutting towards zero
        // would give -1 and wrongly call it expired, so the division has to round down.
        QTest::newRow("just before that second") << qint64(-1) << qint64(-1001) << false;
    }
    void expiryIsComparedBySecond()
    {
        QFETCH(qint64, expired);
        QFETCH(qint64, nowMs);
        QFETCH(bool, isExpired);
        ZelAppSettings s;
        s.expired = expired;
        QCOMPARE(s.isExpiredAt(QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc())), isExpired);
        // Without an expiry the settings do not expire, whatever the time of the row.
        QVERIFY(!ZelAppSettings{}.isExpiredAt(QDateTime::fromMSecsSinceEpoch(nowMs)));
    }

    void settingsCopyWith()
    {
        const ZelSettings start;
        QCOMPARE(start.locale.name(), QStringLiteral("en_US"));
        // isPushEnabled is an optional, so the negation here means that no choice has been stored,
        // not that push is off.
        QVERIFY(start.followSystem && !start.isPushEnabled);
        const ZelSettings next =
            start.copyWith({.brightness = ZelBrightness::dark, .isPushEnabled = false});
        QCOMPARE(next.brightness, ZelBrightness::dark);
        // An explicit false must be kept as a value. Testing the optional for truth in copyWith
        // would be right, but testing the boolean inside it would lose the choice.
        QCOMPARE(next.isPushEnabled, std::optional<bool>(false));
        QVERIFY(next.followSystem);
        // Empty arguments change nothing, so the copy compares equal.
        QCOMPARE(next.copyWith({}), next);
    }

    void formsAndFields()
    {
        // Templates convert instead of failing: the text "12" becomes the id 12 and the number 5
        // the title "5".
        const ZelForm f =
            ZelForm::fromJson(parse(R"({"id": "12", "title": 5, "color": "ff0000"})"));
        QCOMPARE(f.id, 12);
        QCOMPARE(f.title, QStringLiteral("5"));
        // Text that is no number gives the id 0 here, not an error and not the -1 used for users.
        QCOMPARE(ZelForm::fromJson(parse(R"({"id": "x"})")).id, 0);
        const auto field =
            ZelFormField::fromJson(parse(R"({"id": 7, "class": "edit", "title": "T"})"));
        QVERIFY(field && field->isSearchable());
        // Field ids are text, in contrast to form ids, so the number 7 becomes "7".
        QCOMPARE(field->id, QStringLiteral("7"));
        // A field needs an id. Empty or missing, it yields no field at all, so callers must check
        // the optional before using it.
        QVERIFY(!ZelFormField::fromJson(parse(R"({"id": "", "class": "edit"})")));
        QVERIFY(!ZelFormField::fromJson(parse(R"({"class": "select"})")));
        // The class decides this: an "edit" field can be searched and a "select" field cannot.
        QVERIFY(
            !ZelFormField::fromJson(parse(R"({"id": "a", "class": "select"})"))->isSearchable());
    }
};

QTEST_GUILESS_MAIN(TstWorkspaceRecords)
#include "tst_workspace_records.moc"
