#pragma once

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace corvandel {

// A small painted control that shows which of a list of named options ("name=value" lines) an
// integer key selects: one band per option, the selected one highlighted; with SingleLine only
// the selected name; with one option a yes/no display.
class TmoxOptionLabel : public QWidget {
  Q_OBJECT

 public:
  using TGetItemKeyEvent = std::function<void(TmoxOptionLabel* sender, std::int32_t& itemKey)>;

  // The background of a selected band and of a set yes/no display.
  static const QColor kSelectedBack;

  explicit TmoxOptionLabel(QWidget* parent = nullptr);

  void SetItemKey(std::int32_t key);
  // Refreshes the key through OnGetItemKey first.
  std::int32_t GetItemKey();
  void SetItems(const QStringList& items);
  QStringList GetItems() const { return FItems; }
  void SetAlignment(Qt::Alignment alignment);
  Qt::Alignment GetAlignment() const { return FAlignment; }
  void SetSingleLine(bool singleLine);
  bool GetSingleLine() const { return FSingleLine; }
  void SetOnGetItemKey(TGetItemKeyEvent handler) { FOnGetItemKey = std::move(handler); }

  // The option whose value is the key's decimal text, or -1.
  int SelectedIndex() const;
  // The name part of an option line.
  QString ItemName(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList FItems;
  std::int32_t FItemKey = 0;
  Qt::Alignment FAlignment = Qt::AlignHCenter;
  bool FSingleLine = false;
  TGetItemKeyEvent FOnGetItemKey;
};

}  // namespace corvandel
