#include "zel_fonts.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QResource>

#include <cstring>

#ifdef ZEL_FREETYPE_GLYPHS
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

// The FreeType library QtGui renders with on the calling thread. QtGui exports
// it without declaring it in a public header; weak, so a QtGui without it only
// keeps its own setting.
FT_Library qt_getFreetype() __attribute__((weak));
#endif

static void initFontResource()
{
    Q_INIT_RESOURCE(zel_fonts);
}

// QtGui turns on stem darkening for CFF outlines, which "Inter" has, and a font
// that darkens its stems has the raster engine blend every glyph pixel
// gamma-corrected, through two lookup tables per channel: text drew three
// times slower than the same text from TrueType outlines, and text is most of
// what a scrolled list paints. Without darkening the glyphs keep their shapes
// and metrics and blend plainly, as TrueType glyphs do. QtGui keeps one library
// per thread: this sets the library of the thread that first builds a text
// style, the GUI thread, where the client paints.
static void blendGlyphsPlainly()
{
#ifdef ZEL_FREETYPE_GLYPHS
    if (!qt_getFreetype)
        return;
    FT_Bool noDarkening = 1;
    FT_Property_Set(qt_getFreetype(), "cff", "no-stem-darkening", &noDarkening);
#endif
}

// A face of the library's resources where the library is mapped, without a
// copy; empty if it is stored compressed.
static QByteArray mappedFace(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        !resource.data() || resource.size() <= 0)
        return {};
    return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                   qsizetype(resource.size()));
}

// Registers one face of the library's resources. The faces are stored
// uncompressed, so the font database and the glyph rasterizer read them where
// the library is mapped: the pages a text actually uses are read from the file,
// and nothing is copied onto the heap (registering by name would read each
// whole face into a buffer kept for the life of the process).
static int registerFace(const QString &path)
{
    const QByteArray face = mappedFace(path);
    if (!face.isEmpty())
        return QFontDatabase::addApplicationFontFromData(face);
    return QFontDatabase::addApplicationFont(path);
}

// A bundled face's family and weight, from its file name, which the build
// writes as <family>-<style>.otf; weight 0 for a style not known here.
struct FaceName
{
    QString family;
    int weight = 0;
};

static FaceName faceName(const QString &fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    const QString style = base.section(QLatin1Char('-'), 1);
    FaceName face{base.section(QLatin1Char('-'), 0, 0)};
    if (style == QLatin1String("Regular"))
        face.weight = 400;
    else if (style == QLatin1String("Medium"))
        face.weight = 500;
    else if (style == QLatin1String("SemiBold"))
        face.weight = 600;
    else if (style == QLatin1String("Bold"))
        face.weight = 700;
    return face;
}

// One table of an OpenType font file, found through the table directory at
// its start; empty if the file has no such table or is cut short. Reads the
// directory and the table only: opening the face with a font engine would
// read most of the file, and the bundled faces are kept in the library.
static QByteArray sfntTable(const QByteArray &font, const char (&tag)[5])
{
    const auto *data = reinterpret_cast<const uchar *>(font.constData());
    const qint64 size = font.size();
    auto u16 = [data](qint64 at) { return quint32(data[at]) << 8 | data[at + 1]; };
    auto u32 = [&u16](qint64 at) { return u16(at) << 16 | u16(at + 2); };
    if (size < 12)
        return {};
    const qint64 tables = u16(4);
    if (size < 12 + 16 * tables)
        return {};
    for (qint64 i = 0; i < tables; ++i) {
        const qint64 record = 12 + 16 * i;
        if (std::memcmp(data + record, tag, 4) != 0)
            continue;
        const qint64 offset = u32(record + 8);
        const qint64 length = u32(record + 12);
        if (offset > size || length > size - offset)
            return {};
        return font.mid(offset, length);
    }
    return {};
}

// Whether the system's fonts already have this very face: the family's
// upright face of that weight, from the same font file (their "head" tables,
// which hold the font's revision, its dates and its whole-file checksum, are
// the same). Where they do (a desktop with the font package the build took the
// faces from), text is drawn from the system's file whether or not the bundled
// copy is registered too, and registering it only had the font database read
// the whole copy, about a megabyte of the library kept in memory at every
// start. Another version of the family on the system does not stand in for
// the bundled face.
static bool systemHasFace(const QString &family, int weight, const QString &path)
{
    if (weight == 0 || !QFontDatabase::hasFamily(family))
        return false;
    QFont font(family);
    font.setWeight(QFont::Weight(weight));
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont system = QRawFont::fromFont(font);
    if (!system.isValid() || system.familyName() != family || system.weight() != weight ||
        system.style() != QFont::StyleNormal)
        return false;
    const QByteArray head = sfntTable(mappedFace(path), "head");
    return !head.isEmpty() && head == system.fontTable("head");
}

namespace zel {

QStringList ZelFonts::ensureLoaded()
{
    static QStringList families;
    static bool loaded = false;
    if (loaded || !QGuiApplication::instance())
        return families;
    loaded = true;
    blendGlyphsPlainly();
    initFontResource();
    const QDir dir(QStringLiteral(":/zelvaro_sdk/fonts"));
    const QStringList faces = dir.entryList({QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    // Asked before any bundled face is registered, so only the system's count.
    QStringList bundled;
    for (const QString &name : faces) {
        const FaceName face = faceName(name);
        if (!systemHasFace(face.family, face.weight, dir.filePath(name))) {
            bundled << name;
        } else if (!families.contains(face.family)) {
            families << face.family;
        }
    }
    for (const QString &name : std::as_const(bundled)) {
        const int id = registerFace(dir.filePath(name));
        if (id < 0)
            continue;
        for (const QString &family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family))
                families << family;
    }
    return families;
}

QStringList ZelFonts::families()
{
    // Whatever names the families (a text style, the style sheet) finds the faces
    // registered and their glyph blending set before a font engine is made.
    ensureLoaded();
    return {QStringLiteral("Inter"), QStringLiteral("Noto Color Emoji")};
}

} // namespace zel
