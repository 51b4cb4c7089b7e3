/*
 * Calls the plugins the way a client does, by messages over named channels, and checks the replies
 * and what the calls leave behind on the clipboard, in dialogs, in files and on an event stream. A
 * fresh engine with all plugins registered is made before each test function and each data row,
 * and is destroyed after it. Most tests send their request through one helper that waits for the
 * reply. The file dialog test sends its own, because it has to act while the answer is still
 * pending.
 */
#include "plugin_registrant.h"

#include "deep_links/deep_links_plugin.h"
#include "url_launcher/url_launcher_plugin.h"

#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace engine;

// Both types are columns in the data tables, and QTest keeps such columns as QVariant.
Q_DECLARE_METATYPE(engine::Value)
Q_DECLARE_METATYPE(engine::MethodReply::Kind)

class TestPluginChannels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void simpleCalls_data();
    void simpleCalls();
    void connectivityAnswersAKnownState();
    void textToSpeechReportsCleanly();
    void sharingCopies();
    void urlLauncher_data();
    void urlLauncher();
    void fileSelector_data();
    void fileSelector();
    void printPdfToFile();
    void deepLinks();

private:
    MethodReply call(const QString &channel, const QString &method, const Value &args = Value());
    std::unique_ptr<Engine> m_engine;
};

// Qt Test runs this before each test function and again for each data row, so no row meets an
// engine that an earlier one has used.
void TestPluginChannels::init()
{
    EngineProject project = EngineProject::fromDataFolder();
    // The link stands behind a flag on purpose: deepLinks expects the plugin to pass over the flag
    // and find it.
    project.entryArguments = {"--flag", "https://example.test/chats/w1/list/chats/a1"};
    m_engine = std::make_unique<Engine>(project);
    RegisterAllPlugins(m_engine.get());
}

// Runs after a failed test too, so the next engine is never created beside an old one.
void TestPluginChannels::cleanup()
{
    m_engine.reset();
}

// Turns the asynchronous reply into a return value. Use it only for calls that finish by
// themselves; one that waits for a user would sit here until the time is up.
MethodReply TestPluginChannels::call(const QString &channel, const QString &method,
                                     const Value &args)
{
    std::optional<MethodReply> reply;
    // The channel object is a temporary and is gone before the reply arrives; the callback alone
    // takes the answer.
    MethodChannel(m_engine->clientMessenger(), channel)
        .invokeMethod(method, args, [&](const MethodReply &r) { reply = r; });
    // Keeps the event loop running while it waits, as the reply is delivered through it. After 30
    // seconds the caller gets a failure to compare, and the test does not hang.
    if (!QTest::qWaitFor([&] { return reply.has_value(); }, 30000))
        return MethodReply::failure(QStringLiteral("timeout"));
    return *reply;
}

// Builds the argument maps in the form the channels expect, with text keys. Entries are appended
// in the order given, and a repeated key would stay in twice.
static Value map(std::initializer_list<std::pair<const char *, Value>> entries)
{
    ValueMap m;
    for (const auto &[k, v] : entries)
        m.emplace_back(Value(k), v);
    return Value(std::move(m));
}

