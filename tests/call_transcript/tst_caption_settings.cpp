// The caption settings: reading the stored object, updates with their
// analytics, the on-screen toggle and the call start.
#include "core/callkit/transcript/caption_settings.h"

#include "core/analytics/zel_analytics.h"
#include "fake_analytics_client.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zel;
using Json = nlohmann::ordered_json;

// Runs CaptionSettings against a temporary ini file and an analytics client that writes into a
// string list. Stored text goes in through the preference key and load(), and the result is read
// back as the dump of toJson(), so one comparison covers the values, their key order and their
// number format. Updates are checked three ways: the tracked events, the changed signal and the
// text saved in the preference. The client is installed once for the suite, while the preferences
// and the event list start empty for each test and data row.
class TstCaptionSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_analytics;
    // Declared after m_dir, so it is destroyed first and can still write its file before the
    // directory is removed.
    std::unique_ptr<QSettings> m_prefs;

    // Keeps the caption events and cuts the eight characters of "capture ". The prefix has no word
    // end, so it takes both caption_setting_changed and captions_toggled.
    QStringList tracked() const
    {
        QStringList out;
        for (const QString &line : m_analytics)
            if (line.startsWith(QLatin1String("capture caption")))
                out << line.mid(8);
        return out;
    }
    QString storedText() const
    {
        return m_prefs->value(QLatin1String(CaptionSettings::kPreference)).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    void init()
    {
        // The file name is the same for each test, so values saved by an earlier one would be read
        // again without the clear() below.
        m_prefs = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")),
                                              QSettings::IniFormat);
        m_prefs->clear();
        m_analytics.clear();
    }

    void defaults()
    {
        CaptionSettings s(m_prefs.get());
        QSignalSpy changed(&s, &CaptionSettings::changed);
        QCoro::waitFor(s.load());
        QCOMPARE(changed.count(), 1);
        QVERIFY(s.loaded());
        QCOMPARE(QString::fromStdString(s.toJson().dump()),
                 QStringLiteral("{\"onJoin\":true,\"showMine\":false,\"chatPopups\":true,"
                                "\"solid\":true,\"position\":\"bottom\",\"lines\":2,"
                                "\"scale\":1.0}"));
        QVERIFY(!s.visible());
        // Only the first load reads and tells.
        QCoro::waitFor(s.load());
        QCOMPARE(changed.count(), 1);
    }

    void apply_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const QString defaults =
            QStringLiteral("{\"onJoin\":true,\"showMine\":false,\"chatPopups\":true,\"solid\":true,"
                           "\"position\":\"bottom\",\"lines\":2,\"scale\":1.0}");
        QTest::newRow("lines 0 -> 1")
            << "{\"lines\":0}" << QString(defaults).replace("\"lines\":2", "\"lines\":1");
        QTest::newRow("lines 7 -> 3")
            << "{\"lines\":7}" << QString(defaults).replace("\"lines\":2", "\"lines\":3");
        // A fraction is cut, not rounded: 2.9 becomes 2, which is also the default. The position
        // is set as well, so the row shows that the object was read at all.
        QTest::newRow("lines 2.9 -> 2")
            << "{\"lines\":2.9,\"position\":\"top\"}" << QString(defaults).replace("bottom", "top");
        // A scale that is not offered falls back to 1.0 and not to the nearest one, as 1.15 is
        // accepted in the update test and lies closer to 1.2.
        QTest::newRow("scale 1.2 -> 1.0") << "{\"scale\":1.2}" << defaults;
        QTest::newRow("scale 1.3 kept")
            << "{\"scale\":1.3}" << QString(defaults).replace("\"scale\":1.0", "\"scale\":1.3");
        QTest::newRow("position left -> bottom") << "{\"position\":\"left\"}" << defaults;
        // Fields are applied one after another until one has the wrong type. onJoin is already
        // false when showMine fails, while chatPopups and lines keep true and 2.
        QTest::newRow("text where a bool belongs stops the apply")
            << "{\"onJoin\":false,\"showMine\":\"yes\",\"chatPopups\":false,\"lines\":3}"
            << QString(defaults).replace("\"onJoin\":true", "\"onJoin\":false");
        // Unlike a wrong type, null is no error: solid stays true and showMine from the same
        // object is applied.
        QTest::newRow("null keeps")
            << "{\"solid\":null,\"showMine\":true}"
            << QString(defaults).replace("\"showMine\":false", "\"showMine\":true");
        QTest::newRow("not an object") << "[1,2]" << defaults;
        QTest::newRow("bad JSON") << "{\"onJoin\":" << defaults;
    }
    void apply()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        m_prefs->setValue(QLatin1String(CaptionSettings::kPreference), stored);
        CaptionSettings s(m_prefs.get());
        QCoro::waitFor(s.load());
        QCOMPARE(QString::fromStdString(s.toJson().dump()), expected);
    }

    // The number in each row selects a case of the switch in update(), so the two lists must be
    // changed together.
    void update_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("scale 1.15")
            << 0 << QStringList{QStringLiteral("caption_setting_changed setting=scale,value=1.15")};
        QTest::newRow("scale outside the list") << 1 << QStringList{};
        // The event carries the bounded value: 9 is asked for, 3 is stored and tracked.
        QTest::newRow("lines bounded")
            << 2 << QStringList{QStringLiteral("caption_setting_changed setting=lines,value=3")};
        QTest::newRow("equal value tracks nothing") << 3 << QStringList{};
        // One update gives one event per changed field, compared here in a fixed order. The names
        // differ from the fields: solidBackground=false is reported as background=light.
        QTest::newRow("several at once")
            << 4
            << QStringList{QStringLiteral("caption_setting_changed setting=on_join,value=false"),
                           QStringLiteral("caption_setting_changed setting=background,value=light"),
                           QStringLiteral("caption_setting_changed setting=position,value=top")};
        QTest::newRow("scale 0.85")
            << 5 << QStringList{QStringLiteral("caption_setting_changed setting=scale,value=0.85")};
    }
    void update()
    {
        QFETCH(int, which);
        QFETCH(QStringList, expected);
        CaptionSettings s(m_prefs.get());
        QCoro::waitFor(s.load());
        // Created after load(), which emits changed itself and would make the count below 2.
        QSignalSpy changed(&s, &CaptionSettings::changed);
        CaptionSettings::Update u;
        switch (which) {
        case 0:
            u.scale = 1.15;
            break;
        case 1:
            u.scale = 1.2;
            break;
        case 2:
            u.lines = 9;
            break;
        case 3:
            u.lines = 2;
            u.chatPopups = true;
            break;
        case 4:
            u.onJoin = false;
            u.solidBackground = false;
            u.position = CaptionPosition::top;
            break;
        case 5:
            u.scale = 0.85;
            break;
        }
        s.update(u);
        QTRY_COMPARE(tracked(), expected);
        // One signal per call, however many fields differ: none in the equal value row, three in
        // the row with several at once.
        QCOMPARE(changed.count(), 1);
        // Saved even when nothing changed.
        QCOMPARE(storedText(), QString::fromStdString(s.toJson().dump()));
    }

    void toggleVisibleAndCallStart()
    {
        CaptionSettings s(m_prefs.get());
        QCoro::waitFor(s.load());
        s.toggleVisible();
        QVERIFY(s.visible());
        s.toggleVisible();
        QVERIFY(!s.visible());
        QTRY_COMPARE(tracked(),
                     (QStringList{QStringLiteral("captions_toggled state=on,via=cc_button"),
                                  QStringLiteral("captions_toggled state=off,via=cc_button")}));
        // visible is never stored.
        s.toggleVisible();
        // An empty update still saves, so the stored text is written while the captions are
        // visible and the check below means something.
        s.update({});
        QVERIFY(!storedText().contains(QLatin1String("visible")));
        s.update(CaptionSettings::Update{.onJoin = false});
        QVERIFY(s.visible()); // onJoin waits for the next call
        // The call start takes visible from onJoin and overrides the toggle: captions switched on
        // by hand go off here, and come back at the next start once onJoin is true.
        s.startCall();
        QVERIFY(!s.visible());
        s.update(CaptionSettings::Update{.onJoin = true});
        s.startCall();
        QVERIFY(s.visible());
    }

    void persistsAcrossObjects()
    {
        {
            // The first object is gone before the second is made, so the values below can come
            // only from the preferences.
            CaptionSettings s(m_prefs.get());
            QCoro::waitFor(s.load());
            // Designated initializers must follow the order in which Update declares its fields.
            s.update(CaptionSettings::Update{.lines = 3, .scale = 1.5, .showMine = true});
        }
        CaptionSettings again(m_prefs.get());
        QCoro::waitFor(again.load());
        QCOMPARE(again.lines(), 3);
        QCOMPARE(again.scale(), 1.5);
        QVERIFY(again.showMine());
    }
};

QTEST_GUILESS_MAIN(TstCaptionSettings)
#include "tst_caption_settings.moc"
