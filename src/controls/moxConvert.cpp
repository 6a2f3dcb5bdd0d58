/*
 * Parses text into integers, floating-point numbers and dates, and formats numbers and date-times
 * from pattern strings. A failed parse gives an empty optional. Dates are tried first with a
 * numeric parser that follows the order and separator of the locale's short date pattern, and then
 * with Qt's own short and long formats. Date-time doubles count days from kDateTimeEpoch, with the
 * time of day as the fraction. FormatDateTime converts through FromDateTimeValue, so both share
 * that convention.
 */
#include "controls/moxConvert.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <limits>

namespace corvandel {
namespace {

constexpr double kMsPerDay = 86400000.0;
// Day zero of the date-time doubles, so 1.0 is 1899-12-31 at midnight.
const QDate kDateTimeEpoch(1899, 12, 30);

// The order of day, month and year in a date pattern, and the first separator between them.
struct TDateOrder {
  QString Fields;  // a permutation of "dMy"
  QChar Separator;
};

// Keeps the first occurrence of each field letter in order. "dd.MM.yy" gives "dMy" with '.', and
// "M/d/yyyy" gives "Mdy" with '/'. Only a capital M is a month, and a lowercase 'm' is skipped as
// a letter.
TDateOrder DateOrder(const QString& pattern) {
  TDateOrder order;
  for (const QChar c : pattern) {
    const char letter = c.toLatin1();
    if (letter == 'd' || letter == 'M' || letter == 'y') {
      if (!order.Fields.contains(c)) order.Fields.append(c);
    } else if (order.Separator.isNull() && !order.Fields.isEmpty() && !c.isLetter()) {
      order.Separator = c;
    }
  }
  // A pattern without all three fields falls back to day, month, year with a dot.
  if (order.Fields.size() != 3) order.Fields = QStringLiteral("dMy");
  if (order.Separator.isNull()) order.Separator = QLatin1Char('.');
  return order;
}

// Digits only, at least one; the value of at most nine of them.
std::optional<int> SmallNumber(const QString& text, int maxDigits) {
  // Rejects signs, spaces and over-long parts, so "+3" or " 3" is not a day.
  if (text.isEmpty() || text.size() > maxDigits) return std::nullopt;
  int value = 0;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - '0');
  }
  return value;
}

// A two-digit year lies in the hundred years around the current one.
int ExpandYear(int year, int digits) {
  if (digits > 2) return year;
  const int current = QDate::currentDate().year();
  // With a current year of 2024, "80" first gives 2080, which is above 2073, and becomes 1980.
  // "73" stays 2073. A one-digit year is expanded the same way, so "5" gives 2005.
  int full = current / 100 * 100 + year;
  if (full > current + 49) full -= 100;
  if (full < current - 50) full += 100;
  return full;
}

