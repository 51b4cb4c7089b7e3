/*
 * Checks the translated texts from two sides: the raw tables with their keys, locales and aliases,
 * and the finished texts that ZelL10n::of() and AppLocalizations return. Tests on the tables
 * establish which keys a locale holds itself, and the fallback tests then use that to decide which
 * text a lookup must give. Plural categories are compared with ICU's rules and with written-out
 * examples. In the data-driven tests the text is already produced while the rows are built, and
 * the test body only compares it. Key counts and wordings are fixed here, so a change to the
 * catalogue needs a matching change in these tests.
 */
#include "app_localizations.h"
#include "l10n_tables.h"
#include "zel_l10n.h"

#include <QtTest>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>
#include <set>

using namespace zel;

namespace {

// English is the reference for the fallback tests, and keySet() makes sure that it lacks no key.
const AppLocalizations &en()
{
    return ZelL10n::of(ZelLocale::fromName(QStringLiteral("en")));
}

// Matches the table's own spelling exactly, so it takes "zh_Hant" although ZelLocale::fromName()
// is given "zh-Hant". An unknown tag gives -1, and callers use the result directly as an index, so
// the tag must be one the table holds.
int localeIndex(const char *tag)
{
    for (int i = 0; i < l10n::kLocaleCount; ++i)
        if (qstrcmp(l10n::kLocales[i].tag, tag) == 0)
            return i;
    return -1;
}

// Collects the indexes into kKeys for which the locale has texts of its own, leaving out those it
// would inherit. A key can have several variants, such as one per plural category; the set counts
// it once.
std::set<int> ownKeys(const char *tag)
{
    std::set<int> keys;
    const l10n::RawLocale &raw = l10n::kLocales[localeIndex(tag)];
    for (int r = 0; r < raw.variantCount; ++r)
        keys.insert(raw.variants[r].key);
    return keys;
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Guards the size and make-up of the catalogue. The three kinds counted here add up to 654, so
    // 43 of the 697 keys are of another kind.
    void keySet()
    {
        QCOMPARE(AppLocalizations::keyCount, 697);
        int plain = 0, counted = 0, choice = 0;
        for (int k = 0; k < l10n::kKeyCount; ++k) {
            plain += l10n::kKeys[k].kind == l10n::KeyKind::Plain;
            counted += l10n::kKeys[k].kind == l10n::KeyKind::Counted;
            choice += l10n::kKeys[k].kind == l10n::KeyKind::Choice;
            // Strictly ascending names mean that the table is sorted by byte value and that no
            // name occurs twice.
            if (k > 0)
                QVERIFY(qstrcmp(l10n::kKeys[k - 1].name, l10n::kKeys[k].name) < 0);
        }
        QCOMPARE(plain, 630);
        QCOMPARE(counted, 22);
        QCOMPARE(choice, 2);
        QVERIFY(l10n::kLocales[0].complete);
        // English must hold every key itself, because the other locales fall back to it in the
        // end.
        QCOMPARE(int(ownKeys("en").size()), 697);
    }

    // Only plain keys can be read by name, so the others are skipped. The second lookup must give
    // the same text as the first, whatever the first one left behind.
    void everyFixedTextIsStableAndPresent()
    {
        const AppLocalizations &l = en();
        for (int k = 0; k < l10n::kKeyCount; ++k) {
            if (l10n::kKeys[k].kind != l10n::KeyKind::Plain)
                continue;
            const QString name = QString::fromLatin1(l10n::kKeys[k].name);
            const QString first = l.textByName(name);
            QVERIFY2(!first.isEmpty(), qPrintable(name));
            QCOMPARE(l.textByName(name), first);
        }
    }

    // Compares complete strings, so spacing and punctuation count: the trailing space of "Actor
    // ID: ", the four spaces after a line break, the curly apostrophe and the one-character
    // ellipsis.
    void quotedEnglishTexts()
    {
        const AppLocalizations &l = en();
        QCOMPARE(l.accessDeniedBody(),
                 QStringLiteral("You don't have permission to access this actor\n"
                                "Request access and editors will be able to grant it"));
        QCOMPARE(l.authLandingText(),
                 QStringLiteral("This page should automatically close.\n"
                                "    You may also close this page manually now."));
        QCOMPARE(l.searchErrorTitle(), QString::fromUtf8("Couldn\u2019t load results"));
        QCOMPARE(l.eventActorIdLabel(), QStringLiteral("Actor ID: "));
        QCOMPARE(l.usersSelectOneOr(), QStringLiteral("Select one user or "));
        QCOMPARE(l.messageStatusFrozen(), QStringLiteral("Freezed"));
        QCOMPARE(l.languageCurrent(), QStringLiteral("English"));
        QCOMPARE(l.commonOk(), QStringLiteral("OK"));
        QCOMPARE(l.eventStarts(), QStringLiteral("Starts"));
        QCOMPARE(l.callLeave(), QStringLiteral("Leave call"));
        QCOMPARE(l.authSigningIn(), QString::fromUtf8("Signing you in\u2026"));
        // Two pairs of separate keys that must keep the same wording.
        QCOMPARE(l.chatGroupTitleRequired(), l.eventTitleRequired());
        QCOMPARE(l.notificationsTitle(), l.settingsNotifications());
        QCOMPARE(l.canonicalLocale(), QStringLiteral("en"));
    }

    // Zero is not treated alike everywhere: the chat and live texts drop the number and give just
    // "Chat" and "Live", while aiStepsDone(0) uses the plural, "0 steps". Large numbers are
    // written without separators.
    void countedTexts_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        const AppLocalizations &l = en();
        QTest::newRow("chat unread 0") << l.callChatUnread(0) << "Chat";
        QTest::newRow("chat unread 1") << l.callChatUnread(1) << "Chat, 1 unread message";
        QTest::newRow("chat unread 2") << l.callChatUnread(2) << "Chat, 2 unread messages";
        QTest::newRow("no grouping")
            << l.callChatUnread(1000000) << "Chat, 1000000 unread messages";
        QTest::newRow("live 0") << l.transcriptLiveStatus(0) << "Live";
        QTest::newRow("live 1") << l.transcriptLiveStatus(1)
                                << QString::fromUtf8("Live \u00b7 1 line");
        QTest::newRow("live 7") << l.transcriptLiveStatus(7)
                                << QString::fromUtf8("Live \u00b7 7 lines");
        QTest::newRow("bell 1") << l.notificationsBellUnread(1) << "Notifications, 1 unread";
        QTest::newRow("waiting 1") << l.eventWaitingToSign(1) << "1 waiting to sign";
        QTest::newRow("sidebar 1") << l.homeSidebarUnread(1) << "1 unread";
        QTest::newRow("hours 1") << l.actorMenuMuteHours(1) << "1 hour";
        QTest::newRow("hours 8") << l.actorMenuMuteHours(8) << "8 hours";
        QTest::newRow("days 1") << l.actorMenuMuteDays(1) << "1 day";
        QTest::newRow("days 7") << l.actorMenuMuteDays(7) << "7 days";
        QTest::newRow("steps 0") << l.aiStepsDone(0) << "0 steps";
        // The text argument comes before the count, and only the count chooses between "person"
        // and "people".
        QTest::newRow("status line 1")
            << l.callStatusLine("12:04", 1) << QString::fromUtf8("12:04 \u00b7 1 person");
        QTest::newRow("status line 3")
            << l.callStatusLine("Live", 3) << QString::fromUtf8("Live \u00b7 3 people");
    }
    void countedTexts()
    {
        QFETCH(QString, got);
        QTEST(got, "expected");
    }

