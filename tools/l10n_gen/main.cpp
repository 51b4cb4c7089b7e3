// l10n_gen: checks the catalogue data and writes the generated catalogue sources.
// usage: l10n_gen <data folder> <check table folder> <output folder>

#include "catalogue_checks.h"
#include "catalogue_emitter.h"
#include "catalogue_reader.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Writes only when the content changed, so an unchanged catalogue rebuilds nothing.
bool writeIfChanged(const std::string &path, const std::string &content)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == content)
            return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return bool(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: l10n_gen <data folder> <check table folder> <output folder>\n";
        return 2;
    }
    std::vector<std::string> errors;
    l10ngen::Catalogue cat = l10ngen::readCatalogue(argv[1], errors);
    if (errors.empty())
        l10ngen::checkTranslations(cat, argv[2], errors);
    if (!errors.empty()) {
        for (const std::string &e : errors)
            std::cerr << "l10n_gen: error: " << e << "\n";
        return 1;
    }
    const std::string out = argv[3];
    if (!writeIfChanged(out + "/app_localizations.h", l10ngen::emitHeader(cat)) ||
        !writeIfChanged(out + "/app_localizations_tables.cpp", l10ngen::emitTables(cat))) {
        std::cerr << "l10n_gen: error: cannot write to " << out << "\n";
        return 1;
    }
    std::cout << l10ngen::coverageReport(cat);
    return 0;
}
