/*
 * Loads a folder of JSON locale files into a Catalogue and appends the problems it finds as text
 * to the caller's error list. The locale list is read first, then the English file, whose entries
 * become the sorted key schema that later lookups search. Each listed locale, English included,
 * then goes through one loop: readMessage turns an entry into variants, and Checker compares them
 * with the schema and the plural rules. A missing basis, such as an unreadable English file, ends
 * the load early, while a bad entry is reported and reading goes on. The returned catalogue can
 * therefore be partial, and the error list tells whether it is.
 */
#include "catalogue_reader.h"

#include "catalogue_rules.h"

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace l10ngen {

using json = nlohmann::ordered_json;

const std::vector<std::string> &pluralCategories()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // callers that keep it or take iterators from separate calls.
    static const std::vector<std::string> categories{"zero", "one", "two", "few", "many", "other"};
    return categories;
}

std::string canonicalLocaleName(const std::string &name)
{
    // The length test also guarantees that positions 2 and 3 exist for the indexing below.
    if (name.size() <= 4)
        return name;
    // Position 2 is tried first, for two-letter languages, then 3: "pt-br" gives "pt_BR" and
    // "fil-ph" gives "fil_PH".
    for (size_t sep : {size_t(2), size_t(3)}) {
        if (name[sep] == '-' || name[sep] == '_') {
            std::string rest = name.substr(sep + 1);
            // A longer rest, such as a script name, keeps its case: "zh-Hant" becomes "zh_Hant".
            if (rest.size() <= 3)
                std::transform(rest.begin(), rest.end(), rest.begin(), ::toupper);
            return name.substr(0, sep) + "_" + rest;
        }
    }
    return name;
}

// Binary search, so keys must already be sorted by name in plain string order. Returns -1 for an
// unknown name, which callers must test before indexing.
int Catalogue::keyIndex(const std::string &name) const
{
    auto it = std::lower_bound(keys.begin(), keys.end(), name,
                               [](const KeySchema &k, const std::string &n) { return k.name < n; });
    return it != keys.end() && it->name == name ? int(it - keys.begin()) : -1;
}

// Collects the numbers of the {n} placeholders in text order, repeats included. It stops at the
// first malformed brace, reports it through error if that is not null, and returns what was found
// before it. A "}" on its own counts as ordinary text.
std::vector<int> placeholders(const std::string &text, std::string *error)
{
    std::vector<int> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{')
            continue;
        size_t j = i + 1;
        int value = 0;
        // At most three digits are taken, which keeps value at 999 or below. "{12}" yields 12,
        // while "{1234}" stops at the 4 and is rejected because no "}" follows.
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - i <= 3)
            value = value * 10 + (text[j++] - '0');
        if (j == i + 1 || j >= text.size() || text[j] != '}') {
            if (error)
                *error = "a \"{\" that opens no placeholder at offset " + std::to_string(i);
            return found;
        }
        found.push_back(value);
        // Resumes after the closing brace; the loop's own increment steps past it.
        i = j;
    }
    return found;
}

namespace {

// Turns both an unopenable file and a parse exception into one error entry and false, so callers
// only need to test the result.
bool readJson(const std::string &path, json &out, std::vector<std::string> &errors)
{
    std::ifstream in(path);
    if (!in) {
        errors.push_back(path + ": cannot be read");
        return false;
    }
    try {
        out = json::parse(in);
    } catch (const std::exception &e) {
        errors.push_back(path + ": " + e.what());
        return false;
    }
    return true;
}

// Holds references only, so the catalogue and the error list must outlive it. Its checks report
// and return nothing; a message that fails them is still kept by readCatalogue.
struct Checker
{
    const Catalogue &cat;
    std::vector<std::string> &errors;

    void fail(const std::string &locale, const std::string &key, const std::string &what)
    {
        errors.push_back("locale " + locale + ", key " + key + ": " + what);
    }

