/*
 * Compares what the catalogue answers with the rows of a locale's check table, finds characters
 * that no font can draw, and lists the texts a locale defines itself. A caller loads the table
 * with readCheckTables and passes one of its arrays to checkQuotedTexts or checkExamples. These
 * turn each key name into a table index through keyIndexOf, and that index serves both kKeys and
 * CatalogueData. Problems come back as printable lines, so an empty list means that no given row
 * differed.
 */
#include "runtime_checks.h"

#include "l10n_catalogue.h"
#include "l10n_tables.h"

#include <QFile>
#include <QGlyphRun>
#include <QJsonDocument>
#include <QTextLayout>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zel::l10n {

namespace {

// The position of a name is the index of its slot in Message::plural, so the order must stay that
// of the plural categories. Both formOf and ownTexts rely on it.
const char *const kFormNames[] = {"zero", "one", "two", "few", "many", "other"};

// The stored form of a message that a row names ("" for a whole text).
const CatalogueData::Form *formOf(const CatalogueData::Message &m, KeyKind kind,
                                  const QString &name)
{
    // A message without forms answers only to the empty name; a row that names a form here gets
    // null.
    if (kind == KeyKind::Plain || kind == KeyKind::Valued)
        return name.isEmpty() ? &m.single : nullptr;
    if (kind == KeyKind::Counted) {
        // A form the message lacks gives null and does not fall back to "other", so a row about it
        // cannot pass on another form's text.
        for (int i = 0; i < 6; ++i)
            if (name == QLatin1String(kFormNames[i]))
                return m.plural[size_t(i)].present ? &m.plural[size_t(i)] : nullptr;
        return nullptr;
    }
    for (const auto &[caseName, form] : m.cases)
        if (caseName == name)
            return &form;
    return nullptr;
}

QString show(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c.unicode() < 0x7f && c.isPrint()
                   ? QString(c)
                   : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return u'"' + out + u'"';
}

// Gives "de items[one]" for a row with a form and "de items" for one without.
QString rowLabel(const QString &tag, const QString &key, const QString &form)
{
    return tag + u' ' + key + (form.isEmpty() ? QString() : u'[' + form + u']');
}

} // namespace

QJsonObject readCheckTables(const QString &dir, const QString &tag)
{
    QFile f(dir + u'/' + tag + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Text that is not JSON, or whose top level is not an object, also ends as an empty object.
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A binary search, which needs kKeys sorted by name in strcmp order.
int keyIndexOf(QStringView name)
{
    const QByteArray wanted = name.toLatin1();
    const RawKey *end = kKeys + kKeyCount;
    const RawKey *it =
        std::lower_bound(kKeys, end, wanted, [](const RawKey &k, const QByteArray &n) {
            return std::strcmp(k.name, n.constData()) < 0;
        });
    // lower_bound stops at the first name that is not smaller, which may be a different key, so
    // the name has to be compared again.
    return it != end && wanted == it->name ? int(it - kKeys) : -1;
}

QStringList checkQuotedTexts(const CatalogueData &data, const QJsonArray &rows)
{
    QStringList out;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        // Fields missing from a row read as empty strings; an empty form stands for the whole
        // text.
        const QString key = row.value(u"key").toString();
        const QString form = row.value(u"form").toString();
        const QString expected = row.value(u"text").toString();
        const QString label = rowLabel(data.tag(), key, form);
        const int k = keyIndexOf(key);
        if (k < 0) {
            out << label + QStringLiteral(": not a key");
            continue;
        }
        // A fixed text goes through the same lookup by name the views use.
        const QString actual =
            kKeys[k].kind == KeyKind::Plain && form.isEmpty() ? data.textByName(key) : [&] {
                // A form that is not there reads as an empty text, so a row expecting words is
                // reported with "" as the catalogue's answer.
                const auto *f = formOf(data.message(k), kKeys[k].kind, form);
                return f ? f->whole : QString();
            }();
        // The comparison is exact, with no trimming or normalisation: an accented letter stored as
        // one character differs from the same letter followed by a combining accent.
        if (actual.toUtf8() != expected.toUtf8())
            out << label + QStringLiteral(": expected ") + show(expected) +
                       QStringLiteral(", the catalogue has ") + show(actual);
    }
    return out;
}

QStringList checkExamples(const CatalogueData &data, const QJsonArray &rows)
{
    QStringList out;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        const QString key = row.value(u"key").toString();
        const QJsonArray args = row.value(u"args").toArray();
        const QString expected = row.value(u"result").toString();
        const int k = keyIndexOf(key);
        // The count must match before the loop below, which pairs each argument with its bit in
        // intMask.
        if (k < 0 || args.size() != kKeys[k].paramCount) {
            out << data.tag() + u' ' + key + QStringLiteral(": not a key with these arguments");
            continue;
        }
        // Arg keeps a view of its text: the texts live here for the call.
        std::vector<QString> texts;
        // With the room reserved, push_back never reallocates, and the strings that earlier Args
        // refer to stay in place.
        texts.reserve(size_t(args.size()));
        std::vector<Arg> a;
        for (int i = 0; i < args.size(); ++i) {
            // Bit i set means that argument i is an integer: a mask of 2 makes args[0] a text and
            // args[1] a number. A JSON value that is not a number reads as 0 here.
            if (kKeys[k].intMask & (1u << i)) {
                a.emplace_back(args.at(i).toInt());
            } else {
                texts.push_back(args.at(i).toString());
                a.emplace_back(texts.back());
            }
        }
        QString actual;
        // format takes its arguments as a braced list, whose length is fixed when compiling, hence
        // one case per count. The last case passes four, so this holds for keys with up to four
        // parameters.
        switch (a.size()) {
        case 0:
            actual = data.format(k, {});
            break;
        case 1:
            actual = data.format(k, {a[0]});
            break;
        case 2:
            actual = data.format(k, {a[0], a[1]});
            break;
        case 3:
            actual = data.format(k, {a[0], a[1], a[2]});
            break;
        default:
            actual = data.format(k, {a[0], a[1], a[2], a[3]});
            break;
        }
        if (actual.toUtf8() != expected.toUtf8())
            out << data.tag() + u' ' + key + u' ' +
                       QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)) +
                       QStringLiteral(": expected ") + show(expected) +
                       QStringLiteral(", the catalogue gives ") + show(actual);
    }
    return out;
}

