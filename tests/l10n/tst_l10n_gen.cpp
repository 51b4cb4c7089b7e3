#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A copy of the real catalogue data that a test may break.
class DataCopy
{
public:
    DataCopy()
    {
        const QDir source(QStringLiteral(L10N_DATA_DIR));
        for (const QString &name : source.entryList({QStringLiteral("*.json")}, QDir::Files))
            QFile::copy(source.filePath(name), m_dir.filePath(name));
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    }

    QJsonObject read(const QString &locale) const
    {
        QFile f(m_dir.filePath(locale + u".json"));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    void write(const QString &locale, const QJsonObject &doc)
    {
        QFile f(m_dir.filePath(locale + u".json"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QJsonDocument(doc).toJson());
    }
    void setKey(const QString &locale, const QString &key, const QJsonValue &value)
    {
        QJsonObject doc = read(locale);
        QJsonObject keys = doc.value(u"keys").toObject();
        keys.insert(key, value);
        doc.insert(QStringLiteral("keys"), keys);
        write(locale, doc);
    }

    // Runs the generator; returns its exit code and fills its output.
    int run(QString *out, QString *err) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(L10N_GEN_PATH),
                {m_dir.path(), m_dir.filePath(QStringLiteral("out"))});
        p.waitForFinished(60000);
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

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
        QVERIFY(out.contains(QStringLiteral("l10n: de incomplete")));
        QVERIFY(out.contains(QStringLiteral("l10n: zh_Hant incomplete")));
        QVERIFY(out.contains(QStringLiteral("the rest from zh")));
        QVERIFY(!out.contains(QStringLiteral("l10n: en ")));
        QFile header(data.path(QStringLiteral("out/app_localizations.h")));
        QVERIFY(header.open(QIODevice::ReadOnly));
        const QByteArray h = header.readAll();
        QVERIFY(h.contains("class AppLocalizationsZhHant : public AppLocalizationsZh"));
        QVERIFY(h.contains("QString aiGreeting(const QString &name) const"));
        QVERIFY(h.contains("QString homeRowUntitled() const { return actorUntitled(); }"));
        QVERIFY(QFile::exists(data.path(QStringLiteral("out/app_localizations_tables.cpp"))));
    }

    void brokenDataFails_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("undeclared placeholder")
            << "de"
            << "aiGreeting" << QJsonValue("Hallo {1}!")
            << "locale de, key aiGreeting: undeclared placeholder {1}";
        QTest::newRow("unused placeholder")
            << "de"
            << "aiGreeting" << QJsonValue("Hallo!")
            << "locale de, key aiGreeting: parameter {0} (name) is never written";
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
        QTest::newRow("many in Japanese")
            << "ja"
            << "chatMembers" << QJsonValue(forms({{"many", "{0}"}, {"other", "{0} 人"}}))
            << "locale ja, key chatMembers: plural form \"many\" does not exist in this language";
        QTest::newRow("no other form")
            << "de"
            << "chatMembers" << QJsonValue(forms({{"one", "{0} Mitglied"}}))
            << "locale de, key chatMembers: a counted text needs an other form";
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
        QCOMPARE(data.run(&out, &err), 1);
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(!QFile::exists(data.path(QStringLiteral("out/app_localizations.h"))));
    }

    void formsEachLanguageHas_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("cs few and many") << "cs"
                                         << QJsonValue(forms({{"one", "1 člen"},
                                                              {"few", "{0} členové"},
                                                              {"many", "{0} člena"},
                                                              {"other", "{0} členů"}}));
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
        data.setKey(locale, QStringLiteral("chatMembers"), value);
        QString out, err;
        QCOMPARE(data.run(&out, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }

    void completeLocaleNeedsEveryKey()
    {
        DataCopy data;
        QJsonObject de = data.read(QStringLiteral("de"));
        de.insert(QStringLiteral("complete"), true);
        data.write(QStringLiteral("de"), de);
        QString out, err;
        QCOMPARE(data.run(&out, &err), 1);
        QVERIFY(err.contains(
            QStringLiteral("locale de, key accessAdd: missing from a locale marked complete")));
        // The traditional script may leave keys to the simplified one for good.
        DataCopy hant;
        QJsonObject zh = hant.read(QStringLiteral("zh_Hant"));
        zh.insert(QStringLiteral("complete"), true);
        hant.write(QStringLiteral("zh_Hant"), zh);
        QCOMPARE(hant.run(&out, &err), 0);
    }

    void aliasMustNameAKey()
    {
        DataCopy data;
        QJsonObject en = data.read(QStringLiteral("en"));
        QJsonObject aliases = en.value(u"aliases").toObject();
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

QTEST_GUILESS_MAIN(TestL10nGen)
#include "tst_l10n_gen.moc"
