/*
 * Builds the About dialog as a fixed layout of labels, a read-only shortcut list and a Close
 * button on a TCommandDialog. An event filter makes the web-address label act as a link: a
 * left-button release on it opens the label's text through the message seam. SetMainWindow and
 * SetTitle change their state only when the new value differs from the current one.
 */
#include "console/TAboutForm.h"

#include "console/DataFolders.h"
#include "console/FormLook.h"
#include "platform/TMessageSeam.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace corvandel {

TAboutForm* AboutForm = nullptr;

// A reserved example domain: an invented address that looks real could belong to a stranger.
const char* const TAboutForm::kWebAddress = "https://corvandel.example.org/";
const char* const TAboutForm::kMakerLine = "2026 Corvandel developers";

namespace {

// The about box's outer size is 384 x 298; its client area is what the border and caption leave.
constexpr int kClientWidth = 376;
constexpr int kClientHeight = 271;

}  // namespace

TAboutForm::TAboutForm(QWidget* owner)
    : TCommandDialog(owner, QStringLiteral("About Corvandel"), kClientWidth, kClientHeight, Qt::Key_F1,
                     mrCancel, false) {
  TitleLabel = new QLabel(QStringLiteral("Corvandel"), this);
  TitleLabel->setGeometry(16, 10, 344, 22);
  TitleLabel->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 16, true));
  SetControlColors(TitleLabel, Color3DDarkShadow(), ColorCaptionText());

  Label1 = new QLabel(QString::fromUtf8(kMakerLine), this);
  Label1->setGeometry(16, 36, 344, 18);
  Label1->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 13));
  SetControlColors(Label1, Color3DDarkShadow(), ColorCaptionText());

  WebLabel = new QLabel(QString::fromUtf8(kWebAddress), this);
  WebLabel->setGeometry(16, 56, 344, 18);
  QFont webFont = WebLabel->font();
  webFont.setUnderline(true);
  WebLabel->setFont(webFont);
  WebLabel->setCursor(Qt::PointingHandCursor);
  SetControlColors(WebLabel, Color3DDarkShadow(), ColorCaptionText());
  // The filter is installed on the label itself, and eventFilter below catches its clicks, since a
  // plain QLabel has no clicked signal.
  WebLabel->installEventFilter(this);

  const QString dataFolder = QString::fromStdString(UserDataFolder());
  DataFolderLabel = new QLabel(this);
  DataFolderLabel->setGeometry(16, 76, 344, 18);
  SetControlColors(DataFolderLabel, Color3DDarkShadow(), ColorCaptionText());
  // The path is elided in the middle to the label's 344-pixel width, so its start and its last
  // folder stay visible. The tooltip carries the full path, and the text can be selected for
  // copying.
  DataFolderLabel->setText(DataFolderLabel->fontMetrics().elidedText(
      QStringLiteral("Your data folder: ") + dataFolder, Qt::ElideMiddle, DataFolderLabel->width()));
  DataFolderLabel->setToolTip(dataFolder);
  DataFolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(16, 100, 344, 130);
  Memo1->setReadOnly(true);
  // NoFocus keeps the memo from taking focus, so the Close button, which is given focus below,
  // stays the keyboard's target.
  Memo1->setFocusPolicy(Qt::NoFocus);
  SetControlColors(Memo1, Qt::black, Qt::yellow);
  Memo1->setPlainText(
      QStringLiteral("Shortcuts:\n"
                     "\n"
                     "F1 - This about dialog\n"
                     "F2 - Goto airport\n"
                     "F3 - Delete Aircraft\n"
                     "F4 - Close Runway\n"
                     "F5 - Message Window\n"
                     "F6 - Create Hold"));

  Button1 = new QPushButton(QStringLiteral("Cl&ose"), this);
  Button1->setGeometry(285, 238, 75, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { done(mrCancel); });
  Button1->setFocus();
}

void TAboutForm::SetMainWindow(QWidget* mainWindow) {
  if (mainWindow != MainWindow) MainWindow = mainWindow;
}

void TAboutForm::SetTitle(const QString& title) {
  if (title != TitleLabel->text()) TitleLabel->setText(title);
}

// The label's displayed text is the address passed to ShellOpen, so changing the label text
// changes where the click leads.
void TAboutForm::WebLabelClick() {
  Messages().ShellOpen(WebLabel->text().toStdString());
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WebLabel && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    WebLabelClick();
    return true;
  }
  return TCommandDialog::eventFilter(watched, event);
}

}  // namespace corvandel
