#pragma once

#include "catalogue_model.h"

#include <string>
#include <vector>

namespace l10ngen {

// Reads checks/<tag>.json for every locale but English and checks each
// translation against its tables and the language rules: a key zh_Hant takes
// from zh, texts equal to English, stated plural form sets, same-text keys and
// the text lints. A malformed table row is always an error; a finding is an
// error for a complete locale and only counted (LocaleData::findings) for an
// incomplete one.
void checkTranslations(Catalogue &cat, const std::string &checksDir,
                       std::vector<std::string> &errors);

// The lints of one text against the English text of the same key and form;
// returns one description per problem.
std::vector<std::string> lintText(const std::string &locale, const std::string &text,
                                  const std::string &english, bool keyNamesProduct);

} // namespace l10ngen
