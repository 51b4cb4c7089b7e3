/*
 * Checks the platform layer on Linux: UTF-16 to UTF-8 conversion, UTF-8 validation, splitting of a
 * NUL-separated command line, title-bar theme choice, DPI scaling and reading the tracer's process
 * id out of status text. These tests come in pairs: a _data slot fills a table of named rows, and
 * the slot of the same name fetches one row, calls the platform function and compares. Their input
 * comes from the rows and not from the running system. The last two tests have no table: one asks
 * the live process, the other passes in a native event made by hand.
 */
#include "platform/platform.h"
#include "platform/title_bar_theme.h"
#include "platform/utf_conversion.h"
#include "platform/window_geometry.h"

#include <QTest>

using platform::TitleBarTheme;

// QTest::addColumn stores its cells through Qt's meta-type system, which has to know these types.
// The macro must stand at global scope, so it cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(std::u16string)
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(std::optional<std::uint32_t>)
Q_DECLARE_METATYPE(platform::TitleBarTheme)
Q_DECLARE_METATYPE(platform::WindowRect)

namespace {

// Takes the length explicitly because the rows hold NUL bytes: a string built from the pointer
// alone would stop at the first one. The count includes the written NUL that ends the last
// argument, but not the terminator C++ adds to a literal, so the name "zelvaro" with its NUL is 8.
std::string bytes(const char *s, std::size_t n)
{
    return std::string(s, n);
}

} // namespace

// QTest ties a _data slot to its test by name alone; renaming one without the other leaves the
// test without its rows.
class TestPlatform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void strictConversion_data();
    void strictConversion();
    void utf8Validation_data();
    void utf8Validation();
    void argumentsFromCommandLine_data();
    void argumentsFromCommandLine();
    void appsThemeDecision_data();
    void appsThemeDecision();
    void colorSchemeDecision_data();
    void colorSchemeDecision();
    void dpiScaling_data();
    void dpiScaling();
    void tracerFromStatus_data();
    void tracerFromStatus();
    void consoleAndDebugger();
    void noWindowsMessagesOnLinux();
};

// An empty expectation covers two cases: empty input, and input that is not well-formed UTF-16.
// One bad unit discards the whole result, so "a", 0xD800, "b" gives "" and not "ab".
void TestPlatform::strictConversion_data()
{
    QTest::addColumn<std::u16string>("input");
    QTest::addColumn<std::string>("expected");
    QTest::newRow("empty") << std::u16string() << std::string();
    QTest::newRow("ascii") << std::u16string(u"abc") << std::string("abc");
    QTest::newRow("two-byte") << std::u16string(u"\u00fc") << std::string("\xC3\xBC");
    QTest::newRow("three-byte") << std::u16string(u"\u20ac") << std::string("\xE2\x82\xAC");
    // U+1F600 is held as the pair 0xD83D 0xDE00 and must come out as one four-byte sequence, not
    // as two of three bytes.
    QTest::newRow("outside the BMP")
        << std::u16string(u"x\U0001F600y") << std::string("x\xF0\x9F\x98\x80y");
    QTest::newRow("unpaired high")
        << (std::u16string(u"a") + char16_t(0xD800) + u"b") << std::string();
    QTest::newRow("unpaired low") << std::u16string(1, char16_t(0xDC00)) << std::string();
    QTest::newRow("high at the end") << (std::u16string(u"a") + char16_t(0xD83D)) << std::string();
    QTest::newRow("pair reversed")
        << std::u16string{char16_t(0xDE00), char16_t(0xD83D)} << std::string();
}

void TestPlatform::strictConversion()
{
    QFETCH(std::u16string, input);
    QFETCH(std::string, expected);
    // This call gets a NUL-terminated pointer, the next one the whole string. No row contains a
    // NUL, so both see the same units and must agree.
    QCOMPARE(platform::WideToUtf8(input.c_str()), expected);
    QCOMPARE(platform::Utf16ToUtf8Strict(input), expected);
}

