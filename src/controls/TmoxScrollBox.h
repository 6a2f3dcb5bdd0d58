#pragma once

#include <QScrollArea>

#include <cstdint>
#include <functional>

class QScrollBar;

namespace corvandel {

// A scroll box that reports every scroll-bar action as an event before it is carried out, with
// the window system's scroll codes.
class TmoxScrollBox : public QScrollArea {
  Q_OBJECT

 public:
  // The scroll codes of the window system.
  enum TScrollCode : std::uint16_t {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
  };
  using TScrollEvent = std::function<void(TmoxScrollBox* sender, std::uint16_t scrollCode, std::uint16_t pos,
                                          QScrollBar* scrollBar)>;

  explicit TmoxScrollBox(QWidget* parent = nullptr);

  void SetOnHScroll(TScrollEvent handler) { FOnHScroll = std::move(handler); }
  void SetOnVScroll(TScrollEvent handler) { FOnVScroll = std::move(handler); }

 private:
  void Report(QScrollBar* bar, std::uint16_t code, int position);
  void Watch(QScrollBar* bar);

  TScrollEvent FOnHScroll;
  TScrollEvent FOnVScroll;
};

}  // namespace corvandel