// Each row is one request and its expected reply. The value column matters for Success and Error
// only; for NotImplemented it is filled but not compared.
void TestPluginChannels::simpleCalls_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("method");
    QTest::addColumn<Value>("args");
    QTest::addColumn<MethodReply::Kind>("kind");
    QTest::addColumn<Value>("value"); // success value, or the error code as a string
    using K = MethodReply::Kind;
    QTest::newRow("permission granted")
        << "zelvaro/permissions"
        << "checkPermissionStatus" << map({{"permission", Value("microphone")}}) << K::Success
        << Value("granted");
    // The same method as above without its argument map: a missing argument is an error reply and
    // not a default answer.
    QTest::newRow("permission without name")
        << "zelvaro/permissions"
        << "checkPermissionStatus" << Value() << K::Error << Value("argument_error");
    QTest::newRow("request permissions")
        << "zelvaro/permissions"
        << "requestPermissions"
        << map({{"permissions", Value(ValueList{Value("camera"), Value("notification")})}})
        << K::Success << map({{"camera", Value("granted")}, {"notification", Value("granted")}});
    // That recognition cannot be used is told in two ways: initialising succeeds with false, while
    // listening anyway is an error.
    QTest::newRow("speech recognition initialise")
        << "zelvaro/speech_to_text"
        << "initialize" << Value() << K::Success << Value(false);
    QTest::newRow("speech recognition listen")
        << "zelvaro/speech_to_text"
        << "listen" << Value() << K::Error << Value("unavailable");
    QTest::newRow("remote configuration answers nothing")
        << "zelvaro/remote_config"
        << "getAll" << Value() << K::NotImplemented << Value();
    QTest::newRow("remote configuration core answers nothing")
        << "zelvaro/remote_config_core"
        << "initializeCore" << Value() << K::NotImplemented << Value();
    QTest::newRow("media stack placeholder")
        << "zelvaro/media_stack"
        << "enumerateDevices" << Value() << K::NotImplemented << Value();
    QTest::newRow("meeting rooms placeholder")
        << "zelvaro/meeting_rooms"
        << "connect" << Value() << K::NotImplemented << Value();
    // The engine runs without a window here, so there is nothing to bring to the front.
    QTest::newRow("window to front without a view")
        << "zelvaro/window_to_front"
        << "activate" << Value() << K::Error << Value("no_window");
    QTest::newRow("print without document")
        << "zelvaro/printing"
        << "printPdf" << Value() << K::Error << Value("argument_error");
    // The sharing channel itself answers, as the row below shows, so this is about an unknown
    // method on a known channel.
    QTest::newRow("unknown method") << "zelvaro/sharing"
                                    << "frobnicate" << Value() << K::NotImplemented << Value();
    QTest::newRow("share nothing") << "zelvaro/sharing"
                                   << "share" << Value() << K::Error << Value("argument_error");
}

void TestPluginChannels::simpleCalls()
{
    QFETCH(QString, channel);
    QFETCH(QString, method);
    QFETCH(Value, args);
    QFETCH(MethodReply::Kind, kind);
    QFETCH(Value, value);
    const MethodReply reply = call(channel, method, args);
    // Compared first, because QCOMPARE leaves the function on a mismatch and the value means
    // something different for each kind.
    QCOMPARE(reply.kind, kind);
    // Compared as debug text, which also makes a mismatch readable in the test log.
    if (kind == MethodReply::Kind::Success)
        QCOMPARE(reply.value.debugString(), value.debugString());
    else if (kind == MethodReply::Kind::Error)
        QCOMPARE(reply.code, value.toQString());
}

void TestPluginChannels::connectivityAnswersAKnownState()
{
    const MethodReply reply = call("zelvaro/connectivity", "check");
    QVERIFY(reply.isSuccess());
    // The state depends on the machine that runs the test, so any of these words is accepted and
    // anything else fails.
    const QStringList known = {"wifi",  "ethernet", "mobile", "bluetooth",
                               "other", "none",     "unknown"};
    QVERIFY2(known.contains(reply.value.toQString()), reply.value.debugString().c_str());
}

// Works with and without a speech engine on the machine: the first reply decides which error the
// second call has to give.
void TestPluginChannels::textToSpeechReportsCleanly()
{
    const MethodReply available = call("zelvaro/text_to_speech", "isAvailable");
    QVERIFY(available.isSuccess());
    // Makes sure the reply holds a bool before it is dereferenced below.
    QVERIFY(available.value.get<bool>());
    // The empty text keeps the test silent and is an error in itself. Without a speech engine the
    // reply must be "unavailable", so that is what counts first.
    const MethodReply speak = call("zelvaro/text_to_speech", "speak", map({{"text", Value("")}}));
    if (*available.value.get<bool>())
        QCOMPARE(speak.code, QStringLiteral("argument_error"));
    else
        QCOMPARE(speak.code, QStringLiteral("unavailable"));
    // A list is expected in both cases, even if it has no entries.
    QVERIFY(call("zelvaro/text_to_speech", "getLanguages").value.get<ValueList>());
}

