#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace corvandel {

// Text conversions of the control library. They follow the user's locale (QLocale's default) for
// decimal separators and date order, and never throw: a text that does not convert gives no value.

// A 32-bit integer: optional leading spaces, an optional sign, decimal digits and nothing after
// them; or unsigned hexadecimal with a leading "$".
std::optional<std::int32_t> TextToInt(const QString& text);

// A floating-point number with the locale's decimal separator and an optional exponent; no group
// separators, and only finite values.
std::optional<double> TextToFloat(const QString& text, const QLocale& locale = QLocale());

// A date in the locale's short date order and separator, with one- or two-digit day and month and
// a two- or four-digit year; also the locale's own short and long formats.
std::optional<QDate> TextToDate(const QString& text, const QLocale& locale = QLocale());

// The tests of the typed edit. A lone "-" passes both number tests so that a negative number can
// be typed.
bool IsIntegerText(const QString& text);
bool IsFloatText(const QString& text);
bool IsDateText(const QString& text);

// Formats a number with a pattern such as "#,##0.00" or "0.00##": digits before the point
// ("0" forced, "#" optional), "," anywhere before the point for thousands grouping, then "0"
// (forced) and "#" (optional) decimals. The locale supplies the separators. Text around the number
// part is copied as it stands.
QString FormatFloat(const QString& pattern, double value, const QLocale& locale = QLocale());

// Formats a date-time (days since 1899-12-30, the fraction being the time of day) with a pattern
// of "d", "dd", "m", "mm", "yy", "yyyy", "h", "hh", "n", "nn", "s", "ss" ("m" after "h" is
// minutes); other characters are copied.
QString FormatDateTime(const QString& pattern, double dateTime);

// Date-time doubles (days since 1899-12-30, the fraction the time of day) and Qt's types.
double ToDateTimeValue(const QDateTime& dateTime);
QDateTime FromDateTimeValue(double dateTime);

}  // namespace corvandel
