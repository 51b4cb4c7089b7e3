#pragma once

// What every fuzz target shares: the application object some code needs and
// a quiet logger.

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelfuzz {

inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "zelvaro-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline std::string_view textOf(const uint8_t *data, size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

} // namespace zelfuzz
