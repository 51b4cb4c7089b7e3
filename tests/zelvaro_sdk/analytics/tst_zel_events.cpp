/*
 * Pins what ZelEvents sends: event names, parameter names and their order, and the labels that
 * turn raw numbers into ranges. The tables call the factories while their rows are being built, so
 * the test bodies mostly compare two finished strings. render() flattens an event into one line
 * for that purpose. Separate tests cover cutting long texts without splitting a character and
 * deriving a changed copy of an event.
 */
#include "core/analytics/zel_events.h"

#include <QTest>

using namespace zel;

namespace {

// "key=value" per parameter, in order, for compact expectations.
QString render(const ZelEvent &e)
{
    QStringList parts;
    // Follows the stored order, so a factory that adds the same parameters in a different order
    // fails its row.
    for (const auto &[k, v] : e.parameters) {
        QString text;
        // Integers get a leading '#', which keeps a number apart from a text with the same digits:
        // reconnect_count=#1 is a number, files_bucket=1 is a label. Whatever is neither text nor
        // qint64 must be a bool, because std::get throws for another type.
        if (const auto *s = std::get_if<QString>(&v))
            text = *s;
        else if (const auto *n = std::get_if<qint64>(&v))
            text = u'#' + QString::number(*n);
        else
            text = std::get<bool>(v) ? QStringLiteral("true") : QStringLiteral("false");
        parts << k + u'=' + text;
    }
    // The blank is added even when there are no parameters, which is why the expected text for
    // loginStarted ends in a space.
    return e.name + u' ' + parts.join(u',');
}

} // namespace

class TestZelEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Probes the values next to the limits. In the duration, render, call, message and prompt
    // scales the upper number of a label is excluded: 199 gives "0-200" and 200 already gives
    // "200-500". The upload, install, position, transcript and unread labels include it.
    void buckets_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        // A negative duration falls into the lowest bucket instead of getting a label of its own.
        QTest::newRow("duration -5") << ZelEvents::durationBucket(-5) << "0-200";
        QTest::newRow("duration 0") << ZelEvents::durationBucket(0) << "0-200";
        QTest::newRow("duration 199") << ZelEvents::durationBucket(199) << "0-200";
        QTest::newRow("duration 200") << ZelEvents::durationBucket(200) << "200-500";
        QTest::newRow("duration 999") << ZelEvents::durationBucket(999) << "500-1000";
        QTest::newRow("duration 3000") << ZelEvents::durationBucket(3000) << "3000-10000";
        QTest::newRow("duration 29999") << ZelEvents::durationBucket(29999) << "10000-30000";
        QTest::newRow("duration 30000") << ZelEvents::durationBucket(30000) << "30000+";
        QTest::newRow("render 49") << ZelEvents::renderTimeBucket(49) << "0-50";
        QTest::newRow("render 701") << ZelEvents::renderTimeBucket(701) << "500-1000";
        QTest::newRow("render 4000") << ZelEvents::renderTimeBucket(4000) << "4000+";
        // The argument is in seconds although the top labels are in minutes: 3600 is the first
        // value shown for "60m+".
        QTest::newRow("call 59") << ZelEvents::callLengthBucket(59) << "30-60s";
        QTest::newRow("call 3600") << ZelEvents::callLengthBucket(3600) << "60m+";
        QTest::newRow("message 20") << ZelEvents::messageLengthBucket(20) << "20-100";
        QTest::newRow("message 500") << ZelEvents::messageLengthBucket(500) << "500+";
        QTest::newRow("prompt 49") << ZelEvents::promptLengthBucket(49) << "<50";
        QTest::newRow("prompt 200") << ZelEvents::promptLengthBucket(200) << "200+";
        // Messages and uploads group file counts differently: 5 files are "2+" for a message but
        // "2-5" for an upload.
        QTest::newRow("message files 0") << ZelEvents::messageFilesBucket(0) << "0";
        QTest::newRow("message files 5") << ZelEvents::messageFilesBucket(5) << "2+";
        QTest::newRow("upload files 1") << ZelEvents::uploadFilesBucket(1) << "1";
        QTest::newRow("upload files 5") << ZelEvents::uploadFilesBucket(5) << "2-5";
        QTest::newRow("upload files 6") << ZelEvents::uploadFilesBucket(6) << "6+";
        QTest::newRow("frames 30") << ZelEvents::sampleFramesBucket(30) << "30-100";
        QTest::newRow("frames 1000") << ZelEvents::sampleFramesBucket(1000) << "1000+";
        QTest::newRow("slow 0") << ZelEvents::slowShareBucket(0) << "0";
        QTest::newRow("slow 25") << ZelEvents::slowShareBucket(25) << "25+";
        // Both ends belong to this range, so 13 days is still "7-13".
        QTest::newRow("install 13") << ZelEvents::installAgeBucket(13) << "7-13";
        QTest::newRow("install 90") << ZelEvents::installAgeBucket(90) << "90+";
        QTest::newRow("position 3") << ZelEvents::workspacePositionBucket(3) << "3";
        QTest::newRow("position 4") << ZelEvents::workspacePositionBucket(4) << "4-9";
        QTest::newRow("position 10") << ZelEvents::workspacePositionBucket(10) << "10+";
        // The two labels both mention 20, but 20 itself belongs to "6-20" and the open bucket
        // starts at 21.
        QTest::newRow("transcript 20") << ZelEvents::transcriptResultsBucket(20) << "6-20";
        QTest::newRow("transcript 21") << ZelEvents::transcriptResultsBucket(21) << "20+";
        QTest::newRow("unread 0") << ZelEvents::unreadBucket(0) << "0";
        QTest::newRow("unread 9") << ZelEvents::unreadBucket(9) << "1-9";
        QTest::newRow("unread 100") << ZelEvents::unreadBucket(100) << "100+";
        // The list holds inclusive upper limits. 4 is above 1 and 2 but not above 5, and the label
        // starts one past the previous limit, giving "3-5". A value at or below the first limit
        // gets that limit as its label, so 0 gives "1".
        QTest::newRow("query 0") << ZelEvents::searchBucket(0, {1, 2, 5, 10}) << "1";
        QTest::newRow("query 4") << ZelEvents::searchBucket(4, {1, 2, 5, 10}) << "3-5";
        QTest::newRow("query 11") << ZelEvents::searchBucket(11, {1, 2, 5, 10}) << "11+";
        // Starting the list with 0 gives zero results a label of their own, and the next range
        // then begins at 1.
        QTest::newRow("results 0") << ZelEvents::searchBucket(0, {0, 5, 20, 50}) << "0";
        QTest::newRow("results 5") << ZelEvents::searchBucket(5, {0, 5, 20, 50}) << "1-5";
        // Above the last limit the label is that limit plus one with a '+', here 50 + 1.
        QTest::newRow("results 51") << ZelEvents::searchBucket(51, {0, 5, 20, 50}) << "51+";
        QTest::newRow("position 11th") << ZelEvents::searchBucket(11, {1, 2, 3, 5, 10}) << "11+";
        // Where two limits are neighbours the range holds a single value, so the label is just "3"
        // and not "3-3".
        QTest::newRow("position 3rd") << ZelEvents::searchBucket(3, {1, 2, 3, 5, 10}) << "3";
    }
    void buckets()
    {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        // The label was computed in buckets_data(), so a breakpoint in a bucket function is hit
        // while the table is built, before this slot runs.
        QCOMPARE(label, expected);
    }

    // Lengths count UTF-16 units, as QString does, not visible characters. Texts of up to 100
    // units pass unchanged.
    void clipping_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("length");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
        QTest::newRow("short") << QString(10, u'a') << 10;
        QTest::newRow("exactly 100") << QString(100, u'a') << 100;
        QTest::newRow("150") << QString(150, u'a') << 100;
        // The emoji takes indexes 99 and 100, so a plain cut at 100 would keep only its first
        // half. The clip has to step back to 99.
        QTest::newRow("pair across 100")
            << QString(99, u'a') + emoji + QStringLiteral("tail") << 99;
        // One letter fewer puts the emoji at indexes 98 and 99. It fits whole, so the full 100
        // units are kept.
        QTest::newRow("pair ends at 100")
            << QString(98, u'a') + emoji + QStringLiteral("tail") << 100;
    }
    void clipping()
    {
        QFETCH(QString, input);
        QFETCH(int, length);
        const QString out = ZelEvents::clip(input);
        QCOMPARE(out.size(), length);
        // Length alone would not show changed text; the result must be an exact prefix, with no
        // ellipsis added.
        QCOMPARE(out, input.left(length));
        // back() needs a non-empty string, so a row with empty input cannot go through this check.
        QVERIFY(!out.back().isHighSurrogate());
    }

    // Clipping is decided per parameter: apiTimeout() cuts the method name to 100 units, while
    // loginFailed() passes its 150-unit reason in full.
    void clippedAndFullTexts()
    {
        const QString longText(150, u'm');
        QCOMPARE(
            std::get<QString>(*ZelEvents::apiTimeout(longText).value(QStringLiteral("method"))),
            longText.left(100));
        const ZelEvent failed = ZelEvents::loginFailed(QStringLiteral("callback"), longText);
        QCOMPARE(std::get<QString>(*failed.value(QStringLiteral("reason"))), longText);
    }

    // Each row renders a factory's result at once. The expected text fixes the parameter order as
    // well, so moving a parameter inside a factory means changing its row here.
    void factories_data()
    {
        QTest::addColumn<QString>("rendered");
        QTest::addColumn<QString>("expected");
        // Without a duration both duration_ms and duration_bucket are left out, instead of being
        // sent as zero.
        QTest::newRow("chat sent without duration")
            << render(ZelEvents::chatMessageSent(std::nullopt, true, 1, 30))
            << "chat_message_sent reply=yes,files_bucket=1,length_bucket=20-100";
        // 250 ms lies in 200-500, 3 files give "2+" and a length of 5 gives "0-20". The exact
        // duration is sent next to its bucket.
        QTest::newRow("chat sent with duration")
            << render(ZelEvents::chatMessageSent(250, false, 3, 5))
            << "chat_message_sent duration_ms=#250,duration_bucket=200-500,reply=no,"
               "files_bucket=2+,length_bucket=0-20";
        // The argument is in milliseconds but whole seconds are sent, rounded down: 59999 becomes
        // 59 and so stays in "30-60s". Rounding to the nearest second would give 60.
        QTest::newRow("call ended")
            << render(ZelEvents::callEnded(59999, 1, 0, true, true, QStringLiteral("hangup")))
            << "call_ended duration_sec=#59,duration_bucket=30-60s,"
               "reconnect_count=#1,publish_failures=#0,"
               "mic_ever_enabled=yes,joined=yes,reason=hangup";
        QTest::newRow("call of an hour")
            << render(ZelEvents::callEnded(3600000, 0, 0, false, false, QStringLiteral("x")))
            << "call_ended duration_sec=#3600,duration_bucket=60m+,reconnect_count=#0,"
               "publish_failures=#0,mic_ever_enabled=no,joined=no,reason=x";
        // The two numbers use different limit lists: a query length of 4 gives "3-5", while 0
        // results keep a label of their own.
        QTest::newRow("search performed")
            << render(ZelEvents::searchPerformed(QStringLiteral("all"), 4, 0))
            << "search_performed scope=all,query_len_bucket=3-5,results_bucket=0";
        QTest::newRow("search result 11")
            << render(ZelEvents::searchResultOpened(QStringLiteral("chat"), 11))
            << "search_result_opened type=chat,position_bucket=11+";
        // On success there is no reason to pass, and the parameter is then missing altogether; the
        // failed upload below has it between result and files_bucket.
        QTest::newRow("upload of one")
            << render(
                   ZelEvents::attachmentUpload(QStringLiteral("chat"), true, std::nullopt, 1, 10))
            << "attachment_upload surface=chat,result=ok,files_bucket=1,duration_ms=#10,"
               "duration_bucket=0-200";
        QTest::newRow("upload of six failed")
            << render(ZelEvents::attachmentUpload(QStringLiteral("attachments"), false,
                                                  QStringLiteral("client"), 6, 4000))
            << "attachment_upload surface=attachments,result=failed,reason=client,"
               "files_bucket=6+,duration_ms=#4000,duration_bucket=3000-10000";
        QTest::newRow("transcript search 21")
            << render(ZelEvents::transcriptSearch(21)) << "transcript_search results_bucket=20+";
        // A null call id drops the call_id parameter instead of sending it empty.
        QTest::newRow("mic after end without call")
            << render(ZelEvents::micRequestAfterEnd(true, QStringLiteral("key"), QString()))
            << "mic_request_after_end target=on,origin=key";
        QTest::newRow("mic after end with call")
            << render(ZelEvents::micRequestAfterEnd(false, QStringLiteral("key"),
                                                    QStringLiteral("c1")))
            << "mic_request_after_end target=off,origin=key,call_id=c1";
        QTest::newRow("session restore no session")
            << render(ZelEvents::sessionRestore(QStringLiteral("noSession")))
            << "session_restore result=noSession";
        // The redirect flag is rendered as true, unlike the yes/no words that the chat and call
        // events use for their flags.
        QTest::newRow("session expired current")
            << render(ZelEvents::sessionExpired(QStringLiteral("actor/get"),
                                                QStringLiteral("current"), true))
            << "session_expired method=actor/get,scope=current,redirected=true";
        QTest::newRow("realtime restored")
            << render(ZelEvents::realtimeSocket(QStringLiteral("restored"), 2, 1500))
            << "realtime_socket state=restored,attempts=#2,down_ms=#1500,down_bucket=1000-3000";
        QTest::newRow("url launch refused")
            << render(ZelEvents::urlLaunchFailed(QStringLiteral("file"), QStringLiteral("app_link"),
                                                 QStringLiteral("refused")))
            << "url_launch_failed scheme=file,surface=app_link,result=refused";
        // The slow share is 6 of 120 frames, which is 5 percent and so the lower end of "5-10".
        // The frozen count has no '#' and is therefore text, unlike frames and slow, which are
        // also sent as exact numbers.
        QTest::newRow("perf frames")
            << render(ZelEvents::perfFrames(QStringLiteral("/home"), 120, 6, 1, 701,
                                            QStringLiteral("blur")))
            << "perf_frames screen=/home,frames_bucket=100-300,slow_pct_bucket=5-10,frozen=1,"
               "worst_bucket=500-1000,frames=#120,slow=#6,glass=blur";
        // With no frames there is nothing to divide by, and the slow share must still come out as
        // "0". The frame count falls into the lowest label, "30-100", although it is below 30.
        QTest::newRow("perf frames empty")
            << render(
                   ZelEvents::perfFrames(QStringLiteral("/"), 0, 0, 0, 0, QStringLiteral("solid")))
            << "perf_frames screen=/,frames_bucket=30-100,slow_pct_bucket=0,frozen=0,"
               "worst_bucket=0-50,frames=#0,slow=#0,glass=solid";
        QTest::newRow("notif center") << render(ZelEvents::notifCenterOpened(12))
                                      << "notif_center_opened unread_bucket=10-99";
        // The version is not an argument, so this expected text has to change together with the
        // value that whatsNewShown() sends.
        QTest::newRow("whats new") << render(ZelEvents::whatsNewShown(QStringLiteral("update")))
                                   << "whats_new_shown version=1.0.49,trigger=update";
        QTest::newRow("captions") << render(ZelEvents::captionsToggled(true))
                                  << "captions_toggled state=on,via=cc_button";
        QTest::newRow("constant") << render(ZelEvents::loginStarted) << "login_started ";
    }
    void factories()
    {
        QFETCH(QString, rendered);
        QFETCH(QString, expected);
        QCOMPARE(rendered, expected);
    }

    // An existing key is replaced where it stands, so screen stays first, and a new key goes to
    // the end. The event it was called on must stay as it was, which the last comparison checks.
    void withParameters()
    {
        const ZelEvent base = ZelEvents::uiControl(QStringLiteral("chat"), QStringLiteral("clear"));
        const ZelEvent copy =
            base.withParameters({{QStringLiteral("screen"), QStringLiteral("meeting")},
                                 {QStringLiteral("call_id"), QStringLiteral("c9")}});
        QCOMPARE(render(copy),
                 QStringLiteral("ui_control screen=meeting,control=clear,call_id=c9"));
        QCOMPARE(render(base), QStringLiteral("ui_control screen=chat,control=clear"));
    }
};

QTEST_GUILESS_MAIN(TestZelEvents)
#include "tst_zel_events.moc"
