// The people list's letter sections and approximate search, and the texts of an
// actor's access list.
#include "widgets/users/access_texts.h"
#include "widgets/users/user_matcher.h"
#include "widgets/users/users_sections.h"

#include "app_localizations.h"
#include "zel_l10n.h"

#include <QtTest>

using namespace zel;

// Feeds small hand-made lists to the grouping, matching and access-text functions and compares
// what comes back with expected strings, scores or index orders, without creating a window. The
// helpers fill users and members with predictable ids, and layout() turns a section map into one
// string, so a single comparison covers the keys, their order and the order inside a section. The
// tests share no mutable state and can run in any order. The metatype declarations let the access
// types be used as table columns.
Q_DECLARE_METATYPE(zel::AccessUserPrivs)
Q_DECLARE_METATYPE(zel::AccessUser)

namespace {

ZelUser person(qint64 id, const QString &nick, const QString &type = QStringLiteral("user"))
{
    ZelUser u;
    u.id = id;
    u.saId = id;
    u.nick = nick;
    u.type = type;
    return u;
}

// Ids count up from 100 in list order, so people with equal nicks would still be different users.
QList<ZelUser> people(const QStringList &nicks)
{
    QList<ZelUser> out;
    qint64 id = 100;
    for (const QString &nick : nicks)
        out << person(id++, nick);
    return out;
}

// "A[ann,amy] _[1x]": keys in order with their nicks in order.
QString layout(const UsersSections &sections)
{
    QStringList parts;
    // The sections are walked in the map's own order and not sorted here, so a wrong key order
    // shows up in the string.
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        QStringList nicks;
        for (const ZelUser &u : it.value())
            nicks << u.nick;
        parts << it.key() + QLatin1Char('[') + nicks.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return parts.join(QLatin1Char(' '));
}

AccessUser member(qint64 id, AccessUserPrivs privs, const QString &type = QStringLiteral("user"))
{
    AccessUser a;
    a.userId = id;
    a.saId = id;
    a.name = QStringLiteral("U%1").arg(id);
    a.userType = type;
    a.privs = privs;
    return a;
}

// Returns the texts of whichever language is current. The expected strings are English, so the
// tests depend on that being the active language.
const AppLocalizations &en()
{
    return ZelL10n::current();
}

} // namespace

class TstPeopleLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void grouping_data()
    {
        QTest::addColumn<QStringList>("nicks");
        QTest::addColumn<QString>("expected");
        // The key "_" collects nicks that do not begin with a usable letter, such as digits,
        // punctuation and emoji.
        QTest::newRow("digit") << QStringList{u"1st"_qs} << u"_[1st]"_qs;
        QTest::newRow("emoji") << QStringList{u"😀 smile"_qs} << u"_[😀 smile]"_qs;
        QTest::newRow("punctuation") << QStringList{u".dot"_qs} << u"_[.dot]"_qs;
        // The capital of ß is normally the two letters "SS", so it gives no one-letter key and the
        // nick lands under "_".
        QTest::newRow("sharp s") << QStringList{u"ßigi"_qs} << u"_[ßigi]"_qs;
        QTest::newRow("empty nick") << QStringList{QString()} << u"_[]"_qs;
        QTest::newRow("one letter") << QStringList{u"q"_qs} << u"Q[q]"_qs;
        // Here é is written as e plus a combining accent and goes to "_", while the single
        // character é in the next row gets a section of its own.
        QTest::newRow("combining mark") << QStringList{u"e\u0301va"_qs} << u"_[e\u0301va]"_qs;
        // Sections follow the character codes of their keys: Z is 0x5A, _ is 0x5F and É is 0xC9.
        // Latin capitals therefore come before the "_" section and accented or other scripts after
        // it.
        QTest::newRow("é after #, z before #")
            << QStringList{u"élise"_qs, u"zed"_qs, u"1x"_qs} << u"Z[zed] _[1x] É[élise]"_qs;
        QTest::newRow("cyrillic after #")
            << QStringList{u"борис"_qs, u"#tag"_qs, u"ann"_qs} << u"A[ann] _[#tag] Б[борис]"_qs;
        QTest::newRow("cjk") << QStringList{u"王伟"_qs, u"ann"_qs} << u"A[ann] 王[王伟]"_qs;
        // Upper and lower case share a section, and inside it the incoming order stays: bob, Bea,
        // bart is not sorted.
        QTest::newRow("delivered order kept")
            << QStringList{u"bob"_qs, u"Bea"_qs, u"ann"_qs, u"bart"_qs}
            << u"A[ann] B[bob,Bea,bart]"_qs;
    }
    void grouping()
    {
        QFETCH(QStringList, nicks);
        QFETCH(QString, expected);
        QCOMPARE(layout(groupUsers(people(nicks), std::nullopt, {})), expected);
    }

    void groupingLeavesOut_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("users") << u"user"_qs;
        QTest::newRow("groups") << u"group"_qs;
    }
    void groupingLeavesOut()
    {
        QFETCH(QString, type);
        // Four of the five are dropped, each for one reason: 1 is the current user, 2 and 4 have
        // types that are not listed, and 3 is in the exclusion set. Only 5 remains.
        const QList<ZelUser> list{person(1, u"me"_qs, type), person(2, u"bot"_qs, u"api"_qs),
                                  person(3, u"had"_qs, type), person(4, u"odd"_qs, u"robot"_qs),
                                  person(5, u"kept"_qs, type)};
        const UsersSections sections = groupUsers(list, 1, {3});
        QCOMPARE(layout(sections), u"K[kept]"_qs);
        QCOMPARE(flattenSections(sections).size(), 1);
    }

    void matcherScore_data()
    {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("query");
        QTest::addColumn<double>("expected"); // -1: no match
        // These 48 characters exercise long queries, where one word in common is enough for a
        // score of 0.5.
        const QString longQuery = u"the committee for budget and long range planning"_qs;
        QTest::newRow("equal") << u"Anna"_qs << u"anna"_qs << 0.0;
        QTest::newRow("folded equal") << u"José"_qs << u"jose"_qs << 0.0;
        // A prefix costs a little more than an equal nick, so exact matches sort ahead of it.
        QTest::newRow("folded prefix") << u"Ángela Ruiz"_qs << u"angela"_qs << 0.001;
        // "xander" begins at index 3 of "alexander", and each position costs 0.01, which gives
        // 0.03.
        QTest::newRow("later start") << u"alexander"_qs << u"xander"_qs << 0.03;
        // One letter is missing from a query of eight, so the score is 1 / 8 = 0.125.
        QTest::newRow("one error") << u"alexander"_qs << u"alexnder"_qs << 0.125;
        QTest::newRow("many errors") << u"alexander"_qs << u"qwzvkp"_qs << -1.0;
        QTest::newRow("empty nick") << QString() << u"a"_qs << -1.0;
        QTest::newRow("long equal") << longQuery << longQuery << 0.0;
        QTest::newRow("long shares a word") << u"budget office"_qs << longQuery << 0.5;
        QTest::newRow("long shares nothing") << u"zed"_qs << longQuery << -1.0;
    }
    void matcherScore()
    {
        QFETCH(QString, nick);
        QFETCH(QString, query);
        QFETCH(double, expected);
        // score() is given folded strings on both sides; folding removes case and accents, so
        // "José" and "jose" become equal.
        const double score = UserMatcher::score(UserMatcher::fold(nick), UserMatcher::fold(query));
        // Lower scores are better, and a miss is reported as a score above kThreshold. The -1 in
        // the table is only a marker and is not returned.
        if (expected < 0)
            QVERIFY2(score > UserMatcher::kThreshold, qPrintable(QString::number(score)));
        else
            QVERIFY2(qAbs(score - expected) < 1e-9, qPrintable(QString::number(score)));
    }

    void matcherSearchOrdersByScore()
    {
        // "Mária" and "Maria" fold to the query itself, and "Marian" starts with it. "Tamara" only
        // contains "mara", one letter short, from index 2. The empty nick and "Zed" must give no
        // hit.
        const UserMatcher matcher(
            {u"Marian"_qs, u"Mária"_qs, u""_qs, u"Tamara"_qs, u"Maria"_qs, u"Zed"_qs});
        QList<int> order;
        for (const UserMatcher::Hit &hit : matcher.search(u"MARIA"_qs))
            order << hit.index;
        // Equal nicks first (in list order), then the prefix, then the later start.
        QCOMPARE(order, (QList<int>{1, 4, 0, 3}));
    }

    void roleLabel_data()
    {
        QTest::addColumn<AccessUserPrivs>("privs");
        QTest::addColumn<QString>("expected");
        // After the first flag the order is modify, remove, sign, execute, as the rows show. The
        // strongest right names the role: sign before execute, execute before modify, and anything
        // else is a viewer.
        QTest::newRow("sign and modify")
            << AccessUserPrivs{true, true, false, true, false} << u"Signer"_qs;
        QTest::newRow("sign and execute")
            << AccessUserPrivs{true, false, false, true, true} << u"Signer"_qs;
        QTest::newRow("execute and modify")
            << AccessUserPrivs{false, true, false, false, true} << u"Executor"_qs;
        QTest::newRow("modify") << AccessUserPrivs{true, true, false, false, false} << u"Editor"_qs;
        QTest::newRow("remove only")
            << AccessUserPrivs{false, false, true, false, false} << u"Viewer"_qs;
        QTest::newRow("nothing") << AccessUserPrivs{} << u"Viewer"_qs;
    }
    void roleLabel()
    {
        QFETCH(AccessUserPrivs, privs);
        QFETCH(QString, expected);
        QCOMPARE(accessRoleLabel(privs, en()), expected);
    }

    void summary_data()
    {
        QTest::addColumn<QList<AccessUser>>("access");
        QTest::addColumn<QString>("expected");
        const AccessUserPrivs v = AccessUserPrivs::V();
        // The count is the length of the list split by type: the owner is included as a person,
        // and groups are counted apart.
        QTest::newRow("owner and two")
            << QList<AccessUser>{member(1, v), member(2, v), member(3, v)}
            << u"Shared with 3 people"_qs;
        QTest::newRow("and a group") << QList<AccessUser>{member(1, v), member(2, v), member(3, v),
                                                          member(4, v, u"group"_qs)}
                                     << u"Shared with 3 people, 1 group"_qs;
        QTest::newRow("one person")
            << QList<AccessUser>{member(1, v)} << u"Shared with 1 person"_qs;
        // A part with a count of zero is left out, so there is no "0 people" before the groups.
        QTest::newRow("groups only")
            << QList<AccessUser>{member(4, v, u"group"_qs), member(5, v, u"group"_qs)}
            << u"Shared with 2 groups"_qs;
        QTest::newRow("empty") << QList<AccessUser>{} << u"Not shared yet"_qs;
    }
    void summary()
    {
        QFETCH(QList<AccessUser>, access);
        QFETCH(QString, expected);
        QCOMPARE(sharedSummary(access, en()), expected);
    }

    void waiting_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("sign");
        QTest::addColumn<bool>("canActNow");
        QTest::addColumn<QString>("acts"); // "", "signed", "rejected", "viewed"
        QTest::addColumn<bool>("expected");
        QTest::newRow("signer not yet") << true << true << false << QString() << true;
        // Having viewed the event does not end the wait; only signing or rejecting does.
        QTest::newRow("signer viewed") << true << true << false << u"viewed"_qs << true;
        // A member whose turn has come is no longer waiting for others, so the result is false.
        QTest::newRow("signer's turn") << true << true << true << QString() << false;
        QTest::newRow("signed") << true << true << false << u"signed"_qs << false;
        QTest::newRow("rejected") << true << true << false << u"rejected"_qs << false;
        QTest::newRow("no sign right") << true << false << false << QString() << false;
        QTest::newRow("execution off") << false << true << false << QString() << false;
    }
    void waiting()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, sign);
        QFETCH(bool, canActNow);
        QFETCH(QString, acts);
        QFETCH(bool, expected);
        ZelActor actor;
        actor.executionState.enabled = enabled;
        // The number 7 links three places: this set, the text key "7" of the reactions and the
        // member created below. They must stay the same.
        if (canActNow)
            actor.executionState.canActNow.insert(7);
        // Without an act no entry is inserted at all, so the function also has to cope with a
        // member missing from the statistics.
        if (!acts.isEmpty()) {
            ReactionsStats stats;
            stats.sign = acts == u"signed"_qs;
            stats.reject = acts == u"rejected"_qs;
            // Viewing is set for every act, so the signed and rejected rows differ from the viewed
            // one only in their own flag.
            stats.view = true;
            actor.reactionsStats.insert(u"7"_qs, stats);
        }
        const AccessUser m = member(7, AccessUserPrivs{true, false, false, sign, false});
        QCOMPARE(isAccessWaiting(actor, m), expected);
    }
};

// The guiless main creates a QCoreApplication, which is enough for code without widgets and needs
// no display.
QTEST_GUILESS_MAIN(TstPeopleLogic)
#include "tst_people_logic.moc"
