/*
 * Replays a page's display list through QPainter and builds PDF writing and printing on that one
 * routine. renderPage maps page dots onto whatever rectangle the caller gives for the paper, so
 * the callers differ only in painter and rectangle. writePdf and printPages first check that the
 * wanted files exist, then load, set the layout for and draw one page at a time. The picture cache
 * and the set of held page files are static state shared by all callers and have no lock of their
 * own.
 */
#include "platform/print/render.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>
#include <filesystem>
#include <list>
#include <map>
#include <set>
#include <utility>

#include "platform/ui/qtext.h"

namespace rv::print {

namespace {

QColor qcolour(Colour c) { return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)); }

// Pictures of the pages, read once per file (a logo repeats on every page).
class ImageCache {
public:
    // The list runs from the most to the least recently used picture. A hit moves its node to the
    // front without copying the image. A file that gives no image is kept as a null QImage too, so
    // it is not read again while it stays in the list.
    const QImage& get(const std::string& file) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->first == file) {
                items_.splice(items_.begin(), items_, it);
                return items_.front().second;
            }
        items_.emplace_front(file, QImage(QString::fromStdString(file)));
        // The seventeenth picture pushes out the one unused for longest, and a reference returned
        // for that one ends with it.
        if (items_.size() > 16) items_.pop_back();
        return items_.front().second;
    }

private:
    std::list<std::pair<std::string, QImage>> items_;
};

ImageCache& images() {
    static ImageCache c;
    return c;
}

QPen pen(const Op& o, double scale) {
    QPen p(qcolour(o.colour));
    double w = std::max(0, o.pen);
    // A line thinner than one device pixel is drawn one pixel wide.
    if (w * scale < 1.0) {
        p.setCosmetic(true);
        p.setWidthF(1.0);
    } else {
        p.setWidthF(w);
    }
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

QRectF rectOf(const Op& o) {
    // The corners may come in either order: x1 = 50 and x2 = 10 still give a rectangle from 10 to
    // 50.
    return QRectF(QPointF(std::min(o.x1, o.x2), std::min(o.y1, o.y2)),
                  QPointF(std::max(o.x1, o.x2), std::max(o.y1, o.y2)));
}

std::string key(const std::string& path) {
    std::error_code ec;
    // Holding, releasing and asking must agree on one spelling of a path, so links and ".." are
    // resolved. When that fails, the path is used as given.
    auto p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

std::multiset<std::string>& held() {
    // A multiset counts the holds: a file held twice stays held until it has been released twice.
    static std::multiset<std::string> h;
    return h;
}

}  // namespace

QFont qtFont(const Font& f) {
    QFont q(QString::fromStdString(f.face));
    // Pixels stand for page dots here: 12 points are 12 * 300 / 72 = 50. The least size is 1
    // because Qt refuses a pixel size of 0.
    q.setPixelSize(std::max(1, int(std::lround(f.points * kDpi / 72.0))));
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    // Hinting would fit glyphs to the device grid and could change their advances with the scale.
    // Without it and without kerning, widths measured in dots stay in proportion on screen and
    // paper.
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(false);
    return q;
}

double textWidth(const std::string& text, const Font& f) {
    return QFontMetricsF(qtFont(f)).horizontalAdvance(toQ(text));
}

double textHeight(const Font& f) { return QFontMetricsF(qtFont(f)).height(); }

void renderPage(QPainter& p, const Page& page, const QRectF& paper, bool background) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (background) p.fillRect(paper, Qt::white);
    // The two axes scale separately, so a sheet of other proportions stretches the page to fit. A
    // size of 0 counts as 1 to avoid a division by zero.
    const double sx = paper.width() / std::max(1, page.size.width);
    const double sy = paper.height() / std::max(1, page.size.height);
    // The order matters: the move to the sheet's corner is in painter units, while the printable
    // offsets come after the scaling and so count in dots.
    p.translate(paper.topLeft());
    p.scale(sx, sy);
    p.translate(page.size.offsetX, page.size.offsetY);
    // Device pixels per dot, for the thinnest line the device can show.
    const double scale = std::abs(p.deviceTransform().m11());
    // Fonts and ascents run parallel to page.fonts, so an operation's font number indexes both,
    // and each font is measured once per page.
    std::vector<QFont> fonts;
    std::vector<double> ascents;
    for (const Font& f : page.fonts) {
        fonts.push_back(qtFont(f));
        ascents.push_back(QFontMetricsF(fonts.back()).ascent());
    }
    for (const Op& o : page.ops) {
        switch (o.kind) {
        case Op::Text: {
            const QFont& f = fonts[size_t(o.font)];
            QString s = toQ(o.text);
            double x = o.x1;
            if (o.align != Align::Left) {
                double w = QFontMetricsF(f).horizontalAdvance(s);
                // With x1 = 1000 and a text 200 dots wide, right alignment starts at 800 and
                // centring at 900.
                x -= o.align == Align::Right ? w : w / 2;
            }
            p.setFont(f);
            p.setPen(qcolour(o.colour));
            // drawText takes the baseline, but y1 is the top of the cell, so the ascent is added.
            p.drawText(QPointF(x, o.y1 + ascents[size_t(o.font)]), s);
            break;
        }
        case Op::Line:
            p.setPen(pen(o, scale));
            p.drawLine(QPointF(o.x1, o.y1), QPointF(o.x2, o.y2));
            break;
        case Op::Box:
            p.setPen(pen(o, scale));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rectOf(o));
            break;
        case Op::RoundBox:
            p.setPen(pen(o, scale));
            p.setBrush(Qt::NoBrush);
            // rx and ry are the full width and height of the corner ellipse, while Qt wants its
            // radii, hence the halves.
            p.drawRoundedRect(rectOf(o), o.rx / 2.0, o.ry / 2.0);
            break;
        case Op::Fill:
            p.fillRect(rectOf(o), qcolour(o.colour));
            break;
        case Op::Image: {
            const QImage& img = images().get(o.text);
            if (!img.isNull()) p.drawImage(rectOf(o), img);
            break;
        }
        }
    }
    p.restore();
}

