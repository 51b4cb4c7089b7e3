// The participant info sheet offscreen over a scripted room, sampling on a
// manual clock; its rows, colours, texts and a screenshot.
#include "screens/meeting/info/participant_info_card.h"
#include "screens/meeting/info/participant_info_sheet.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "fake_analytics_client.h"
#include "fake_room.h"
#include "receiver_stats.h"
#include "theme/zel_media_query.h"
#include "wait_task.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_modal_sheet.h"
#include "zel_l10n.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QtTest>

using namespace zel;

// Lets the quality table use the enum as a column type with addColumn() and QFETCH.
Q_DECLARE_METATYPE(zel::ConnectionQuality)

namespace {

// Spelled out here so expected texts can be joined from translated parts the way a row joins them.
const QString kSep = QStringLiteral(" · ");

// The default version stands for the local participant; Rig gives the remote one 3.5.0, so a sheet
// that read the wrong participant would show the wrong version.
RoomAttributes windowsClient(const QString &version = QStringLiteral("3.4.1"))
{
    return {{QStringLiteral("zel.client"), QStringLiteral("windows")},
            {QStringLiteral("zel.form"), QStringLiteral("desktop")},
            {QStringLiteral("zel.app"), version},
            {QStringLiteral("zel.region"), QStringLiteral("DE")}};
}

// Runs a task to its end in the background and says when it has.
struct Completion
{
    // Declared before runner on purpose. Members are initialised in declaration order, and a task
    // that ends at once sets the flag while runner is being built; a later initialiser would reset
    // it to false.
    bool done = false;
    // Holds the running coroutine, which writes through a pointer to done, so a Completion has to
    // stay where it was built until the task ends.
    QCoro::Task<> runner;
    // The inner task is moved into a coroutine parameter and so lives in the coroutine frame,
    // independent of the temporary lambda.
    explicit Completion(QCoro::Task<> task)
        : runner([](QCoro::Task<> t, bool *flag) -> QCoro::Task<> {
            co_await std::move(t);
            *flag = true;
        }(std::move(task), &done))
    {}
};

// A window with a connected room: the local participant and a remote one on
// Windows with a microphone and a camera.
struct Rig
{
    // The order of these members matters: destruction runs backwards, so the window and any card
    // inside it go before the room and the clock that the card works with.
    ManualClock clock;
    FakeRoom room;
    QWidget window;
    // A plain pointer to what the room handed out; after removeRemote() it must not be used.
    RemoteParticipant *remote = nullptr;
    TrackPublicationPtr mic;
    TrackPublicationPtr camera;

    // Sets the identity before connecting and touches the local participant after it, then scripts
    // the receive figures under the same track ids the publications were given.
    Rig()
    {
        room.setLocalIdentity(QStringLiteral("me"), QStringLiteral("Mara Olsen"));
        zeltest::wait(room.connect(QStringLiteral("wss://room.test"), QStringLiteral("t"), {}));
        local()->applyAttributes(windowsClient());
        local()->applyConnectionQuality(ConnectionQuality::Excellent);
        remote = room.addRemote(QStringLiteral("Ana Lind"), ParticipantKind::Standard,
                                windowsClient(QStringLiteral("3.5.0")));
        remote->applyConnectionQuality(ConnectionQuality::Good);
        mic = room.publishRemote(remote->identity(), QStringLiteral("TR_mic"),
                                 TrackSource::Microphone);
        camera =
            room.publishRemote(remote->identity(), QStringLiteral("TR_cam"), TrackSource::Camera);
        // 2 lost against 98 received is 2 of 100, shown as 2.0% loss, and 0.0123 s of jitter is
        // 12.3 ms, shown as 12 ms.
        room.setAudioStats(QStringLiteral("TR_mic"),
                           audio(2, 98, 0.0123, QStringLiteral("audio/opus")));
        // The starting byte count. A bit rate needs a second, later count to subtract this from,
        // so the tests raise it before they advance the clock.
        room.setVideoStats(QStringLiteral("TR_cam"), video(250'000));
        window.resize(720, 900);
        window.show();
    }
    LocalParticipant *local() const { return room.localParticipant(); }
    // Looked up afresh on each call, so it gives null before a sheet is open and once its card is
    // gone.
    ParticipantInfoCard *card() const { return window.findChild<ParticipantInfoCard *>(); }
    // Counts the requests the room logged, which shows whether figures were asked for at all,
    // apart from what the card reports about itself.
    int statsCalls() const { return int(room.calls().count(QStringLiteral("stats"))); }
    // Needs an open card. The placeholder keeps a missing row distinct from a row with an empty
    // value when a comparison fails.
    QString value(const QString &label) const
    {
        ParticipantInfoRow *row = card()->view()->row(label);
        return row ? row->value() : QStringLiteral("<no row>");
    }
    // Keeps the order of the view's rows, so comparing the list checks both which rows exist and
    // their sequence.
    QStringList labels() const
    {
        QStringList out;
        for (ParticipantInfoRow *row : card()->view()->rows())
            out << row->label();
        return out;
    }
};

// Returns whatever locale is current; it is English because initTestCase() applies it before the
// tests run.
const AppLocalizations &en()
{
    return ZelL10n::current();
}

} // namespace

// Three levels are tested. Some tests open the whole sheet in a Rig window, some build a bare
// ParticipantInfoCard to control its sampling, and the table tests feed a ParticipantInfoReading
// straight into the view or a row. Time passes by clock.advance(), but answers from the room still
// arrive through the event loop, which is why results are polled with QTRY_ macros while counts of
// started samples are compared at once.
class TstParticipantInfoSheet : public QObject
{
    Q_OBJECT