    // The plural categories that some whole count reaches in a locale.
    std::set<std::string> keywords(const std::string &canonical)
    {
        std::set<std::string> out;
        UErrorCode status = U_ZERO_ERROR;
        // ICU hands over ownership of the rules and of the keyword list, hence the unique_ptr
        // around each.
        std::unique_ptr<icu::PluralRules> rules(
            icu::PluralRules::forLocale(icu::Locale(canonical.c_str()), status));
        // With an empty set, checkPluralForms refuses "few" and "many" but still accepts zero,
        // one, two and other.
        if (U_FAILURE(status))
            return out;
        std::unique_ptr<icu::StringEnumeration> list(rules->getKeywords(status));
        while (U_SUCCESS(status)) {
            const char *k = list->next(nullptr, status);
            if (!k)
                break;
            out.insert(k);
        }
        return out;
    }

    // Checks the placeholders of every variant and that each parameter but the
    // choice is written somewhere.
    void checkPlaceholders(const std::string &locale, const KeySchema &key, const Message &m)
    {
        // Gathered over all variants together, so a "one" form may leave out the count as long as
        // another form writes it.
        std::set<int> used;
        for (const Variant &v : m.variants) {
            std::string error;
            for (int p : placeholders(v.text, &error)) {
                // Placeholders are zero-based positions in params: with two parameters {0} and {1}
                // are valid and {2} is not. A plain key has no parameters, so any placeholder in
                // it is an error.
                if (p >= int(key.params.size()))
                    fail(locale, key.name, "undeclared placeholder {" + std::to_string(p) + "}");
                used.insert(p);
            }
            if (!error.empty())
                fail(locale, key.name, error);
        }
        for (int p = 0; p < int(key.params.size()); ++p) {
            // The choice parameter selects the case and need not appear in the text.
            if (key.kind == KeyKind::Choice && p == key.selector)
                continue;
            if (!used.count(p))
                fail(locale, key.name,
                     "parameter {" + std::to_string(p) + "} (" + key.params[p].name +
                         ") is never written");
        }
    }

