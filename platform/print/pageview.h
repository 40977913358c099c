#pragma once
// A view of one page of a report: the page file is read when the view is
// given it (one page in memory at a time) and drawn by the one renderer,
// on white, fitted to the view or, zoomed, magnified by a factor and shown
// from an origin (in dots of the page).
#include <QWidget>
#include <optional>
#include <string>

#include "platform/print/page.h"

namespace rv::print {

class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    // Shows the page kept in `hostPath`; "" empties the view. False when the
    // file cannot be read (the view is then empty).
    bool setPageFile(const std::string& hostPath);
    const std::string& pageFile() const { return file_; }
    bool hasPage() const { return page_.has_value(); }
    const Page* page() const { return page_ ? &*page_ : nullptr; }

    // Zoomed: the page's width fills the view times `factor`, shown from
    // the origin. Not zoomed: the whole page fits the view.
    void setZoom(bool zoomed, double factor = 1.0);
    bool zoomed() const { return zoomed_; }
    double factor() const { return factor_; }
    void setOrigin(int x, int y);
    int originX() const { return ox_; }
    int originY() const { return oy_; }

    // The sheet's rectangle in the view's pixels.
    QRectF paperRect() const;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    std::string file_;
    std::optional<Page> page_;
    bool zoomed_ = false;
    double factor_ = 1.0;
    int ox_ = 0, oy_ = 0;
};

}  // namespace rv::print