    QStringList m_analytics;

    // The environment variable picks the folder, with the temporary directory as fallback. The
    // folder has to exist, since save() does not create it and its result is checked.
    static QString shotPath(const QString &name)
    {
        const QString dir = qEnvironmentVariable("ZEL_SCREENSHOT_DIR", QDir::tempPath());
        return QDir(dir).filePath(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelL10n::applyLocale(*ZelL10n::fromTag(QStringLiteral("en"))); // formats as en_US
        ZelPlatformSettings::instance().setDisableAnimations(true);
        // Put in place before analytics is initialised, so events go to the fake. It writes
        // through a pointer to m_analytics, so init() clears that list in place.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        // Confirms the locale took effect before the other tests compare against English literals.
        QCOMPARE(en().callInfoConnection(), QStringLiteral("Connection"));
    }
    // Runs before each test function and each data row, so an event found later was captured by
    // the test that looks for it.
    void init() { m_analytics.clear(); }

    // The local participant's sheet: the same card, but without audio and video rows and without
    // sampling.
    void ownSheet()
    {
        Rig rig;
        Completion showing(showParticipantInfo(&rig.window, rig.local(), true, rig.clock));
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture call_participant_info_opened local=true")));
        QVERIFY(rig.card());
        QCOMPARE(rig.card()->view()->title(), QStringLiteral("Mara Olsen (you)"));
        // Connection is followed directly by device: no media rows stand between them, as they do
        // on a remote sheet.
        QCOMPARE(rig.labels(), (QStringList{en().callInfoConnection(), en().callInfoDevice(),
                                            en().callInfoRegion(), en().callInfoJoined()}));
        QCOMPARE(rig.value(en().callInfoConnection()), QStringLiteral("Excellent"));
        QCOMPARE(rig.value(en().callInfoDevice()), QStringLiteral("Windows · Zelvaro 3.4.1"));
        // Never sampled, never on a timer, however long it stays open.
        rig.clock.advance(10'000);
        // Ten seconds would cover five sampling intervals. The three counts check different
        // things: no sample begun, no timer waiting, no request sent to the room.
        QCOMPARE(rig.card()->samplesStarted(), 0);
        QCOMPARE(rig.clock.pendingTimers(), 0);
        QCOMPARE(rig.statsCalls(), 0);
        QVERIFY(!rig.card()->view()->row(en().callInfoAudio()));
        QVERIFY(!rig.card()->view()->row(en().callInfoVideo()));
        QApplication::processEvents();
        QVERIFY(rig.window.grab().save(shotPath(QStringLiteral("participant_info_local.png"))));

        // Shows that the task stays pending while the sheet is open, so the completion below is
        // due to the dismissal.
        QVERIFY(!showing.done);
        ZelModalSheet::of(rig.card())->dismiss();
        QTRY_VERIFY(showing.done);
    }

    // Steps through three samples to pin the interval, the bit rate arithmetic and the clean-up on
    // closing.
    void remoteSheetSamplesEveryTwoSeconds()
    {
        Rig rig;
        Completion showing(showParticipantInfo(&rig.window, rig.remote, false, rig.clock));
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture call_participant_info_opened local=false")));
        ParticipantInfoCard *card = rig.card();
        QVERIFY(card);
        QCOMPARE(card->view()->title(), QStringLiteral("Ana Lind"));
        // The first sample runs at once; it has no bit rate.
        QCOMPARE(card->samplesStarted(), 1);
        // A started sample is not yet an answered one; the figures arrive through the event loop.
        QTRY_VERIFY(card->stats().has_value());
        QCOMPARE(rig.labels(), (QStringList{en().callInfoConnection(), en().callInfoAudio(),
                                            en().callInfoVideo(), en().callInfoDevice(),
                                            en().callInfoRegion(), en().callInfoJoined()}));
        QCOMPARE(rig.value(en().callInfoConnection()), QStringLiteral("Good"));
        // Checked twice: here from the translated parts, then as a plain literal, so a change in
        // either the composition or the English wording shows up.
        QCOMPARE(rig.value(en().callInfoAudio()), QStringLiteral("Opus") + kSep +
                                                      en().callInfoJitter(12) + kSep +
                                                      en().callInfoLoss(QStringLiteral("2.0")));
        QCOMPARE(rig.value(en().callInfoAudio()),
                 QStringLiteral("Opus · jitter 12 ms · loss 2.0%"));
        // The bit rate part is left out, separator included, as there is no earlier count to
        // compare with.
        QCOMPARE(rig.value(en().callInfoVideo()), QStringLiteral("1280×720 · 30 fps"));
        QCOMPARE(rig.value(en().callInfoDevice()), QStringLiteral("Windows · Zelvaro 3.5.0"));
        QCOMPARE(rig.card()->view()->row(en().callInfoDevice())->icon(),
                 zelIconPath("material__desktop_windows.svg"));
        QCOMPARE(rig.value(en().callInfoRegion()),
                 ParticipantInfo::flagOf(QStringLiteral("DE")) + QStringLiteral("  DE"));

        // The next sample comes 2 s later and gains the bit rate.
        rig.room.setVideoStats(QStringLiteral("TR_cam"), video(500'000, 24));
        // One millisecond short of the interval: the new figures are already in the room, yet the
        // row must still show the old ones.
        rig.clock.advance(1999);
        QCOMPARE(card->samplesStarted(), 1);
        QCOMPARE(rig.value(en().callInfoVideo()), QStringLiteral("1280×720 · 30 fps"));
        // Attached after the first sample was delivered, so a count of 1 means the second sample.
        QSignalSpy sampled(card, &ParticipantInfoCard::sampled);
        rig.clock.advance(1);
        QCOMPARE(card->samplesStarted(), 2);
        QTRY_COMPARE(sampled.count(), 1);
        // 500,000 less 250,000 is 250,000 bytes; times 8 that is 2,000,000 bits over 2 s, or 1000
        // kbps.
        QCOMPARE(rig.value(en().callInfoVideo()), QStringLiteral("1280×720 · 24 fps · 1000 kbps"));
        rig.clock.advance(2000);
        QCOMPARE(card->samplesStarted(), 3);
        QTRY_COMPARE(sampled.count(), 2);
        // The byte count did not move between these samples. A measured rate of zero is shown as 0
        // kbps, unlike a rate that is not known, which is left out.
        QCOMPARE(rig.value(en().callInfoVideo()), QStringLiteral("1280×720 · 24 fps · 0 kbps"));

        // Closing removes the card and its timer.
        QPointer<ParticipantInfoCard> gone(card);
        ZelModalSheet::of(card)->dismiss();
        QTRY_VERIFY(showing.done);
        // The QPointer turns null when the card is really deleted, which may come after the task
        // has ended.
        QTRY_VERIFY(!gone);
        QCOMPARE(rig.clock.pendingTimers(), 0);
        // Noted after closing, so that ten further seconds must leave the number unchanged.
        const int asked = rig.statsCalls();
        rig.clock.advance(10'000);
        QCOMPARE(rig.statsCalls(), asked);
    }

    // Ticks keep to the clock even when earlier requests are still open, so several samples can be
    // in flight at once.
    void ticksDoNotWaitForASample()
    {
        Rig rig;
        // Set before the card exists, because its constructor starts the first sample immediately.
        rig.room.script(QStringLiteral("stats"), FakeRoom::Mode::Hang);
        ParticipantInfoCard card(rig.remote, false, rig.clock);
        QCOMPARE(card.samplesStarted(), 1);
        rig.clock.advance(2000);
        rig.clock.advance(2000);
        // One sample from the constructor and one from each 2 s tick; the room holds all three
        // unanswered.
        QCOMPARE(card.samplesStarted(), 3);
        QCOMPARE(rig.room.hungCount(), 3);
        QVERIFY(!card.stats());
        rig.room.script(QStringLiteral("stats"), FakeRoom::Mode::Answer);
        // The clock does not move after this, so the figures can come only from the requests that
        // were held back.
        rig.room.releaseHung();
        QTRY_VERIFY(card.stats().has_value());
    }

    // Separates two outcomes that look alike: a failed request leaves the old rows, whereas a
    // successful one without figures takes them away.
    void failuresKeepTheStatsAndNoneRemovesRows()
    {
        Rig rig;
        ParticipantInfoCard card(rig.remote, false, rig.clock);
        card.resize(560, 500);
        QTRY_VERIFY(card.stats().has_value());
        QVERIFY(card.view()->row(en().callInfoAudio()));
        // The signal marks completed samples, so the failed one below counts in samplesStarted()
        // but not here.
        QSignalSpy sampled(&card, &ParticipantInfoCard::sampled);

        // A failed sample is swallowed: the rows stay as they were.
        rig.room.script(QStringLiteral("stats"), FakeRoom::Mode::Fail);
        rig.clock.advance(2000);
        QCOMPARE(card.samplesStarted(), 2);
        // Gives the failing request a chance to finish; without it the zero count would hold
        // merely because nothing had run yet.
        QApplication::processEvents();
        QCOMPARE(sampled.count(), 0);
        QVERIFY(card.view()->row(en().callInfoAudio()));
        QVERIFY(card.view()->row(en().callInfoVideo()));

        // A sample without figures removes the audio and video rows...
        rig.room.script(QStringLiteral("stats"), FakeRoom::Mode::Answer);
        // Two different ways for a published track to give no figures: the microphone is
        // unsubscribed, the camera is muted.
        rig.mic->applySubscribed(false);
        rig.camera->applyMuted(true);
        rig.clock.advance(2000);
        QTRY_COMPARE(sampled.count(), 1);
        // The sample did complete, and its empty result replaced the earlier figures.
        QVERIFY(!card.stats());
        QVERIFY(!card.view()->row(en().callInfoAudio()));
        QVERIFY(!card.view()->row(en().callInfoVideo()));
        QVERIFY(card.view()->row(en().callInfoConnection()));

        // ...and the next one with figures brings them back.
        rig.mic->applySubscribed(true);
        rig.clock.advance(2000);
        QTRY_COMPARE(sampled.count(), 2);
        QVERIFY(card.view()->row(en().callInfoAudio()));
        // The camera is still muted, so audio returns alone: the two rows come and go
        // independently.
        QVERIFY(!card.view()->row(en().callInfoVideo()));
    }

    // The card outlives the participant it was opened for and has to keep ticking without it.
    void participantLeaving()
    {
        Rig rig;
        ParticipantInfoCard card(rig.remote, false, rig.clock);
        QTRY_VERIFY(card.stats().has_value());
        QSignalSpy sampled(&card, &ParticipantInfoCard::sampled);
        rig.room.removeRemote(rig.remote->identity());
        // Carries out pending deleteLater() calls now, so the next tick runs after such objects
        // are gone and not while they still linger.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rig.clock.advance(2000);
        // The tick still completes and reports, with an empty result instead of an error.
        QTRY_COMPARE(sampled.count(), 1);
        // What it last read stays; a participant that left gives no stats.
        QCOMPARE(card.view()->title(), QStringLiteral("Ana Lind"));
        QVERIFY(!card.stats());
        QVERIFY(!card.view()->row(en().callInfoAudio()));
        QCOMPARE(card.view()->row(en().callInfoDevice())->value(),
                 QStringLiteral("Windows · Zelvaro 3.5.0"));
    }

    // Uses the local card, which has no sampling, so the new text has to come from the quality
    // change itself. It is compared straight away, without a clock step or a polling wait.
    void connectionFollowsTheQuality()
    {
        Rig rig;
        ParticipantInfoCard card(rig.local(), true, rig.clock);
        QCOMPARE(card.view()->row(en().callInfoConnection())->value(), en().callInfoExcellent());
        rig.local()->applyConnectionQuality(ConnectionQuality::Poor);
        QCOMPARE(card.view()->row(en().callInfoConnection())->value(), en().callInfoPoor());
    }

    // Excellent and good share one green, so text alone tells them apart; the remaining three have
    // colours of their own.
    void quality_data()
    {
        QTest::addColumn<ConnectionQuality>("quality");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("excellent") << ConnectionQuality::Excellent << QStringLiteral("Excellent")
                                   << QColor(0x7C, 0xC5, 0x86);
        QTest::newRow("good") << ConnectionQuality::Good << QStringLiteral("Good")
                              << QColor(0x7C, 0xC5, 0x86);
        QTest::newRow("poor") << ConnectionQuality::Poor << QStringLiteral("Poor")
                              << QColor(0xF0, 0xAC, 0x6E);
        QTest::newRow("lost") << ConnectionQuality::Lost << QStringLiteral("Lost")
                              << QColor(0xEF, 0x96, 0x92);
        QTest::newRow("unknown") << ConnectionQuality::Unknown << QStringLiteral("Unknown")
                                 << QColor(0x9F, 0xB3, 0xD1);
    }
    // Checks the mapping first, then that the row carries the same text and colour, and last that
    // the colour reaches the screen.
    void quality()
    {
        QFETCH(ConnectionQuality, quality);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const auto q = ParticipantInfoView::quality(quality, en());
        QCOMPARE(q.text, text);
        QCOMPARE(q.color.q(), color);
        // The connection row paints its value in that colour.
        ParticipantInfoReading reading;
        reading.name = QStringLiteral("Ana");
        reading.quality = quality;
        // The view needs just a reading, with no room, card or clock behind it.
        ParticipantInfoView view(reading);
        ParticipantInfoRow *row = view.row(en().callInfoConnection());
        QVERIFY(row);
        QCOMPARE(row->value(), text);
        QCOMPARE(row->valueColor().q(), color);
        // Label and value are joined into one name, so a screen reader announces both together.
        QCOMPARE(row->accessibleName(), QStringLiteral("Connection: ") + text);
        row->resize(480, row->heightForWidth(480));
        // Scans the right half, where the value is drawn. Smoothed glyph edges blend with the
        // background, so one pixel of the exact colour is enough to pass.
        const QImage image = row->grab().toImage();
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = image.width() / 2; x < image.width() && !painted; ++x)
                painted = image.pixelColor(x, y).rgb() == color.rgb();
        QVERIFY(painted);
    }

    // Devices travel as int, which spares the enum a metatype declaration; deviceName() casts them
    // back.
    void deviceName_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        // Names each data row after the device's own identifier, and turns a null icon into an
        // empty string, the value expected where there is no icon.
        auto row = [](ParticipantDevice d, const QString &name, const char *icon) {
            QTest::newRow(qPrintable(participantDeviceName(d)))
                << int(d) << name << (icon ? zelIconPath(icon) : QString());
        };
        row(ParticipantDevice::iphone, QStringLiteral("iPhone"), "material__phone_iphone.svg");
        row(ParticipantDevice::ipad, QStringLiteral("iPad"), "material__tablet_mac.svg");
        row(ParticipantDevice::androidPhone, QStringLiteral("Android phone"),
            "material__phone_android.svg");
        row(ParticipantDevice::androidTablet, QStringLiteral("Android tablet"),
            "material__tablet_android.svg");
        row(ParticipantDevice::mac, QStringLiteral("Mac"), "material__laptop_mac.svg");
        row(ParticipantDevice::windows, QStringLiteral("Windows"), "material__desktop_windows.svg");
        row(ParticipantDevice::linuxDesktop, QStringLiteral("Linux"), "material__computer.svg");
        row(ParticipantDevice::web, QStringLiteral("Web browser"), "material__language.svg");
        row(ParticipantDevice::phone, QStringLiteral("Phone line"), "material__call.svg");
        row(ParticipantDevice::agent, QStringLiteral("AI agent"), "material__auto_awesome.svg");
        // The one device without an icon; deviceName() skips the resource lookup for it.
        row(ParticipantDevice::unknown, QStringLiteral("Unknown"), nullptr);
    }
    // The last check ties the icon to the asset table, so a path that merely matches the expected
    // string but has no resource still fails.
    void deviceName()
    {
        QFETCH(int, device);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        const auto d = ParticipantDevice(device);
        QCOMPARE(ParticipantInfoView::deviceName(d, en()), name);
        QCOMPARE(participantDeviceIcon(d), icon);
        // Every icon is one the table knows.
        if (!icon.isEmpty())
            QVERIFY(!ZelIconAssets::resourceFor(icon).isEmpty());
    }

    // Covers the three inputs that decide the device: the participant kind, the client and form
    // attributes, and the version added behind the name.
    void deviceRowAndPlateIcon_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<RoomAttributes>("attributes");
        QTest::addColumn<QString>("value"); // empty: no device row
        QTest::addColumn<QString>("icon");
        QTest::newRow("windows with version")
            << int(ParticipantKind::Standard) << windowsClient(QStringLiteral("3.4.1"))
            << QStringLiteral("Windows · Zelvaro 3.4.1")
            << zelIconPath("material__desktop_windows.svg");
        // Without zel.app the name stands alone, with no separator trailing it. The missing
        // zel.form does not stop windows from being recognised.
        QTest::newRow("windows without version")
            << int(ParticipantKind::Standard)
            << RoomAttributes{{QStringLiteral("zel.client"), QStringLiteral("windows")}}
            << QStringLiteral("Windows") << zelIconPath("material__desktop_windows.svg");
        // Here the kind alone decides: the attributes are empty, and there is still a device name
        // and an icon.
        QTest::newRow("sip") << int(ParticipantKind::Sip) << RoomAttributes()
                             << QStringLiteral("Phone line") << zelIconPath("material__call.svg");
        QTest::newRow("agent") << int(ParticipantKind::Agent) << RoomAttributes()
                               << QStringLiteral("AI agent")
                               << zelIconPath("material__auto_awesome.svg");
        // ios together with the tablet form gives the iPad, so both attributes count.
        QTest::newRow("ipad")
            << int(ParticipantKind::Standard)
            << RoomAttributes{{QStringLiteral("zel.client"), QStringLiteral("ios")},
                              {QStringLiteral("zel.form"), QStringLiteral("tablet")},
                              {QStringLiteral("zel.app"), QStringLiteral("2.0")}}
            << QStringLiteral("iPad · Zelvaro 2.0") << zelIconPath("material__tablet_mac.svg");
        // A version by itself does not identify a device, so there is no row and no icon, not a
        // row reading Unknown.
        QTest::newRow("no zel.client")
            << int(ParticipantKind::Standard)
            << RoomAttributes{{QStringLiteral("zel.app"), QStringLiteral("3.4.1")}} << QString()
            << QString();
    }
    void deviceRowAndPlateIcon()
    {
        QFETCH(int, kind);
        QFETCH(RoomAttributes, attributes);
        QFETCH(QString, value);
        QFETCH(QString, icon);
        FakeRoom room;
        RemoteParticipant *p =
            room.addRemote(QStringLiteral("x"), ParticipantKind(kind), attributes);
        // The icon from the participant and the one on the sheet's row are held to the same
        // expected value, so the two places cannot drift apart.
        QCOMPARE(deviceIconOf(*p), icon);
        // Declared before the card, so it is still there when the card is destroyed.
        ManualClock clock;
        ParticipantInfoCard card(p, false, clock);
        ParticipantInfoRow *row = card.view()->row(en().callInfoDevice());
        // An empty expected value means the row must be absent, which is stricter than a row with
        // no text.
        if (value.isEmpty()) {
            QVERIFY(!row);
            return;
        }
        QVERIFY(row);
        QCOMPARE(row->value(), value);
        QCOMPARE(row->icon(), icon);
    }

    // Uses -1 for an unset figure because 0 is a real measurement; audioRow() sets whatever is
    // zero or above.
    void audioRow_data()
    {
        QTest::addColumn<QString>("codec");   // empty: none
        QTest::addColumn<double>("jitterMs"); // -1: none
        QTest::addColumn<double>("loss");     // -1: none
        QTest::addColumn<QString>("value");   // empty: no row
        QTest::newRow("jitter without codec")
            << QString() << 12.3 << 2.0 << QStringLiteral("jitter 12 ms · loss 2.0%");
        // Exactly half rounds up: 12.5 becomes 13, where rounding to the even neighbour would give
        // 12.
        QTest::newRow("jitter rounds up")
            << QString() << 12.5 << -1.0 << QStringLiteral("jitter 13 ms");
        QTest::newRow("codec only")
            << QStringLiteral("Opus") << -1.0 << -1.0 << QStringLiteral("Opus");
        // Loss is an addition to the codec or jitter and does not bring up a row by itself.
        QTest::newRow("loss alone shows nothing") << QString() << -1.0 << 2.0 << QString();
        // A jitter of 0.4 ms rounds to 0 and is still shown, since it was measured; 0.333 is cut
        // to 0.3 at one decimal.
        QTest::newRow("loss one decimal") << QStringLiteral("Opus") << 0.4 << 0.333
                                          << QStringLiteral("Opus · jitter 0 ms · loss 0.3%");
    }
    // Figures marked as none stay unset in the stats, so the view sees a missing value and not a
    // negative one.
    void audioRow()
    {
        QFETCH(QString, codec);
        QFETCH(double, jitterMs);
        QFETCH(double, loss);
        QFETCH(QString, value);
        ParticipantMediaStats stats;
        if (!codec.isEmpty())
            stats.codec = codec;
        if (jitterMs >= 0)
            stats.jitterMs = jitterMs;
        if (loss >= 0)
            stats.lossPercent = loss;
        ParticipantInfoReading reading;
        reading.name = QStringLiteral("Ana");
        // Stats are present in the reading even when no figure in them is set, so a missing row
        // here is decided by the figures and not by absent stats.
        reading.stats = stats;
        ParticipantInfoView view(reading);
        ParticipantInfoRow *row = view.row(en().callInfoAudio());
        if (value.isEmpty()) {
            QVERIFY(!row);
            return;
        }
        QVERIFY(row);
        QCOMPARE(row->value(), value);
        QCOMPARE(row->icon(), zelIconPath("material__graphic_eq.svg"));
    }

    void videoRow_data()
    {
        QTest::addColumn<int>("width");   // -1: none
        QTest::addColumn<int>("height");  // -1: none
        QTest::addColumn<double>("fps");  // -1: none
        QTest::addColumn<double>("kbps"); // -1: none
        QTest::addColumn<QString>("value");
        QTest::newRow("size only") << 640 << 360 << -1.0 << -1.0 << QStringLiteral("640×360");
        // Frame rate and bit rate are both rounded to whole numbers: 29.6 to 30 and 1234.5 to
        // 1235.
        QTest::newRow("all") << 1920 << 1080 << 29.6 << 1234.5
                             << QStringLiteral("1920×1080 · 30 fps · 1235 kbps");
        // Both dimensions are needed. With the height missing the whole row goes, although frame
        // rate and bit rate are known.
        QTest::newRow("no height") << 640 << -1 << 30.0 << 10.0 << QString();
    }
    // Works as audioRow() does: -1 leaves a figure unset, and an empty expected value requires
    // that there is no row.
    void videoRow()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, fps);
        QFETCH(double, kbps);
        QFETCH(QString, value);
        ParticipantMediaStats stats;
        if (width >= 0)
            stats.frameWidth = width;
        if (height >= 0)
            stats.frameHeight = height;
        if (fps >= 0)
            stats.framesPerSecond = fps;
        if (kbps >= 0)
            stats.bitrateKbps = kbps;
        ParticipantInfoReading reading;
        reading.stats = stats;
        ParticipantInfoView view(reading);
        ParticipantInfoRow *row = view.row(en().callInfoVideo());
        if (value.isEmpty()) {
            QVERIFY(!row);
            return;
        }
        QVERIFY(row);
        QCOMPARE(row->value(), value);
        QCOMPARE(row->icon(), zelIconPath("material__videocam_outlined.svg"));
    }