void TestPluginChannels::sharingCopies()
{
    MethodReply reply = call("zelvaro/sharing", "share",
                             map({{"text", Value("body")}, {"subject", Value("Title")}}));
    QCOMPARE(reply.value, Value("copied"));
    // The subject goes on a line of its own before the text: "Title" and "body" become two lines.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Title\nbody"));

    // The paths are only turned into file URLs; the test creates neither file. The second name has
    // a space in it, to show that it survives the conversion.
    reply = call("zelvaro/sharing", "shareFiles",
                 map({{"paths", Value(ValueList{Value("/tmp/a.pdf"), Value("/tmp/b c.png")})}}));
    QCOMPARE(reply.value, Value("copied"));
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(mime->urls(),
             (QList<QUrl>{QUrl::fromLocalFile("/tmp/a.pdf"), QUrl::fromLocalFile("/tmp/b c.png")}));
}

void TestPluginChannels::urlLauncher_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("url");
    // What the replaced opener answers, in place of the real system.
    QTest::addColumn<bool>("systemAccepts");
    QTest::addColumn<MethodReply::Kind>("kind");
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("errorCode");
    // The URLs that reached the opener, in order. An empty list means that the plugin answered by
    // itself.
    QTest::addColumn<QStringList>("opened");
    using K = MethodReply::Kind;
    QTest::newRow("can launch https") << "canLaunch"
                                      << "https://example.test/x" << true << K::Success
                                      << Value(true) << QString() << QStringList();
    // The opener would accept here, so the false comes from the URL alone: it has no scheme.
    QTest::newRow("cannot launch relative")
        << "canLaunch"
        << "just/a/path" << true << K::Success << Value(false) << QString() << QStringList();
    QTest::newRow("cannot launch a local file")
        << "canLaunch"
        << "file:///bin/sh" << true << K::Success << Value(false) << QString() << QStringList();
    QTest::newRow("launch opens mailto")
        << "launch"
        << "mailto:a@example.test" << true << K::Success << Value(true) << QString()
        << QStringList{"mailto:a@example.test"};
    QTest::newRow("launch opens tel") << "launch"
                                      << "tel:+491701234567" << true << K::Success << Value(true)
                                      << QString() << QStringList{"tel:+491701234567"};
    QTest::newRow("launch opens http")
        << "launch"
        << "http://example.test/a?b=c" << true << K::Success << Value(true) << QString()
        << QStringList{"http://example.test/a?b=c"};
    // QUrl writes schemes in lower case, so this is accepted like any https address and reaches
    // the opener as "https".
    QTest::newRow("scheme in capitals")
        << "launch"
        << "HTTPS://example.test/" << true << K::Success << Value(true) << QString()
        << QStringList{"https://example.test/"};
    // A refusal by the system is still a successful call with the value false. The URL is listed
    // as opened because the opener was asked.
    QTest::newRow("system refuses") << "launch"
                                    << "https://example.test" << false << K::Success << Value(false)
                                    << QString() << QStringList{"https://example.test"};
    // An empty address counts as a bad argument and has a different code from a refused scheme.
    QTest::newRow("launch invalid")
        << "launch"
        << "" << true << K::Error << Value() << "argument_error" << QStringList();
    // Schemes that name local files or start programs never reach the system.
    for (const char *refused :
         {"file:///bin/sh", "FILE:///etc/passwd", "javascript:alert(1)", "smb://host/share",
          "ssh://host", "vscode://file/x", "data:text/html,hi", "ftp://example.test/x"}) {
        // The opener is set to accept, so the empty list shows that the plugin stopped these
        // itself. The entry in capitals checks that case makes no difference.
        QTest::newRow(qPrintable(QStringLiteral("launch refuses %1").arg(refused)))
            << "launch" << refused << true << K::Error << Value() << "url_refused" << QStringList();
    }
}

