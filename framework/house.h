#pragma once
// The house controls: the dialog, label, button, picture button, radio
// group, check box, radio button and browse as every screen makes them, at
// text rows and columns (framework/layout.h holds the factors), with the
// workstation's look (dark theme, background picture, button theme BTNCOR,
// grid lines) applied without the screen asking; the caption box TVBox and
// the message bar.
//
// A screen:
//   DEF_FONTE();
//   HouseDialog dlg("Bancos", 0, 0, 20, 60, rt().OTELAO);
//   dlg.setObjectName("DXO0041");
//   houseSay(&dlg, 1, 2, "Banco:");
//   auto* ok = houseButton(&dlg, 10, 10, "&OK", [&] { FECHAW(&dlg, "O"); }, 40, 12);
//   rt().ui->runDialog(dlg);
//   DEF_FONTE("F");
//
// Every house button first commits the field that has the focus (see
// commitFocusField in platform/ui/uiport.h) and runs its action only when
// the field took its value, so a value typed just before a click or an
// Alt+letter is never lost.
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "framework/layout.h"
#include "framework/runtime.h"
#include "platform/files/paths.h"

class QLabel;
class QButtonGroup;

namespace rv {

// --- look ------------------------------------------------------------------


enum class DialogLook { Plain, Dark, Picture };
struct LookChoice {
    DialogLook look = DialogLook::Plain;
    HostPath picture;  // the background picture file (Picture)
};
// QVPRETO.QVI in the data folder: dark; otherwise, unless QVBRANCO.QVI is
// there, the picture qvfundo.jpg (or qvfundo.bmp) in DIR_TEMP when present.
LookChoice dialogLook();
// QVGRANDE.QVI in DIR_TEMP.
bool bigScreenMarker();

// --- dialog ----------------------------------------------------------------

class HouseDialog : public QDialog {
    Q_OBJECT
public:
    // From row1, col1 to row2, col2 (text rows and columns; pixels when
    // `pixels`); the dialog's window is placed there unless centred.
    HouseDialog(const std::string& title, double row1, double col1, double row2, double col2,
                QWidget* parent = nullptr, bool pixels = false);
    void setCentred(bool c) { centred_ = c; }
    DialogLook look() const { return look_.look; }
    const QPixmap& background() const { return background_; }
    // The screen scale AUTORESIZE used (tests give their own).
    void setScreenSize(int w, int h) { screenW_ = w, screenH_ = h; }

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    LookChoice look_;
    QPixmap background_;
    bool centred_ = false;
    bool initiated_ = false;
    int screenW_ = 0, screenH_ = 0;
    int top_ = 0, left_ = 0;
};

// Moves and widens the controls of `window` (its own children) so that the
// texts fit the fonts in use: each caption on its field's row, left of it,
// no control over another (layout::fitControls). A dialog does it once as
// it is first shown.
void fitToFonts(QWidget& window);

// Enlarges `dlg` and its controls by the scale of a screen of w x h pixels
// when the marker QVGRANDE.QVI asks for it (and the screen is wider than
// 800): every control moved and sized by fx, fy; the dialog moved to top,
// left and sized by fx, fy. Returns whether it grew.
bool AUTORESIZE(QWidget& dlg, int top = 0, int left = 0, int screenW = 0, int screenH = 0);
// The same without the marker test.
void scaleWidget(QWidget& dlg, const layout::Scale& s, int top, int left);

// --- labels ----------------------------------------------------------------

struct SayOptions {
    const QFont* font = nullptr;  // default: QVSAY
    double width = 0, height = 0;
    bool boxed = false, raised = false, pixels = false;
    const Rgb* colour = nullptr;  // text colour
};
QLabel* houseSay(QWidget* owner, double row, double col, const std::string& text, const SayOptions& o = {});

// --- buttons ---------------------------------------------------------------

class HouseButton : public QPushButton {
    Q_OBJECT
public:
    HouseButton(QWidget* owner, const std::string& caption, const Rgb* colour = nullptr);
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // A cancel button acts without committing the focused field, so a field
    // that refuses its value (an invalid date) never holds the user back. By
    // default the buttons captioned "Sair", "Desistir", "Cancelar", "Fim",
    // "Encerrar" or "Não" are cancel buttons.
    void setCancel(bool on) { cancel_ = on; }
    bool isCancel() const { return cancel_; }
    void setHouseLook(const layout::ButtonLook& look);
    const layout::ButtonLook& houseLook() const { return look_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    // Enter on the focused button presses it, as Space does. The buttons are
    // not auto-default: Enter in any other control never presses a button
    // the user has not reached.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void activate();
    layout::ButtonLook look_;
    std::function<void()> action_;
    bool cancel_ = false;
};
// The cancel rule above, by caption ('&' ignored, any case).
bool isCancelCaption(const std::string& caption);

// A push button at row, col (size in units; 0 = default). Its face follows
// BTNCOR and its caption (framework/layout.h).
HouseButton* houseButton(QWidget* owner, double row, double col, const std::string& caption,
                         std::function<void()> action, double width = 0, double height = 0,
                         const Rgb* colour = nullptr, bool pixels = false);

// A picture button. The bitmap is a file in the data folder or one of the
// system's own pictures ("exec1" to "exec4", "ajuda", "printer", "print",
// "seta"). "seta" (or the caption "&?") is the small picker button beside a
// field.
HouseButton* housePictureButton(QWidget* owner, double row, double col, const std::string& bitmap,
                                std::function<void()> action, double width = 16, double height = 16,
                                const std::string& caption = "", const std::string& tooltip = "");
QIcon houseIcon(const std::string& name);

// --- radio groups, check boxes, radio buttons -------------------------------

class RadioGroup : public QWidget {
    Q_OBJECT
public:
    RadioGroup(QWidget* owner, const std::vector<std::string>& items, bool check);
    int value() const;  // 1-based; 0 when none
    void setValue(int v);
    QAbstractButton* item(int i) const { return buttons_.at(size_t(i - 1)); }
    int count() const { return int(buttons_.size()); }
    double qvheight = 0;

signals:
    void changed(int value);

private:
    std::vector<QAbstractButton*> buttons_;
};
// Item height h (8 by default); "CHECK" style for one item, "CIRCLE" for more.
RadioGroup* houseRadioGroup(QWidget* owner, double row, double col, const std::vector<std::string>& items,
                            double width = 0, double h = 8, int value = 1);
QCheckBox* houseCheckBox(QWidget* owner, double row, double col, const std::string& caption, bool checked,
                         double width = 0, double height = 0);
QRadioButton* houseRadio(QWidget* owner, double row, double col, const std::string& caption,
                         double width = 0, double height = 0);

// --- browse ------------------------------------------------------------------

// A table view with the house rules: grid lines by QV_LINES, header on
// 230, 230, 230 in blue, at row x 14, column x 8 (size in units).
QTableView* houseBrowse(QWidget* owner, double row, double col, double width, double height);

// --- TVBox ---------------------------------------------------------------------

class TVBox : public QWidget {
    Q_OBJECT
public:
    // row, column, width, height, caption, owner, (unused), centred, right,
    // raised, caption colour, background pair (ignored), transparent
    // (ignored), font.
    TVBox(double row, double col, double width, double height, const std::string& caption, QWidget* owner,
          bool centred = false, bool right = false, bool raised = false, const Rgb* captionColour = nullptr,
          const QFont* font = nullptr);

    bool lRaised = false;
    std::string cText;  // " " + caption + " ", or empty
    int nAlinha = 1;    // 1 left, 2 centred, 3 right
    Rgb nCorTexto;
    bool lTransparente = true;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The painter of TVBox on `rect` of `p`.
void DrawVBox(QPainter& p, const QRect& rect, const std::string& caption, const QColor& captionColour,
              int alignment, bool raised, const QFont& font);

// --- message bar -------------------------------------------------------------

class MessageBar : public QStatusBar {
    Q_OBJECT
public:
    explicit MessageBar(QWidget* parent = nullptr);
    void setColours(const QColor& from, const QColor& to) { from_ = from, to_ = to; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor from_, to_;
};
// The bar's right end: a gradient over the rightmost 14 units (one in from
// top and bottom) and, unless `maximized`, a size grip.
void MsgPaint3L(QPainter& p, const QRect& bar, const QColor& from, const QColor& to, bool maximized);

// The window's background as a vertical gradient through `steps`.
void GRADIENTBRUSH(QWidget& window, const std::vector<QColor>& steps);

QColor toQColor(const Rgb& c);

}  // namespace rv
