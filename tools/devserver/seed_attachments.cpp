/*
 * Fills the demo store with attachments: the bytes of the files are built in code and written
 * under filesDir, and a row for each goes into the database with a link to its event. One seeder
 * runs two passes, and both put their files through the same helper. The kickoff pass adds files
 * to an event it does not create, so that event has to be seeded separately, while the archive
 * pass inserts its event and the access rows before the files. Times are counted from a single
 * clock reading, so their spacing is the same in each run.
 */
#include "seed_attachments.h"

#include "dev_store.h"
#include "rpc_context.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QtEndian>

#include <cmath>

namespace zeldev {

namespace {
const QString kAcc = QStringLiteral("ws-acme");
const QString kKickoff = QStringLiteral("acme-event-kickoff");
const QString kArchive = QStringLiteral("acme-event-archive");
constexpr qint64 kEventsForm = 1001;
constexpr qint64 kAlice = 1;
constexpr qint64 kBruno = 2;

QByteArray jpeg()
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xA2, 0x3C));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B, 0x5F, 0xA8));
    p.drawEllipse(QRect(110, 50, 100, 100));
    // Ends the drawing explicitly; otherwise p would stay active on the image until the function
    // returns, which is after save() has read it.
    p.end();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", 85);
    return out.data();
}

QByteArray pdf(int pages)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        // The inner scope finishes the document: p is destroyed before writer, in reverse order of
        // declaration, and only then is the PDF complete in the buffer. Reading out.data() inside
        // the scope would give a truncated file.
        QPdfWriter writer(&out);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(QStringLiteral("Brand guide"));
        // Shapes only: a server without a GUI application has no fonts. Page n
        // shows n bars.
        QPainter p(&writer);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2B, 0x5F, 0xA8));
        const int w = writer.width();
        const int h = writer.height();
        for (int i = 0; i < pages; ++i) {
            // The writer starts on its first page, so a break is due only before later ones:
            // pdf(3) calls newPage() twice.
            if (i > 0)
                writer.newPage();
            p.drawRect(QRect(w / 10, h / 10, w * 8 / 10, h / 12));
            // Bars are h / 20 tall and h / 10 apart, so each gap is as high as a bar. On the third
            // page they start at h / 4, h / 4 + h / 10 and h / 4 + 2 * h / 10.
            for (int bar = 0; bar <= i; ++bar)
                p.drawRect(QRect(w / 10, h / 4 + bar * h / 10, w / 2, h / 20));
        }
    }
    return out.data();
}

// One second of a 440 Hz tone, 8 kHz, 16-bit mono.
QByteArray wav()
{
    constexpr int rate = 8000;
    QByteArray samples;
    samples.resize(rate * 2);
    for (int i = 0; i < rate; ++i) {
        // The peak of 8000 stays within the 32767 a qint16 can hold, so the cast does not
        // overflow.
        const auto v = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        qToLittleEndian(v, samples.data() + i * 2);
    }
    QByteArray out("RIFF");
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    // The RIFF size leaves out the tag and this field, eight bytes: 36 of header plus 16000 of
    // samples give 16036 in a file of 16044. The 36 has to change if header fields are added.
    u32(quint32(36 + samples.size()));
    out += "WAVEfmt ";
    // Length of the format block: the six fields that follow take 2 + 2 + 4 + 4 + 2 + 2 = 16
    // bytes.
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    // Bytes per second, 8000 * 2 = 16000. The two fields after it are bytes per sample and bits
    // per sample, so all three depend on the 16-bit mono format.
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(quint32(samples.size()));
    out += samples;
    return out;
}

// Keeps a reference to the store, which therefore has to outlive the seeder. now is read once at
// construction and gives both passes the same base time.
struct FileSeeder
{
    DevStore &store;
    QString filesDir;
    qint64 now = nowSeconds();

    // A stored file (none when content is null) and its record, attached to the actor.
    qint64 file(const QString &actor, qint64 owner, const QString &title, const QString &type,
                const QByteArray &content, const QString &stored, qint64 created, qint64 size = -1)
    {
        // Null and empty differ: a null array writes nothing, an empty one would create a file of
        // zero bytes. Callers that pass {} also give the size, since content.size() would record
        // 0.
        if (!content.isNull()) {
            QFile f(QDir(filesDir).filePath(stored));
            if (f.open(QIODevice::WriteOnly))
                f.write(content);
        }
        store.exec(
            QStringLiteral("INSERT INTO attachments (acc_id, owner_id, title, type, size, bucket, "
                           "file_name, created_at) VALUES (?, ?, ?, ?, ?, 'files', ?, ?)"),
            {kAcc, owner, title, type, size >= 0 ? size : content.size(), stored, created});
        // Has to follow the insert directly, because last_insert_rowid() reports the latest insert
        // on the connection.
        const qint64 id =
            store.scalar(QStringLiteral("SELECT last_insert_rowid()")).value().toLongLong();
        store.exec(QStringLiteral("INSERT INTO actor_attachments VALUES (?, ?)"), {actor, id});
        return id;
    }