void TestPlatform::utf8Validation_data()
{
    QTest::addColumn<std::string>("input");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ascii") << std::string("plain") << true;
    QTest::newRow("four-byte") << std::string("\xF0\x9F\x98\x80") << true;
    // These bytes encode U+10FFFF, the last code point; the row "above U+10FFFF" is the very next
    // value, 0x110000.
    QTest::newRow("highest code point") << std::string("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("stray continuation") << std::string("\x80") << false;
    QTest::newRow("invalid byte") << std::string("a\xFF") << false;
    // The two bytes carry the bits of 0x2F, which fits in one byte; UTF-8 accepts only the
    // shortest form.
    QTest::newRow("overlong slash") << std::string("\xC0\xAF") << false;
    // The three bytes would decode to 0xD800, a surrogate, which is no character of its own.
    QTest::newRow("encoded surrogate") << std::string("\xED\xA0\x80") << false;
    QTest::newRow("above U+10FFFF") << std::string("\xF4\x90\x80\x80") << false;
    QTest::newRow("truncated") << std::string("\xE2\x82") << false;
}

void TestPlatform::utf8Validation()
{
    QFETCH(std::string, input);
    QFETCH(bool, valid);
    QCOMPARE(platform::IsValidUtf8(input), valid);
}

// The first item is the program's name and is left out of the result. A NUL ends an argument
// rather than separating two, so the last one adds no empty argument after it.
void TestPlatform::argumentsFromCommandLine_data()
{
    QTest::addColumn<std::string>("cmdline");
    QTest::addColumn<std::vector<std::string>>("expected");
    QTest::newRow("program only") << bytes("zelvaro\0", 8) << std::vector<std::string>{};
    QTest::newRow("blank kept in its argument")
        << bytes("zelvaro\0one\0two words\0", 22) << std::vector<std::string>{"one", "two words"};
    QTest::newRow("backslashes and quotes as given")
        << bytes("zelvaro\0a\\\"b\\\0", 14) << std::vector<std::string>{"a\\\"b\\"};
    QTest::newRow("outside the BMP")
        << bytes("zelvaro\0\xF0\x9F\x98\x80\0", 13) << std::vector<std::string>{"\xF0\x9F\x98\x80"};
    // The bytes 0xFF 0xFE turn into an empty argument instead of vanishing, so "b" stays at index
    // 2.
    QTest::newRow("invalid UTF-8 keeps its place")
        << bytes("zelvaro\0a\0\xFF\xFE\0b\0", 15) << std::vector<std::string>{"a", "", "b"};
    QTest::newRow("empty argument")
        << bytes("zelvaro\0\0x\0", 11) << std::vector<std::string>{"", "x"};
}

void TestPlatform::argumentsFromCommandLine()
{
    QFETCH(std::string, cmdline);
    QFETCH(std::vector<std::string>, expected);
    QCOMPARE(platform::ArgumentsFromProcCmdline(cmdline), expected);
}

// Zero means dark and any other number counts as light, so 7 gives the same answer as 1. Only a
// missing value leaves the title bar as it is.
void TestPlatform::appsThemeDecision_data()
{
    QTest::addColumn<std::optional<std::uint32_t>>("value");
    QTest::addColumn<TitleBarTheme>("expected");
    QTest::newRow("dark") << std::optional<std::uint32_t>(0) << TitleBarTheme::Dark;
    QTest::newRow("light") << std::optional<std::uint32_t>(1) << TitleBarTheme::Light;
    QTest::newRow("other number") << std::optional<std::uint32_t>(7) << TitleBarTheme::Light;
    QTest::newRow("unreadable or wrong type")
        << std::optional<std::uint32_t>() << TitleBarTheme::Unchanged;
}

void TestPlatform::appsThemeDecision()
{
    QFETCH(std::optional<std::uint32_t>, value);
    QFETCH(TitleBarTheme, expected);
    QCOMPARE(platform::TitleBarThemeFromAppsUseLightTheme(value), expected);
}

// Here 0 is not dark, unlike in the table above: 1 and 2 pick a theme, while 0, an unknown number
// and a missing value change nothing.
void TestPlatform::colorSchemeDecision_data()
{
    QTest::addColumn<std::optional<std::uint32_t>>("value");
    QTest::addColumn<TitleBarTheme>("expected");
    QTest::newRow("no preference") << std::optional<std::uint32_t>(0) << TitleBarTheme::Unchanged;
    QTest::newRow("dark") << std::optional<std::uint32_t>(1) << TitleBarTheme::Dark;
    QTest::newRow("light") << std::optional<std::uint32_t>(2) << TitleBarTheme::Light;
    QTest::newRow("unknown number") << std::optional<std::uint32_t>(3) << TitleBarTheme::Unchanged;
    QTest::newRow("unreadable") << std::optional<std::uint32_t>() << TitleBarTheme::Unchanged;
}

void TestPlatform::colorSchemeDecision()
{
    QFETCH(std::optional<std::uint32_t>, value);
    QFETCH(TitleBarTheme, expected);
    QCOMPARE(platform::TitleBarThemeFromColorScheme(value), expected);
}

// Each field is multiplied by dpi / 96 and loses its fraction: at 120, 10 becomes 12.5 and then
// 12, while 1280 becomes exactly 1600.
void TestPlatform::dpiScaling_data()
{
    QTest::addColumn<platform::WindowRect>("logical");
    QTest::addColumn<unsigned>("dpi");
    QTest::addColumn<platform::WindowRect>("expected");
    const platform::WindowRect main{10, 10, 1280, 720};
    QTest::newRow("96") << main << 96u << main;
    QTest::newRow("144") << main << 144u << platform::WindowRect{15, 15, 1920, 1080};
    QTest::newRow("120 truncates") << main << 120u << platform::WindowRect{12, 12, 1600, 900};
    QTest::newRow("168 truncates") << main << 168u << platform::WindowRect{17, 17, 2240, 1260};
    // -3 scales to -3.75 and must give -3; rounding down would give -4.
    QTest::newRow("toward zero") << platform::WindowRect{-3, -10, 1, 1} << 120u
                                 << platform::WindowRect{-3, -12, 1, 1};
}

void TestPlatform::dpiScaling()
{
    QFETCH(platform::WindowRect, logical);
    QFETCH(unsigned, dpi);
    QFETCH(platform::WindowRect, expected);
    const auto r = platform::ScaleForDpi(logical, dpi);
    // Compared as QRect because QTest can print one, so a failure shows the numbers.
    QCOMPARE(QRect(r.x, r.y, r.width, r.height),
             QRect(expected.x, expected.y, expected.width, expected.height));
}

// Absence is written as -1 so that 0 stays a real answer: the line is there and names no tracer.
void TestPlatform::tracerFromStatus_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<long>("expected"); // -1: no value
    QTest::newRow("not traced") << QByteArray("Name:\tx\nTracerPid:\t0\nUid:\t0\n") << 0L;
    QTest::newRow("traced") << QByteArray("Name:\tx\nTracerPid:\t4242\n") << 4242L;
    QTest::newRow("last line without end") << QByteArray("State:\tS\nTracerPid:\t7") << 7L;
    QTest::newRow("missing") << QByteArray("Name:\tx\n") << -1L;
    QTest::newRow("garbage") << QByteArray("TracerPid:\tabc\n") << -1L;
    // If the sign were let through, the result would be -5 and the comparison would fail.
    QTest::newRow("negative") << QByteArray("TracerPid:\t-5\n") << -1L;
}

void TestPlatform::tracerFromStatus()
{
    QFETCH(QByteArray, status);
    QFETCH(long, expected);
    const auto pid = platform::TracerPidFromStatus(
        std::string_view(status.constData(), std::size_t(status.size())));
    QCOMPARE(pid.value_or(-1), expected);
}

void TestPlatform::consoleAndDebugger()
{
    // ctest hands the test its standard streams; no debugger runs it.
    QVERIFY(platform::AttachParentConsole());
    QVERIFY(!platform::DebuggerAttached());
    platform::ComApartment com; // nothing to initialise on Linux
    QVERIFY(!com.initialized());
}

void TestPlatform::noWindowsMessagesOnLinux()
{
    int message = 0x001D; // a font change, were this Windows
    // Neither the foreign event type nor the number behind the pointer may produce a notice.
    QCOMPARE(platform::ClassifyNativeMessage("xcb_generic_event_t", &message),
             platform::WindowNotice::None);
}

// This main creates only a QCoreApplication, so no display is needed. The .moc include must follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
