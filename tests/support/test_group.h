#pragma once

// Several tests compiled as one program (see zel_add_test): this header is
// read first by every source of such a program. The QTEST_*MAIN macro at the
// end of each test then no longer defines main() but registers a function
// that does exactly what that main() would do (the same application type and
// attributes, then QTest::qExec), under the test class's name. The program's
// main() runs the one test named by its first argument, so each test still
// runs alone in a process of its own.

#include <QtTest/QTest>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zel::testgroup {

using Entry = int (*)(int argc, char *argv[]);

inline std::map<std::string, Entry> &entries()
{
    static std::map<std::string, Entry> all;
    return all;
}

inline bool add(const char *className, Entry entry)
{
    entries().emplace(className, entry);
    return true;
}

struct Alias
{
    const char *testName;
    const char *className;
};

// main() of a program of several tests: "<program> <test name or class> [QtTest options...]".
// The test sees the program name as its own old program's name, so the
// application name (and every path derived from it) stays what it was.
inline int run(int argc, char *argv[], const std::vector<Alias> &aliases)
{
    const char *wanted = argc > 1 ? argv[1] : "";
    std::string testName;
    std::string className;
    for (const Alias &alias : aliases) {
        if (std::strcmp(wanted, alias.testName) == 0 || std::strcmp(wanted, alias.className) == 0) {
            testName = alias.testName;
            className = alias.className;
            break;
        }
    }
    const auto found = entries().find(className);
    if (className.empty() || found == entries().end()) {
        std::fprintf(stderr, "usage: %s <test> [test options...]\nthe tests of this program:\n",
                     argv[0]);
        for (const Alias &alias : aliases)
            std::fprintf(stderr, "  %s (%s)\n", alias.testName, alias.className);
        return 2;
    }
    std::string program = argv[0];
    const auto slash = program.rfind('/');
    program =
        (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + testName;
    std::vector<char *> args;
    args.push_back(program.data());
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    int count = int(args.size()) - 1;
    return found->second(count, args.data());
}

} // namespace zel::testgroup

#define ZEL_TEST_GROUP_CAT2(a, b) a##b
#define ZEL_TEST_GROUP_CAT(a, b) ZEL_TEST_GROUP_CAT2(a, b)

// What QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN expand to (all
// three go through this wrapper): the body of Qt's own main(), registered.
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                        \
    static const bool ZEL_TEST_GROUP_CAT(zelTestGroupEntry, __COUNTER__) =                         \
        ::zel::testgroup::add(#TestObject, [](int argc, char *argv[]) -> int {                     \
            TESTLIB_SELFCOVERAGE_START(#TestObject)                                                \
            QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                     \
            __VA_ARGS__                                                                            \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            return QTest::qExec(&tc, argc, argv);                                                  \
        });