    // A text file above the viewer's cap; sparse on disk, so seeding stays cheap.
    void oversizedText(const QString &actor, qint64 created)
    {
        const QString stored = QStringLiteral("seed-files-server.log");
        QFile f(QDir(filesDir).filePath(stored));
        if (f.open(QIODevice::WriteOnly)) {
            f.write("server log\n");
            // Extends the 11 bytes just written to 16 * 1024 * 1024 + 4096 = 16781312.
            f.resize(kDemoOversizedTextBytes);
        }
        // Null content keeps file() from reopening the path, which would truncate the log it has
        // just been given. The size is passed for the same reason.
        file(actor, kAlice, QStringLiteral("server.log"), QStringLiteral("text/plain"), {}, stored,
             created, kDemoOversizedTextBytes);
    }

    void kickoffFiles()
    {
        // Newest first in the list: the guide, then the cover picture.
        qint64 t = now - 600;
        // Steps back before returning, so the first file is dated now - 1200 and the eleventh and
        // last now - 7200. The order of the calls is the order of the list, and a call put in
        // between makes the later files ten minutes older.
        auto next = [&t] { return t -= 600; };
        file(kKickoff, kAlice, QStringLiteral("brand-guide.pdf"), QStringLiteral("application/pdf"),
             pdf(3), QStringLiteral("seed-files-guide.pdf"), next());
        file(kKickoff, kAlice, QStringLiteral("cover.jpg"), QStringLiteral("image/jpeg"), jpeg(),
             QStringLiteral("seed-files-cover.jpg"), next());
        file(kKickoff, kAlice, QStringLiteral("meeting-notes.txt"), QStringLiteral("text/plain"),
             QByteArray("Agenda\r\nBudget\r\nTimeline\r\n"), QStringLiteral("seed-files-notes.txt"),
             next());
        // Latin-1 bytes declared as text: not valid UTF-8.
        file(kKickoff, kAlice, QStringLiteral("legacy-export.txt"), QStringLiteral("text/plain"),
             QByteArray("Caf\xe9 cr\xe8me\n"), QStringLiteral("seed-files-legacy.txt"), next());
        file(kKickoff, kAlice, QStringLiteral("budget.csv"), QStringLiteral("text/csv"),
             QByteArray("item,amount\nvenue,1200\ncatering,640\n"),
             QStringLiteral("seed-files-budget.csv"), next());
        file(kKickoff, kAlice, QStringLiteral("landing.html"), QStringLiteral("text/html"),
             QByteArray("<html><body><h1>Launch</h1><script>alert(1)</script></body></html>\n"),
             QStringLiteral("seed-files-landing.html"), next());
        file(kKickoff, kAlice, QStringLiteral("chime.wav"), QStringLiteral("audio/wav"), wav(),
             QStringLiteral("seed-files-chime.wav"), next());
        // Only zero bytes under a video type, so there is no container for a player to open.
        file(kKickoff, kAlice, QStringLiteral("teaser.mp4"), QStringLiteral("video/mp4"),
             QByteArray(64, '\0'), QStringLiteral("seed-files-teaser.mp4"), next());
        file(kKickoff, kAlice, QStringLiteral("scene.zmodel"),
             QStringLiteral("application/x-zelvaro-model"), QByteArray("ZMODEL1"),
             QStringLiteral("seed-files-scene.zmodel"), next());
        oversizedText(kKickoff, next());
        // A record whose stored file is gone: its download answers 404.
        file(kKickoff, kAlice, QStringLiteral("lost-contract.pdf"),
             QStringLiteral("application/pdf"), {}, QStringLiteral("seed-files-lost.pdf"), next(),
             48213);
    }

    void archive()
    {
        const qint64 created = now - 86400 * 400;
        // Values are matched to columns by position, so a change to the actors table has to be
        // repeated here.
        store.exec(QStringLiteral("INSERT INTO actors VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {kArchive, kAcc, kEventsForm, kBruno, QString(),
                    QStringLiteral("Scanned archive"), created, created,
                    DevStore::dump(Json{{"description", ""}, {"data", Json::object()}})});
        const Json owner{
            {"view", true}, {"modify", true}, {"remove", true}, {"sign", true}, {"execute", true}};
        const Json reader{{"view", true},
                          {"modify", false},
                          {"remove", false},
                          {"sign", false},
                          {"execute", false}};
        store.exec(QStringLiteral("INSERT OR REPLACE INTO access VALUES (?, ?, ?)"),
                   {kArchive, kBruno, DevStore::dump(owner)});
        store.exec(QStringLiteral("INSERT OR REPLACE INTO access VALUES (?, ?, ?)"),
                   {kArchive, kAlice, DevStore::dump(reader)});
        // Three padded digits make the names sort in page order, scan-001.txt to scan-120.txt.
        // Times run forward here, from created + 60 to created + 7200, so the highest number is
        // the newest, the reverse of the kickoff files.
        for (int i = 1; i <= 120; ++i) {
            const QString name = QStringLiteral("scan-%1.txt").arg(i, 3, 10, QLatin1Char('0'));
            file(kArchive, kBruno, name, QStringLiteral("text/plain"),
                 QByteArray("Scanned page ") + QByteArray::number(i) + '\n',
                 QStringLiteral("seed-archive-") + name, created + i * 60);
        }
    }
};
} // namespace

void seedDemoAttachments(DevStore &store, const QString &filesDir)
{
    FileSeeder s{store, filesDir};
    s.kickoffFiles();
    s.archive();
}

} // namespace zeldev
