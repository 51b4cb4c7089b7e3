/*
 * Checks the translated texts of a catalogue against the English ones and against a JSON file of
 * stated exceptions and expectations for each language. checkTranslations goes through the
 * locales; for each, a LocaleChecker first reads the file into Tables and then compares the
 * messages with them. Mistakes in the file itself are always errors, while findings about the
 * texts are always counted but become errors only for a locale marked complete. The checks read
 * English from the first locale of the catalogue, so it must stay in front.
 */
#include "catalogue_checks.h"

#include "catalogue_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>

namespace l10ngen {

using json = nlohmann::ordered_json;

namespace {

const char *const kEllipsis = "\xE2\x80\xA6";

// The code points a text counts as characters.
size_t codePoints(const std::string &text)
{
    // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 only continue a
    // character. An "é" takes two bytes and counts as one.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The length is compared first, because the subtraction would wrap around for a text shorter than
// the tail.
bool endsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Tells whether a space or one of two no-break spaces starts at the byte pos, and gives its length
// in bytes. length is written only when the result is true. pos may equal the size of the text but
// not exceed it.
bool isBlankAt(const std::string &text, size_t pos, size_t *length)
{
    if (text.compare(pos, 1, " ") == 0)
        *length = 1;
    else if (text.compare(pos, 2, "\xC2\xA0") == 0) // no-break space
        *length = 2;
    else if (text.compare(pos, 3, "\xE2\x80\xAF") == 0) // narrow no-break space
        *length = 3;
    else
        return false;
    return true;
}

// An empty text has no leading blank. The length from isBlankAt is not needed here.
bool leadingBlank(const std::string &text)
{
    size_t n = 0;
    return !text.empty() && (text[0] == '\n' || text[0] == '\t' || isBlankAt(text, 0, &n));
}

// The two no-break spaces are compared as whole byte sequences, since their last byte alone can
// also end other characters.
bool trailingBlank(const std::string &text)
{
    if (text.empty())
        return false;
    const char last = text.back();
    return last == ' ' || last == '\n' || last == '\t' || endsWith(text, "\xC2\xA0") ||
           endsWith(text, "\xE2\x80\xAF");
}

// The direction marks and isolates: U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069.
bool holdsDirectionMark(const std::string &text)
{
    // Each of these marks takes three bytes in UTF-8, so the loop stops where fewer than three are
    // left; a shorter text is never entered.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(text[i + 1]);
        const auto c = static_cast<unsigned char>(text[i + 2]);
        if (a != 0xE2)
            continue;
        // U+200E is E2 80 8E and U+200F is E2 80 8F; the range AA to AE covers U+202A to U+202E.
        if (b == 0x80 && (c == 0x8E || c == 0x8F || (c >= 0xAA && c <= 0xAE)))
            return true;
        // E2 81 A6 to E2 81 A9 are U+2066 to U+2069.
        if (b == 0x81 && c >= 0xA6 && c <= 0xA9)
            return true;
    }
    return false;
}

// Occurrences of the product name in any letter case, and how many of them are
// written in one of the three accepted spellings.
void productNames(const std::string &text, int *any, int *accepted)
{
    *any = *accepted = 0;
    // Only the letters A to Z are changed, byte for byte, so a position found in the lowered copy
    // is valid in the original text too.
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    for (size_t at = lower.find("zelvaro"); at != std::string::npos;
         at = lower.find("zelvaro", at + 1)) {
        ++*any;
        // Taken from the original text to see how it was really written. A spelling with a capital
        // in the middle raises any but not accepted.
        const std::string word = text.substr(at, 7);
        if (word == "Zelvaro" || word == "ZELVARO" || word == "zelvaro")
            ++*accepted;
    }
}

// French sets a blank before ":", "!" and "?" of its own text (a placeholder
// holds none of them); a mark right after another of the three follows it.
bool frenchBlanksMissing(const std::string &text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != ':' && c != '!' && c != '?')
            continue;
        // A mark at the very start has nothing before it, so its blank is missing.
        if (i == 0)
            return true;
        const char before = text[i - 1];
        if (before == ' ' || before == ':' || before == '!' || before == '?')
            continue;
        // The no-break spaces are two and three bytes long, so the search steps back that far. The
        // length must match as well: in " a:" an ordinary space stands two bytes before the colon,
        // but its length of 1 shows that it does not reach the mark.
        size_t n = 0;
        if ((i >= 2 && isBlankAt(text, i - 2, &n) && n == 2) ||
            (i >= 3 && isBlankAt(text, i - 3, &n) && n == 3))
            continue;
        return true;
    }
    return false;
}