    void joinedRow()
    {
        ParticipantInfoReading reading;
        // Built as 14:05 local time and handed over in UTC, so the view has to convert it back.
        // This makes the expected text the same in whatever time zone the test runs.
        reading.joinedAt = QDateTime(QDate(2026, 3, 9), QTime(14, 5), Qt::LocalTime).toUTC();
        ParticipantInfoView view(reading);
        ParticipantInfoRow *row = view.row(en().callInfoJoined());
        QVERIFY(row);
        QCOMPARE(row->label(), QStringLiteral("In the call since"));
        // The character before PM is a narrow no-break space, U+202F; an ordinary space would not
        // compare equal.
        QCOMPARE(row->value(), QStringLiteral("2:05\u202FPM"));
        QCOMPARE(row->icon(), zelIconPath("material__schedule.svg"));
        // The join time closes the list, whatever rows come before it.
        QCOMPARE(view.rows().last(), row);
    }

    void longValueCutAfterTwoLines()
    {
        // The 200 nines have no space to break at, so they cannot fit in two lines of a 400 px row
        // and force the cut.
        ParticipantInfoRow row(zelIconPath("material__public.svg"), QStringLiteral("Device"),
                               QStringLiteral("Windows · Zelvaro ") + QString(200, u'9'));
        // The height of a row with a one-line value at the same width, used as the yardstick for
        // the taller and the short row below.
        const int one = ParticipantInfoRow(zelIconPath("material__public.svg"),
                                           QStringLiteral("Device"), QStringLiteral("Windows"))
                            .heightForWidth(400);
        // The lines are laid out for the row's actual width, so it is sized before they are read.
        row.resize(400, row.heightForWidth(400));
        const QStringList lines = row.valueLines();
        QCOMPARE(row.labelShown(), QStringLiteral("Device"));
        QCOMPARE(lines.size(), 2);
        // U+2026 is the ellipsis that marks the cut; the label beside it stays whole.
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QVERIFY(row.heightForWidth(400) > one);
        // A label takes at most half of what follows the icon.
        ParticipantInfoRow wordy(QString(), QString(80, u'L'), QStringLiteral("v"));
        // At 300 px the 80 letters cannot fit into the label's share, so the label is shortened
        // even though the value is a single character.
        wordy.resize(300, wordy.heightForWidth(300));
        QVERIFY(wordy.labelShown().endsWith(QChar(0x2026)));
        QVERIFY(wordy.labelShown().size() < 80);
        // A short value takes one line, with or without an icon.
        QCOMPARE(ParticipantInfoRow(QString(), QStringLiteral("A"), QStringLiteral("B"))
                     .heightForWidth(400),
                 one);
    }

