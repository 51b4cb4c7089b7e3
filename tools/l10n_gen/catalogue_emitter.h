#pragma once

#include "catalogue_model.h"

#include <string>

namespace l10ngen {

// The C++ interface: class AppLocalizations with one getter or method per key,
// an inline forwarder per alias, and one class per supported locale.
std::string emitHeader(const Catalogue &cat);

// The compact tables: the key schema, the alias map, the case names and, per
// locale, one text blob with an index of (key, form, offset) rows.
std::string emitTables(const Catalogue &cat);

// One line per locale: its own keys out of all, and whether it is complete.
std::string coverageReport(const Catalogue &cat);

} // namespace l10ngen
