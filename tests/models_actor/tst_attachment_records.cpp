/*
 * Checks the records parsed from JSON around attachments, calls and links: which wrong types are
 * refused with ModelTypeError, which fall back to a default, and what is written back. Config
 * builds file and actor addresses from the current site, or from the server address in the
 * settings when no site is chosen, so init() resets the one and sets the other before each row. An
 * attachment keeps its address once it has been read. A _data method supplies the rows, and the
 * method of the same name without the suffix runs once per row.
 */
#include "api/config.h"
#include "core/app_settings.h"
#include "core/zelvaro_sdk.h"
#include "models/attachment.h"
#include "models/participant_metadata.h"
#include "models/zel_link.h"
#include "models/zel_transcription.h"
#include "utils/clock.h"

#include <QTest>

#include <stdexcept>

using namespace zel;

namespace {
const QString kDefault = QStringLiteral("https://main.example");

Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}
} // namespace

class TestAttachmentRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Drops the site an earlier row chose; otherwise rows with an empty site would get that
        // site's address.
        Config::resetForTest();
        AppSettings settings;
        settings.serverAddress = kDefault;
        settings.title = QStringLiteral("Zelvaro");
        ZelvaroSdk::instance().setAppSettingsForTest(settings);
    }

    void downloadAddress_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        // The bucket "livekit" selects the /sip/download/ path; the next row shows that the
        // comparison is case-sensitive.
        QTest::newRow("call recordings") << ""
                                         << "livekit"
                                         << "rec.ogg" << kDefault + "/api/1.0/sip/download/rec.ogg";
        QTest::newRow("bucket matched exactly")
            << ""
            << "LiveKit"
            << "rec.ogg" << kDefault + "/api/1.0/download/rec.ogg";
        QTest::newRow("empty bucket") << ""
                                      << ""
                                      << "a.png" << kDefault + "/api/1.0/download/a.png";
        QTest::newRow("current site") << "https://site.example"
                                      << ""
                                      << "a.png"
                                      << "https://site.example/api/1.0/download/a.png";
        // Characters that would end or change the path are percent-encoded: the space gives %20, ?
        // gives %3F, # gives %23 and % itself gives %25.
        QTest::newRow("encoded segment")
            << ""
            << ""
            << "my file?#%.png" << kDefault + "/api/1.0/download/my%20file%3F%23%25.png";
        // The slash stays a separator, and each part between slashes is encoded by itself: "r
        // 1.ogg" becomes r%201.ogg.
        QTest::newRow("segment by segment")
            << ""
            << "livekit"
            << "room/r 1.ogg" << kDefault + "/api/1.0/sip/download/room/r%201.ogg";
        // Encoded from its UTF-8 bytes, C3 A9 for é.
        QTest::newRow("non-ASCII") << ""
                                   << ""
                                   << "é.txt" << kDefault + "/api/1.0/download/%C3%A9.txt";
        // An empty expected address marks a refused name. Here ".." as a segment would climb out
        // of the download path.
        QTest::newRow("dot-dot refused") << ""
                                         << ""
                                         << "../secret"
                                         << "";
        QTest::newRow("empty refused") << ""
                                       << ""
                                       << ""
                                       << "";
        QTest::newRow("empty inner segment refused") << ""
                                                     << ""
                                                     << "a//b"
                                                     << "";
        QTest::newRow("dot refused") << ""
                                     << ""
                                     << "."
                                     << "";
    }
    void downloadAddress()
    {
        QFETCH(QString, site);
        QFETCH(QString, bucket);
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        // The site must be set before the attachment is made and asked for its address, since a
        // later change does not alter it.
        if (!site.isEmpty())
            Config::setCurrentSite(site);
        Json json{
            {"id", 1}, {"bucket", bucket.toStdString()}, {"fileName", fileName.toStdString()}};
        const Attachment a = Attachment::fromJson(json);
        QCOMPARE(a.url(), expected);
        // The same name is refused in two ways: the attachment shows an empty address, while
        // Config::fileUrl called directly throws.
        if (expected.isEmpty())
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Config::fileUrl(fileName, bucket));
    }

    void addressIsKeptAcrossSiteChanges()
    {
        const Attachment a = Attachment::fromJson(parse(R"({"fileName":"f.pdf"})"));
        QCOMPARE(a.url(), kDefault + "/api/1.0/download/f.pdf");
        // url() was already read above, so the new site must not redirect an attachment whose
        // address is known.
        Config::setCurrentSite(QStringLiteral("https://other.example"));
        QCOMPARE(a.url(), kDefault + "/api/1.0/download/f.pdf");
        QCOMPARE(Attachment::imageByUrl(QStringLiteral("https://x/i.png")).url(),
                 QStringLiteral("https://x/i.png"));
    }

    void actorAddressEncodesIdentifiers()
    {
        // Unlike in a file name, a slash here is part of the identifier, so w/1 becomes w%2F1 and
        // stays one path segment.
        QCOMPARE(Config::actorUrl(QStringLiteral("w/1"), QStringLiteral("a?b"), false),
                 kDefault + "/actors_graph/w%2F1/view/a%3Fb");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 Config::actorUrl(QStringLiteral(".."), QStringLiteral("a"), true));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 Config::actorUrl(QStringLiteral("w"), QString(), false));
    }

    void attachmentFields()
    {
        const qint64 before = Clock::system().now().toSecsSinceEpoch();
        const Attachment fresh = Attachment::fromJson(parse(R"({"id":3})"));
        // With no createdAt the current time is used; before was read ahead of the parse, so the
        // result can equal it but not be less.
        QVERIFY(fresh.createdAt >= before);
        QCOMPARE(fresh.size, -1);
        QCOMPARE(fresh.getID(), QStringLiteral("3"));
        const Attachment old = Attachment::fromJson(parse(R"({"id":4,"createdAt":100})"));
        // Without a time the attachment sorts as the newest.
        QVERIFY(fresh.compareTo(old) < 0);
        const Attachment s = Attachment::sending(QStringLiteral("/tmp/x.png"));
        QCOMPARE(s.id, -1);
        QCOMPARE(s.path, QStringLiteral("/tmp/x.png"));
        const Attachment img = Attachment::imageByUrl(QStringLiteral("u"));
        QCOMPARE(img.title, QStringLiteral("Image"));
        QCOMPARE(img.type, QStringLiteral("image/png"));
    }

    void attachmentTypeErrors_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("field");
        QTest::newRow("id as text") << R"({"id":"1"})"
                                    << "id";
        QTest::newRow("size as text") << R"({"size":"10"})"
                                      << "size";
        // Times are whole numbers: 1.5 is refused, not rounded.
        QTest::newRow("created as double") << R"({"createdAt":1.5})"
                                           << "createdAt";
        QTest::newRow("title number") << R"({"title":1})"
                                      << "title";
        QTest::newRow("bucket list") << R"({"bucket":[]})"
                                     << "bucket";
    }
    void attachmentTypeErrors()
    {
        QFETCH(QString, json);
        QFETCH(QString, field);
        try {
            Attachment::fromJson(parse(json));
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the row as well.
            QFAIL("parsed");
        } catch (const ModelTypeError &e) {
            QCOMPARE(e.field(), field);
        }
    }

    void glyph_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<FileGlyph>("glyph");
        QTest::newRow("svg") << "image/svg+xml" << FileGlyph::image;
        QTest::newRow("video") << "video/mp4" << FileGlyph::videoCamera;
        QTest::newRow("audio") << "audio/ogg" << FileGlyph::audioTrack;
        QTest::newRow("pdf") << "application/pdf" << FileGlyph::pdfDocument;
        QTest::newRow("rar") << "application/x-rar-compressed" << FileGlyph::archive;
        QTest::newRow("text") << "text/plain" << FileGlyph::textDocument;
        // The exact type wins over the general one: text/html gets the globe, while text/plain
        // gets the text document.
        QTest::newRow("html") << "text/html" << FileGlyph::globe;
        QTest::newRow("docx")
            << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
            << FileGlyph::textDocument;
        QTest::newRow("xls") << "application/vnd.ms-excel" << FileGlyph::table;
        QTest::newRow("json") << "application/json" << FileGlyph::genericFile;
        // Matching is case-sensitive, so the upper-case form falls through to the generic file.
        QTest::newRow("upper case") << "IMAGE/PNG" << FileGlyph::genericFile;
    }
    void glyph()
    {
        QFETCH(QString, type);
        QFETCH(FileGlyph, glyph);
        Attachment a;
        a.type = type;
        QCOMPARE(a.iconData(), glyph);
    }

    void transcriptionIds_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<qint64>("saId");
        QTest::newRow("integer") << R"({"userId":12,"saId":3})" << qint64(12) << qint64(3);
        // Identifiers are read leniently: a number or decimal text is taken, while a missing
        // field, null, an object or other text gives -1.
        QTest::newRow("decimal text") << R"({"userId":"12"})" << qint64(12) << qint64(-1);
        QTest::newRow("unparsable") << R"({"userId":"x","saId":null})" << qint64(-1) << qint64(-1);
        QTest::newRow("object") << R"({"userId":{}})" << qint64(-1) << qint64(-1);
    }
    void transcriptionIds()
    {
        QFETCH(QString, json);
        QFETCH(qint64, userId);
        QFETCH(qint64, saId);
        const ZelTranscription t = ZelTranscription::fromJson(parse(json));
        QCOMPARE(t.userId, userId);
        QCOMPARE(t.saId, saId);
        QCOMPARE(t.userNick, QStringLiteral("User"));
    }

    void transcriptionLines()
    {
        const QString line = R"({"reactionId":"r","userId":2,"timestamp":9,"text":"hi"})";
        const auto a = ZelTranscription::fromJson(parse(line));
        const auto b = ZelTranscription::fromJson(parse(line));
        const auto c = ZelTranscription::fromJson(
            parse(R"({"reactionId":"r","userId":2,"timestamp":9,"text":"ho"})"));
        // getID() depends on the content: equal lines give equal identifiers, and a change in the
        // text alone, hi to ho, gives another.
        QCOMPARE(a.getID(), b.getID());
        QVERIFY(a.getID() != c.getID());
        QCOMPARE(a.compareTo(b), 0);
        // Text and timestamp are strict where the user identifiers are not: "5" is refused as a
        // timestamp, though "12" passes as a userId.
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 ZelTranscription::fromJson(parse(R"({"text":5})")));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError,
                                 ZelTranscription::fromJson(parse(R"({"timestamp":"5"})")));
    }

    void links()
    {
        // Numbers and text are converted to the type of the field: id 5 becomes the text "5",
        // edgeTypeId "3" the number 3. Unreadable text gives 0 here, not the -1 of the
        // transcription identifiers.
        const ZelLink l =
            ZelLink::fromJson(parse(R"({"id":5,"source":"a","target":"b","edgeTypeId":"3"})"));
        QCOMPARE(l.id, QStringLiteral("5"));
        QCOMPARE(l.edgeTypeId, 3);
        QCOMPARE(ZelLink::fromJson(parse(R"({"edgeTypeId":"x"})")).edgeTypeId, 0);
        QCOMPARE(ZelEdgeType::fromJson(parse(R"({"id":"7","name":"hierarchy","isTree":true})")).id,
                 7);
        QCOMPARE(ZelEdgeType::fromJson(parse(R"({})")).id, 0);
        const ZelLinkRequest req{QStringLiteral("a"), QStringLiteral("b"), 3};
        // Compared as text, so both the key order and the absence of spaces count.
        QCOMPARE(req.toJson().dump(), std::string(R"({"source":"a","target":"b","edgeTypeId":3})"));
    }

    void participantMetadata()
    {
        const ParticipantMetadata empty = ParticipantMetadata::fromJson(Json::object());
        QCOMPARE(
            empty.toJson().dump(),
            std::string(
                R"({"reactions":{"raisedHand":false,"globalReactions":[],"targetedReactions":[]}})"));
        ParticipantMetadataReactions r;
        QVERIFY(!r.getGlobalReaction());
        // The identifier is built from the type and the time: x and 1000 give x-1000.
        const auto first = r.addGlobalReaction(QStringLiteral("x"), 1000);
        const auto second = r.addGlobalReaction(emojiTypeCharacter(EmojiType::heart), 2000);
        QCOMPARE(first.id, QStringLiteral("x-1000"));
        QCOMPARE(second.type, QStringLiteral("\u2764\uFE0F"));
        // The later reaction is the one reported; second is both the last added and the one with
        // the greater time, 2000 against 1000.
        QCOMPARE(r.getGlobalReaction(), second);
        r.delGlobalReaction(second.id);
        QCOMPARE(r.globalReactions, QList<ParticipantMetadataReactionItem>{first});
        // A round trip keeps every field.
        ParticipantMetadata m;
        m.reactions = r;
        m.reactions.raisedHand = true;
        QCOMPARE(ParticipantMetadata::fromJson(m.toJson()), m);
    }

    void participantMetadataErrors_data()
    {
        QTest::addColumn<QString>("json");
        // A timestamp is required in each item, although the reactions object itself may be left
        // out.
        QTest::newRow("no timestamp") << R"({"reactions":{"globalReactions":[{"id":"a"}]}})";
        QTest::newRow("text timestamp")
            << R"({"reactions":{"targetedReactions":[{"timestamp":"1"}]}})";
        QTest::newRow("emoji number")
            << R"({"reactions":{"globalReactions":[{"emoji":1,"timestamp":1}]}})";
        QTest::newRow("reactions not an object") << R"({"reactions":[]})";
    }
    void participantMetadataErrors()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, ParticipantMetadata::fromJson(parse(json)));
    }

    // Fixes the order of allEmojiTypes() as well as the characters. The heart is two code points,
    // since U+FE0F asks for its emoji form.
    void emojiOrder()
    {
        QStringList chars;
        for (EmojiType t : allEmojiTypes())
            chars << emojiTypeCharacter(t);
        QCOMPARE(chars.join(QString()),
                 QStringLiteral("\U0001F44D\U0001F44F\u2764\uFE0F\U0001F602\U0001F62E\u270B"));
    }
};

QTEST_GUILESS_MAIN(TestAttachmentRecords)
#include "tst_attachment_records.moc"