namespace {

// The layout tries fallback fonts by itself, so glyph 0 is left only where none of them has the
// character.
bool holdsGlyphZero(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    // The large width keeps ordinary texts from wrapping; lines then end only at separators.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(100000);
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end())
            return true;
    }
    return false;
}

} // namespace

QString missingGlyphs(const QString &text, const QFont &font)
{
    QString laid = text;
    // QTextLayout breaks lines at the line separator and would treat a newline as a character to
    // draw.
    laid.replace(u'\n', QChar::LineSeparator);
    if (!holdsGlyphZero(laid, font))
        return QString();
    // Name the characters: each code point laid out on its own.
    QString missing;
    for (qsizetype i = 0; i < laid.size(); ++i) {
        // A surrogate pair is laid out as one character, since half of it has no glyph. The loop
        // then skips the second unit.
        const qsizetype n = laid.at(i).isHighSurrogate() && i + 1 < laid.size() ? 2 : 1;
        const QString one = laid.mid(i, n);
        if (!missing.contains(one) && holdsGlyphZero(one, font))
            missing += one;
        i += n - 1;
    }
    // The whole text held glyph 0 but no character did on its own, as can happen when characters
    // are shaped together. The result must not be empty, because empty means that nothing is
    // missing.
    return missing.isEmpty() ? QStringLiteral("\uFFFD") : missing;
}

QList<QPair<QString, QString>> ownTexts(const CatalogueData &data)
{
    QList<QPair<QString, QString>> out;
    for (int k = 0; k < kKeyCount; ++k) {
        const CatalogueData::Message &m = data.message(k);
        // A message owned by another locale is a fallback and is not this locale's text.
        if (m.owner != &data)
            continue;
        const QString key = QLatin1String(kKeys[k].name);
        if (m.single.present)
            out.append({key, m.single.whole});
        for (int i = 0; i < 6; ++i)
            if (m.plural[size_t(i)].present)
                out.append(
                    {key + u'[' + QLatin1String(kFormNames[i]) + u']', m.plural[size_t(i)].whole});
        for (const auto &[caseName, form] : m.cases)
            out.append({key + u'[' + caseName + u']', form.whole});
    }
    return out;
}

} // namespace zel::l10n