std::optional<QDate> NumericDate(const QString& text, const TDateOrder& order) {
  // Only the whole text is trimmed. A space inside a part, as in "3. 4", makes SmallNumber fail.
  const QStringList parts = text.trimmed().split(order.Separator);
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  int day = 0, month = 0, year = QDate::currentDate().year();
  int position = 0;
  for (const QChar field : order.Fields) {
    const bool isYear = field == QLatin1Char('y');
    // With the order "dMy", "3.4" is April 3 of the current year, and "03.04.24" is April 3, 2024.
    if (isYear && parts.size() == 2) continue;  // day and month alone: the current year
    if (position >= parts.size()) return std::nullopt;
    const QString& part = parts[position++];
    const auto number = SmallNumber(part, isYear ? 4 : 2);
    if (!number) return std::nullopt;
    if (isYear) {
      year = ExpandYear(*number, static_cast<int>(part.size()));
    } else if (field == QLatin1Char('d')) {
      day = *number;
    } else {
      month = *number;
    }
  }
  const QDate date(year, month, day);
  // QDate rejects impossible dates such as "31.2", so they give no value instead of a shifted
  // date.
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace

std::optional<std::int32_t> TextToInt(const QString& text) {
  qsizetype i = 0;
  // Only blanks are skipped, and trailing characters of any kind make the text fail.
  while (i < text.size() && text[i] == QLatin1Char(' '))
    ++i;
  if (i == text.size()) return std::nullopt;
  if (text[i] == QLatin1Char('$')) {
    ++i;
    // Up to eight hex digits after the "$" and at least one. They are read as unsigned, so
    // "$FFFFFFFF" gives -1 after the cast.
    if (i == text.size() || text.size() - i > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
      const char16_t c = text[i].unicode();
      int digit = -1;
      if (c >= u'0' && c <= u'9') digit = c - u'0';
      if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
      if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
  }
  bool negative = false;
  if (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (text[i].unicode() - '0');
    // The limit of max + 1 lets "-2147483648" through the loop. The check after the sign then
    // rejects "2147483648" and "+2147483648".
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<double> TextToFloat(const QString& text, const QLocale& locale) {
  QLocale strict = locale;
  // Group separators are refused, so in a German locale "1.234,5" fails while "1234,5" gives
  // 1234.5. Infinities and NaN are refused below.
  strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
  bool ok = false;
  const double value = strict.toDouble(text, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<QDate> TextToDate(const QString& text, const QLocale& locale) {
  if (auto date = NumericDate(text, DateOrder(locale.dateFormat(QLocale::ShortFormat)))) return date;
  for (const auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
    // The Qt formats accept the locale's written forms, such as month names, which the numeric
    // parser does not.
    const QDate date = locale.toDate(text.trimmed(), format);
    if (date.isValid()) return date;
  }
  return std::nullopt;
}

bool IsIntegerText(const QString& text) {
  return text == QLatin1String("-") || TextToInt(text).has_value();
}

bool IsFloatText(const QString& text) {
  return text == QLatin1String("-") || TextToFloat(text).has_value();
}

bool IsDateText(const QString& text) {
  return TextToDate(text).has_value();
}

QString FormatFloat(const QString& pattern, double value, const QLocale& locale) {
  // Sections: positive;negative;zero. A negative section shows the magnitude without a sign.
  const QStringList sections = pattern.split(QLatin1Char(';'));
  QString section = sections.value(0);
  bool signInPattern = false;
  // An empty negative or zero section falls back to the first one. -0.0 compares equal to zero and
  // so takes the zero section.
  if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
    section = sections[1];
    signInPattern = true;
  } else if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
    section = sections[2];
  }

  // The number part runs from the first to the last placeholder.
  const auto isPlaceholder = [](QChar c) {
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
  };
  qsizetype first = 0;
  while (first < section.size() && !isPlaceholder(section[first]))
    ++first;
  qsizetype last = section.size();
  while (last > first && !isPlaceholder(section[last - 1]))
    --last;
  const QString prefix = section.left(first);
  const QString suffix = section.mid(last);
  const QString number = section.mid(first, last - first);
  // A section without placeholders is returned as it stands, without the value.
  if (number.isEmpty()) return section;

  const qsizetype point = number.indexOf(QLatin1Char('.'));
  const QString integerPart = point < 0 ? number : number.left(point);
  const QString decimalPart = point < 0 ? QString() : number.mid(point + 1);
  const int minInteger = static_cast<int>(integerPart.count(QLatin1Char('0')));
  // A comma anywhere in the integer part groups every three digits from the right, wherever the
  // comma sits in the pattern.
  const bool grouping = integerPart.contains(QLatin1Char(','));
  const int minDecimals = static_cast<int>(decimalPart.count(QLatin1Char('0')));
  const int maxDecimals = minDecimals + static_cast<int>(decimalPart.count(QLatin1Char('#')));

  // Infinite and NaN values use the locale's own text and ignore the pattern.
  if (!std::isfinite(value)) return locale.toString(value);
  // Halves round away from zero.
  QString digits;
  const long double scaled =
      std::round(std::fabs(static_cast<long double>(value)) * std::pow(10.0L, maxDecimals));
  if (scaled < 1e18L) {
    // Padding to maxDecimals + 1 keeps at least one integer digit. With 0.05 and two decimals, 5
    // becomes "005" and then "0.05".
    digits = QString::number(static_cast<qint64>(scaled)).rightJustified(maxDecimals + 1, QLatin1Char('0'));
    if (maxDecimals > 0) digits.insert(digits.size() - maxDecimals, QLatin1Char('.'));
  } else {
    char buffer[400];
    // Magnitudes that do not fit a qint64 after scaling are rounded by printf instead of by the
    // half-away rule above.
    std::snprintf(buffer, sizeof buffer, "%.*f", maxDecimals, std::fabs(value));
    digits = QString::fromLatin1(buffer);
  }
  QString whole = digits.section(QLatin1Char('.'), 0, 0);
  QString fraction = digits.section(QLatin1Char('.'), 1, 1);
  // With "0.00##" and 1.5, the digits "1.5000" are cut back to "1.50", keeping the two forced
  // decimals.
  while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
    fraction.chop(1);
  // The test runs on the rounded digits. With "0.00", -0.001 shows "0.00" without a minus sign.
  const bool isZero = !digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
  // Without a forced integer digit the lone zero is dropped: "#.00" turns 0.5 into ".50", using
  // the locale's decimal point.
  if (whole == QLatin1String("0") && minInteger == 0) whole.clear();
  while (whole.size() < minInteger)
    whole.prepend(QLatin1Char('0'));
  if (grouping) {
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
      whole.insert(at, locale.groupSeparator());
  }
  QString text = whole;
  if (!fraction.isEmpty()) text += locale.decimalPoint() + fraction;
  if (value < 0 && !signInPattern && !isZero) text.prepend(locale.negativeSign());
  return prefix + text + suffix;
}

QString FormatDateTime(const QString& pattern, double dateTime) {
  const QDateTime moment = FromDateTimeValue(dateTime);
  const QDate date = moment.date();
  const QTime time = moment.time();
  QString out;
  bool afterHour = false;
  for (qsizetype i = 0; i < pattern.size();) {
    const QChar c = pattern[i];
    const QChar lower = c.toLower();
    qsizetype run = 1;
    // Letters are grouped into runs without regard to case. Any run of two or more gives two
    // digits, so "ddd" is still a two-digit day.
    while (i + run < pattern.size() && pattern[i + run].toLower() == lower)
      ++run;
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const auto put = [&](int n) { out += run >= 2 ? two(n) : QString::number(n); };
    if (lower == QLatin1Char('d')) {
      put(date.day());
    } else if (lower == QLatin1Char('y')) {
      // A run of three or more "y" gives four digits. A single "y" gives the two-digit year like
      // "yy".
      out +=
          run >= 3 ? QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) : two(date.year() % 100);
    } else if (lower == QLatin1Char('m')) {
      put(afterHour ? time.minute() : date.month());
    } else if (lower == QLatin1Char('n')) {
      put(time.minute());
    } else if (lower == QLatin1Char('h')) {
      put(time.hour());
      afterHour = true;
    } else if (lower == QLatin1Char('s')) {
      put(time.second());
    } else {
      out += pattern.mid(i, run);
    }
    // "m" right after an hour (separators between) means minutes.
    if (c.isLetter() && lower != QLatin1Char('h')) afterHour = false;
    i += run;
  }
  return out;
}

double ToDateTimeValue(const QDateTime& dateTime) {
  const double days = static_cast<double>(kDateTimeEpoch.daysTo(dateTime.date()));
  const double fraction = dateTime.time().msecsSinceStartOfDay() / kMsPerDay;
  // For days before the epoch the time of day is subtracted, so 1899-12-29 at 06:00 gives -1.25.
  // FromDateTimeValue reverses this with trunc and fabs.
  return days >= 0 ? days + fraction : days - fraction;
}

QDateTime FromDateTimeValue(double dateTime) {
  // Non-finite values give an invalid QDateTime.
  if (!std::isfinite(dateTime)) return {};
  const double days = std::trunc(dateTime);
  const double fraction = std::fabs(dateTime - days);
  int ms = static_cast<int>(std::llround(fraction * kMsPerDay));
  qint64 whole = static_cast<qint64>(days);
  // A fraction that rounds to a full day adds one to the day count. 0.9999999999 becomes the next
  // midnight instead of an out-of-range time.
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += 1;
  }
  return QDateTime(kDateTimeEpoch.addDays(whole), QTime::fromMSecsSinceStartOfDay(ms));
}

}  // namespace corvandel
