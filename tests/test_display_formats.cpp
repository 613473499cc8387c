/*
 * Checks the helpers that turn numbers into display text: integers with digit groups, byte counts
 * in binary units, and millisecond durations with or without their fraction. Each table row goes
 * through its helper, and the input value is streamed into the failure message so that a broken
 * row names itself. One test sets a German default locale and checks that the size text still uses
 * "." as its decimal mark. It then restores the previous default.
 */
#include "core/DisplayFormats.h"

#include <QLocale>
#include <climits>
#include <cstdio>
#include <gtest/gtest.h>

namespace test_display_formats {

// The run in a German locale can only find a number written with the C library's decimal mark
// where it should have been "." when that library follows the locale too: a locale that was never
// generated leaves it in C while Qt reads the variable alone.
TEST(DisplayFormats, QtAndTheCLibraryWriteTheLocalesDecimalMark) {
    char written[16];
    // %.1f follows the C library's numeric locale, while the comparison below uses Qt's system
    // locale, so the two agree only when both pick the same decimal mark.
    std::snprintf(written, sizeof written, "%.1f", 1.5);
    EXPECT_EQ(QString::fromLatin1(written), QLocale::system().toString(1.5, 'f', 1));
    // Only a German LC_ALL makes the test demand the comma outright; other environments check just
    // the agreement above.
    if (qEnvironmentVariable("LC_ALL").startsWith(QStringLiteral("de_DE"))) {
        EXPECT_STREQ(written, "1,5");
    }
}

TEST(DisplayFormats, IntToStrGrouped) {
    const struct {
        qint32 Value;
        const char* Expected;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1 000"},
                 {1200, "1 200"},
                 {123456, "123 456"},
                 {1200000, "1 200 000"},
                 {INT_MAX, "2 147 483 647"},
                 {-123, "-123"},
                 {-123456, "-123 456"},
                 {INT_MIN, "-2 147 483 648"}};
    // Digits are grouped in threes from the right, after any minus sign. INT_MIN is included
    // because its magnitude does not fit in a qint32.
    for (const auto& c : cases)
        EXPECT_EQ(IntToStrGrouped(c.Value, u' '), QString::fromUtf8(c.Expected)) << c.Value;
}

TEST(DisplayFormats, GetFileSizeString) {
    const struct {
        qint64 Bytes;
        const char* Expected;
    } cases[] = {{0, " 0 bytes"},
                 {5, " 5 bytes"},
                 {10, "10 bytes"},
                 {1023, "1023 bytes"},
                 {1024, "1.00 KB"},
                 {1536, "1.50 KB"},
                 {-2048, "-2.00 KB"},
                 {-5, "- 5 bytes"},
                 {1048575, "1024.00 KB"},
                 {1048576, "1.00 MB"},
                 {1073741823, "1024.00 MB"},
                 {1073741824, "1.00 GB"},
                 {5LL * 1024 * 1024 * 1024 * 1024, "5120.00 GB"},
                 {LLONG_MIN, "-8589934592.00 GB"}};
    // Below 1024 the count stays whole and is padded to two places ("5" gives " 5 bytes", and -5
    // gives "- 5 bytes"). From 1024 up it is divided into KB, MB or GB with two decimals. The unit
    // is picked before rounding, so 1048575 shows as "1024.00 KB". GB is the largest unit, so 5 ×
    // 1024⁴ shows as "5120.00 GB".
    for (const auto& c : cases)
        EXPECT_EQ(GetFileSizeString(c.Bytes), QString::fromUtf8(c.Expected)) << c.Bytes;
}

TEST(DisplayFormats, SizeTextIgnoresTheLocaleDecimalMark) {
    // The current default is kept so that later tests get it back; an EXPECT failure does not
    // return early, so the restore still runs.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GetFileSizeString(1536), QStringLiteral("1.50 KB"));
    // 123456789012 / 1073741824 ≈ 114.978, which rounds to 114.98 with a "." despite the German
    // default.
    EXPECT_EQ(GetFileSizeString(123456789012LL), QStringLiteral("114.98 GB"));
    QLocale::setDefault(previous);
}

TEST(DisplayFormats, MsToTimeStr) {
    const struct {
        qint32 Ms;
        const char* WithoutMs;
        const char* WithMs;
    } cases[] = {{0, "00:00:00", "00:00:00.000"},        {-5, "00:00:00", "00:00:00.000"},
                 {499, "00:00:00", "00:00:00.499"},      {500, "00:00:01", "00:00:00.500"},
                 {59600, "00:01:00", "00:00:59.600"},    {83450, "00:01:23", "00:01:23.450"},
                 {3599500, "01:00:00", "00:59:59.500"},  {360000000, "100:00:00", "100:00:00.000"},
                 {INT_MAX, "596:31:24", "596:31:23.647"}};
    // With true the time is rounded to whole seconds (499 gives 0 s, 500 gives 1 s, 59600 gives
    // 00:01:00); with false the milliseconds are kept. Negative input shows as zero, and hours do
    // not wrap at 24 (360000000 ms is 100 hours).
    for (const auto& c : cases) {
        EXPECT_EQ(MsToTimeStr(c.Ms, true), QString::fromUtf8(c.WithoutMs)) << c.Ms;
        EXPECT_EQ(MsToTimeStr(c.Ms, false), QString::fromUtf8(c.WithMs)) << c.Ms;
    }
}

} // namespace test_display_formats
