/*
 * Keeps at most one loaded page and redraws it when its file, zoom or origin changes. The setters
 * store their values and call update(), so drawing happens later in paintEvent, which gives the
 * sheet's rectangle from paperRect to renderPage. Without a page the view is plain white.
 */
#include "platform/print/pageview.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/print/render.h"

namespace rv::print {

PageView::PageView(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

bool PageView::setPageFile(const std::string& hostPath) {
    file_ = hostPath;
    page_.reset();
    if (!hostPath.empty()) page_ = Page::load(hostPath);
    update();
    return hostPath.empty() || page_.has_value();
}

void PageView::setZoom(bool zoomed, double factor) {
    zoomed_ = zoomed;
    factor_ = factor > 0 ? factor : 1.0;
    if (!zoomed_) ox_ = oy_ = 0;
    update();
}

void PageView::setOrigin(int x, int y) {
    ox_ = std::max(0, x);
    oy_ = std::max(0, y);
    update();
}

QRectF PageView::paperRect() const {
    const PageSize s = page_ ? page_->size : a4();
    const double pw = s.width, ph = s.height;
    if (zoomed_) {
        // The origin is in page dots, so it is scaled like the sheet: a 1240 pixel view, a 2480
        // dot page and factor 2 give scale 1.0, and origin 100 moves the sheet 100 pixels left.
        double scale = width() / pw * factor_;
        return QRectF(-ox_ * scale, -oy_ * scale, pw * scale, ph * scale);
    }
    double scale = std::min(width() / pw, height() / ph);
    double w = pw * scale, h = ph * scale;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!page_) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    p.fillRect(rect(), QColor(192, 192, 192));
    renderPage(p, *page_, paperRect(), true);
}

void PageView::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    emit doubleClicked();
}

}  // namespace rv::print
