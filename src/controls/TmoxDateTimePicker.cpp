/*
 * Shows one date-time value in a date editor and a time editor placed side by side. The whole days
 * of the value go to the date editor, counted from 1899-12-30, and the fraction goes to the time
 * editor as a share of a day. A user edit in either editor reaches the change handler with that
 * editor as the sender. The setters block the editors' signals, so values set in code raise no
 * change. Layout places or hides the two editors by kind, and it runs again on every resize and
 * every change of kind.
 */
#include "controls/TmoxDateTimePicker.h"

#include "controls/moxConvert.h"
#include "controls/moxLook.h"

#include <QDateEdit>
#include <QDateTime>
#include <QSignalBlocker>
#include <QTimeEdit>

#include <cmath>

namespace corvandel {
namespace {

// GetTime divides by this, so 12:00 (43,200,000 ms) reads as 0.5.
constexpr double kMsPerDay = 86400000.0;
// Day 0 of the value. GetDate counts days from here, so 1900-01-01 reads as 2.
const QDate kDateTimeEpoch(1899, 12, 30);

}  // namespace

TmoxDateTimePicker::TmoxDateTimePicker(QWidget* parent)
    : QWidget(parent), FDatePicker(new QDateEdit(this)), FTimePicker(new QTimeEdit(this)) {
  FDatePicker->setCalendarPopup(true);
  FDatePicker->setMinimumDate(QDate(100, 1, 1));
  FDatePicker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  FTimePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  FDatePicker->resize(kDateWidth, FDatePicker->sizeHint().height());
  // The time editor takes the date editor's height so that the two line up.
  FTimePicker->resize(kTimeWidth, FDatePicker->height());
  connect(FDatePicker, &QDateEdit::dateChanged, this, [this] { Changed(FDatePicker); });
  connect(FTimePicker, &QTimeEdit::timeChanged, this, [this] { Changed(FTimePicker); });
  resize(kDateWidth, FDatePicker->height());
  Layout();
  // Starts at the current moment. The signal blockers in the setters keep this from raising the
  // change handler.
  SetDateTime(ToDateTimeValue(QDateTime::currentDateTime()));
}

void TmoxDateTimePicker::Changed(QWidget* picker) {
  if (FOnChange) FOnChange(picker);
}

void TmoxDateTimePicker::SetKind(emoxDateTimeKind kind) {
  if (kind == FKind) return;
  FKind = kind;
  // Indexed by the kind's numeric value: date 81, date and time 154, time 73.
  const int widths[] = {kDateWidth, kDateWidth + kTimeWidth, kTimeWidth};
  resize(widths[kind], height());
  Layout();
}

void TmoxDateTimePicker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void TmoxDateTimePicker::Layout() {
  const int h = height();
  switch (FKind) {
    case tdtkDateTime:
      // The date editor gets whatever the time editor leaves, so a width of 154 leaves it 81.
      FDatePicker->setGeometry(0, 0, width() - kTimeWidth, h);
      FTimePicker->setGeometry(width() - kTimeWidth, 0, kTimeWidth, h);
      FDatePicker->show();
      FTimePicker->show();
      break;
    case tdtkTime:
      FTimePicker->setGeometry(0, 0, width(), h);
      FDatePicker->hide();
      FTimePicker->show();
      break;
    case tdtkDate:
      FDatePicker->setGeometry(0, 0, width(), h);
      // The hidden time picker waits at the right edge.
      FTimePicker->setGeometry(width(), 0, kTimeWidth, h);
      FDatePicker->show();
      FTimePicker->hide();
      break;
  }
}

double TmoxDateTimePicker::GetDate() const {
  return static_cast<double>(kDateTimeEpoch.daysTo(FDatePicker->date()));
}

void TmoxDateTimePicker::SetDate(double value) {
  // Takes the whole part only, so 45000.75 gives day 45000. A negative value is cut toward zero.
  const QDate date = FromDateTimeValue(std::trunc(value)).date();
  if (date == FDatePicker->date()) return;
  const QSignalBlocker quiet(FDatePicker);
  FDatePicker->setDate(date);
}

double TmoxDateTimePicker::GetTime() const {
  return FTimePicker->time().msecsSinceStartOfDay() / kMsPerDay;
}

void TmoxDateTimePicker::SetTime(double value) {
  // Takes the fraction only, as a positive share. Both 45000.75 and -1.75 give 0.75, which is
  // 18:00.
  const QTime time = FromDateTimeValue(std::fabs(value - std::trunc(value))).time();
  if (time == FTimePicker->time()) return;
  const QSignalBlocker quiet(FTimePicker);
  FTimePicker->setTime(time);
}

void TmoxDateTimePicker::SetDateTime(double value) {
  // The comparison is against the date and time added together. An unchanged value sets nothing.
  if (value == GetDateTime()) return;
  SetDate(value);
  SetTime(value);
}

void TmoxDateTimePicker::SetColor(const QColor& color) {
  // The colour is read back from the date editor alone, and both editors always get the same
  // colour.
  if (color == GetColor()) return;
  SetBackColor(FDatePicker, color);
  SetBackColor(FTimePicker, color);
}

QColor TmoxDateTimePicker::GetColor() const {
  return BackColor(FDatePicker);
}

}  // namespace corvandel
