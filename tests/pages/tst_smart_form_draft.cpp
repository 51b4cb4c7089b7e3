// The editor's smart-form draft: reading an event's settings, the settings it
// sends (only selections that are still participants) and the change it
// yields against the draft it started from.
#include "widgets/smart_form/smart_form_draft.h"

#include <QTest>

using namespace zel;

// QTest::addColumn and QFETCH carry optional drafts through QVariant, so the type has to be known
// to Qt's meta-type system. The macro belongs at global scope, which is why the name is fully
// qualified.
Q_DECLARE_METATYPE(std::optional<zel::SmartFormDraft>)

namespace {
const QString kApp = QStringLiteral("acme-script-survey");

// Two users (4 and 5) and one group (101); the last field marks the group. Id 3 is left out on
// purpose, because the tests use it as the former participant.
QList<SmartFormParticipant> participants()
{
    return {{4, QStringLiteral("Dana"), false},
            {5, QStringLiteral("Elena"), false},
            {101, QStringLiteral("Design"), true}};
}

// Sets only the app and the two selections. Autorun, full width and expiry keep the defaults of
// SmartFormDraft, and the expected JSON in change_data() depends on them.
SmartFormDraft draft(QList<qint64> users, QList<qint64> groups = {}, QString app = kApp)
{
    SmartFormDraft d;
    d.appId = std::move(app);
    d.users = std::move(users);
    d.groups = std::move(groups);
    return d;
}

// Gives the change as compact JSON text, so the comparison is literal and key order counts. An
// absent change becomes "none", which no JSON dump can produce.
QString describe(const std::optional<SmartFormChange> &change)
{
    if (!change)
        return QStringLiteral("none");
    return QString::fromStdString(change->toParams().dump());
}
} // namespace

class TstSmartFormDraft : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fromEvent()
    {
        // Without an app id there is no draft, even when a settings object is present.
        QVERIFY(!SmartFormDraft::fromEvent(QString(), ZelAppSettings{}));
        const auto bare = SmartFormDraft::fromEvent(kApp, std::nullopt);
        QVERIFY(bare);
        QVERIFY(bare->autorun);
        QVERIFY(!bare->fullWidth);
        QVERIFY(bare->users.isEmpty() && bare->groups.isEmpty() && !bare->expires);

        ZelAppSettings s;
        // The repeated 3 collapses to its first occurrence. It stays in the draft although it is
        // no participant, since reading gets no participant list; only toSettings() filters.
        s.users = {3, 4, 3};
        s.groups = {101};
        s.autorun = false;
        s.fullWidth = true;
        s.expired = 1700000000;
        const auto d = SmartFormDraft::fromEvent(kApp, s);
        QVERIFY(d);
        QCOMPARE(d->users, (QList<qint64>{3, 4}));
        QCOMPARE(d->groups, (QList<qint64>{101}));
        QVERIFY(!d->autorun);
        QVERIFY(d->fullWidth);
        QCOMPARE(d->expires->toSecsSinceEpoch(), 1700000000);
        QCOMPARE(d->expires->timeSpec(), Qt::LocalTime);
    }

    void copyWithCanClearTheExpiry()
    {
        SmartFormDraft d = draft({4});
        d.expires = QDateTime::currentDateTime();
        // The expiry argument is a callable, so that clearing differs from leaving alone:
        // std::nullopt would keep the expiry, a callable returning an empty optional removes it.
        const SmartFormDraft cleared =
            d.copyWith(std::nullopt, [] { return std::optional<QDateTime>(); });
        QVERIFY(!cleared.expires);
        QCOMPARE(cleared.appId, kApp);
        QCOMPARE(cleared.users, (QList<qint64>{4}));
        const SmartFormDraft kept = d.copyWith(false);
        QVERIFY(kept.expires);
        QVERIFY(!kept.autorun);
        QCOMPARE(d.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            QList<qint64>{5, 5, 4})
                     .users,
                 (QList<qint64>{5, 4}));
    }

    void toSettingsKeepsOnlyParticipants()
    {
        // 3 is no participant any more; 101 is a group, so it is no user.
        const ZelAppSettings s = draft({3, 4, 101}, {101, 5}).toSettings(participants());
        QCOMPARE(s.users, (QList<qint64>{4}));
        // 5 is a user, so it is dropped from the groups just as 101 is dropped from the users.
        QCOMPARE(s.groups, (QList<qint64>{101}));
        QVERIFY(s.autorun);
        QVERIFY(!s.expired);
        SmartFormDraft timed = draft({});
        // A local-time expiry must come back as the same epoch second, whatever time zone the
        // machine runs in.
        timed.expires = QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime();
        QCOMPARE(timed.toSettings(participants()).expired, std::optional<qint64>(1700000000));
    }

    void change_data()
    {
        QTest::addColumn<std::optional<SmartFormDraft>>("next");
        QTest::addColumn<std::optional<SmartFormDraft>>("initial");
        QTest::addColumn<QString>("change");
        using D = std::optional<SmartFormDraft>;
        QTest::newRow("nothing before or after") << D() << D() << "none";
        QTest::newRow("users stored in another order")
            << D(draft({5, 4})) << D(draft({4, 5})) << "none";
        QTest::newRow("removed") << D() << D(draft({4})) << R"({"appId":null,"appSettings":null})";
        // Empty selections and a missing expiry leave no key behind, while both flags are written
        // even at their defaults.
        QTest::newRow("added to an event without a form")
            << D(draft({})) << D()
            << R"({"appId":"acme-script-survey","appSettings":{"autorun":true,"fullWidth":false}})";
        QTest::newRow("another script")
            << D(draft({4}, {}, QStringLiteral("other"))) << D(draft({4}))
            << R"({"appId":"other","appSettings":{"users":[4],"autorun":true,"fullWidth":false}})";
        // The change carries the whole new selection, [4,5], not just the added 5.
        QTest::newRow("a user added")
            << D(draft({4, 5})) << D(draft({4}))
            << R"({"appId":"acme-script-survey","appSettings":{"users":[4,5],"autorun":true,)"
               R"("fullWidth":false}})";
        // A selection that is no participant any more does not count as a change.
        QTest::newRow("only a former participant differs")
            << D(draft({4, 3})) << D(draft({4})) << "none";
    }
    void change()
    {
        QFETCH(std::optional<SmartFormDraft>, next);
        QFETCH(std::optional<SmartFormDraft>, initial);
        QFETCH(QString, change);
        QCOMPARE(describe(smartFormChange(next, initial, participants())), change);
    }

    void sameSettingsJsonComparesListsAsSets()
    {
        QVERIFY(sameSettingsJson(Json::parse(R"({"a":[1,2],"b":true})"),
                                 Json::parse(R"({"b":true,"a":[2,1]})")));
        QVERIFY(!sameSettingsJson(Json::parse(R"({"a":[1,2]})"), Json::parse(R"({"a":[1,3]})")));
        // Order is ignored but length is not: [1] and [1,1] differ.
        QVERIFY(!sameSettingsJson(Json::parse(R"({"a":[1]})"), Json::parse(R"({"a":[1,1]})")));
        QVERIFY(!sameSettingsJson(Json::parse(R"({"a":1})"), Json::parse(R"({"a":1,"b":2})")));
    }
};

QTEST_GUILESS_MAIN(TstSmartFormDraft)
#include "tst_smart_form_draft.moc"
