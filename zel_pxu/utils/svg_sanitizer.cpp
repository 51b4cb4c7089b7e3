/*
 * Copies an SVG token by token from an XML reader to an XML writer, so only what is written again
 * reaches the result. Some elements are dropped with everything inside them when their reference
 * fails the test; others lose just the failing attribute. Attribute values and text that remain
 * have their url(...) parts filtered. Input that fails to parse or nests too deeply gives an empty
 * result, not a partial one.
 */
#include "utils/svg_sanitizer.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace pxu {

namespace {
bool isSafeReference(QStringView value)
{
    // An empty value passes neither test, so an empty href is treated as one to drop.
    const QStringView v = value.trimmed();
    return v.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) || v.startsWith(u'#');
}

// Every url(...) of a value that names something other than data: or #id is
// replaced by "none".
QString cleanUrls(const QString &value)
{
    static const QRegularExpression url(QStringLiteral(R"(url\s*\(\s*(['"]?)([^)'"]*)\1\s*\))"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = url.globalMatch(value);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(value).mid(last, m.capturedStart() - last);
        out += isSafeReference(m.captured(2)) ? m.captured(0) : QStringLiteral("none");
        last = m.capturedEnd();
    }
    out += QStringView(value).mid(last);
    // A url( that the pattern could not read drops the whole value; so does
    // an @import.
    QString rest = out;
    // With the readable url(...) parts taken out, only those the pattern missed are left. In
    // url("a)b") the bracket inside the quotes stops the match, so the whole value becomes "none".
    rest.remove(url);
    if (rest.contains(QLatin1String("url("), Qt::CaseInsensitive) ||
        rest.contains(QLatin1String("@import"), Qt::CaseInsensitive))
        return QStringLiteral("none");
    return out;
}

bool isReferenceAttribute(const QXmlStreamAttribute &a)
{
    // name() is the part after the namespace prefix, so xlink:href is caught as href whatever its
    // prefix is called.
    const QStringView name = a.name();
    return name == QLatin1String("href") || name == QLatin1String("src");
}
} // namespace

QByteArray sanitizeSvg(const QByteArray &svg)
{
    QXmlStreamReader reader(svg);
    reader.setNamespaceProcessing(true);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    int skipDepth = 0;
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // Skipped elements count towards the depth too. Opening a 513th level ends the run at the
        // next token.
        if (depth > 512)
            return {};
        switch (token) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::StartElement: {
            ++depth;
            // While skipping, the counter follows the nesting: a dropped element with one child
            // goes 1, 2, 1, 0. Its own end tag brings the counter to 0 and is not written either.
            if (skipDepth > 0) {
                ++skipDepth;
                break;
            }
            const QXmlStreamAttributes attrs = reader.attributes();
            if (reader.name() == QLatin1String("image") || reader.name() == QLatin1String("use") ||
                reader.name() == QLatin1String("feImage")) {
                // Stays false when the element has no reference attribute at all, so such an
                // element is dropped as well.
                bool safe = false;
                for (const QXmlStreamAttribute &a : attrs)
                    if (isReferenceAttribute(a))
                        safe = isSafeReference(a.value());
                if (!safe) {
                    skipDepth = 1;
                    break;
                }
            }
            writer.writeStartElement(reader.namespaceUri().toString(), reader.name().toString());
            for (const auto &ns : reader.namespaceDeclarations())
                writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
            for (const QXmlStreamAttribute &a : attrs) {
                if (isReferenceAttribute(a) && !isSafeReference(a.value()))
                    continue;
                writer.writeAttribute(a.namespaceUri().toString(), a.name().toString(),
                                      cleanUrls(a.value().toString()));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (skipDepth > 0) {
                --skipDepth;
                break;
            }
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            // A style element carries its rules as text, so text is filtered the same way as
            // attribute values.
            if (skipDepth == 0)
                writer.writeCharacters(cleanUrls(reader.text().toString()));
            break;
        case QXmlStreamReader::EndDocument:
            writer.writeEndDocument();
            break;
        default:
            // Comments, processing instructions, the document type and
            // entity references are left out.
            break;
        }
    }
    // An error can turn up after earlier tokens were already written, so the partial output is
    // discarded.
    if (reader.hasError())
        return {};
    return out;
}

} // namespace pxu