void TestPluginChannels::urlLauncher()
{
    QFETCH(QString, method);
    QFETCH(QString, url);
    QFETCH(bool, systemAccepts);
    QFETCH(MethodReply::Kind, kind);
    QFETCH(Value, value);
    QFETCH(QString, errorCode);
    QFETCH(QStringList, opened);
    QStringList seen;
    // The opener is static and outlives the engine of this row, and the function set here refers
    // to local variables.
    zel_plugins::UrlLauncherPlugin::setOpener([&](const QUrl &u) {
        seen << u.toString();
        return systemAccepts;
    });
    const MethodReply reply = call("zelvaro/url_launcher", method, map({{"url", Value(url)}}));
    // Replaced before the first comparison: a failing QCOMPARE returns at once and would leave an
    // opener that refers to variables already gone.
    zel_plugins::UrlLauncherPlugin::setOpener([](const QUrl &) { return false; });
    QCOMPARE(reply.kind, kind);
    QCOMPARE(reply.value, value);
    QCOMPARE(reply.code, errorCode);
    QCOMPARE(seen, opened);
}

void TestPluginChannels::fileSelector_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("accept");
    // The %1 stands for the chosen path. Opening answers with a list, saving with a single string
    // and cancelling with null.
    QTest::addColumn<QString>("expected"); // debug form of the answer
    QTest::newRow("open cancelled") << "openFile" << false << "null";
    QTest::newRow("open chosen") << "openFile" << true << "[\"%1\"]";
    QTest::newRow("save chosen") << "getSavePath" << true << "\"%1\"";
}

void TestPluginChannels::fileSelector()
{
    QFETCH(QString, method);
    QFETCH(bool, accept);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString file = dir.filePath("notes.txt");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // Saving names a file that does not exist yet (an existing one would ask to overwrite).
    const QString chosen = method == "getSavePath" ? dir.filePath("new.txt") : file;

    std::optional<MethodReply> reply;
    // One group, labelled Text with the extension txt, which the dialog has to offer as the filter
    // "Text (*.txt)".
    const Value args =
        map({{"initialDirectory", Value(dir.path())},
             {"acceptedTypeGroups",
              Value(ValueList{map(
                  {{"label", Value("Text")}, {"extensions", Value(ValueList{Value("txt")})}})})}});
    // Sent directly and not through call, which would wait for a reply that cannot come before the
    // dialog is answered.
    MethodChannel(m_engine->clientMessenger(), "zelvaro/file_selector")
        .invokeMethod(method, args, [&](const MethodReply &r) { reply = r; });

    QFileDialog *dialog = nullptr;
    // The function is run again at each try until a visible file dialog turns up among the
    // top-level windows, and it leaves that dialog in the variable.
    QTRY_VERIFY([&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QFileDialog *>(w);
            if (d && d->isVisible())
                dialog = d;
        }
        return dialog != nullptr;
    }());
    QCOMPARE(dialog->nameFilters(), QStringList{"Text (*.txt)"});
    QVERIFY(!reply.has_value()); // the dialog does not block: the answer waits for it
    if (accept) {
        // Type the path into the dialog's name field and press Return, as a user would.
        auto *nameEdit = dialog->findChild<QLineEdit *>("fileNameEdit");
        // The field is found by the object name it has in Qt's own file dialog, so the test needs
        // that dialog and not a native one.
        QVERIFY(nameEdit);
        nameEdit->clear();
        QTest::keyClicks(nameEdit, chosen);
        QTest::keyClick(nameEdit, Qt::Key_Return);
    } else {
        dialog->reject();
    }
    QTRY_VERIFY(reply.has_value());
    // Cancelling is a success as well, with null as its value.
    QVERIFY(reply->isSuccess());
    // Only a text with the marker goes through arg; "null" has no place for a path and is compared
    // as it is.
    QCOMPARE(QString::fromStdString(reply->value.debugString()),
             expected.contains("%1") ? expected.arg(chosen) : expected);
}