    // Checks the finished sheet in its window: position, size, uncut texts and colours, with a
    // fixed join time in the picture.
    void screenshot()
    {
        Rig rig;
        rig.remote->applyJoinedAt(QDateTime(QDate(2026, 3, 9), QTime(9, 41), Qt::LocalTime));
        Completion showing(showParticipantInfo(&rig.window, rig.remote, false, rig.clock));
        QTRY_VERIFY(rig.card() && rig.card()->stats().has_value());
        // 750,000 less 250,000 bytes over 2 s makes 2000 kbps, so the picture has the longest form
        // of the video row.
        rig.room.setVideoStats(QStringLiteral("TR_cam"), video(750'000));
        rig.clock.advance(2000);
        // Figures are already there from the first sample, so the wait is for the bit rate, which
        // the second one brings.
        QTRY_VERIFY(rig.card()->stats()->bitrateKbps.has_value());
        ParticipantInfoCard *card = rig.card();
        QTRY_VERIFY(card->isVisible());
        QApplication::processEvents();
        // The sheet sits at the bottom, as tall as its rows.
        ZelModalSheet *sheet = ZelModalSheet::of(card);
        const QRect panel = sheet->panel()->geometry();
        // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1 taken off
        // the window's height.
        QCOMPARE(panel.bottom(), rig.window.height() - 1);
        QCOMPARE(panel.width(), 560);
        // The panel is 22 px taller than the view needs at its 560 px width, so a change to the
        // panel's own spacing has to be matched here.
        QCOMPARE(panel.height(), card->view()->heightForWidth(560) + 22);
        // Every label and value whole at this width.
        for (ParticipantInfoRow *row : card->view()->rows()) {
            QCOMPARE(row->labelShown(), row->label());
            // One entry equal to the full value means it was neither wrapped nor shortened.
            QCOMPARE(row->valueLines(), QStringList{row->value()});
        }
        const QImage shot = rig.window.grab().toImage();
        QVERIFY(shot.save(shotPath(QStringLiteral("participant_info_remote.png"))));
        // The stage's dark surface behind the rows.
        const QPoint inside = panel.topLeft() + QPoint(6, panel.height() / 2);
        QCOMPARE(shot.pixelColor(inside).rgb(), QColor(0x0B, 0x12, 0x20).rgb());
        // The connection value in green at the end of its row.
        ParticipantInfoRow *connection = card->view()->row(en().callInfoConnection());
        // The row's position is translated into window coordinates, since the picture was taken of
        // the whole window.
        const QRect box(connection->mapTo(&rig.window, QPoint(0, 0)), connection->size());
        // Starts at the middle of the row to skip the icon and label, and stops at the first pixel
        // in exactly the expected green.
        bool green = false;
        for (int y = box.top(); y <= box.bottom() && !green; ++y)
            for (int x = box.center().x(); x <= box.right() && !green; ++x)
                green = shot.pixelColor(x, y).rgb() == QColor(0x7C, 0xC5, 0x86).rgb();
        QVERIFY(green);
        ZelModalSheet::of(card)->dismiss();
        QTRY_VERIFY(showing.done);
    }

    // With a null participant the task has to end by itself: nobody dismisses anything here, so an
    // opened sheet would keep the wait from returning.
    void nothingToShowWithoutParticipant()
    {
        QWidget window;
        window.show();
        zeltest::wait(showParticipantInfo(&window, nullptr, false));
        QVERIFY(!window.findChild<ParticipantInfoCard *>());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below it
// because the class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(TstParticipantInfoSheet)
#include "tst_participant_info_sheet.moc"