    void checkPluralForms(const LocaleInfo &info, const KeySchema &key, const Message &m)
    {
        const std::set<std::string> kw = keywords(info.canonical);
        std::set<std::string> given;
        for (const Variant &v : m.variants)
            given.insert(v.tag);
        if (!given.count("other"))
            fail(info.tag, key.name, "a counted text needs an other form");
        for (const std::string &form : given) {
            bool known = std::find(pluralCategories().begin(), pluralCategories().end(), form) !=
                         pluralCategories().end();
            // zero, one, two and other are accepted in every language. "few" also passes where the
            // language has "two" and the message gives no "two" form: with the keywords one, two
            // and other, the forms one, few, other pass, but adding "two" makes "few" an error.
            bool reachable =
                form == "zero" || form == "one" || form == "two" || form == "other" ||
                (form == "few" && (kw.count("few") || (kw.count("two") && !given.count("two")))) ||
                (form == "many" && kw.count("many"));
            if (!known)
                fail(info.tag, key.name, "unknown plural form \"" + form + "\"");
            else if (!reachable)
                fail(info.tag, key.name,
                     "plural form \"" + form + "\" does not exist in this language");
        }
    }
};

// Derives the kind and parameters of a key from its English entry. On an error it still returns
// what it has, and the caller adds that to the schema, so the same key in other locales is not
// also reported as unknown.
KeySchema readSchema(const std::string &name, const json &entry, std::vector<std::string> &errors)
{
    KeySchema key;
    key.name = name;
    auto fail = [&](const std::string &what) {
        errors.push_back("locale en, key " + name + ": " + what);
    };
    // A bare text is a plain key without parameters, which is what the defaults describe.
    if (entry.is_string())
        return key;
    if (!entry.is_object() || !entry.contains("params") || !entry["params"].is_array()) {
        fail("expected a text or an object with \"params\"");
        return key;
    }
    for (const json &p : entry["params"]) {
        // An entry that is not a string becomes an empty declaration and fails the name test
        // below.
        std::string declared = p.is_string() ? p.get<std::string>() : std::string();
        Param param;
        auto colon = declared.find(':');
        param.name = declared.substr(0, colon);
        // The type defaults to text: "name" and "name:text" mean the same, and only "count:int"
        // sets isInt.
        std::string type = colon == std::string::npos ? "text" : declared.substr(colon + 1);
        if (param.name.empty() || (type != "text" && type != "int"))
            fail("parameter \"" + declared + "\" must read name, name:text or name:int");
        param.isInt = type == "int";
        // Added even after an error, so the parameters that follow keep their placeholder numbers.
        key.params.push_back(param);
    }
    // Finds the parameter that the given field names; -1 marks a missing selector, so the type
    // checks below test for it first.
    auto paramIndex = [&](const char *field) {
        std::string wanted = entry.value(field, std::string());
        for (int i = 0; i < int(key.params.size()); ++i)
            if (key.params[i].name == wanted)
                return i;
        fail(std::string("\"") + field + "\" names no parameter");
        return -1;
    };
    // The first field present decides the kind: "text" wins over "forms", and "forms" over
    // "cases".
    if (entry.contains("text")) {
        key.kind = KeyKind::Valued;
    } else if (entry.contains("forms")) {
        key.kind = KeyKind::Counted;
        key.selector = paramIndex("plural");
        if (key.selector >= 0 && !key.params[key.selector].isInt)
            fail("the count of a counted text must be an int parameter");
    } else if (entry.contains("cases")) {
        key.kind = KeyKind::Choice;
        key.selector = paramIndex("select");
        if (key.selector >= 0 && key.params[key.selector].isInt)
            fail("the choice of a choice text must be a text parameter");
    } else {
        fail("expected \"text\", \"forms\" or \"cases\"");
    }
    if (key.params.empty())
        fail("a key with \"params\" needs at least one parameter");
    return key;
}

// The message of one key in one locale; English objects carry the schema
// fields, the other locales give a text (plain, valued) or the bare forms or cases.
bool readMessage(const std::string &locale, const KeySchema &key, const json &entry, Message &out,
                 std::vector<std::string> &errors)
{
    // Returns false so that a failure can be reported and returned in one statement.
    auto fail = [&](const std::string &what) {
        errors.push_back("locale " + locale + ", key " + key.name + ": " + what);
        return false;
    };
    const json *body = &entry;
    if (entry.is_object() && locale == "en") {
        const char *field = key.kind == KeyKind::Counted  ? "forms"
                            : key.kind == KeyKind::Choice ? "cases"
                                                          : "text";
        if (!entry.contains(field))
            return fail(std::string("missing \"") + field + "\"");
        // Points into entry rather than copying, so entry must outlive body; the contains test
        // above makes this const lookup valid.
        body = &entry[field];
    }
    if (key.kind == KeyKind::Plain || key.kind == KeyKind::Valued) {
        if (!body->is_string())
            return fail("expected a text");
        out.variants.push_back({"", body->get<std::string>()});
        return true;
    }
    if (!body->is_object() || body->empty())
        return fail(key.kind == KeyKind::Counted ? "expected an object of plural forms"
                                                 : "expected an object of select cases");
    // The variants keep the order of the file, because the json alias is the ordered type.
    for (auto it = body->begin(); it != body->end(); ++it) {
        if (!it.value().is_string())
            return fail("form \"" + it.key() + "\" must be a text");
        // A later bad form can leave out partly filled, so callers must discard it when the result
        // is false.
        out.variants.push_back({it.key(), it.value().get<std::string>()});
    }
    // A missing "other" case drops the whole message, whereas a counted text without "other" is
    // reported by checkPluralForms and kept.
    if (key.kind == KeyKind::Choice && !body->contains("other"))
        return fail("a choice text needs an other case");
    return true;
}

} // namespace