void TestPluginChannels::printPdfToFile()
{
    // The inner block matters: painter, writer and buffer are destroyed at its end, in that order,
    // which finishes the document before its bytes are copied.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, "page one");
        writer.newPage();
        painter.drawText(100, 100, "page two");
    }
    QTemporaryDir dir;
    const QString out = dir.filePath("printed.pdf");
    // Copied because the channel value takes a vector of uint8_t and not a QByteArray.
    const std::vector<uint8_t> bytes(pdf.begin(), pdf.end());
    MethodReply reply =
        call("zelvaro/printing", "printPdf",
             map({{"bytes", Value(bytes)}, {"name", Value("doc")}, {"outputFile", Value(out)}}));
    QVERIFY2(reply.isSuccess(), qPrintable(reply.message));
    QFile printed(out);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    // A PDF file starts with these five characters.
    QVERIFY(printed.read(5) == "%PDF-");

    // The first page format on offer is the one printed on.
    const QString letter = dir.filePath("letter.pdf");
    reply = call("zelvaro/printing", "printPdf",
                 map({{"bytes", Value(bytes)},
                      {"name", Value("doc")},
                      {"pageFormats", Value(ValueList{Value("Letter"), Value("A4")})},
                      {"outputFile", Value(letter)}}));
    QVERIFY2(reply.isSuccess(), qPrintable(reply.message));
    QPdfDocument printedDoc;
    QCOMPARE(printedDoc.load(letter), QPdfDocument::Error::None);
    // Letter is 8.5 by 11 inches, which at 72 points an inch is 612 by 792. A4 would give about
    // 595 by 842, so the size tells which of the two was used.
    QCOMPARE(printedDoc.pagePointSize(0).toSize(), QSize(612, 792));
    // With Tabloid as the only format on offer the call is refused, and it must not leave an
    // output file behind.
    reply = call("zelvaro/printing", "printPdf",
                 map({{"bytes", Value(bytes)},
                      {"pageFormats", Value(ValueList{Value("Tabloid")})},
                      {"outputFile", Value(dir.filePath("none.pdf"))}}));
    QCOMPARE(reply.code, QStringLiteral("argument_error"));
    QVERIFY(!QFile::exists(dir.filePath("none.pdf")));

    // Bytes are given this time but are not a PDF, which has its own code, apart from that for bad
    // arguments.
    reply = call("zelvaro/printing", "printPdf",
                 map({{"bytes", Value(std::vector<uint8_t>{'n', 'o', 'p', 'e'})},
                      {"outputFile", Value(dir.filePath("bad.pdf"))}}));
    QCOMPARE(reply.code, QStringLiteral("invalid_pdf"));
}

void TestPluginChannels::deepLinks()
{
    // Asks for the link that init placed among the start arguments.
    MethodReply reply = call("zelvaro/deep_links", "getInitialLink");
    QCOMPARE(reply.value, Value("https://example.test/chats/w1/list/chats/a1"));

    QStringList links;
    EventStreamListener listener(m_engine->clientMessenger(), "zelvaro/deep_links/events");
    std::optional<MethodReply> listening;
    listener.listen({[&](const Value &v) { links << v.toQString(); }}, Value(),
                    [&](const MethodReply &r) { listening = r; });
    // Waits until the subscription is confirmed, so the links checked below arrive with a listener
    // in place.
    QTRY_VERIFY(listening.has_value());
    // The start link comes first on the stream, once someone listens.
    QTRY_COMPARE(links, QStringList{"https://example.test/chats/w1/list/chats/a1"});
    zel_plugins::DeepLinksPlugin::deliverLink("https://example.test/actors_graph/w/view/a");
    QTRY_COMPARE(links, (QStringList{"https://example.test/chats/w1/list/chats/a1",
                                     "https://example.test/actors_graph/w/view/a"}));

    // A listener that comes later gets the links that arrive from then on,
    // not the start link a second time.
    listener.cancel();
    QStringList later;
    EventStreamListener again(m_engine->clientMessenger(), "zelvaro/deep_links/events");
    std::optional<MethodReply> listeningAgain;
    again.listen({[&](const Value &v) { later << v.toQString(); }}, Value(),
                 [&](const MethodReply &r) { listeningAgain = r; });
    QTRY_VERIFY(listeningAgain.has_value());
    zel_plugins::DeepLinksPlugin::deliverLink("https://example.test/chats/w/list/p2p/b");
    // An exact comparison: the start link sent once more would make the list longer and fail here.
    QTRY_COMPARE(later, QStringList{"https://example.test/chats/w/list/p2p/b"});

    // None of the three is a link. The Windows path is the tricky one, because its drive letter
    // and colon look like a URL scheme.
    QCOMPARE(zel_plugins::DeepLinksPlugin::initialLinkFrom({"--x", "C:\\a\\b", "plain"}),
             QString());
}

QTEST_MAIN(TestPluginChannels)
#include "tst_plugin_channels.moc"