namespace {

QPageLayout layoutOf(const PageSize& s) {
    QSizeF inches(double(s.width) / kDpi, double(s.height) / kDpi);
    bool land = s.width > s.height;
    // Qt describes paper in portrait form with a separate orientation, so a landscape size of 3508
    // by 2480 dots is turned to 2480 by 3508 before Landscape is set.
    if (land) inches.transpose();
    QPageSize ps(inches, QPageSize::Inch, QString(), QPageSize::ExactMatch);
    return QPageLayout(ps, land ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool writePdf(const std::vector<std::string>& files, const std::string& pdfPath, PageRange range,
              std::string* error) {
    int last = int(files.size());
    // For 10 files, the range 8 to 20 becomes 8 to 10, and a "to" of 0 means 10. Starting at 12
    // leaves nothing and fails, as does an empty list.
    int from = std::max(1, range.from);
    int to = range.to <= 0 || range.to > last ? last : range.to;
    if (from > to) return fail(error, "nenhuma p\xe1gina a gravar");
    // The pages are checked before the file is made, so a missing page
    // leaves no partial PDF.
    for (int i = from; i <= to; ++i)
        if (!QFile::exists(QString::fromStdString(files[size_t(i - 1)])))
            return fail(error, "falta o arquivo da p\xe1gina " + std::to_string(i));
    const QString out = QString::fromStdString(pdfPath);
    bool ok = true;
    std::string why;
    {
        // The writer lives in this inner block so that it is gone before the size of the file is
        // checked below. The painter is declared after it and so is destroyed first.
        QPdfWriter w(out);
        w.setResolution(kDpi);
        w.setCreator(QStringLiteral("Rovavozi"));
        QPainter p;
        for (int i = from; i <= to && ok; ++i) {
            auto page = Page::load(files[size_t(i - 1)]);
            if (!page) {
                ok = false;
                why = "arquivo da p\xe1gina " + std::to_string(i) + " ileg\xedvel";
                break;
            }
            if (i == from) {
                w.setTitle(toQ(page->description));
                // The first layout must be set before begin(), and later ones before newPage(), so
                // that each page gets its own size and orientation.
                w.setPageLayout(layoutOf(page->size));
                if (!p.begin(&w)) {
                    ok = false;
                    why = "n\xe3o foi poss\xedvel criar o arquivo";
                    break;
                }
            } else {
                w.setPageLayout(layoutOf(page->size));
                w.newPage();
            }
            // The writer's resolution is kDpi, so one painter unit is one page dot and the page is
            // drawn without scaling.
            renderPage(p, *page, QRectF(0, 0, page->size.width, page->size.height), false);
        }
        // end() runs even after a failed page, but then the earlier reason is kept.
        if (p.isActive() && !p.end() && ok) {
            ok = false;
            why = "n\xe3o foi poss\xedvel gravar o arquivo";
        }
    }
    if (ok && QFile(out).size() <= 0) {
        ok = false;
        why = "n\xe3o foi poss\xedvel gravar o arquivo";
    }
    if (!ok) {
        QFile::remove(out);
        return fail(error, why);
    }
    return true;
}

bool printPages(QPrinter& printer, const std::vector<std::string>& files, const std::vector<int>& pages,
                std::string* error) {
    if (pages.empty()) return fail(error, "nenhuma p\xe1gina a imprimir");
    std::vector<Page> loaded;
    for (int n : pages) {
        if (n < 1 || size_t(n) > files.size()) return fail(error, "p\xe1gina inexistente");
        if (!QFile::exists(QString::fromStdString(files[size_t(n - 1)])))
            return fail(error, "falta o arquivo da p\xe1gina " + std::to_string(n));
    }
    // Full page mode puts the painter's origin at the paper's corner, which is what renderPage
    // expects of the paper rectangle passed below.
    printer.setFullPage(true);
    QPainter p;
    bool first = true;
    for (int n : pages) {
        auto page = Page::load(files[size_t(n - 1)]);
        if (!page) {
            // Pages already drawn are given up with the job when a later file turns out to be
            // unreadable.
            if (p.isActive()) printer.abort();
            return fail(error, "arquivo da p\xe1gina " + std::to_string(n) + " ileg\xedvel");
        }
        printer.setPageOrientation(page->size.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
        if (first) {
            if (!p.begin(&printer)) return fail(error, "a impressora n\xe3o iniciou a impress\xe3o");
            first = false;
        } else if (!printer.newPage()) {
            p.end();
            return fail(error, "a impressora recusou uma nova p\xe1gina");
        }
        renderPage(p, *page, printer.paperRect(QPrinter::DevicePixel), false);
    }
    if (!p.end()) return fail(error, "a impress\xe3o n\xe3o terminou");
    return true;
}

void holdPageFiles(const std::vector<std::string>& files) {
    for (const auto& f : files) held().insert(key(f));
}

void releasePageFiles(const std::vector<std::string>& files) {
    for (const auto& f : files) {
        auto it = held().find(key(f));
        // Erasing by iterator takes away one hold; erasing by key would drop those of other
        // previews too.
        if (it != held().end()) held().erase(it);
    }
}

bool pageFileHeld(const std::string& hostPath) { return held().count(key(hostPath)) != 0; }

}  // namespace rv::print