// Needs locales.json, en.json and one <tag>.json for each further locale in dataDir. Errors are
// appended, so entries already in the list stay.
Catalogue readCatalogue(const std::string &dataDir, std::vector<std::string> &errors)
{
    Catalogue cat;
    json localesDoc;
    if (!readJson(dataDir + "/locales.json", localesDoc, errors))
        return cat;
    std::vector<LocaleInfo> infos;
    for (const json &l : localesDoc.value("locales", json::array())) {
        LocaleInfo info;
        info.tag = l.value("tag", std::string());
        info.canonical = canonicalLocaleName(info.tag);
        info.parent = l.value("parent", std::string());
        info.rtl = l.value("direction", std::string()) == "rtl";
        infos.push_back(info);
    }
    // English must come first because its file supplies the schema that the other locales are read
    // against.
    if (infos.empty() || infos.front().tag != "en") {
        errors.push_back("locales.json: the list must start with en");
        return cat;
    }

    json en;
    if (!readJson(dataDir + "/en.json", en, errors))
        return cat;
    if (!en.contains("keys") || !en["keys"].is_object()) {
        errors.push_back("en.json: missing \"keys\"");
        return cat;
    }
    for (auto it = en["keys"].begin(); it != en["keys"].end(); ++it)
        cat.keys.push_back(readSchema(it.key(), it.value(), errors));
    // Must happen before the first keyIndex call, and nothing may reorder or add keys afterwards.
    std::sort(cat.keys.begin(), cat.keys.end(),
              [](const KeySchema &a, const KeySchema &b) { return a.name < b.name; });
    // value() returns a copy, so it is held in a variable to keep both loop iterators on the same
    // object.
    const json aliases = en.value("aliases", json::object());
    for (auto it = aliases.begin(); it != aliases.end(); ++it) {
        std::string target = it.value().is_string() ? it.value().get<std::string>() : "";
        if (cat.keyIndex(it.key()) >= 0)
            errors.push_back("alias " + it.key() + ": the name is a key");
        else if (cat.keyIndex(target) < 0)
            errors.push_back("alias " + it.key() + ": names the unknown key " + target);
        else
            cat.aliases[it.key()] = target;
    }

    Checker checker{cat, errors};
    std::set<std::string> caseNames;
    for (const LocaleInfo &info : infos) {
        json doc;
        // English reuses the document already parsed and then passes the same message checks as
        // the translations.
        if (info.tag == "en")
            doc = en;
        else if (!readJson(dataDir + "/" + info.tag + ".json", doc, errors))
            continue;
        LocaleData data;
        data.info = info;
        data.complete = doc.value("complete", false);
        if (doc.value("locale", std::string()) != info.tag)
            errors.push_back(info.tag + ".json: \"locale\" must read " + info.tag);
        const json keys = doc.value("keys", json::object());
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            int index = cat.keyIndex(it.key());
            if (index < 0) {
                checker.fail(info.tag, it.key(), "not a key of the catalogue");
                continue;
            }
            const KeySchema &key = cat.keys[index];
            Message message;
            // In a complete locale a message dropped here is reported a second time below, as
            // missing.
            if (!readMessage(info.tag, key, it.value(), message, errors))
                continue;
            checker.checkPlaceholders(info.tag, key, message);
            if (key.kind == KeyKind::Counted)
                checker.checkPluralForms(info, key, message);
            // Case names are pooled over all locales, and the set leaves them unique and sorted
            // for cat.caseNames.
            if (key.kind == KeyKind::Choice)
                for (const Variant &v : message.variants)
                    caseNames.insert(v.tag);
            data.messages[key.name] = std::move(message);
        }
        // A complete locale defines every key; the traditional script leaves to
        // the simplified one exactly the keys whose text the two share.
        if (data.complete) {
            // The exemption depends on this one tag; any other complete locale must define every
            // key itself, even if it has a parent.
            const bool traditional = info.tag == "zh_Hant";
            for (const KeySchema &key : cat.keys)
                if (!data.messages.count(key.name) &&
                    !(traditional && zhHantInheritedKeys().count(key.name)))
                    checker.fail(info.tag, key.name, "missing from a locale marked complete");
        }
        cat.locales.push_back(std::move(data));
    }
    cat.caseNames.assign(caseNames.begin(), caseNames.end());
    return cat;
}

} // namespace l10ngen
