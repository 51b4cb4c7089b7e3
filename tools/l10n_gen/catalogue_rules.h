#pragma once

// Language facts the catalogue checks rely on; see catalogue_rules.cpp.

#include <map>
#include <set>
#include <string>

namespace l10ngen {

// The locales ar to kn, whose catalogues share one set of text rules: the
// same-text keys, the keys that never read as English, the short starter questions.
const std::set<std::string> &firstGroupLocales();

// The keys zh_Hant answers with the zh text: a complete zh_Hant defines none of
// them and every other key.
const std::set<std::string> &zhHantInheritedKeys();

// The keys whose zh_Hant text, where zh_Hant defines one, differs from the zh
// text: a simplified text copied into the traditional catalogue is a leftover.
const std::set<std::string> &zhHantOwnTextKeys();

// Keys whose texts in the first group differ from English except for the
// (locale, key) pairs of knownEnglishEqualTexts(); no allow-list row may add more.
const std::set<std::string> &neverEnglishKeys();
const std::set<std::pair<std::string, std::string>> &knownEnglishEqualTexts();

// Keys that answer with the text of another key (the value), in the first group.
const std::map<std::string, std::string> &sameTextKeys();

// The AI starter questions, at most 45 characters in the first group.
const std::set<std::string> &starterQuestionKeys();

} // namespace l10ngen