// Returns a pointer into the message, valid as long as its variants are not changed, or null when
// the form does not exist.
const Variant *findVariant(const Message &m, const std::string &tag)
{
    for (const Variant &v : m.variants)
        if (v.tag == tag)
            return &v;
    return nullptr;
}

// The English text a translated form is measured against: the same form, else other.
const std::string &englishReference(const Message &en, const std::string &tag)
{
    // The function returns a reference, so the empty text must outlive the call.
    static const std::string empty;
    if (const Variant *v = findVariant(en, tag))
        return v->text;
    if (const Variant *v = findVariant(en, "other"))
        return v->text;
    return en.variants.empty() ? empty : en.variants.front().text;
}

// Plain texts have an empty tag and get no label, which lets callers append the result without a
// test.
std::string formLabel(const std::string &tag)
{
    return tag.empty() ? std::string() : " (form " + tag + ")";
}

// The parts of a checks file that checkData needs later. The other two lists are only checked for
// their shape while being read.
struct Tables
{
    std::set<std::pair<std::string, std::string>> equalToEnglish; // (key, form)
    std::vector<std::pair<std::string, std::set<std::string>>> formSets;
};

// Checks one locale. readTables must succeed before checkData is called with the tables it filled.
// The references are kept, not copied, so the catalogue, the locale and the error list must
// outlive the checker, and findings are counted directly in the locale.
class LocaleChecker
{
public:
    LocaleChecker(Catalogue &cat, LocaleData &locale, std::vector<std::string> &errors)
        : m_cat(cat)
        , m_locale(locale)
        , m_errors(errors)
    {}

    // Rows are indexed from 0 in the code and reported from 1, so index 0 reads as row 1.
    void rowError(const std::string &file, size_t row, const std::string &what)
    {
        m_errors.push_back(file + ", row " + std::to_string(row + 1) + ": " + what);
    }

    // Counts every finding, but reports it as an error only when the locale is marked complete. An
    // unfinished translation thus shows its numbers without failing.
    void finding(FindingKind kind, const std::string &key, const std::string &what)
    {
        ++m_locale.findings[size_t(kind)];
        if (m_locale.complete)
            m_errors.push_back("locale " + m_locale.info.tag + ", key " + key + ": " + what);
    }

    // Finds the key a row names. A null result means the error has already been reported, so
    // callers just skip the row. The pointer leads into m_cat.keys.
    const KeySchema *schemaOf(const json &row, const std::string &file, size_t index)
    {
        const std::string key = row.is_object() ? row.value("key", std::string()) : std::string();
        const int k = m_cat.keyIndex(key);
        if (k < 0) {
            rowError(file, index, "\"" + key + "\" is not a key of the catalogue");
            return nullptr;
        }
        return &m_cat.keys[size_t(k)];
    }

    // A form named by a row must be one the key can have.
    bool formFits(const KeySchema &key, const std::string &form)
    {
        // Plain and valued texts have one form with an empty tag; counted texts take a plural
        // category, and choices take one of the catalogue's case names.
        switch (key.kind) {
        case KeyKind::Plain:
        case KeyKind::Valued:
            return form.empty();
        case KeyKind::Counted:
            return std::find(pluralCategories().begin(), pluralCategories().end(), form) !=
                   pluralCategories().end();
        case KeyKind::Choice:
            return std::find(m_cat.caseNames.begin(), m_cat.caseNames.end(), form) !=
                   m_cat.caseNames.end();
        }
        return false;
    }

