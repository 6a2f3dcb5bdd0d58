#pragma once
// TEMPORARY stand-in until the traffic library lands; tests only.
#include <QWidget>
namespace corvandel {
class TATC;
class TFSUIPC;
class TMessageForm : public QWidget {
 public:
  explicit TMessageForm(QWidget* owner) : QWidget(owner, Qt::Tool) {}
  void SetLink(TFSUIPC* link) { Link = link; }
  void SetController(TATC* controller) { Controller = controller; }
  TFSUIPC* Link = nullptr;
  TATC* Controller = nullptr;
};
inline TMessageForm* MessageForm = nullptr;
}  // namespace corvandel