    // Values are inserted exactly as given. In the "single pass" row the first value is itself
    // "{1}"; if inserted text were scanned again, the result would end in "until x, x".
    void valuedTexts_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        const AppLocalizations &l = en();
        QTest::newRow("level") << l.callAudioLevelValue(3, 5) << "3 of 5";
        QTest::newRow("two texts") << l.notificationsOffUntilDate("May 3", "10:00")
                                   << "Notifications are off until May 3, 10:00";
        QTest::newRow("quotes") << l.linkedLinkFailed("Plan") << "Could not link \"Plan\"";
        QTest::newRow("percent") << l.callInfoLoss("1.5") << "loss 1.5%";
        QTest::newRow("minutes") << l.notificationsMinutesAgo(5) << "5m ago";
        QTest::newRow("negative") << l.callQueuePosition(-3) << "Queue position -3";
        // The space before "viewed" belongs to the text and stays even when the name is empty.
        QTest::newRow("empty argument") << l.messageViewed("") << " viewed";
        // Inserted text is never scanned again for placeholders.
        QTest::newRow("single pass")
            << l.notificationsOffUntilDate("{1}", "x") << "Notifications are off until {1}, x";
        // Neither trimmed nor escaped: the text's own space and the argument's leading one give
        // two spaces after "to".
        QTest::newRow("untouched argument")
            << l.chatReplyTo(" <b>Ann</b> ") << "Reply to  <b>Ann</b> ";
    }
    void valuedTexts()
    {
        QFETCH(QString, got);
        QTEST(got, "expected");
    }

    // The kind selects the verb. Only the part after the last dot is compared, so
    // "ReactionType.reject" reads as "reject". The comparison is case-sensitive, and whatever
    // matches no case, such as "rate", "Sign" or an empty string, gets "react to".
    void selectRule_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("failed");
        QTest::addColumn<QString>("offline");
        QTest::newRow("sign") << "sign"
                              << "Could not sign the event: boom"
                              << "Could not sign the event: no connection to the server";
        QTest::newRow("done") << "done"
                              << "Could not mark as done the event: boom"
                              << "Could not mark as done the event: no connection to the server";
        QTest::newRow("reject") << "reject"
                                << "Could not reject the event: boom"
                                << "Could not reject the event: no connection to the server";
        QTest::newRow("no case") << "rate"
                                 << "Could not react to the event: boom"
                                 << "Could not react to the event: no connection to the server";
        QTest::newRow("after last dot")
            << "ReactionType.reject"
            << "Could not reject the event: boom"
            << "Could not reject the event: no connection to the server";
        QTest::newRow("case-sensitive")
            << "Sign"
            << "Could not react to the event: boom"
            << "Could not react to the event: no connection to the server";
        QTest::newRow("empty") << ""
                               << "Could not react to the event: boom"
                               << "Could not react to the event: no connection to the server";
    }
    void selectRule()
    {
        QFETCH(QString, kind);
        QTEST(en().eventReactionFailed(kind, "boom"), "failed");
        QTEST(en().eventReactionFailedOffline(kind), "offline");
    }

    // An alias is a second name for another key's text, and it works both as a method and through
    // textByName().
    void aliasesReachTheirKeys()
    {
        const AppLocalizations &l = en();
        QCOMPARE(l.homeRowUntitled(), QStringLiteral("(Untitled)"));
        QCOMPARE(l.homeMenuStar(), l.actorRowStar());
        QCOMPARE(l.accessConfirmRemove(), QStringLiteral("Remove"));
        QCOMPARE(l.textByName(u"homeMenuCopyLink"), l.actorRowCopyLink());
        QCOMPARE(l.textByName(u"homeTabEvents"), QStringLiteral("Events"));
        // A null string marks a name that cannot be read this way, either because it is unknown or
        // because its text takes parameters.
        QVERIFY(l.textByName(u"noSuchKey").isNull());
        QVERIFY(l.textByName(u"aiGreeting").isNull()); // has parameters
        // Runs over the whole alias table, so an alias that leads to no fixed text fails here.
        for (int a = 0; a < l10n::kAliasCount; ++a)
            QVERIFY(!l.textByName(QString::fromLatin1(l10n::kAliases[a].name)).isEmpty());
    }

    // Every locale marked incomplete that falls back to English shows the
    // English text for each fixed-text key it leaves out.
    void incompleteLocaleFallsBackKeyByKey()
    {
        int checked = 0;
        for (int l = 1; l < l10n::kLocaleCount; ++l) {
            const l10n::RawLocale &raw = l10n::kLocales[l];
            // A locale with a parent of its own fills its gaps from that parent first, so
            // comparing it directly with English would be wrong.
            if (raw.complete || raw.parent != -1)
                continue;
            const AppLocalizations &loc = ZelL10n::of(ZelLocale::fromName(raw.tag));
            QCOMPARE(loc.canonicalLocale(), QString::fromLatin1(raw.canonical));
            const std::set<int> own = ownKeys(raw.tag);
            // A locale marked incomplete must really lack at least one key.
            QVERIFY(own.size() < 697);
            for (int k = 0; k < l10n::kKeyCount; ++k) {
                if (l10n::kKeys[k].kind != l10n::KeyKind::Plain || own.count(k))
                    continue;
                const QString name = QString::fromLatin1(l10n::kKeys[k].name);
                QCOMPARE(loc.textByName(name), en().textByName(name));
            }
            // A counted text must come out as well, whether the locale has it or inherits it.
            QCOMPARE(loc.callChatUnread(1).isEmpty(), false);
            ++checked;
        }
        // Without this a run that compared nothing would count as a pass.
        if (checked == 0)
            QSKIP("every locale is complete");
    }

    // The plural categories of small counts the catalogue holds for each
    // locale are those of the locale's own rules.
    void smallCountsTakeTheLocalesRules()
    {
        // The position is the digit stored in smallCounts: '0' means zero, '1' one, and so on up
        // to '5' for other. In English a count of 1 is stored as '1' and a count of 0 as '5'.
        // Reordering the names would break the comparison.
        static const char16_t *const names[] = {u"zero", u"one", u"two", u"few", u"many", u"other"};
        for (int l = 0; l < l10n::kLocaleCount; ++l) {
            const l10n::RawLocale &raw = l10n::kLocales[l];
            UErrorCode status = U_ZERO_ERROR;
            // forLocale() hands over a new object that the caller must delete, hence the
            // unique_ptr.
            std::unique_ptr<icu::PluralRules> rules(
                icu::PluralRules::forLocale(icu::Locale(raw.canonical), status));
            QVERIFY2(U_SUCCESS(status), raw.tag);
            // One digit per count, checked before the loop below indexes the string.
            QCOMPARE(qstrlen(raw.smallCounts), size_t(l10n::kSmallCounts));
            for (int n = 0; n < l10n::kSmallCounts; ++n) {
                const int held = raw.smallCounts[n] - '0';
                // Has to come before held is used as an index into names.
                QVERIFY2(held >= 0 && held < 6, raw.tag);
                if (rules->select(int32_t(n)) != icu::UnicodeString(names[held]))
                    QFAIL(qPrintable(QStringLiteral("%1: %2 is not %3")
                                         .arg(QString::fromLatin1(raw.tag))
                                         .arg(n)
                                         .arg(QString::fromUtf16(names[held]))));
            }
        }
    }

    // A complete locale other than zh_Hant answers every key with its own text.
    void completeLocaleHasEveryKeyOfItsOwn()
    {
        for (int l = 1; l < l10n::kLocaleCount; ++l) {
            const l10n::RawLocale &raw = l10n::kLocales[l];
            if (!raw.complete || qstrcmp(raw.tag, "zh_Hant") == 0)
                continue;
            // The set holds no duplicates, so having as many entries as there are keys means that
            // none is missing.
            QVERIFY2(int(ownKeys(raw.tag).size()) == l10n::kKeyCount, raw.tag);
        }
        // German is the spot check that a complete locale's texts really reach the caller, for a
        // plain and for a counted text.
        const AppLocalizations &de = ZelL10n::of(ZelLocale::fromName("de"));
        QVERIFY(l10n::kLocales[localeIndex("de")].complete);
        QCOMPARE(de.commonCancel(), QStringLiteral("Abbrechen"));
        QCOMPARE(de.callChatUnread(2), QStringLiteral("Chat, 2 ungelesene Nachrichten"));
    }

    // Splits the plain keys by whether the traditional script has its own text. Those it has are
    // only counted; the others must read as in zh, and also as in English when zh lacks them too.
    void traditionalChineseFallsBackToSimplified()
    {
        const AppLocalizations &zh = ZelL10n::of(ZelLocale::fromName("zh"));
        const AppLocalizations &hant = ZelL10n::of(ZelLocale::fromName("zh-Hant"));
        const std::set<int> zhKeys = ownKeys("zh");
        const std::set<int> hantKeys = ownKeys("zh_Hant");
        int sharedChecked = 0, ownChecked = 0;
        for (int k = 0; k < l10n::kKeyCount; ++k) {
            if (l10n::kKeys[k].kind != l10n::KeyKind::Plain)
                continue;
            const QString name = QString::fromLatin1(l10n::kKeys[k].name);
            if (hantKeys.count(k)) {
                ++ownChecked;
                continue;
            }
            // A key the traditional script leaves out reads as in zh, and in
            // English where zh has none either.
            QCOMPARE(hant.textByName(name), zh.textByName(name));
            if (!zhKeys.count(k))
                QCOMPARE(hant.textByName(name), en().textByName(name));
            else
                ++sharedChecked;
        }
        // Both groups must occur, or the loop would have proved nothing about the fallback or
        // about the script's own texts.
        QVERIFY(sharedChecked > 0);
        QVERIFY(ownChecked > 0);
        // The language's own name must not be inherited, or the two scripts could not be told
        // apart by it.
        QVERIFY(hant.languageCurrent() != zh.languageCurrent());
    }

    // Counted texts of the other languages, under their own plural rules.
    void countedTextsOfOtherLanguages_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        const AppLocalizations &lv = ZelL10n::of(ZelLocale::fromName("lv"));
        const AppLocalizations &ro = ZelL10n::of(ZelLocale::fromName("ro"));
        const AppLocalizations &sl = ZelL10n::of(ZelLocale::fromName("sl"));
        QTest::newRow("lv 0") << lv.callChatUnread(0) << QString::fromUtf8("Tērzēšana");
        // The Latvian zero category also holds 10 and 11; the label form names no count.
        QTest::newRow("lv 10") << lv.callChatUnread(10)
                               << QString::fromUtf8("Tērzēšana, nelasīti: 10");
        QTest::newRow("lv 11") << lv.callChatUnread(11)
                               << QString::fromUtf8("Tērzēšana, nelasīti: 11");
        QTest::newRow("lv 21") << lv.callChatUnread(21)
                               << QString::fromUtf8("Tērzēšana, nelasīti: 21");
        // 30 is in the Latvian zero category because it ends in 0, yet the text must still show
        // the number.
        QTest::newRow("lv counted zero 30")
            << lv.chatMembers(30) << QString::fromUtf8("30 dalībnieku");
        QTest::newRow("ro 0") << ro.callChatUnread(0) << "Chat";
        QTest::newRow("ro 1") << ro.callChatUnread(1) << "Chat, 1 mesaj necitit";
        // Romanian adds "de" depending on the last two digits: 19 still takes "mesaje", while 20
        // takes "de mesaje". The rows with 1019 and 1020 repeat this boundary for large numbers.
        QTest::newRow("ro 19") << ro.callChatUnread(19) << "Chat, 19 mesaje necitite";
        QTest::newRow("ro 20") << ro.callChatUnread(20) << "Chat, 20 de mesaje necitite";
        // Beyond the catalogue's table of small counts the rules are asked.
        QTest::newRow("ro 1019") << ro.callChatUnread(1019) << "Chat, 1019 mesaje necitite";
        QTest::newRow("ro 1020") << ro.callChatUnread(1020) << "Chat, 1020 de mesaje necitite";
        QTest::newRow("lv 1010") << lv.callChatUnread(1010)
                                 << QString::fromUtf8("Tērzēšana, nelasīti: 1010");
        // Slovenian has a dual that also goes by the last two digits: 102 ends in 02 and takes
        // "osebi", while 5 takes the general form "oseb".
        QTest::newRow("sl 102") << sl.callStatusLine("5 min", 102)
                                << QString::fromUtf8("5 min \u00b7 102 osebi");
        QTest::newRow("sl 5") << sl.callStatusLine("5 min", 5)
                              << QString::fromUtf8("5 min \u00b7 5 oseb");
    }
    void countedTextsOfOtherLanguages()
    {
        QFETCH(QString, got);
        QTEST(got, "expected");
    }

    // A hyphen becomes an underscore and a region in letters is put in upper case, so "pt-br"
    // gives "pt_BR". Three-letter languages and numeric regions are kept, and names already in
    // this form come back unchanged.
    void canonicalNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en"
                            << "en";
        QTest::newRow("fil") << "fil"
                             << "fil";
        QTest::newRow("zh_Hant") << "zh_Hant"
                                 << "zh_Hant";
        QTest::newRow("pt-br") << "pt-br"
                               << "pt_BR";
        QTest::newRow("fil-ph") << "fil-ph"
                                << "fil_PH";
        QTest::newRow("es-419") << "es-419"
                                << "es_419";
    }
    void canonicalNames()
    {
        QFETCH(QString, name);
        QTEST(l10n::canonicalLocaleName(name), "expected");
    }
};

// Nothing here needs a window, so the tests run with a core application and without a display.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