    // Reads the checks file and returns false when it cannot be used as a whole: unreadable, not
    // JSON, made for another locale, or lacking a list. Errors in single rows are reported but
    // still give true, so the texts are checked in the same run.
    bool readTables(const std::string &path, Tables &tables)
    {
        std::ifstream in(path);
        json doc;
        if (!in) {
            m_errors.push_back(path + ": cannot be read");
            return false;
        }
        try {
            doc = json::parse(in);
        } catch (const std::exception &e) {
            m_errors.push_back(path + ": " + e.what());
            return false;
        }
        const std::string file = "checks/" + m_locale.info.tag + ".json";
        // The tag inside must match the locale, which catches a file copied from another language
        // and left unadapted.
        if (!doc.is_object() || doc.value("locale", std::string()) != m_locale.info.tag) {
            m_errors.push_back(file + ": \"locale\" must read " + m_locale.info.tag);
            return false;
        }
        // All four lists must be present, even if empty, so the readers below can iterate over
        // them without asking.
        for (const char *table : {"quotedTexts", "examples", "formSets", "equalToEnglish"}) {
            if (!doc.contains(table) || !doc[table].is_array()) {
                m_errors.push_back(file + ": \"" + table + "\" must be a list");
                return false;
            }
        }
        readQuoted(file + ", quotedTexts", doc["quotedTexts"]);
        readExamples(file + ", examples", doc["examples"]);
        readFormSets(file + ", formSets", doc["formSets"], tables);
        readEqualToEnglish(file + ", equalToEnglish", doc["equalToEnglish"], tables);
        return true;
    }

