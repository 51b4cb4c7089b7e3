// l10n_report: the reviewer's view of the catalogue: the key count by kind,
// each locale's state, coverage and fallback, and a checksum of the sorted key
// list. For an incomplete locale it also counts what the checks found: the
// generator's findings and the quoted texts and worked examples of its check
// table that the catalogue does not answer yet.
// usage: l10n_report [--checks <check table folder>] [--plural-rule]
// With --plural-rule, also lists the counted texts whose result depends on the
// rule that a form naming its number serves only that number.

#include "l10n_catalogue.h"
#include "l10n_tables.h"
#include "runtime_checks.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include <set>

using namespace zel::l10n;

namespace {

// Indexed with the category that pickForm returns, so the names must keep the order of that enum's
// values.
const char *const kCategoryNames[] = {"zero", "one", "two", "few", "many", "other"};

// Picks the form for each sample count twice, once from the catalogue's message and once from a
// copy with the rule switched off, and prints the counts where the two picks differ.
void reportPluralRule(QTextStream &out)
{
    // Plural categories tend to change around these numbers: in Russian, for example, 1, 21 and
    // 101 share a category that 11 and 111 do not. A difference at a count outside this list is
    // not reported.
    const std::int64_t counts[] = {0,  1,  2,  3,   5,   10,  11,  12,
                                   20, 21, 22, 100, 101, 102, 111, 1000000};
    for (int l = 0; l < kLocaleCount; ++l) {
        const CatalogueData &data = CatalogueData::forLocale(QString::fromLatin1(kLocales[l].tag));
        for (int k = 0; k < kKeyCount; ++k) {
            // Only the locale's own texts; a fallback keeps its own language's rules.
            if (kKeys[k].kind != KeyKind::Counted || data.message(k).owner != &data)
                continue;
            // A copy, because the catalogue's message is const and shared. Marking every form as
            // writing its count switches the rule off for this copy alone.
            CatalogueData::Message plain = data.message(k);
            for (auto &form : plain.plural)
                form.writesCount = true;
            QStringList changed;
            for (std::int64_t n : counts) {
                // Both calls get the same count and category, so writesCount is the only thing
                // that can make them disagree.
                const auto withRule = pickForm(data.message(k), n, data.category(n));
                const auto without = pickForm(plain, n, data.category(n));
                // The pick made with the rule comes first: "21: other instead of one" means that
                // 21 gets other with the rule and would get one without it.
                if (withRule != without)
                    changed << QStringLiteral("%1: %2 instead of %3")
                                   .arg(n)
                                   .arg(QLatin1String(kCategoryNames[int(withRule)]),
                                        QLatin1String(kCategoryNames[int(without)]));
            }
            if (!changed.isEmpty())
                out << kLocales[l].tag << " " << kKeys[k].name << ": " << changed.join(u", ")
                    << "\n";
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    int plain = 0, valued = 0, counted = 0, choice = 0;
    QByteArray list;
    for (int k = 0; k < kKeyCount; ++k) {
        switch (kKeys[k].kind) {
        case KeyKind::Plain:
            ++plain;
            break;
        case KeyKind::Valued:
            ++valued;
            break;
        case KeyKind::Counted:
            ++counted;
            break;
        case KeyKind::Choice:
            ++choice;
            break;
        }
        // The newline after each name keeps the boundaries in the checksum: "ab", "c" and "a",
        // "bc" hash differently. Adding, removing or renaming a key changes the checksum; editing
        // a text does not.
        list += kKeys[k].name;
        list += '\n';
    }
    out << "keys: " << kKeyCount << " (" << plain << " plain, " << (valued + counted + choice)
        << " with parameters, of which " << counted << " counted and " << choice << " choice)\n";
    out << "aliases: " << kAliasCount << "\n";
    out << "key list sha256: " << QCryptographicHash::hash(list, QCryptographicHash::Sha256).toHex()
        << "\n";
    const QStringList args = app.arguments();
    // indexOf gives -1 when the option is absent, and index 0 is the program itself. Without a
    // folder after --checks, the one compiled in is used.
    const qsizetype checksAt = args.indexOf(QStringLiteral("--checks"));
    const QString checksDir = checksAt > 0 && checksAt + 1 < args.size()
                                  ? args.at(checksAt + 1)
                                  : QStringLiteral(ZEL_L10N_CHECKS_DIR);
    // Names for raw.findings by index, so they must follow the order of the finding kinds in the
    // generated table.
    static const char *const kFindingNames[kFindingKindCount] = {
        "keys taken from zh", "equal to English", "plural form sets", "same-text", "lints"};
    // The header matches the padding of the rows below: 10 each for tag, state and key count, 9
    // and the percent sign for coverage, 8 for the fallback.
    out << "locale    state       own keys  coverage  fallback  findings\n";
    for (int l = 0; l < kLocaleCount; ++l) {
        const RawLocale &raw = kLocales[l];
        // A set, so a key named by more than one variant row counts once.
        std::set<int> own;
        for (int r = 0; r < raw.variantCount; ++r)
            own.insert(raw.variants[r].key);
        // Coverage counts the locale's own keys and its parent's, but not what English fills in.
        // With 100 keys, 60 own and 80 in the parent, 50 of them shared, 90 are reached and the
        // column shows 90.0%.
        std::set<int> reached = own;
        QString fallback = raw.complete ? QStringLiteral("-") : QStringLiteral("en");
        if (raw.parent >= 0) {
            const RawLocale &parent = kLocales[raw.parent];
            for (int r = 0; r < parent.variantCount; ++r)
                reached.insert(parent.variants[r].key);
            // A parent takes the place of the plain "en", which is added after it only when the
            // parent is incomplete too.
            fallback = QString::fromLatin1(parent.tag) +
                       (parent.complete ? QString() : QStringLiteral(", en"));
        }
        QStringList findings;
        if (!raw.complete) {
            for (int f = 0; f < kFindingKindCount; ++f)
                if (raw.findings[f])
                    findings << QString::fromLatin1(kFindingNames[f]) + u' ' +
                                    QString::number(raw.findings[f]);
            if (l > 0) {
                const QString tag = QString::fromLatin1(raw.tag);
                const QJsonObject tables = readCheckTables(checksDir, tag);
                const CatalogueData &data = CatalogueData::forLocale(tag);
                // The checks return one line per failing row and only their number is used here. A
                // table that cannot be read gives empty arrays and so adds nothing to the
                // findings.
                const qsizetype quoted =
                    checkQuotedTexts(data, tables.value(u"quotedTexts").toArray()).size();
                const qsizetype examples =
                    checkExamples(data, tables.value(u"examples").toArray()).size();
                if (quoted)
                    findings << QStringLiteral("quoted texts %1").arg(quoted);
                if (examples)
                    findings << QStringLiteral("examples %1").arg(examples);
            }
        }
        // A complete locale leaves the last column blank, while "none" stands for an incomplete
        // locale with nothing found.
        out << QString::fromLatin1(raw.tag).leftJustified(10)
            << (raw.complete ? QStringLiteral("complete") : QStringLiteral("incomplete"))
                   .leftJustified(10)
            << QString::number(own.size()).rightJustified(10)
            << QString::number(100.0 * double(reached.size()) / kKeyCount, 'f', 1).rightJustified(9)
            << "%  " << fallback.leftJustified(8) << "  "
            << (raw.complete         ? QString()
                : findings.isEmpty() ? QStringLiteral("none")
                                     : findings.join(QStringLiteral(", ")))
            << "\n";
    }
    if (args.contains(QStringLiteral("--plural-rule")))
        reportPluralRule(out);
    // Findings do not change the exit code; the run only reports them.
    return 0;
}
