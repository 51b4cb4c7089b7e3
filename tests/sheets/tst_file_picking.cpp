// Picking files through the file-selection channel (a fake platform side):
// the kinds by name and MIME type, cancelled and empty picks, the two-entry
// menu, and the preview tile of each kind.

#include "bottom_action_sheet.h"
#include "core/app_binding.h"
#include "core/ui/file_picker_service.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "file_picker_menu.h"
#include "file_picker_preview.h"
#include "utils/string_extensions.h"
#include "view_fixture.h"
#include "zel_icon_assets.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using namespace zeltest;

// Lets the enum be stored in a QVariant and so serve as a column type. The macro has to stand
// outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(zel::FilePickerType)

namespace {
// Creates or overwrites the file and returns its full path. The bytes are flushed when f goes out
// of scope at the return, so the caller sees the complete size.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
} // namespace

// The tests share one in-process channel. The code under test talks to its client side, a handler
// on the platform side plays the file dialog, and each test sets m_answer and then reads what was
// asked from m_calls.
class TstFilePicking : public QObject
{
    Q_OBJECT
    engine::ChannelBus *m_bus = nullptr;
    // The arguments of each call in order of arrival. The list is emptied before each test, so
    // first() is that test's own first request.
    QList<engine::Value> m_calls;
    // What the fake dialog answers: null (cancelled) or these paths.
    std::optional<QStringList> m_answer;
    // Kept for the whole run and removed with the test object. Tests share it, so a name used
    // twice, such as notes.txt, is simply written again.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        ZelPlatformSettings::instance().setDisableAnimations(true);
        // The bus is a child of the test object and must stay alive for as long as the messenger
        // below points into it.
        m_bus = new engine::ChannelBus(this);
        AppBinding::setMessenger(m_bus->clientSide());
        // The channel object is only a temporary here, so the handler has to live on at the bus's
        // platform side to answer the later tests.
        engine::MethodChannel(m_bus->platformSide(), QStringLiteral("zelvaro/file_selector"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                // Recorded before the method is looked at, so a call with an unexpected name still
                // shows up in m_calls.
                m_calls << call.arguments;
                if (call.method != QLatin1String("openFile")) {
                    result->notImplemented();
                    return;
                }
                // A cancelled dialog answers success without a value, which is not the same as an
                // empty list. m_answer is read when the call arrives, so a test can set it long
                // after the handler was installed.
                if (!m_answer) {
                    result->success();
                    return;
                }
                // The paths go back in the order the test gave them, which the result checks by
                // index rely on.
                engine::ValueList list;
                for (const QString &p : *m_answer)
                    list.emplace_back(p);
                result->success(engine::Value(std::move(list)));
            });
    }
    // Runs before every test and data row. Resetting the answer makes cancelled the default, so a
    // test that wants files has to set them.
    void init()
    {
        m_calls.clear();
        m_answer.reset();
    }
    // The messenger is global and would otherwise point into a bus that is destroyed together with
    // the test object.
    void cleanupTestCase() { AppBinding::setMessenger(nullptr); }

    void kindByName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FilePickerType>("type");
        // The kind comes from the name alone, ignoring case; no such file is created.
        QTest::newRow("upper-case pdf") << "/tmp/Report.PDF" << FilePickerType::pdf;
        QTest::newRow("jpeg") << "photo.JPEG" << FilePickerType::image;
        QTest::newRow("heic") << "a/b/IMG_1.heic" << FilePickerType::image;
        QTest::newRow("webp") << "x.webp" << FilePickerType::image;
        QTest::newRow("mkv") << "film.mkv" << FilePickerType::video;
        // mkv counts as video but webm does not, so the list of extensions is deliberate about
        // each one.
        QTest::newRow("webm has no kind") << "clip.webm" << FilePickerType::undefined;
        QTest::newRow("csv") << "table.csv" << FilePickerType::text;
        QTest::newRow("html") << "page.html" << FilePickerType::text;
        QTest::newRow("mp3 never audio") << "song.mp3" << FilePickerType::undefined;
        QTest::newRow("double extension") << "archive.tar.gz" << FilePickerType::undefined;
        QTest::newRow("no dot") << "README" << FilePickerType::undefined;
        // Simply taking what follows the last dot of the whole path would give "b/README" here, so
        // the folder part must not count.
        QTest::newRow("dot in folder only") << "/a.b/README" << FilePickerType::undefined;
    }
    void kindByName()
    {
        QFETCH(QString, path);
        QFETCH(FilePickerType, type);
        // Compares the names of the kinds, so a mismatch is reported in readable words and not as
        // enum numbers.
        QCOMPARE(filePickerTypeName(pathToType(path)), filePickerTypeName(type));
    }

    void kindByMime_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<FilePickerType>("type");
        QTest::newRow("svg") << "image/svg+xml" << FilePickerType::image;
        QTest::newRow("mp4") << "video/mp4" << FilePickerType::video;
        QTest::newRow("ogg") << "audio/ogg" << FilePickerType::audio;
        QTest::newRow("pdf") << "application/pdf" << FilePickerType::pdf;
        // The type must match as a whole; a parameter after it is not stripped first.
        QTest::newRow("pdf with parameter") << "application/pdf; a=b" << FilePickerType::undefined;
        QTest::newRow("plain") << "text/plain" << FilePickerType::text;
        QTest::newRow("csv") << "text/csv" << FilePickerType::text;
        // Shows that "text/" is no prefix rule: plain and csv have a kind, markdown has none.
        QTest::newRow("markdown") << "text/markdown" << FilePickerType::undefined;
        QTest::newRow("empty") << "" << FilePickerType::undefined;
    }
    void kindByMime()
    {
        QFETCH(QString, mime);
        QFETCH(FilePickerType, type);
        QCOMPARE(filePickerTypeName(mimeTypeToType(mime)), filePickerTypeName(type));
    }

    // A cancelled storage pick: no file, empty name, 0 bytes formatted.
    void cancelledStorageFile()
    {
        QWidget view;
        // waitFor runs an event loop until the task is finished, so the reply can arrive even
        // though the test is an ordinary function.
        const FilePickerResult r = QCoro::waitFor(FilePickerService::of(&view).storageFile());
        QVERIFY(!r.file);
        QCOMPARE(r.name(), QString());
        QCOMPARE(r.size, 0);
        // The size text must come from the same formatter for zero, and must be a real text and
        // not blank.
        QCOMPARE(r.humanSize(), fileSize(0));
        QVERIFY(!r.humanSize().isEmpty());
        QCOMPARE(filePickerTypeName(r.type), QStringLiteral("undefined"));
        // Counted before the second pick below, which adds a call of its own.
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.first().find("multiple")->toBool(), false);
        // For several files, cancelling gives an empty list and not a list holding one empty
        // result.
        QVERIFY(QCoro::waitFor(FilePickerService::of(&view).storageFiles()).isEmpty());
    }

    // A picked file is measured on the file system and classified by its name.
    void pickedStorageFiles()
    {
        // The contents are filler; the 1500 bytes only serve to be found again as the measured
        // size.
        const QString pdf = writeFile(m_dir, QStringLiteral("Report.pdf"), QByteArray(1500, 'x'));
        const QString txt = writeFile(m_dir, QStringLiteral("notes.txt"), "hello");
        m_answer = QStringList{pdf, txt};
        QWidget view;
        const auto results = QCoro::waitFor(FilePickerService::of(&view).storageFiles());
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(0).name(), QStringLiteral("Report.pdf"));
        QCOMPARE(results.at(0).size, 1500);
        QCOMPARE(filePickerTypeName(results.at(0).type), QStringLiteral("pdf"));
        QCOMPARE(results.at(1).size, 5);
        QCOMPARE(filePickerTypeName(results.at(1).type), QStringLiteral("text"));
        // storageFiles asks for a multiple choice, whereas storageFile sends false for the same
        // key.
        QCOMPARE(m_calls.first().find("multiple")->toBool(), true);
    }

    // Three gallery items of which one is empty: three results, one without
    // file; the dialog gets the single images-and-videos filter group.
    void galleryWithAnEmptyItem()
    {
        const QString a = writeFile(m_dir, QStringLiteral("a.jpg"), QByteArray(10, 'a'));
        // Zero bytes long. Its name alone would make it an image, yet the result below is expected
        // to have no file and the undefined kind.
        const QString b = writeFile(m_dir, QStringLiteral("b.png"), QByteArray());
        const QString c = writeFile(m_dir, QStringLiteral("c.mp4"), QByteArray(20, 'c'));
        m_answer = QStringList{a, b, c};
        QWidget view;
        const auto results = QCoro::waitFor(FilePickerService::of(&view).galleryMedias());
        // The empty item keeps its place, so results still line up by index with the picked paths.
        QCOMPARE(results.size(), 3);
        QVERIFY(results.at(0).file == a);
        QVERIFY(!results.at(1).file);
        QCOMPARE(results.at(1).size, 0);
        QCOMPARE(filePickerTypeName(results.at(1).type), QStringLiteral("undefined"));
        QCOMPARE(filePickerTypeName(results.at(2).type), QStringLiteral("video"));
        const engine::Value *groups = m_calls.first().find("acceptedTypeGroups");
        QVERIFY(groups);
        const auto *list = groups->get<engine::ValueList>();
        // The null test comes first, so the size is not read if the argument is of another type.
        QVERIFY(list && list->size() == 1);
        const auto *exts = list->front().find("extensions")->get<engine::ValueList>();
        // Compares the number of extensions only, not which ones they are.
        QCOMPARE(int(exts->size()), FilePickerService::galleryExtensions().size());
        QCOMPARE(list->front().find("label")->toQString(), QStringLiteral("images and videos"));

        // One item, empty: no file, the measured size.
        m_answer = QStringList{b};
        // The single pick gets the same empty file, and it too must come back without one.
        const FilePickerResult one = QCoro::waitFor(FilePickerService::of(&view).galleryMedia());
        QVERIFY(!one.file);
    }

    // The multi menu: a focused field loses the focus before the sheet shows;
    // each entry hands its list to the callback, empty when cancelled.
    void multiMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("multiple");
        QTest::newRow("gallery") << "Gallery" << false << true;
        QTest::newRow("file") << "File" << false << true;
        QTest::newRow("file cancelled") << "File" << true << true;
    }
    void multiMenu()
    {
        QFETCH(QString, entry);
        QFETCH(bool, cancel);
        QFETCH(bool, multiple);
        // Written in the cancelled row as well; only m_answer decides whether the dialog returns
        // it.
        const QString a = writeFile(m_dir, QStringLiteral("m.png"), QByteArray(30, 'm'));
        if (!cancel)
            m_answer = QStringList{a};
        ThemedWindow window(ZelBrightness::light, QSize(480, 600));
        auto *field = window.add(new QLineEdit);
        window.show();
        window.root->activateWindow();
        // A field can take the keyboard focus only in an active window, and the check after the
        // menu opens depends on it.
        QVERIFY(QTest::qWaitForWindowActive(window.root.get()));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // An optional tells a callback that never came from one that came with an empty list,
        // which is what a cancelled pick delivers.
        std::optional<QList<FilePickerResult>> got;
        showFilePickerMenuMulti(field, [&got](QList<FilePickerResult> r) { got = r; });
        // Checked straight after the call with no event loop in between, so the focus must be gone
        // by the time the menu function returns.
        QVERIFY(!field->hasFocus());
        const auto sheets = ZelModalSheet::openSheets(window.root.get());
        QCOMPARE(sheets.size(), 1);
        auto *sheet = qobject_cast<BottomActionSheet *>(sheets.first()->content());
        QStringList titles;
        MenuItemView *chosen = nullptr;
        // One pass collects all the titles in order and picks out the entry to click.
        for (MenuItemView *v : sheet->currentPanel()->entries()) {
            titles << v->item().title;
            if (v->item().title == entry)
                chosen = v;
        }
        // Also guards the click below: both possible values of entry are in this list, so once it
        // matches, chosen is not null.
        QCOMPARE(titles, (QStringList{"Gallery", "File"}));
        QTest::mouseClick(window.root->windowHandle(), Qt::LeftButton, {},
                          chosen->mapTo(window.root.get(), chosen->rect().center()));
        // With animations off the sheet is closed by the time the click returns, while the picked
        // files may arrive later; hence a plain check here and a wait on the next line.
        QVERIFY(ZelModalSheet::openSheets(window.root.get()).isEmpty());
        QTRY_VERIFY(got.has_value());
        // A cancelled pick still calls back, with no results; otherwise there is one, of the 30
        // bytes written above.
        QCOMPARE(got->size(), cancel ? 0 : 1);
        if (!cancel)
            QCOMPARE(got->first().size, 30);
        QCOMPARE(m_calls.first().find("multiple")->toBool(), multiple);
        const auto *groups = m_calls.first().find("acceptedTypeGroups")->get<engine::ValueList>();
        // Gallery limits the dialog to a single group of types. File still sends the key, but with
        // an empty list, so nothing is filtered.
        QCOMPARE(groups->size(), entry == QLatin1String("Gallery") ? 1u : 0u);
    }

    // The single-file menu: the same two entries; a cancelled pick still
    // calls back, with the empty result.
    void singleMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("gallery") << "Gallery" << false;
        QTest::newRow("file") << "File" << false;
        QTest::newRow("file cancelled") << "File" << true;
    }
    void singleMenu()
    {
        QFETCH(QString, entry);
        QFETCH(bool, cancel);
        const QString a = writeFile(m_dir, QStringLiteral("s.png"), QByteArray(40, 's'));
        if (!cancel)
            m_answer = QStringList{a};
        ThemedWindow window(ZelBrightness::light, QSize(480, 600));
        auto *field = window.add(new QLineEdit);
        // The window is not activated here, since this test checks no focus and uses only the
        // mouse.
        window.show();
        // Empty until the callback runs, so a cancelled pick that never reports back fails at the
        // wait below.
        std::optional<FilePickerResult> got;
        showFilePickerMenu(field, [&got](FilePickerResult r) { got = r; });
        const auto sheets = ZelModalSheet::openSheets(window.root.get());
        QCOMPARE(sheets.size(), 1);
        auto *sheet = qobject_cast<BottomActionSheet *>(sheets.first()->content());
        QStringList titles;
        MenuItemView *chosen = nullptr;
        for (MenuItemView *v : sheet->currentPanel()->entries()) {
            titles << v->item().title;
            if (v->item().title == entry)
                chosen = v;
        }
        QCOMPARE(titles, (QStringList{"Gallery", "File"}));
        QTest::mouseClick(window.root->windowHandle(), Qt::LeftButton, {},
                          chosen->mapTo(window.root.get(), chosen->rect().center()));
        QVERIFY(ZelModalSheet::openSheets(window.root.get()).isEmpty());
        QTRY_VERIFY(got.has_value());
        // On cancelling, the callback gets a result without file and with size 0, not a missing
        // result; otherwise it holds the 40 bytes written above.
        QCOMPARE(got->file.has_value(), !cancel);
        QCOMPARE(got->size, cancel ? 0 : 40);
        // The same dialog method as in the multi menu, told apart only by this flag.
        QCOMPARE(m_calls.first().find("multiple")->toBool(), false);
    }

    // The preview: a PNG shows its image, a PDF the document glyph, a text
    // file the generic glyph, an unreadable image the image glyph, a video
    // the video glyph (nothing here makes frames).
    void preview_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("image");
        // Empty when the tile is expected to show the picture itself and so has no glyph.
        QTest::addColumn<QString>("glyph");
        // A plain red picture, encoded in memory, so the test needs no image file of its own and
        // knows which colour to look for.
        QImage png(64, 48, QImage::Format_RGB32);
        png.fill(QColor(200, 30, 30));
        QByteArray pngBytes;
        {
            // The inner scope closes the buffer before pngBytes is used in a row.
            QBuffer buffer(&pngBytes);
            buffer.open(QIODevice::WriteOnly);
            png.save(&buffer, "PNG");
        }
        QTest::newRow("png") << "red.png" << pngBytes << true << "";
        QTest::newRow("pdf") << "doc.pdf" << QByteArray("%PDF-1.4") << false
                             << "files__file_document.svg";
        QTest::newRow("text") << "notes.txt" << QByteArray("hi") << false << "files__file.svg";
        // The name says image but the bytes cannot be decoded, so the tile has to fall back to the
        // glyph instead of staying blank.
        QTest::newRow("unreadable image")
            << "broken.png" << QByteArray("not a png") << false << "files__file_image.svg";
        QTest::newRow("video") << "clip.mp4" << QByteArray(100, 'v') << false
                               << "files__file_video.svg";
    }
    void preview()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, image);
        QFETCH(QString, glyph);
        const QString path = writeFile(m_dir, name, bytes);
        ThemedWindow window(ZelBrightness::light, QSize(200, 100));
        auto *tile = window.add(new FilePickerPreview(FilePickerResult::of(path, bytes.size())));
        // Connected before the window is shown, so a signal sent during show() is counted as well.
        QSignalSpy ready(tile, &FilePickerPreview::ready);
        window.show();
        // The signal may already have come. Waiting for another one would then run into the
        // timeout, so the count is looked at first.
        QVERIFY(ready.count() == 1 || ready.wait(5000));
        QCOMPARE(tile->showsImage(), image);
        // The table holds bare file names; zelIconPath turns them into the full path that the tile
        // reports.
        QCOMPARE(tile->glyph(), glyph.isEmpty() ? QString() : zelIconPath(qPrintable(glyph)));
        // The tile keeps its fixed size whatever the picture measures, here 64 x 48.
        QCOMPARE(tile->size(), QSize(32, 32));
        const QImage shot = tile->grab().toImage();
        // Uses the size of the screenshot and not of the tile, so the centre is right at any
        // device pixel ratio.
        const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        // The fill was (200, 30, 30), so the limits of 180 and 60 leave room for scaling and
        // colour rounding.
        if (image)
            QVERIFY(centre.red() > 180 && centre.green() < 60);
    }
};

// The application object has to exist before the tests build widgets and stay until they are done.
// The number of failed tests becomes the exit code.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstFilePicking test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_file_picking.moc"
