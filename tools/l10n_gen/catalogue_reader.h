#pragma once

#include "catalogue_model.h"

#include <string>
#include <vector>

namespace l10ngen {

// Reads locales.json, en.json (texts and key schema) and one <tag>.json per
// locale from the data folder and checks them. Every problem is appended to
// errors, naming the locale and the key; the catalogue is usable only when
// errors stays empty.
Catalogue readCatalogue(const std::string &dataDir, std::vector<std::string> &errors);

// The argument positions named by a text's placeholders ({0}, {1}, ...), in
// order; a "{" that does not open a placeholder is reported through error.
std::vector<int> placeholders(const std::string &text, std::string *error);

} // namespace l10ngen
