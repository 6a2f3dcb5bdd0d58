#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace corvandel {

// Key preview for a form: every key pressed while the form or any of its controls has the focus
// reaches the handler before the control sees it. The handler returns true when it has dealt with
// the key, which then goes no further; otherwise the key goes on to the focused control as usual
// (and, when that control ignores it, on up to its parents, the handler seeing it again each time).
class TKeyPreview : public QObject {
  Q_OBJECT

 public:
  using THandler = std::function<bool(QKeyEvent* event)>;

  TKeyPreview(QWidget* form, THandler handler);
  ~TKeyPreview() override;
  TKeyPreview(const TKeyPreview&) = delete;
  TKeyPreview& operator=(const TKeyPreview&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* Form;
  THandler Handler;
};

}  // namespace corvandel
