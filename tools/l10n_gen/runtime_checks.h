#pragma once

// The catalogue checks that need the runtime: the quoted texts and worked
// examples of a locale's check tables, compared character for character with
// what CatalogueData answers, and the glyph coverage of a text laid out with a
// font. Shared by the catalogue tests and l10n_report.

#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace zel::l10n {

class CatalogueData;

// Reads <dir>/<tag>.json; an unreadable file gives an empty object.
QJsonObject readCheckTables(const QString &dir, const QString &tag);

// The index of a key (not an alias) in the generated tables, -1 for none.
int keyIndexOf(QStringView name);

// Each row {key, form?, text}: the text the runtime holds for that key and form.
// Returns one description per row that differs.
QStringList checkQuotedTexts(const CatalogueData &data, const QJsonArray &rows);

// Each row {key, args, result}: the key formatted with the arguments.
QStringList checkExamples(const CatalogueData &data, const QJsonArray &rows);

// Lays the text out with the font (and the system's fallback fonts) and returns
// the characters whose glyph is missing (glyph 0, drawn as a box).
QString missingGlyphs(const QString &text, const QFont &font);

// Every text the locale defines itself (each form and case), with a label
// naming its key and form.
QList<QPair<QString, QString>> ownTexts(const CatalogueData &data);

} // namespace zel::l10n
