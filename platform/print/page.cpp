/*
 * Records a printed page as a list of drawing operations and keeps it in a binary file. Each
 * drawing method appends one Op, so ops holds them in the order of the calls; text() also enters
 * its font in fonts and stores the index. save() writes the size, description, fonts and
 * operations, and load() reads them in the same order, giving no page when a check fails. The two
 * must change together.
 */
#include "platform/print/page.h"

#include <QDataStream>
#include <QFile>
#include <cmath>

namespace rv::print {

namespace {

constexpr quint32 kMagic = 0x52565047;  // "RVPG"
constexpr quint16 kVersion = 1;

QByteArray bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }
std::string str(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

}  // namespace

// An inch is 25.4 mm, so 25.4 gives exactly kDpi; other lengths go to the nearest dot.
int mmToDots(double mm) { return int(std::lround(mm * kDpi / 25.4)); }

PageSize a4(bool landscape) {
    PageSize s;
    if (landscape) std::swap(s.width, s.height);
    return s;
}

// Returns the index of an equal font already listed, or adds it. Operations hold these indexes, so
// fonts must not be removed or reordered while ops refers to them.
int Page::font(const Font& f) {
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == f) return int(i);
    fonts.push_back(f);
    return int(fonts.size() - 1);
}

void Page::text(int x, int y, const std::string& s, const Font& f, Colour c, Align a) {
    Op o;
    o.kind = Op::Text;
    o.x1 = x, o.y1 = y, o.x2 = x, o.y2 = y;
    o.font = font(f);
    o.colour = c;
    o.align = a;
    o.text = s;
    ops.push_back(std::move(o));
}

// Op is filled by position here and in the methods below: kind, corners, pen, radii, colour, font,
// align, text. A field put in between would shift the values.
void Page::line(int x1, int y1, int x2, int y2, int pen, Colour c) {
    ops.push_back(Op{Op::Line, x1, y1, x2, y2, pen, 0, 0, c, 0, Align::Left, {}});
}

void Page::box(int x1, int y1, int x2, int y2, int pen, Colour c) {
    ops.push_back(Op{Op::Box, x1, y1, x2, y2, pen, 0, 0, c, 0, Align::Left, {}});
}

void Page::roundBox(int x1, int y1, int x2, int y2, int rx, int ry, int pen, Colour c) {
    ops.push_back(Op{Op::RoundBox, x1, y1, x2, y2, pen, rx, ry, c, 0, Align::Left, {}});
}

void Page::fill(int x1, int y1, int x2, int y2, Colour c) {
    ops.push_back(Op{Op::Fill, x1, y1, x2, y2, 0, 0, 0, c, 0, Align::Left, {}});
}

void Page::image(int x1, int y1, int x2, int y2, const std::string& file) {
    // The file's path travels in the text field, which is why texts() picks by kind.
    ops.push_back(Op{Op::Image, x1, y1, x2, y2, 0, 0, 0, kBlack, 0, Align::Left, file});
}

std::vector<std::string> Page::texts() const {
    std::vector<std::string> out;
    for (const Op& o : ops)
        if (o.kind == Op::Text) out.push_back(o.text);
    return out;
}

bool Page::save(const std::string& hostPath, std::string* error) const {
    // A private scratch file: written plainly (no flush to disk per page).
    QFile f(QString::fromStdString(hostPath));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) *error = f.errorString().toStdString();
        return false;
    }
    QDataStream out(&f);
    // Pins Qt's own encoding of the values, so files stay readable under a later Qt; load() must
    // set the same.
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion;
    // The casts fix each number's width in the file, whatever size int has on the host.
    out << qint32(size.width) << qint32(size.height) << qint32(size.offsetX) << qint32(size.offsetY)
        << qint32(size.printableWidth) << qint32(size.printableHeight);
    out << bytes(description);
    out << quint32(fonts.size());
    for (const Font& ft : fonts)
        out << bytes(ft.face) << ft.points << ft.bold << ft.italic << ft.underline;
    out << quint32(ops.size());
    for (const Op& o : ops) {
        out << quint8(o.kind) << qint32(o.x1) << qint32(o.y1) << qint32(o.x2) << qint32(o.y2) << qint32(o.pen)
            << qint32(o.rx) << qint32(o.ry) << quint32(o.colour) << qint32(o.font) << quint8(o.align)
            << bytes(o.text);
    }
    f.close();
    // Checked after close(), which writes out what is still buffered. A half-written file is
    // removed so that it cannot be loaded later.
    if (out.status() != QDataStream::Ok || f.error() != QFileDevice::NoError) {
        if (error) *error = f.errorString().toStdString();
        f.remove();
        return false;
    }
    return true;
}

std::optional<Page> Page::load(const std::string& hostPath) {
    QFile f(QString::fromStdString(hostPath));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    // A file too short for the header leaves zeros here and is turned down as well.
    if (magic != kMagic || version != kVersion) return std::nullopt;
    Page p;
    qint32 w, h, ox, oy, pw, ph;
    in >> w >> h >> ox >> oy >> pw >> ph;
    p.size = PageSize{w, h, ox, oy, pw, ph};
    QByteArray b;
    in >> b;
    p.description = str(b);
    quint32 n = 0;
    in >> n;
    // The limit stops a damaged count from driving a huge loop.
    if (in.status() != QDataStream::Ok || n > 100000) return std::nullopt;
    for (quint32 i = 0; i < n; ++i) {
        Font ft;
        in >> b >> ft.points >> ft.bold >> ft.italic >> ft.underline;
        ft.face = str(b);
        p.fonts.push_back(ft);
    }
    in >> n;
    // A stream error stays set, so this also catches a file that broke off among the fonts.
    if (in.status() != QDataStream::Ok) return std::nullopt;
    // Reserves for at most 1,048,576 operations, so a damaged count cannot claim gigabytes; a
    // longer genuine list still loads, as the vector grows.
    p.ops.reserve(std::min<quint32>(n, 1u << 20));
    for (quint32 i = 0; i < n; ++i) {
        Op o;
        quint8 kind, align;
        qint32 x1, y1, x2, y2, pen, rx, ry, font;
        quint32 colour;
        in >> kind >> x1 >> y1 >> x2 >> y2 >> pen >> rx >> ry >> colour >> font >> align >> b;
        // Tested before the casts to the enums below. This relies on Image and Centre being the
        // highest values of theirs.
        if (in.status() != QDataStream::Ok || kind > Op::Image || align > quint8(Align::Centre))
            return std::nullopt;
        o.kind = Op::Kind(kind);
        o.x1 = x1, o.y1 = y1, o.x2 = x2, o.y2 = y2, o.pen = pen, o.rx = rx, o.ry = ry;
        o.colour = colour;
        o.font = font;
        o.align = Align(align);
        o.text = str(b);
        // Only text needs a font. A page of lines alone has an empty font list, and its operations
        // carry index 0.
        if (o.kind == Op::Text && (o.font < 0 || size_t(o.font) >= p.fonts.size())) return std::nullopt;
        p.ops.push_back(std::move(o));
    }
    return p;
}

}  // namespace rv::print