    // Checks only that each row names a real key and form and holds a text; nothing is stored and
    // the text is not compared here.
    void readQuoted(const std::string &file, const json &rows)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            const KeySchema *key = schemaOf(rows[i], file, i);
            if (!key)
                continue;
            const std::string form = rows[i].value("form", std::string());
            if (!formFits(*key, form))
                rowError(file, i, "key " + key->name + " has no form \"" + form + "\"");
            if (!rows[i].contains("text") || !rows[i]["text"].is_string())
                rowError(file, i, "\"text\" must be a text");
        }
    }

    // Checks that each example fits the parameters of its key. The result is only required to be a
    // text; it is not compared with the message here.
    void readExamples(const std::string &file, const json &rows)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            const KeySchema *key = schemaOf(rows[i], file, i);
            if (!key)
                continue;
            const json args = rows[i].value("args", json::array());
            // Missing args count as an empty list, which is right for a key without parameters.
            bool fits = args.is_array() && args.size() == key->params.size();
            // Testing fits first keeps the indexing valid, since it is true only when args is a
            // list as long as the parameters. It also stops at the first wrong type.
            for (size_t a = 0; fits && a < args.size(); ++a)
                fits = key->params[a].isInt ? args[a].is_number_integer() : args[a].is_string();
            if (!fits)
                rowError(file, i,
                         "\"args\" must give the " + std::to_string(key->params.size()) +
                             " parameters of " + key->name + " with their types");
            if (!rows[i].contains("result") || !rows[i]["result"].is_string())
                rowError(file, i, "\"result\" must be a text");
        }
    }

    // Collects the plural forms each listed key is expected to have in this language.
    void readFormSets(const std::string &file, const json &rows, Tables &tables)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            const KeySchema *key = schemaOf(rows[i], file, i);
            if (!key)
                continue;
            if (key->kind != KeyKind::Counted) {
                rowError(file, i, "key " + key->name + " is not a counted text");
                continue;
            }
            std::set<std::string> forms;
            const json list = rows[i].value("forms", json::array());
            for (const json &f : list) {
                // An entry that is not a text is treated as the empty form and looked up like the
                // others.
                const std::string form = f.is_string() ? f.get<std::string>() : std::string();
                if (!formFits(*key, form))
                    rowError(file, i, "\"" + form + "\" is not a plural form");
                forms.insert(form);
            }
            if (forms.empty() || !list.is_array())
                rowError(file, i, "\"forms\" must list the forms of " + key->name);
            // Stored even after an error in the row, so checkData still compares the forms.
            // Repeated forms have merged in the set.
            tables.formSets.emplace_back(key->name, forms);
        }
    }

    // Collects the key and form pairs whose text may equal the English one. The reason is
    // optional, but when given it must be a single non-empty line.
    void readEqualToEnglish(const std::string &file, const json &rows, Tables &tables)
    {
        const bool firstGroup = firstGroupLocales().count(m_locale.info.tag) > 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const KeySchema *key = schemaOf(rows[i], file, i);
            if (!key)
                continue;
            const std::string form = rows[i].value("form", std::string());
            if (!formFits(*key, form))
                rowError(file, i, "key " + key->name + " has no form \"" + form + "\"");
            if (rows[i].contains("reason")) {
                const json &reason = rows[i]["reason"];
                if (!reason.is_string() || reason.get<std::string>().empty() ||
                    reason.get<std::string>().find('\n') != std::string::npos)
                    rowError(file, i, "\"reason\" must be one line of text");
            }
            // In the first group of languages some keys may not be excused this way, unless the
            // pair of locale and key is among the known exceptions.
            if (firstGroup && neverEnglishKeys().count(key->name) &&
                !knownEnglishEqualTexts().count({m_locale.info.tag, key->name}))
                rowError(file, i, "key " + key->name + " may not read as English in this language");
            // Inserted even when the row was refused, so checkData does not report the same text a
            // second time.
            tables.equalToEnglish.insert({key->name, form});
        }
    }

    // Throws std::out_of_range for a key without an English message, so English must cover each
    // key asked for.
    const Message &english(const std::string &key)
    {
        return m_cat.locales.front().messages.at(key);
    }

    // The message a locale shows for a key: its own, else English.
    const Message &shown(const LocaleData &l, const std::string &key)
    {
        auto it = l.messages.find(key);
        return it != l.messages.end() ? it->second : english(key);
    }

    // Compares the locale's messages with English, with the tables and, for zh_Hant, with zh. zh
    // may be null, and the comparisons that need it are then skipped. Keys the locale lacks are
    // not visited by the first loop.
    void checkData(const Tables &tables, const LocaleData *zh)
    {
        const std::string &tag = m_locale.info.tag;
        const bool firstGroup = firstGroupLocales().count(tag) > 0;
        const bool traditional = tag == "zh_Hant";
        for (const auto &[name, message] : m_locale.messages) {
            const Message &en = english(name);
            if (traditional && zhHantInheritedKeys().count(name))
                finding(FindingKind::Inherited, name,
                        "defines a key that takes the text of zh in this locale");
            bool namesProduct = false;
            // One English form that names the product is enough; every translated form of the key
            // must then name it too.
            for (const Variant &v : en.variants) {
                int any = 0, accepted = 0;
                productNames(v.text, &any, &accepted);
                namesProduct = namesProduct || any > 0;
            }
            // A same-text key is checked against its key, whose own text meets these rules.
            const bool sameText = sameTextKeys().count(name) > 0;
            for (const Variant &v : message.variants) {
                // Takes the same form only, without falling back to "other". A plural form English
                // does not have is therefore never reported as equal to English, though the lint
                // below still measures it against "other".
                const Variant *enForm = findVariant(en, v.tag);
                if (!sameText && enForm && enForm->text == v.text &&
                    !tables.equalToEnglish.count({name, v.tag}))
                    finding(FindingKind::English, name,
                            "the text" + formLabel(v.tag) + " equals the English text");
                for (const std::string &what :
                     lintText(tag, v.text, englishReference(en, v.tag), namesProduct))
                    finding(FindingKind::Lint, name, what + formLabel(v.tag));
                // Counts characters, not bytes: 45 pass and 46 do not.
                if (firstGroup && starterQuestionKeys().count(name) && codePoints(v.text) > 45)
                    finding(FindingKind::Lint, name,
                            "a starter question of more than 45 characters");
            }
            // These keys need a wording of their own in zh_Hant, so each form that repeats the zh
            // text is a finding. A form zh lacks has nothing to be compared with.
            if (traditional && zh && zhHantOwnTextKeys().count(name)) {
                auto z = zh->messages.find(name);
                for (const Variant &v : message.variants) {
                    const Variant *zv =
                        z == zh->messages.end() ? nullptr : findVariant(z->second, v.tag);
                    if (zv && zv->text == v.text)
                        finding(FindingKind::SameText, name,
                                "the text" + formLabel(v.tag) + " equals the zh text");
                }
            }
        }
        for (const auto &[name, forms] : tables.formSets) {
            // Stays empty when the locale has no message for the key, so an untranslated counted
            // text also differs from its stated set.
            std::set<std::string> given;
            auto it = m_locale.messages.find(name);
            if (it != m_locale.messages.end())
                for (const Variant &v : it->second.variants)
                    given.insert(v.tag);
            if (given != forms)
                finding(FindingKind::FormSet, name,
                        "the plural forms differ from the stated set " + join(forms));
        }
        // In every language a same-text key reads as its key: the search chips
        // and hints name what home names.
        // The traditional-script catalogue shows the simplified one's text
        // where it has none of its own.
        auto shownHere = [&](const std::string &key) -> const Message & {
            // A text missing in zh_Hant is looked up in zh and then, through shown, in English.
            // Other locales go straight from their own text to English.
            if (traditional && zh && !m_locale.messages.count(key))
                return shown(*zh, key);
            return shown(m_locale, key);
        };
        // Compares the texts as shown, fallbacks included. If only one key of a pair is
        // translated, its text is measured against the English of the other and normally reported.
        for (const auto &[name, target] : sameTextKeys()) {
            if (!sameTexts(shownHere(name), shownHere(target)))
                finding(FindingKind::SameText, name, "must read as the text of " + target);
        }
    }

