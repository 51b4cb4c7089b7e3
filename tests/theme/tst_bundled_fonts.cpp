// The bundled "Inter" faces: every weight the text styles use draws in Inter,
// whether the system's fonts have the family (as on a desktop with the font
// package) or not (as on a machine without it); the bundled copy of a face is
// registered only where the system lacks that very face.
// ZEL_TEST_SYSTEM_FONTS says which fonts this run's system has: "inter" (the
// machine's), "bare" (a font configuration without any font folder) or
// "other" (the four faces, the regular one of another revision, in a folder
// of the test's own; ZEL_TEST_INTER_DIR names where the machine's faces are).

#include "zel_fonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdio>

using namespace zel;

class TstBundledFonts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_system = qEnvironmentVariable("ZEL_TEST_SYSTEM_FONTS");
        QVERIFY2(m_system == QLatin1String("inter") || m_system == QLatin1String("bare") ||
                     m_system == QLatin1String("other"),
                 "ZEL_TEST_SYSTEM_FONTS is none of inter, bare and other");
        // What the system has before the client adds anything.
        QCOMPARE(QFontDatabase::hasFamily(QStringLiteral("Inter")),
                 m_system != QLatin1String("bare"));
        m_families = ZelFonts::ensureLoaded();
    }

    void interIsNamed()
    {
        QVERIFY2(m_families.contains(QStringLiteral("Inter")), qPrintable(m_families.join(',')));
    }

    void everyWeightDrawsInter_data()
    {
        QTest::addColumn<int>("weight");
        QTest::newRow("regular") << 400;
        QTest::newRow("medium") << 500;
        QTest::newRow("semibold") << 600;
        QTest::newRow("bold") << 700;
    }
    void everyWeightDrawsInter()
    {
        QFETCH(int, weight);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(14);
        font.setWeight(QFont::Weight(weight));
        const QFontInfo info(font);
        QCOMPARE(info.family(), QStringLiteral("Inter"));
        QCOMPARE(int(info.weight()), weight);
        QVERIFY(!info.italic());
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("Quiet ways")) > 0);
    }

    // The bundled faces registered: none where the system has all four, all
    // four where it has none, and the regular one where the system's is of
    // another revision.
    void registersOnlyWhatTheSystemLacks()
    {
        int registered = 0;
        for (int id = 0; id < 16; ++id)
            if (QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Inter")))
                ++registered;
        const int expected = m_system == QLatin1String("inter")  ? 0
                             : m_system == QLatin1String("bare") ? 4
                                                                 : 1;
        QCOMPARE(registered, expected);
    }

private:
    QString m_system;
    QStringList m_families;
};

// For "other": the machine's four faces in a folder of the test's own, the
// regular one with another revision in its "head" table, and a font
// configuration of that folder alone. Empty when it cannot be made.
static QByteArray otherFonts(const QString &folder)
{
    const QDir from(qEnvironmentVariable("ZEL_TEST_INTER_DIR"));
    for (const char *face : {"Inter-Regular", "Inter-Medium", "Inter-SemiBold", "Inter-Bold"}) {
        const QString name = QLatin1String(face) + QLatin1String(".otf");
        QFile file(from.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray data = file.readAll();
        if (name == QLatin1String("Inter-Regular.otf")) {
            // The table directory: a count at 4, then 16-byte records from 12.
            const int tables = qFromBigEndian<quint16>(data.constData() + 4);
            bool patched = false;
            for (int i = 0; i < tables && 12 + 16 * (i + 1) <= data.size(); ++i) {
                const char *record = data.constData() + 12 + 16 * i;
                if (QByteArray(record, 4) != "head")
                    continue;
                const quint32 offset = qFromBigEndian<quint32>(record + 8);
                if (offset + 8 > quint32(data.size()))
                    return {};
                data[int(offset + 4)] = char(data.at(int(offset + 4)) ^ 0x01);  // fontRevision
                patched = true;
            }
            if (!patched)
                return {};
        }
        QFile out(QDir(folder).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
            return {};
    }
    const QString config = QDir(folder).filePath(QStringLiteral("fonts.conf"));
    QFile conf(config);
    if (!conf.open(QIODevice::WriteOnly))
        return {};
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir>"
                              "<cachedir>%1/cache</cachedir></fontconfig>\n")
                   .arg(folder)
                   .toUtf8());
    return QFile::encodeName(config);
}

int main(int argc, char **argv)
{
    // The font configuration is read when the application starts.
    QTemporaryDir folder;
    if (qEnvironmentVariable("ZEL_TEST_SYSTEM_FONTS") == QLatin1String("other")) {
        const QByteArray config = folder.isValid() ? otherFonts(folder.path()) : QByteArray();
        if (config.isEmpty()) {
            fprintf(stderr, "the fonts of another revision could not be made\n");
            return 1;
        }
        qputenv("FONTCONFIG_FILE", config);
    }
    QGuiApplication app(argc, argv);
    TstBundledFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bundled_fonts.moc"
