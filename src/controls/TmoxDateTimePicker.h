#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>

class QDateEdit;
class QTimeEdit;

namespace corvandel {

enum emoxDateTimeKind : std::uint8_t { tdtkDate = 0, tdtkDateTime = 1, tdtkTime = 2 };

// A date picker and a time picker side by side with one date-time value (days since 1899-12-30,
// the fraction being the time of day). The kind shows the date, the time or both.
class TmoxDateTimePicker : public QWidget {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(QWidget* sender)>;

  static constexpr int kDateWidth = 81;
  static constexpr int kTimeWidth = 73;

  explicit TmoxDateTimePicker(QWidget* parent = nullptr);

  void SetKind(emoxDateTimeKind kind);
  emoxDateTimeKind GetKind() const { return FKind; }

  // The whole days of the date picker; setting takes the whole part of the value.
  double GetDate() const;
  void SetDate(double value);
  // The time of day of the time picker as a fraction; setting takes the fraction of the value.
  double GetTime() const;
  void SetTime(double value);
  double GetDateTime() const { return GetDate() + GetTime(); }
  void SetDateTime(double value);

  void SetColor(const QColor& color);
  QColor GetColor() const;

  // Raised with the picker that changed as the sender (not when the value is set in code).
  void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }

  QDateEdit* DatePicker() const { return FDatePicker; }
  QTimeEdit* TimePicker() const { return FTimePicker; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  void Changed(QWidget* picker);

  QDateEdit* FDatePicker;
  QTimeEdit* FTimePicker;
  emoxDateTimeKind FKind = tdtkDate;
  TNotifyEvent FOnChange;
};

}  // namespace corvandel