private:
    // Lists the forms in the order of pluralCategories(), not in the alphabetical order of the
    // set. A name that is no plural category is left out.
    static std::string join(const std::set<std::string> &forms)
    {
        std::string out;
        for (const std::string &f : pluralCategories())
            if (forms.count(f))
                out += (out.empty() ? "" : ", ") + f;
        return out;
    }

    // The order of the forms does not matter. Equal counts, with each form of a found in b, mean
    // the same set as long as no tag occurs twice in a message.
    static bool sameTexts(const Message &a, const Message &b)
    {
        if (a.variants.size() != b.variants.size())
            return false;
        for (const Variant &v : a.variants) {
            const Variant *w = findVariant(b, v.tag);
            if (!w || w->text != v.text)
                return false;
        }
        return true;
    }

    Catalogue &m_cat;
    LocaleData &m_locale;
    std::vector<std::string> &m_errors;
};

} // namespace

// Returns one sentence part for each rule the text breaks, or an empty list. The caller adds the
// locale, key and form. Most rules compare with the English text, so a blank, an ellipsis or a
// line break is judged by what English does at that place.
std::vector<std::string> lintText(const std::string &locale, const std::string &text,
                                  const std::string &english, bool keyNamesProduct)
{
    std::vector<std::string> out;
    if (holdsDirectionMark(text))
        out.push_back("holds a direction mark or isolate");
    if (endsWith(english, kEllipsis) && !endsWith(text, kEllipsis))
        out.push_back("must end with the ellipsis character");
    // Three full stops are accepted only when the English text has them as well.
    if (text.find("...") != std::string::npos && english.find("...") == std::string::npos)
        out.push_back("writes three full stops for the ellipsis character");
    if (std::count(text.begin(), text.end(), '\n') !=
        std::count(english.begin(), english.end(), '\n'))
        out.push_back("has another number of line breaks than the English text");
    if (leadingBlank(text) && !leadingBlank(english))
        out.push_back("begins with a blank the English text lacks");
    if (trailingBlank(text) && !trailingBlank(english))
        out.push_back("ends with a blank the English text lacks");
    int any = 0, accepted = 0;
    productNames(text, &any, &accepted);
    // Both counts must be 1. No name gives any = 0, two names give any = 2, and one misspelt in
    // its capitals gives any = 1 with accepted = 0; each of these is reported.
    if (keyNamesProduct && (any != 1 || accepted != 1))
        out.push_back("must name Zelvaro exactly once, in Latin letters");
    else if (!keyNamesProduct && any > 0)
        out.push_back("names Zelvaro where the English text does not");
    if (locale == "fr" && frenchBlanksMissing(text))
        out.push_back("needs a blank before \":\", \"!\" and \"?\"");
    return out;
}

// Runs the checks for each locale except English, which is the measure for the others. Errors are
// appended to the list and the run goes on, so one call reports the problems of all languages.
void checkTranslations(Catalogue &cat, const std::string &checksDir,
                       std::vector<std::string> &errors)
{
    // Looked up before the main loop so that zh_Hant can use it wherever zh stands in the list.
    // The pointer stays valid because no locale is added or removed here.
    const LocaleData *zh = nullptr;
    for (const LocaleData &l : cat.locales)
        if (l.info.tag == "zh")
            zh = &l;
    for (LocaleData &l : cat.locales) {
        if (l.info.tag == "en")
            continue;
        LocaleChecker checker(cat, l, errors);
        // New for each locale, so the exceptions of one language never excuse another.
        Tables tables;
        if (checker.readTables(checksDir + "/" + l.info.tag + ".json", tables))
            checker.checkData(tables, zh);
    }
}

} // namespace l10ngen
