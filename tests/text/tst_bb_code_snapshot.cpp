// The demo texts of the dev server (tools/devserver/demo_texts.json) through
// the three conversions, against a checked-in expected file. A change of the
// output is made on purpose: run with ZEL_UPDATE_SNAPSHOTS=1 to write the file
// again, then review its diff.
#include "core/text/bb_code.h"

#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// Callers learn of failure only from the type of the result. A file that can't be opened gives a
// null value, and text that doesn't parse gives a discarded one, since the last argument turns
// exceptions off. Neither passes the is_object or is_array checks below.
Json readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

class TestBbCodeSnapshot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void demoTextsMatchTheSnapshot()
    {
        const Json fixture = readJson(QStringLiteral(ZEL_DEMO_TEXTS_FILE));
        QVERIFY2(fixture.is_object() && fixture.contains("texts"), "the demo texts are missing");
        // Json is the ordered variant, so the keys are written as id, html, plain, preview, and a
        // rewritten snapshot differs only where the values do.
        Json actual = Json::array();
        for (const Json &entry : fixture["texts"]) {
            const QString text = QString::fromStdString(entry.value("text", std::string()));
            actual.push_back(Json{{"id", entry.value("id", std::string())},
                                  {"html", utf8(bbCodeToHtmlForSnapshot(text))},
                                  {"plain", utf8(zel::bbCodeToPlainText(text))},
                                  {"preview", utf8(zel::bbCodeToPreview(text))}});
        }
        // Keeps a fixture that has shrunk to a few entries from passing, or from being written as
        // the new snapshot.
        QVERIFY(actual.size() >= 10);
        const QString expectedPath = QStringLiteral(ZEL_SNAPSHOT_FILE);
        if (qEnvironmentVariableIntValue("ZEL_UPDATE_SNAPSHOTS") == 1) {
            QFile out(expectedPath);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(QByteArray::fromStdString(actual.dump(2) + "\n"));
            // QSKIP leaves the function, so a run that writes the file is reported as skipped and
            // never compares the output with itself.
            QSKIP("snapshot written; review its diff");
        }
        const Json expected = readJson(expectedPath);
        QVERIFY2(expected.is_array(), "no snapshot: run once with ZEL_UPDATE_SNAPSHOTS=1");
        // Must come before the loop: expected[i] on a const array has no range check of its own.
        QCOMPARE(qsizetype(actual.size()), qsizetype(expected.size()));
        for (size_t i = 0; i < actual.size(); ++i) {
            for (const char *key : {"id", "html", "plain", "preview"}) {
                const QString got = QString::fromStdString(actual[i][key].get<std::string>());
                // A key absent from the snapshot reads as empty, so it shows up as a difference
                // instead of an exception.
                const QString want = QString::fromStdString(expected[i].value(key, std::string()));
                // QCOMPARE prints the two strings but not where they come from, so the index and
                // key are logged first.
                if (got != want)
                    qWarning().noquote() << "demo text" << i << key;
                QCOMPARE(got, want);
            }
        }
    }

private:
    // The callback returns a fixed address, which keeps the expected HTML free of any server
    // setting.
    static QString bbCodeToHtmlForSnapshot(const QString &text)
    {
        return zel::bbCodeToHtml(
            text, [] { return QStringLiteral("https://site.test/api/1.0/download"); });
    }
};

QTEST_GUILESS_MAIN(TestBbCodeSnapshot)
#include "tst_bb_code_snapshot.moc"
