/*
 * Runs the localisation generator as a separate process on deliberately altered catalogues and
 * checks its exit code, its output and the header it writes. A test builds a DataCopy, a temporary
 * directory with the real JSON data and check tables, edits it through the helpers and then calls
 * run(). The edits go straight to disk, so their order matters: makeComplete() replaces the keys
 * of a locale and empties its check tables, and has to come before a test's own change. Tests of
 * single texts then look for the exact error message, as one change may cause several errors. The
 * last but one test runs the report program instead and needs no copy.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A copy of the real catalogue data and check tables that a test may break.
class DataCopy
{
public:
    // The directory "out" starts empty, so a test can take a missing header there as proof that a
    // failed run wrote none.
    DataCopy()
    {
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("data"));
        root.mkpath(QStringLiteral("checks"));
        root.mkpath(QStringLiteral("out"));
        for (const auto &[from, to] :
             {std::pair{QStringLiteral(L10N_DATA_DIR), QStringLiteral("data")},
              std::pair{QStringLiteral(L10N_CHECKS_DIR), QStringLiteral("checks")}}) {
            // Only the *.json files directly in the source directory are copied; the originals are
            // never written to.
            const QDir source(from);
            for (const QString &name : source.entryList({QStringLiteral("*.json")}, QDir::Files))
                QFile::copy(source.filePath(name), root.filePath(to + u'/' + name));
        }
    }

    // The document is returned by value. A change to it reaches the generator only after write()
    // has stored it again.
    QJsonObject read(const QString &locale) const
    {
        return readFile(QStringLiteral("data/") + locale);
    }
    // This replaces the whole file, so a caller must pass on the fields it did not change. A
    // document read before another helper's edit and written after it would undo that edit.
    void write(const QString &locale, const QJsonObject &doc)
    {
        writeFile(QStringLiteral("data/") + locale, doc);
    }
    QJsonObject readChecks(const QString &locale) const
    {
        return readFile(QStringLiteral("checks/") + locale);
    }
    void writeChecks(const QString &locale, const QJsonObject &doc)
    {
        writeFile(QStringLiteral("checks/") + locale, doc);
    }
    // Empties one check table of a locale.
    void clearCheckTable(const QString &locale, const QString &table)
    {
        // The table stays in the file as an empty array, and the other fields, such as the locale
        // tag, are kept.
        QJsonObject doc = readChecks(locale);
        doc.insert(table, QJsonArray());
        writeChecks(locale, doc);
    }
    // Empties the four check tables of a locale.
    void clearChecks(const QString &locale)
    {
        for (const char *table : {"quotedTexts", "examples", "formSets", "equalToEnglish"})
            clearCheckTable(locale, QLatin1String(table));
    }
    // Leaves out the stated form set of one key, so a test can give the key other
    // forms of the language without meeting the translation's own table.
    void dropFormSet(const QString &locale, const QString &key)
    {
        // Each row that names the key is left out; the others keep their order. If no row names
        // it, the table is written back as it was.
        QJsonObject doc = readChecks(locale);
        QJsonArray kept;
        for (const QJsonValue &row : doc.value(u"formSets").toArray())
            if (row.toObject().value(u"key").toString() != key)
                kept.append(row);
        doc.insert(QStringLiteral("formSets"), kept);
        writeChecks(locale, doc);
    }
    void addCheckRow(const QString &locale, const QString &table, const QJsonObject &row)
    {
        // The row goes to the end. After clearChecks() or makeComplete() it is therefore the first
        // of its table, which is why the expected messages speak of "row 1". A table that is
        // absent counts as empty and is created.
        QJsonObject doc = readChecks(locale);
        QJsonArray rows = doc.value(table).toArray();
        rows.append(row);
        doc.insert(table, rows);
        writeChecks(locale, doc);
    }
    void setKey(const QString &locale, const QString &key, const QJsonValue &value)
    {
        // The nested object is a copy, so the changed keys must be put back into the document
        // before it is written. An existing key is replaced and an unknown one added, which the
        // test of "noSuchKey" uses.
        QJsonObject doc = read(locale);
        QJsonObject keys = doc.value(u"keys").toObject();
        keys.insert(key, value);
        doc.insert(QStringLiteral("keys"), keys);
        write(locale, doc);
    }
    // A key the locale does not have is no error; the file then keeps its content.
    void removeKey(const QString &locale, const QString &key)
    {
        QJsonObject doc = read(locale);
        QJsonObject keys = doc.value(u"keys").toObject();
        keys.remove(key);
        doc.insert(QStringLiteral("keys"), keys);
        write(locale, doc);
    }

    // Marks a locale complete and gives it a text of its own for every key: the
    // English text with the case of each Latin letter swapped (the product name
    // and the blanks, line breaks, ellipses and placeholders stay), with French
    // blanks before ":", "!" and "?". Its check tables are emptied, as they
    // describe the real texts. Such a locale meets every check, so a test that
    // breaks one text sees that check alone fail.
    void makeComplete(const QString &locale)
    {
        clearChecks(locale);
        // The keys come from the English catalogue, so the locale gets exactly the English ones,
        // and whatever it defined before is dropped.
        const QJsonObject en = read(QStringLiteral("en")).value(u"keys").toObject();
        QJsonObject keys;
        for (auto it = en.begin(); it != en.end(); ++it) {
            const QJsonValue v = it.value();
            // English writes a key as a plain text, as an object with "text", or as an object with
            // "forms" or "cases". A locale's file has only the text or the bare variants, so the
            // wrapper is taken off: {"forms": {"one": "1 member", "other": "{0} members"}} becomes
            // {"one": "1 MEMBER", "other": "{0} MEMBERS"}.
            if (v.isString()) {
                keys.insert(it.key(), translate(locale, v.toString()));
                continue;
            }
            const QJsonObject o = v.toObject();
            if (o.contains(u"text")) {
                keys.insert(it.key(), translate(locale, o.value(u"text").toString()));
                continue;
            }
            // An object without "text" and "forms" is a choice text, and its variants are then
            // taken from "cases".
            const QJsonObject variants =
                o.value(o.contains(u"forms") ? u"forms" : u"cases").toObject();
            QJsonObject out;
            for (auto f = variants.begin(); f != variants.end(); ++f)
                out.insert(f.key(), translate(locale, f.value().toString()));
            keys.insert(it.key(), out);
        }
        // Reading the locale's own document keeps its fields other than "complete" and "keys".
        QJsonObject doc = read(locale);
        doc.insert(QStringLiteral("complete"), true);
        doc.insert(QStringLiteral("keys"), keys);
        write(locale, doc);
    }

    // Runs the generator; returns its exit code and fills its output.
    int run(QString *out, QString *err) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // If the generator is built with AddressSanitizer, a leak report at exit would change the
        // exit code and write to the error output, and the tests compare both. An ASAN_OPTIONS
        // value from the caller's environment is replaced for this process.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        // The arguments are positional: data, checks, then output directory.
        p.start(QStringLiteral(L10N_GEN_PATH),
                {m_dir.filePath(QStringLiteral("data")), m_dir.filePath(QStringLiteral("checks")),
                 m_dir.filePath(QStringLiteral("out"))});
        // The exit code and the full output are there only once the process has ended. Both
        // strings are assigned, not appended to, so a test can reuse them for its next run.
        p.waitForFinished(60000);
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    // Unlike the names given to readFile and writeFile, this one needs its extension.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    // The name is relative to the temporary directory and comes without ".json". Content that is
    // not a JSON object reads as an empty object.
    QJsonObject readFile(const QString &name) const
    {
        QFile f(m_dir.filePath(name + QStringLiteral(".json")));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // Truncating matters when the new document is shorter than the old one, whose tail would
    // otherwise remain and break the JSON.
    void writeFile(const QString &name, const QJsonObject &doc)
    {
        QFile f(m_dir.filePath(name + QStringLiteral(".json")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QJsonDocument(doc).toJson());
    }

    // Works through the text one character at a time. "Search Zelvaro" becomes "sEARCH Zelvaro",
    // and for French "Error: {0}" becomes "eRROR : {0}". Placeholders survive because digits and
    // braces are no letters.
    static QString translate(const QString &locale, const QString &english)
    {
        QString out;
        for (qsizetype i = 0; i < english.size(); ++i) {
            // Near the end mid() returns fewer than seven characters, which cannot equal the name.
            // After a match, i moves on by 6 here and by 1 in the loop, so the seven letters are
            // skipped and keep their case.
            if (english.mid(i, 7).compare(u"zelvaro", Qt::CaseInsensitive) == 0) {
                out += english.mid(i, 7);
                i += 6;
                continue;
            }
            const QChar c = english.at(i);
            // The blank is added only if something stands before the mark and does not already end
            // in a space. A mark at the start of a text gets none.
            if (locale == u"fr" && (c == u':' || c == u'!' || c == u'?') && !out.isEmpty() &&
                !out.back().isSpace())
                out += u' ';
            // Only ASCII letters are swapped, so the ellipsis and other special characters stay as
            // the checks expect them.
            if (c.unicode() < 128 && c.isLetter())
                out += c.isUpper() ? c.toLower() : c.toUpper();
            else
                out += c;
        }
        // A text without Latin letters gets a mark of its own, or it would read as English.
        if (out == english)
            out.prepend(u'\u00B7');
        return out;
    }

    // The directory and its content are deleted with the object, so no test sees the changes of
    // another.
    QTemporaryDir m_dir;
};

// The values are read as UTF-8 because many hold accented or non-Latin letters; the form names are
// plain ASCII.
QJsonObject forms(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QJsonObject o;
    for (const auto &[k, v] : list)
        o.insert(QLatin1String(k), QString::fromUtf8(v));
    return o;
}

} // namespace

class TestL10nGen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realDataGenerates()
    {
        DataCopy data;
        QString out, err;
        QCOMPARE(data.run(&out, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // The generator prints a line for a locale that is incomplete. These checks therefore
        // demand that German and Traditional Chinese are complete in the real data, and that
        // English gets no line at all.
        QVERIFY(!out.contains(QStringLiteral("l10n: de incomplete")));
        QVERIFY(!out.contains(QStringLiteral("l10n: zh_Hant incomplete")));
        QVERIFY(!out.contains(QStringLiteral("l10n: en ")));
        QFile header(data.path(QStringLiteral("out/app_localizations.h")));
        QVERIFY(header.open(QIODevice::ReadOnly));
        const QByteArray h = header.readAll();
        // The three texts cover one case each: a regional class derived from its language's class,
        // a parameter that keeps its name, and an accessor that only forwards to another key's.
        QVERIFY(h.contains("class AppLocalizationsZhHant : public AppLocalizationsZh"));
        QVERIFY(h.contains("QString aiGreeting(const QString &name) const"));
        QVERIFY(h.contains("QString homeRowUntitled() const { return actorUntitled(); }"));
        QVERIFY(QFile::exists(data.path(QStringLiteral("out/app_localizations_tables.cpp"))));

        // An incomplete traditional catalogue falls back to the simplified one.
        QJsonObject hant = data.read(QStringLiteral("zh_Hant"));
        // Only the flag changes and the keys stay. The generator must still succeed and now name
        // zh as the source of the other texts.
        hant.insert(QStringLiteral("complete"), false);
        data.write(QStringLiteral("zh_Hant"), hant);
        QCOMPARE(data.run(&out, &err), 0);
        QVERIFY(out.contains(QStringLiteral("l10n: zh_Hant incomplete")));
        QVERIFY(out.contains(QStringLiteral("the rest from zh")));
    }

    void brokenDataFails_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        // "Hallo {1}!" also leaves out {0}, so the generator may report more than this. The test
        // looks for the message within the error output and does not compare the whole.
        QTest::newRow("undeclared placeholder")
            << "de"
            << "aiGreeting" << QJsonValue("Hallo {1}!")
            << "locale de, key aiGreeting: undeclared placeholder {1}";
        QTest::newRow("unused placeholder")
            << "de"
            << "aiGreeting" << QJsonValue("Hallo!")
            << "locale de, key aiGreeting: parameter {0} (name) is never written";
        // Placeholders are numbered, so a parameter's name between braces is not accepted, even
        // where it is the right name.
        QTest::newRow("named placeholder")
            << "de"
            << "aiGreeting" << QJsonValue("Hallo {name}!")
            << "locale de, key aiGreeting: a \"{\" that opens no placeholder";
        QTest::newRow("placeholder in a fixed text")
            << "fr"
            << "commonOk" << QJsonValue("OK {0}")
            << "locale fr, key commonOk: undeclared placeholder {0}";
        QTest::newRow("few in German")
            << "de"
            << "chatMembers"
            << QJsonValue(forms({{"one", "{0} Mitglied"},
                                 {"few", "{0} Mitglieder"},
                                 {"other", "{0} Mitglieder"}}))
            << "locale de, key chatMembers: plural form \"few\" does not exist in this language";
        // "many" is refused for Japanese, while formsEachLanguageHas shows that "zero" and "one"
        // are accepted there.
        QTest::newRow("many in Japanese")
            << "ja"
            << "chatMembers" << QJsonValue(forms({{"many", "{0}"}, {"other", "{0} 人"}}))
            << "locale ja, key chatMembers: plural form \"many\" does not exist in this language";
        QTest::newRow("no other form")
            << "de"
            << "chatMembers" << QJsonValue(forms({{"one", "{0} Mitglied"}}))
            << "locale de, key chatMembers: a counted text needs an other form";
        // A choice text is written as an object like a counted one, but its variants are cases,
        // and it too must have "other" to fall back on.
        QTest::newRow("choice without other")
            << "de"
            << "eventReactionFailedOffline" << QJsonValue(forms({{"sign", "Fehler"}}))
            << "locale de, key eventReactionFailedOffline: a choice text needs an other case";
        QTest::newRow("unknown key") << "de"
                                     << "noSuchKey" << QJsonValue("x")
                                     << "locale de, key noSuchKey: not a key of the catalogue";
        QTest::newRow("text for a counted key")
            << "de"
            << "chatMembers" << QJsonValue("{0} Mitglieder")
            << "locale de, key chatMembers: expected an object of plural forms";
        QTest::newRow("object for a fixed text")
            << "de"
            << "commonOk" << QJsonValue(forms({{"other", "OK"}}))
            << "locale de, key commonOk: expected a text";
    }
    void brokenDataFails()
    {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        DataCopy data;
        data.setKey(locale, key, value);
        QString out, err;
        // The exact code 1 is expected, so a crash or a failed start with another code does not
        // pass for a reported error.
        QCOMPARE(data.run(&out, &err), 1);
        QVERIFY2(err.contains(message), qPrintable(err));
        // The output directory was empty before the run, so the missing header shows that bad data
        // stops the generator before it writes one.
        QVERIFY(!QFile::exists(data.path(QStringLiteral("out/app_localizations.h"))));
    }

    void formsEachLanguageHas_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QJsonValue>("value");
        // The form "one" may write its number as a digit of its own instead of {0}, which would be
        // an unused placeholder in a text without forms.
        QTest::newRow("cs few and many") << "cs"
                                         << QJsonValue(forms({{"one", "1 člen"},
                                                              {"few", "{0} členové"},
                                                              {"many", "{0} člena"},
                                                              {"other", "{0} členů"}}));
        // Hebrew takes "few" here, although German refuses the same form. The form "one" may leave
        // the number out altogether.
        QTest::newRow("he few stands for two")
            << "he" << QJsonValue(forms({{"one", "x"}, {"few", "{0} y"}, {"other", "{0} z"}}));
        QTest::newRow("ja zero and one exact")
            << "ja" << QJsonValue(forms({{"zero", "なし"}, {"one", "1 人"}, {"other", "{0} 人"}}));
        QTest::newRow("sl two") << "sl"
                                << QJsonValue(forms({{"one", "{0} član"},
                                                     {"two", "{0} člana"},
                                                     {"few", "{0} člani"},
                                                     {"other", "{0} članov"}}));
    }
    void formsEachLanguageHas()
    {
        QFETCH(QString, locale);
        QFETCH(QJsonValue, value);
        DataCopy data;
        // The language's rules are under test, not the forms a finished translation
        // states for the key: a complete locale would hold these test forms against them.
        data.setKey(locale, QStringLiteral("chatMembers"), value);
        // The form set lies in the check tables and the text in the data, so both files have to
        // change before the run.
        data.dropFormSet(locale, QStringLiteral("chatMembers"));
        QString out, err;
        QCOMPARE(data.run(&out, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }

    void completeLocaleNeedsEveryKey()
    {
        DataCopy data;
        QJsonObject de = data.read(QStringLiteral("de"));
        // The flag is set here so that the test does not depend on the state of the real
        // catalogue. The document must be written before removeKey(), or the older copy would
        // bring "accessAdd" back.
        de.insert(QStringLiteral("complete"), true);
        data.write(QStringLiteral("de"), de);
        data.removeKey(QStringLiteral("de"), QStringLiteral("accessAdd"));
        QString out, err;
        QCOMPARE(data.run(&out, &err), 1);
        QVERIFY(err.contains(
            QStringLiteral("locale de, key accessAdd: missing from a locale marked complete")));
        // The traditional script leaves only the texts it shares with the
        // simplified one to zh; every other key is its own.
        DataCopy hant;
        // The variable is called zh but holds the zh_Hant document.
        QJsonObject zh = hant.read(QStringLiteral("zh_Hant"));
        zh.insert(QStringLiteral("complete"), true);
        hant.write(QStringLiteral("zh_Hant"), zh);
        hant.removeKey(QStringLiteral("zh_Hant"), QStringLiteral("accessAdd"));
        QCOMPARE(hant.run(&out, &err), 1);
        QVERIFY(err.contains(QStringLiteral(
            "locale zh_Hant, key accessAdd: missing from a locale marked complete")));
        // Both keys are absent from zh_Hant and take their text from zh, so their absence must not
        // be reported.
        QVERIFY(!err.contains(QStringLiteral("key listYesterday: missing")));
        QVERIFY(!err.contains(QStringLiteral("key commonCancel: missing")));
    }

    // A locale that gives every key a text of its own and meets every rule builds.
    void completeLocalesPass_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("German") << "de";
        QTest::newRow("French") << "fr";
        QTest::newRow("Arabic") << "ar";
        QTest::newRow("Czech") << "cs";
        QTest::newRow("Japanese") << "ja";
        QTest::newRow("Ukrainian") << "uk";
    }
    void completeLocalesPass()
    {
        QFETCH(QString, locale);
        DataCopy data;
        // This also empties the locale's check tables, so only the generator's own rules judge the
        // texts.
        data.makeComplete(locale);
        // Another locale left incomplete is still reported beside the complete one.
        QJsonObject other = data.read(QStringLiteral("pl"));
        // Polish is not among the locales of the data rows, so clearing its flag cannot undo
        // makeComplete().
        other.insert(QStringLiteral("complete"), false);
        data.write(QStringLiteral("pl"), other);
        QString out, err;
        QCOMPARE(data.run(&out, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // The line for Polish must be there and the one for the tested locale must not, which
        // shows that each locale is judged by its own flag.
        QVERIFY(!out.contains(QStringLiteral("l10n: ") + locale + QStringLiteral(" incomplete")));
        QVERIFY(out.contains(QStringLiteral("l10n: pl incomplete")));
    }

    // zh_Hant takes exactly 77 keys from zh: defining one of them fails, and
    // without them the traditional catalogue is complete with 620 keys of its own.
    void completeTraditionalChinese()
    {
        DataCopy data;
        // makeComplete() gives zh_Hant all 697 keys of the English catalogue, including those it
        // must take from zh. The first run has to report these 77, and 697 - 77 = 620 remain.
        data.makeComplete(QStringLiteral("zh_Hant"));
        QString out, err;
        QCOMPARE(data.run(&out, &err), 1);
        static const QRegularExpression inherited(
            QStringLiteral("locale zh_Hant, key (\\w+): defines a key that takes the text of zh"));
        QStringList keys;
        for (auto it = inherited.globalMatch(err); it.hasNext();)
            keys << it.next().captured(1);
        // The keys to remove are read from the errors. The fixed count notices when a key joins or
        // leaves the inherited set, and the three names below check samples on both sides of it.
        QCOMPARE(keys.size(), 77);
        QVERIFY(keys.contains(QStringLiteral("listYesterday")));
        QVERIFY(keys.contains(QStringLiteral("meetingLowerHand")));
        QVERIFY(!keys.contains(QStringLiteral("commonRetry")));
        for (const QString &key : keys)
            data.removeKey(QStringLiteral("zh_Hant"), key);
        QCOMPARE(data.read(QStringLiteral("zh_Hant")).value(u"keys").toObject().size(), 620);
        // The search chips and the notification centre's titles read as the
        // home and list texts they repeat, which this catalogue takes from zh.
        QCOMPARE(data.run(&out, &err), 1);
        // A key that repeats another must have the same text. Here the repeated text comes from
        // zh, while makeComplete() wrote case-swapped English into the key that repeats it, so the
        // two differ.
        static const QRegularExpression repeated(
            QStringLiteral("locale zh_Hant, key (\\w+): must read as the text of (\\w+)"));
        QMap<QString, QString> sameText;
        for (auto it = repeated.globalMatch(err); it.hasNext();) {
            const auto m = it.next();
            sameText.insert(m.captured(1), m.captured(2));
        }
        // The whole map is compared, so an additional pair fails the test just as a lost one does.
        QCOMPARE(sameText, (QMap<QString, QString>{{"notificationsTitle", "settingsNotifications"},
                                                   {"notificationsYesterday", "listYesterday"},
                                                   {"searchScopeChats", "homeTitleChats"},
                                                   {"searchScopeEvents", "homeTitleEvents"}}));
        // The texts are taken from the zh catalogue under the name of the repeated key:
        // "notificationsYesterday" gets the zh text of "listYesterday". For these keys a text
        // equal to zh is required, not a leftover.
        const QJsonObject zh = data.read(QStringLiteral("zh")).value(u"keys").toObject();
        for (auto it = sameText.begin(); it != sameText.end(); ++it)
            data.setKey(QStringLiteral("zh_Hant"), it.key(), zh.value(it.value()));
        QCOMPARE(data.run(&out, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));

        // One inherited key given back fails alone, even with the text zh gives it.
        data.setKey(QStringLiteral("zh_Hant"), QStringLiteral("listYesterday"),
                    zh.value(QStringLiteral("listYesterday")));
        QCOMPARE(data.run(&out, &err), 1);
        // Here the complete error output is compared, not searched, so a second error would fail
        // the test.
        QCOMPARE(err.trimmed(),
                 QStringLiteral("l10n_gen: error: locale zh_Hant, key listYesterday: defines a "
                                "key that takes the text of zh in this locale"));
    }

    // Each check rejects one broken text of a locale that is complete otherwise.
    void checksRejectCompleteLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("English leftover")
            << "de"
            << "commonOk" << QJsonValue("OK")
            << "locale de, key commonOk: the text equals the English text";
        // Each form is compared by itself. "1 人" passes, and the message names the form that does
        // not.
        QTest::newRow("English leftover in a plural form")
            << "ja"
            << "chatMembers" << QJsonValue(forms({{"one", "1 人"}, {"other", "{0} members"}}))
            << "locale ja, key chatMembers: the text (form other) equals the English text";
        QTest::newRow("direction mark")
            << "ar"
            << "aiGreeting" << QJsonValue(QString::fromUtf8("مرحبا \u200F{0}"))
            << "locale ar, key aiGreeting: holds a direction mark or isolate";
        QTest::newRow("isolate") << "ar"
                                 << "aiGreeting"
                                 << QJsonValue(QString::fromUtf8("مرحبا \u2068{0}\u2069"))
                                 << "locale ar, key aiGreeting: holds a direction mark or isolate";
        // The text ends in three separate full stops, which look like the ellipsis but are other
        // characters.
        QTest::newRow("three full stops for the ellipsis")
            << "de"
            << "homeSearchChatsHint" << QJsonValue("Chats suchen...")
            << "locale de, key homeSearchChatsHint: must end with the ellipsis character";
        // The English text has a line break in this place, and the German one runs on in a single
        // line.
        QTest::newRow("lost line break")
            << "de"
            << "accessDeniedBody"
            << QJsonValue("Sie haben keinen Zugriff auf diesen Akteur. Fordern Sie Zugriff an.")
            << "locale de, key accessDeniedBody: has another number of line breaks than the "
               "English text";
        QTest::newRow("trailing blank")
            << "de"
            << "commonSave" << QJsonValue("Speichern ")
            << "locale de, key commonSave: ends with a blank the English text lacks";
        QTest::newRow("leading blank")
            << "de"
            << "commonSave" << QJsonValue(" Speichern")
            << "locale de, key commonSave: begins with a blank the English text lacks";
        // The name must appear once. This row has it twice, and the next one not at all in Latin
        // letters.
        QTest::newRow("product name twice")
            << "de"
            << "searchIntroTitle" << QJsonValue("Zelvaro durchsuchen (Zelvaro)")
            << "locale de, key searchIntroTitle: must name Zelvaro exactly once, in Latin letters";
        QTest::newRow("product name transliterated")
            << "bg"
            << "searchIntroTitle" << QJsonValue("Търсене в Зелваро")
            << "locale bg, key searchIntroTitle: must name Zelvaro exactly once, in Latin letters";
        // The rule also works the other way: where the English text leaves the name out, a
        // translation may not add it.
        QTest::newRow("product name in another key")
            << "de"
            << "commonSave" << QJsonValue("In Zelvaro speichern")
            << "locale de, key commonSave: names Zelvaro where the English text does not";
        QTest::newRow("French colon without its blank")
            << "fr"
            << "eventActorIdLabel" << QJsonValue("ID de l'acteur: ")
            << "locale fr, key eventActorIdLabel: needs a blank before \":\", \"!\" and \"?\"";
        QTest::newRow("French question mark without its blank")
            << "fr"
            << "aiStarterToday" << QJsonValue("Qu'est-ce que j'ai au programme aujourd'hui?")
            << "locale fr, key aiStarterToday: needs a blank before";
        // The question has 58 characters, 13 more than allowed.
        QTest::newRow("long starter question")
            << "de"
            << "aiStarterTask"
            << QJsonValue("Erstelle für mich eine Aufgabe für morgen früh um neun Uhr")
            << "locale de, key aiStarterTask: a starter question of more than 45 characters";
        // Before this change the two keys agree, because makeComplete() swaps the case of the same
        // English text in both. Changing one of them breaks the pair.
        QTest::newRow("same-text key that differs")
            << "de"
            << "notificationsTitle" << QJsonValue("Mitteilungen")
            << "locale de, key notificationsTitle: must read as the text of settingsNotifications";
        // The same-text rule holds in every language, not only in the first group.
        QTest::newRow("same-text key that differs in Ukrainian")
            << "uk"
            << "searchScopeEvents" << QJsonValue(QString::fromUtf8("Заходи"))
            << "locale uk, key searchScopeEvents: must read as the text of homeTitleEvents";
        QTest::newRow("same-text key that differs in Korean")
            << "ko"
            << "searchHintChats" << QJsonValue(QString::fromUtf8("채팅 찾기…"))
            << "locale ko, key searchHintChats: must read as the text of homeSearchChatsHint";
    }
    void checksRejectCompleteLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        DataCopy data;
        // The broken text must be set after makeComplete(), which would otherwise overwrite it.
        data.makeComplete(locale);
        data.setKey(locale, key, value);
        QString out, err;
        QCOMPARE(data.run(&out, &err), 1);
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(!QFile::exists(data.path(QStringLiteral("out/app_localizations.h"))));

        // The same text in a locale still marked incomplete is counted, not fatal.
        QJsonObject doc = data.read(locale);
        // Nothing but the flag changes, so the second run shows that the flag alone decides
        // between an error and a counted finding.
        doc.insert(QStringLiteral("complete"), false);
        data.write(locale, doc);
        QCOMPARE(data.run(&out, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // The dot does not match a line break, so each match stays within one locale's line. From
        // "l10n: de incomplete, ...; findings 1:" it captures "de" and "1".
        static const QRegularExpression line(
            QStringLiteral("l10n: (\\w+) incomplete, .*; findings (\\d+):"));
        bool counted = false;
        for (auto it = line.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            // Once the locale's line has been found with at least one finding, the result stays
            // true for the remaining lines.
            counted = counted || (m.captured(1) == locale && m.captured(2).toInt() >= 1);
        }
        QVERIFY2(counted, qPrintable(out));
    }

    // The allow-list of texts equal to English: an entry lets a text pass unless
    // the key's texts must never read as English in that language.
    void allowList_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("message"); // empty: the build passes
        QTest::newRow("standard term with a reason")
            << "de"
            << "commonOk"
            << "OK"
            << QJsonObject{{"key", "commonOk"},
                           {"reason", "the German standard label of the button"}}
            << "";
        QTest::newRow("text the language shares with English")
            << "de"
            << "settingsVersion"
            << "Version" << QJsonObject{{"key", "settingsVersion"}} << "";
        // Only the form "zero" reads as English here, and the entry excuses that form by name.
        QTest::newRow("plural form")
            << "cs"
            << "callChatUnread"
            << "Chat" << QJsonObject{{"key", "callChatUnread"}, {"form", "zero"}} << "";
        // The entry matches the text and gives a reason, but for this key the list itself may not
        // be used in German.
        QTest::newRow("key whose texts all differ from English")
            << "de"
            << "commonCancel"
            << "Cancel" << QJsonObject{{"key", "commonCancel"}, {"reason", "short"}}
            << "checks/de.json, equalToEnglish, row 1: key commonCancel may not read as English in "
               "this language";
        // The key is listed for some other language. An entry holds only where the language is
        // allowed to share that word with English.
        QTest::newRow("listed for another language")
            << "de"
            << "devicesCamera"
            << "Camera" << QJsonObject{{"key", "devicesCamera"}}
            << "key devicesCamera may not read as English in this language";
        QTest::newRow("reason of two lines")
            << "de"
            << "commonOk"
            << "OK" << QJsonObject{{"key", "commonOk"}, {"reason", "one\ntwo"}}
            << "checks/de.json, equalToEnglish, row 1: \"reason\" must be one line of text";
        QTest::newRow("form the key has not")
            << "de"
            << "commonOk"
            << "OK" << QJsonObject{{"key", "commonOk"}, {"form", "other"}}
            << "checks/de.json, equalToEnglish, row 1: key commonOk has no form \"other\"";
        // Only the name of a real key is accepted; an alias such as this one is refused.
        QTest::newRow("alias name")
            << "de"
            << "commonOk"
            << "OK" << QJsonObject{{"key", "composerSend"}}
            << "checks/de.json, equalToEnglish, row 1: \"composerSend\" is not a key";
    }
    void allowList()
    {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QJsonObject, row);
        QFETCH(QString, message);
        DataCopy data;
        data.makeComplete(locale);
        QJsonValue value(text);
        // This key is a counted text and needs an object. Its completed forms are read back and
        // only "zero" is replaced, so that form alone equals the English text.
        if (key == u"callChatUnread") {
            QJsonObject f = data.read(locale).value(u"keys").toObject().value(key).toObject();
            f.insert(QStringLiteral("zero"), text);
            value = f;
        }
        data.setKey(locale, key, value);
        // makeComplete() has emptied the table, so this is its first row.
        data.addCheckRow(locale, QStringLiteral("equalToEnglish"), row);
        QString out, err;
        // An empty message stands for a build that passes. The search below then finds the empty
        // string in any output, so for those rows the exit code is what counts.
        QCOMPARE(data.run(&out, &err), message.isEmpty() ? 0 : 1);
        QVERIFY2(err.contains(message), qPrintable(err));
    }

    // The plural forms a locale states for a counted key must be exactly its forms.
    void statedFormSets_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QJsonArray>("stated");
        QTest::addColumn<bool>("passes");
        // "few" is stated but the text lacks it, so the sets differ even though "one" and "other"
        // agree.
        QTest::newRow("Czech few form missing")
            << "cs" << QJsonValue(forms({{"one", "{0} člen"}, {"other", "{0} členů"}}))
            << QJsonArray{"one", "few", "other"} << false;
        QTest::newRow("Czech set as stated")
            << "cs"
            << QJsonValue(
                   forms({{"one", "{0} člen"}, {"few", "{0} členové"}, {"other", "{0} členů"}}))
            << QJsonArray{"one", "few", "other"} << true;
        // Czech does have a form "many", as formsEachLanguageHas shows. It fails here only because
        // the stated set leaves it out, so the comparison works in both directions.
        QTest::newRow("Czech many beyond the set") << "cs"
                                                   << QJsonValue(forms({{"one", "{0} člen"},
                                                                        {"few", "{0} členové"},
                                                                        {"many", "{0} člena"},
                                                                        {"other", "{0} členů"}}))
                                                   << QJsonArray{"one", "few", "other"} << false;
        QTest::newRow("Polish other form stated")
            << "pl"
            << QJsonValue(forms({{"one", "{0} członek"},
                                 {"few", "{0} członków"},
                                 {"many", "{0} członków"},
                                 {"other", "{0} członka"}}))
            << QJsonArray{"one", "few", "many", "other"} << true;
    }
    void statedFormSets()
    {
        QFETCH(QString, locale);
        QFETCH(QJsonValue, value);
        QFETCH(QJsonArray, stated);
        QFETCH(bool, passes);
        DataCopy data;
        data.makeComplete(locale);
        data.setKey(locale, QStringLiteral("chatMembers"), value);
        // The row must follow makeComplete(), which empties this table, or the set would be lost
        // before the run.
        data.addCheckRow(locale, QStringLiteral("formSets"),
                         QJsonObject{{"key", "chatMembers"}, {"forms", stated}});
        QString out, err;
        QCOMPARE(data.run(&out, &err), passes ? 0 : 1);
        if (!passes)
            QVERIFY2(
                err.contains(QStringLiteral("locale ") + locale +
                             QStringLiteral(", key chatMembers: the plural forms differ from the "
                                            "stated set")),
                qPrintable(err));
    }

    // A traditional text copied from the simplified catalogue is a leftover.
    void traditionalDiffersFromSimplified()
    {
        DataCopy data;
        data.makeComplete(QStringLiteral("zh_Hant"));
        QString out, err;
        // The result is not checked, as this run only serves to name the keys that zh_Hant may not
        // define. They are removed below so that they do not fill the errors of the second run.
        data.run(&out, &err);
        static const QRegularExpression inherited(
            QStringLiteral("key (\\w+): defines a key that takes the text of zh"));
        for (auto it = inherited.globalMatch(err); it.hasNext();)
            data.removeKey(QStringLiteral("zh_Hant"), it.next().captured(1));
        // The zh text is set as well, so the two are equal whatever the real catalogue says.
        data.setKey(QStringLiteral("zh"), QStringLiteral("commonRetry"), QStringLiteral("重试"));
        data.setKey(QStringLiteral("zh_Hant"), QStringLiteral("commonRetry"),
                    QStringLiteral("重试"));
        // The four keys that must repeat a zh text are not set in this test and are reported too.
        // The test therefore looks for its own message among the errors.
        QCOMPARE(data.run(&out, &err), 1);
        QVERIFY2(err.contains(QStringLiteral(
                     "locale zh_Hant, key commonRetry: the text equals the zh text")),
                 qPrintable(err));
    }

    // Rows of the check tables must name keys, forms and arguments the catalogue has.
    void malformedCheckRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("quoted text of an unknown key")
            << "quotedTexts" << QJsonObject{{"key", "noSuchKey"}, {"text", "x"}}
            << "checks/de.json, quotedTexts, row 1: \"noSuchKey\" is not a key of the catalogue";
        QTest::newRow("quoted text without text")
            << "quotedTexts" << QJsonObject{{"key", "commonOk"}}
            << "checks/de.json, quotedTexts, row 1: \"text\" must be a text";
        // The argument "2" is a text, while the count must be a number, so the right number of
        // arguments is not enough.
        QTest::newRow("example with a text for a count")
            << "examples"
            << QJsonObject{{"key", "chatMembers"}, {"args", QJsonArray{"2"}}, {"result", "2"}}
            << "checks/de.json, examples, row 1: \"args\" must give the 1 parameters of "
               "chatMembers";
        QTest::newRow("form set of a fixed text")
            << "formSets" << QJsonObject{{"key", "commonOk"}, {"forms", QJsonArray{"other"}}}
            << "checks/de.json, formSets, row 1: key commonOk is not a counted text";
        // "one" is a valid form, and the message names just the entry that is not.
        QTest::newRow("form set with an unknown form")
            << "formSets"
            << QJsonObject{{"key", "chatMembers"}, {"forms", QJsonArray{"one", "several"}}}
            << "checks/de.json, formSets, row 1: \"several\" is not a plural form";
    }
    void malformedCheckRows()
    {
        QFETCH(QString, table);
        QFETCH(QJsonObject, row);
        QFETCH(QString, message);
        DataCopy data;
        // With the tables emptied, the row added next is the first one, as the messages expect.
        // The German texts themselves stay as they are.
        data.clearChecks(QStringLiteral("de"));
        data.addCheckRow(QStringLiteral("de"), table, row);
        QString out, err;
        QCOMPARE(data.run(&out, &err), 1);
        QVERIFY2(err.contains(message), qPrintable(err));
    }

    void checkFileMustExist()
    {
        DataCopy data;
        // The removal is checked too, because without it the run would prove nothing about a
        // missing file.
        QVERIFY(QFile::remove(data.path(QStringLiteral("checks/sk.json"))));
        QString out, err;
        QCOMPARE(data.run(&out, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("sk.json: cannot be read")), qPrintable(err));
    }

    // The reviewer's report: every locale's state, coverage and findings.
    void reportListsStatesAndFindings()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        // The report program gets no directories, so its numbers come from the catalogue it finds
        // itself and not from a DataCopy.
        p.start(QStringLiteral(L10N_REPORT_PATH), {});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
        // The blank after the tag keeps "zh" from finding the line of "zh_Hant". simplified()
        // reduces the column padding to single blanks, so the tests can compare plain text. A tag
        // without a line gives an empty string, which fails the checks below.
        auto lineOf = [&](const QString &tag) {
            for (const QString &line : lines)
                if (line.startsWith(tag + u' '))
                    return line.simplified();
            return QString();
        };
        QVERIFY(lines.first().startsWith(QStringLiteral("keys: 697 ")));
        // The columns are the tag, the state, the number of own keys, the coverage and the locale
        // that supplies the rest, with "-" for none.
        QVERIFY2(
            lineOf(QStringLiteral("en")).startsWith(QStringLiteral("en complete 697 100.0% -")),
            qPrintable(lineOf(QStringLiteral("en"))));
        const QString hant = lineOf(QStringLiteral("zh_Hant"));
        // 620 keys of its own count as 100 percent, because the 77 keys taken from zh (697 - 620)
        // are not expected here.
        QVERIFY2(hant.startsWith(QStringLiteral("zh_Hant complete 620 100.0% zh")),
                 qPrintable(hant));
        // Every locale but English is listed once, complete or incomplete; a
        // complete one (zh_Hant aside) has every key of its own, and the
        // findings column of an incomplete one names what the generator counted.
        int listed = 0;
        for (const QString &line : lines) {
            const QString row = line.simplified();
            const QString tag = row.section(u' ', 0, 0);
            const QString state = row.section(u' ', 1, 1);
            // Lines whose second word is not a state, such as the first line with the number of
            // keys, are no locale rows and are passed over.
            if (tag == u"en" || (state != u"complete" && state != u"incomplete"))
                continue;
            ++listed;
            if (state == u"complete" && tag != u"zh_Hant")
                QVERIFY2(row.startsWith(tag + QStringLiteral(" complete 697 100.0% -")),
                         qPrintable(row));
            // The row must end in "none" or in a lower-case letter, a blank and a number, as a
            // last finding with its count does.
            if (state == u"incomplete")
                QVERIFY2(row.contains(QRegularExpression(QStringLiteral("(none|[a-z] \\d+)$"))),
                         qPrintable(row));
        }
        // The 51 rows include zh_Hant; with English that makes 52 locales. Adding or removing a
        // locale changes this number.
        QCOMPARE(listed, 51);
    }

    void aliasMustNameAKey()
    {
        DataCopy data;
        QJsonObject en = data.read(QStringLiteral("en"));
        QJsonObject aliases = en.value(u"aliases").toObject();
        // Two mistakes are made at once, an alias to an unknown key and an alias named like an
        // existing key. Both must be reported in one run, so the generator may not stop at the
        // first.
        aliases.insert(QStringLiteral("homeMenuBogus"), QStringLiteral("noSuchKey"));
        aliases.insert(QStringLiteral("commonOk"), QStringLiteral("commonCancel"));
        en.insert(QStringLiteral("aliases"), aliases);
        data.write(QStringLiteral("en"), en);
        QString out, err;
        QCOMPARE(data.run(&out, &err), 1);
        QVERIFY(
            err.contains(QStringLiteral("alias homeMenuBogus: names the unknown key noSuchKey")));
        QVERIFY(err.contains(QStringLiteral("alias commonOk: the name is a key")));
    }
};

// No GUI is needed to start processes and read files, so this test gets a plain QCoreApplication
// and runs without a display.
QTEST_GUILESS_MAIN(TestL10nGen)
#include "tst_l10n_gen.moc"
