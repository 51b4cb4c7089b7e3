#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

// A main for view tests that keep preferences and the local database: they
// live in a home folder of the test's own, removed at the end.
#define ZEL_TEST_MAIN_WITH_TEMP_HOME(TestClass)                                                    \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir home;                                                                        \
        qputenv("HOME", home.path().toLocal8Bit());                                                \
        for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})               \
            qunsetenv(v);                                                                          \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
