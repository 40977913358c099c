#include "framework/browse.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "framework/settings.h"
#include "framework/routine_call.h"
#include "platform/dbf/list_orders.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"

namespace rv {

// --- the list model ------------------------------------------------------------------

class QvListModel : public QAbstractTableModel {
public:
    struct Row {
        dbf::OrderEntry e;
        std::vector<std::string> cells;
        std::optional<Rgb> colour;
    };

    explicit QvListModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(cols.size()); }

    QVariant data(const QModelIndex& i, int role) const override {
        if (!i.isValid() || i.row() >= int(rows.size())) return {};
        const Row& r = rows[size_t(i.row())];
        switch (role) {
            case Qt::DisplayRole:
                if (pictures.count(i.column())) return {};
                return toQ(r.cells[size_t(i.column())]);
            case Qt::DecorationRole: {
                auto p = pictures.find(i.column());
                if (p == pictures.end()) return {};
                auto icon = p->second.find(r.cells[size_t(i.column())]);
                return icon == p->second.end() ? QVariant() : QVariant(icon->second);
            }
            case Qt::BackgroundRole:
                if (r.colour) return QColor(r.colour->r, r.colour->g, r.colour->b);
                if (zebra) {
                    long long pos = topIndex + i.row();
                    return pos % 2 == 0 ? QColor(230, 230, 230) : QColor(odd.r, odd.g, odd.b);
                }
                return {};
            case Qt::TextAlignmentRole: {
                int j = size_t(i.column()) < justify.size() ? justify[size_t(i.column())] : 0;
                Qt::Alignment a = j == 1 ? Qt::AlignRight : j == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
                return QVariant::fromValue(int(a | Qt::AlignVCenter));
            }
            default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= int(headers.size())) return {};
        if (role == Qt::DisplayRole) return toQ(headers[size_t(section)]);
        if (role == Qt::ForegroundRole) return QColor(0, 0, 255);
        return {};
    }

    void reset(std::vector<Row> r, long long top) {
        beginResetModel();
        rows = std::move(r);
        topIndex = top;
        endResetModel();
    }

    std::vector<Row> rows;
    std::vector<ColumnText> cols;
    std::vector<std::string> headers;
    std::vector<int> justify;
    RowColourFn colour;
    std::map<int, std::map<std::string, QIcon>> pictures;  // by column
    bool zebra = false;
    Rgb odd{238, 243, 247};
    long long topIndex = 0;
};

// --- the page being read -----------------------------------------------------------------

namespace {

// While a list reads a page (the outermost PagePass): look-ups made once per
// key, the read brackets of the orders looked in held, the list's records
// read in stretches (Table::prefetch).
struct PageState {
    int depth = 0;
    std::map<std::string, std::string, std::less<>> memo;
    std::vector<dbf::Order*> held;
    std::vector<dbf::Table*> prefetched;
};

PageState& page() {
    static PageState p;
    return p;
}

class PagePass {
public:
    PagePass(dbf::Table& t, dbf::Order* o) {
        PageState& p = page();
        ++p.depth;
        if (std::find(p.prefetched.begin(), p.prefetched.end(), &t) == p.prefetched.end()) p.prefetched.push_back(&t);
        try {
            pageHoldsRead(o);
        } catch (...) {
            end();
            throw;
        }
    }
    ~PagePass() { end(); }
    PagePass(const PagePass&) = delete;
    PagePass& operator=(const PagePass&) = delete;

private:
    static void end() noexcept {
        PageState& p = page();
        if (--p.depth > 0) return;
        std::vector<dbf::Order*> held;
        std::vector<dbf::Table*> tables;
        held.swap(p.held);
        tables.swap(p.prefetched);
        p.memo.clear();
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            try {
                (*it)->endRead();
            } catch (...) {
                // A lock let go with an error is gone all the same.
            }
        }
        for (dbf::Table* t : tables) t->endPrefetch();
    }
};

}  // namespace

std::string pageLookup(std::string_view what, const std::string& key, const std::function<std::string()>& look) {
    PageState& p = page();
    if (p.depth == 0) return look();
    std::string k;
    k.reserve(what.size() + 1 + key.size());
    k.append(what).push_back('\x01');
    k += key;
    if (auto it = p.memo.find(k); it != p.memo.end()) return it->second;
    std::string v = look();
    p.memo.emplace(std::move(k), v);
    return v;
}

void pageHoldsRead(dbf::Order* o) {
    PageState& p = page();
    if (p.depth == 0 || !o || std::find(p.held.begin(), p.held.end(), o) != p.held.end()) return;
    o->beginRead();
    p.held.push_back(o);
}

// --- the list --------------------------------------------------------------------------

QvBrowse::QvBrowse(QWidget* parent, dbf::Table& t, dbf::Order* order)
    : QTableView(parent), t_(t), order_(order), model_(new QvListModel(this)) {
    if (!order_) {
        natural_ = std::make_unique<dbf::RecordOrder>(t_);
        order_ = natural_.get();
    }
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStyleSheet(
        "QHeaderView::section { background-color: rgb(230,230,230); color: rgb(0,0,255); }");
    horizontalHeader()->setHighlightSections(false);
    setShowGrid(true);
    setGridStyle(rt().QV_LINES ? Qt::SolidLine : Qt::DotLine);
    setProperty("rvField", true);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid()) return;
        setCurrentRowIndex(i.row());
        syncTable();
        if (onChoose) onChoose();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        if (logical + 1 < model_->columnCount()) keepColumnWidths();
    });
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (!i.isValid()) return;
        syncTable();
        moved();
    });
}

void QvBrowse::setColumns(const std::vector<QvColumn>& cols, const std::string& alias, AliasResolver others) {
    cols_ = cols;
    model_->cols.clear();
    model_->headers.clear();
    model_->justify.clear();
    for (const QvColumn& c : cols) {
        model_->cols.emplace_back(c, alias, others);
        model_->headers.push_back(c.header);
        model_->justify.push_back(c.justify);
    }
    refreshRows();
    if (!cols.empty()) horizontalHeader()->setStretchLastSection(true);
    sizeColumns(cols);
}

namespace {

// Widths an earlier version kept, per user, in an INI file of the user's
// configuration folder ("[General]", "<list>=120, 80, 45"): read for a list
// with none in the user's settings, which then keep them.
std::string formerListWidths(const std::string& list) {
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
    else return {};
    const std::optional<std::string> text = readHostFile(base + "/Rovavozi/listas.conf");
    if (!text) return {};
    bool general = false;
    std::size_t i = 0;
    while (i < text->size()) {
        std::size_t j = text->find('\n', i);
        if (j == std::string::npos) j = text->size();
        std::string line = text->substr(i, j - i);
        i = j + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            general = line == "[General]";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!general || eq == std::string::npos || alltrim(line.substr(0, eq)) != list) continue;
        std::string widths;
        for (char c : line.substr(eq + 1))
            if ((c >= '0' && c <= '9') || c == ',') widths += c;
        return widths;
    }
    return {};
}

// Set on a list whose widths the user changed by hand.
const char* const kWidthsChanged = "rvWidthsChanged";

std::string listWidthsKey(const QString& list) { return "list." + list.toStdString(); }

// The widths kept for a list ("120,80,45"), "" when none.
std::string keptListWidths(const QString& list) {
    try {
        std::string kept = privateSetting(listWidthsKey(list));
        if (kept.empty()) {
            kept = formerListWidths(list.toStdString());
            if (!kept.empty()) setPrivateSetting(listWidthsKey(list), kept);
        }
        return kept;
    } catch (const FileError&) {
        return {};
    }
}

}  // namespace

QvBrowse::~QvBrowse() {
    if (!property(kWidthsChanged).toBool()) return;
    std::string widths;
    // The last column takes the rest of the list: its width is not kept.
    for (int i = 0; i + 1 < model_->columnCount(); ++i) widths += (i ? "," : "") + std::to_string(columnWidth(i));
    try {
        setPrivateSetting(listWidthsKey(widthsKey_), widths);
    } catch (const std::exception&) {
        // Widths are a convenience: a list that cannot keep them still works.
    }
}

void QvBrowse::sizeColumns(const std::vector<QvColumn>& cols) {
    // A list is known by its table and its columns.
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QvColumn& c : cols) h.addData(QByteArray::fromStdString(c.expr + "\x01" + c.header + "\x02"));
    widthsKey_ = QString::fromStdString(upper(std::filesystem::path(t_.path()).stem().string())) + "_" +
                 QString::fromLatin1(h.result().toHex().left(12));

    // From the texts: the widest of the header, the rows read and the
    // field's width (a field's text keeps its full width, so rows not read
    // yet fit too); a given width in characters is a floor.
    sizing_ = true;
    const QFontMetrics fm(font());
    const QFontMetrics hm(horizontalHeader()->font());
    const int average = fm.averageCharWidth();
    for (size_t i = 0; i < cols.size(); ++i) {
        int px = std::max(hm.horizontalAdvance(toQ(cols[i].header)) + 16, (cols[i].width + 1) * average);
        for (const auto& row : model_->rows) {
            const std::string& cell = row.cells[i];
            px = std::max({px, fm.horizontalAdvance(toQ(cell)) + 12, int(std::min<size_t>(cell.size(), 60)) * average + 8});
        }
        setColumnWidth(int(i), px);
    }
    // Widths the user set by hand on this list.
    const QStringList kept = QString::fromStdString(keptListWidths(widthsKey_)).split(',');
    for (int i = 0; i < kept.size() && i + 1 < int(cols.size()); ++i)
        if (int w = kept[i].toInt(); w > 0) setColumnWidth(i, w);
    sizing_ = false;
}

void QvBrowse::keepColumnWidths() {
    if (sizing_ || widthsKey_.isEmpty()) return;
    // A drag resizes many times: the widths are written once, when the list closes.
    setProperty(kWidthsChanged, true);
}

void QvBrowse::setRowColour(RowColourFn f) {
    model_->colour = std::move(f);
    refreshRows();
}

void QvBrowse::setColumnPictures(int column, std::map<std::string, QIcon> icons) {
    model_->pictures[column] = std::move(icons);
    viewport()->update();
}

void QvBrowse::setZebra(bool on, Rgb odd) {
    model_->zebra = on;
    model_->odd = odd;
    viewport()->update();
}

void QvBrowse::setOrder(dbf::Order* order) {
    if (!order) {
        if (!natural_) natural_ = std::make_unique<dbf::RecordOrder>(t_);
        order = natural_.get();
    }
    order_ = order;
    goTop();
}

void QvBrowse::setRange(const std::string& low, const std::string& high) {
    low_ = low;
    high_ = high;
    if (held_) return;
    if (auto e = currentEntry(); e && inRange(e->key))
        fillAt(*e, currentRow());
    else
        goTop();
}

bool QvBrowse::inRange(const std::string& key) const {
    if (!low_.empty() && key.compare(0, low_.size(), low_) < 0) return false;
    if (!high_.empty() && key.compare(0, high_.size(), high_) > 0) return false;
    return true;
}

bool QvBrowse::visibleRecord(const dbf::OrderEntry& e) {
    if (!dbf::deletedHidden()) return true;
    t_.goToEntry(*order_, e.recno);
    return !t_.deleted();
}

bool QvBrowse::shown(const dbf::OrderEntry& e) {
    if (!t_.hasFilter()) return visibleRecord(e);
    t_.goTo(e.recno);
    if (dbf::deletedHidden() && t_.deleted()) return false;
    return t_.filter()(t_);
}

std::vector<dbf::OrderEntry> QvBrowse::collect(const dbf::OrderEntry& at, bool forward, int want, bool inclusive,
                                               int ahead) {
    std::vector<dbf::OrderEntry> out;
    if (!order_ || want <= 0) return out;
    PagePass pass(t_, order_);
    std::vector<dbf::OrderEntry> got;
    dbf::OrderEntry from = at;
    std::size_t ask = std::size_t(std::max(want, ahead));
    bool first = true;
    for (;;) {
        got.clear();
        std::uint64_t token = 0;
        if (!order_->readAhead(from, forward, ask, got, token)) {
            auto q = forward ? order_->next(from) : order_->prev(from);
            if (q) got.push_back(*q);
        }
        if (first && inclusive) got.insert(got.begin(), at);
        first = false;
        if (got.empty()) return out;
        std::vector<std::uint32_t> recnos;
        recnos.reserve(got.size());
        for (const auto& g : got) recnos.push_back(g.recno);
        t_.prefetch(std::move(recnos));
        for (const auto& g : got) {
            if (!inRange(g.key)) return out;
            if (shown(g)) {
                out.push_back(g);
                if (int(out.size()) >= want) return out;
            }
        }
        from = got.back();
        ask = std::min<std::size_t>(ask * 2, 256);
    }
}

std::optional<dbf::OrderEntry> QvBrowse::nextIn(const dbf::OrderEntry& at) {
    auto got = collect(at, true, 1);
    return got.empty() ? std::nullopt : std::optional<dbf::OrderEntry>(got.front());
}

std::optional<dbf::OrderEntry> QvBrowse::prevIn(const dbf::OrderEntry& at) {
    auto got = collect(at, false, 1);
    return got.empty() ? std::nullopt : std::optional<dbf::OrderEntry>(got.front());
}

std::optional<dbf::OrderEntry> QvBrowse::firstIn() {
    if (!order_) return std::nullopt;
    PagePass pass(t_, order_);
    auto e = low_.empty() ? order_->first() : order_->seek(low_);
    if (!e || !inRange(e->key)) return std::nullopt;
    // The page that follows is read with it.
    auto got = collect(*e, true, 1, /*inclusive=*/true, visible_);
    return got.empty() ? std::nullopt : std::optional<dbf::OrderEntry>(got.front());
}

std::optional<dbf::OrderEntry> QvBrowse::lastIn() {
    if (!order_) return std::nullopt;
    PagePass pass(t_, order_);
    auto e = high_.empty() ? order_->last() : order_->seekLast(high_);
    if (!e || !inRange(e->key)) return std::nullopt;
    auto got = collect(*e, false, 1, /*inclusive=*/true, visible_);
    return got.empty() ? std::nullopt : std::optional<dbf::OrderEntry>(got.front());
}

void QvBrowse::fillAt(std::optional<dbf::OrderEntry> e, int row) {
    // One pass over the page: its entries and records read ahead together,
    // each look-up of the columns made once, the current record left from
    // what was read.
    PagePass pass(t_, order_);
    std::vector<QvListModel::Row> rows;
    long long top = 0;
    if (e && order_) {
        t_.prefetch({e->recno});
        std::vector<dbf::OrderEntry> before = collect(*e, false, row);
        std::vector<dbf::OrderEntry> after = collect(*e, true, visible_ - 1 - int(before.size()));
        if (int(before.size() + after.size()) + 1 < visible_) {
            auto more = collect(before.empty() ? *e : before.back(), false,
                                visible_ - 1 - int(before.size() + after.size()));
            before.insert(before.end(), more.begin(), more.end());
        }
        std::vector<dbf::OrderEntry> all(before.rbegin(), before.rend());
        all.push_back(*e);
        all.insert(all.end(), after.begin(), after.end());
        row = int(before.size());
        top = model_->topIndex;
        for (const auto& x : all) {
            QvListModel::Row r;
            r.e = x;
            t_.goToEntry(*order_, x.recno);
            for (const ColumnText& c : model_->cols) r.cells.push_back(c(t_));
            if (model_->colour) r.colour = model_->colour(t_);
            rows.push_back(std::move(r));
        }
    }
    filling_ = true;
    model_->reset(std::move(rows), top);
    filling_ = false;
    setCurrentRowIndex(model_->rows.empty() ? -1 : row);
    syncTable();
}

void QvBrowse::setCurrentRowIndex(int row) {
    if (row < 0 || row >= int(model_->rows.size())) return;
    selectionModel()->setCurrentIndex(model_->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int QvBrowse::currentRow() const {
    QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : 0;
}

bool QvBrowse::empty() const { return model_->rows.empty(); }

std::optional<dbf::OrderEntry> QvBrowse::currentEntry() const {
    QModelIndex i = currentIndex();
    if (!i.isValid() || i.row() >= int(model_->rows.size())) return std::nullopt;
    return model_->rows[size_t(i.row())].e;
}

std::vector<std::string> QvBrowse::shownRows() const {
    std::vector<std::string> out;
    for (const auto& r : model_->rows) {
        std::string s;
        for (size_t i = 0; i < r.cells.size(); ++i) s += (i ? " | " : "") + r.cells[i];
        out.push_back(s);
    }
    return out;
}

void QvBrowse::syncTable() {
    if (auto e = currentEntry()) {
        t_.goToEntry(*order_, e->recno);
    } else if (order_) {
        // An empty list leaves the table past its last record.
        t_.goTo(t_.recCount() + 1);
    }
}

void QvBrowse::moved() {
    if (onMove) onMove();
}

bool QvBrowse::goTop() {
    model_->topIndex = 0;
    fillAt(firstIn(), 0);
    moved();
    return !empty();
}

bool QvBrowse::goBottom() {
    model_->topIndex = 0;
    fillAt(lastIn(), visible_ - 1);
    moved();
    return !empty();
}

bool QvBrowse::seekNear(const std::string& key) {
    // Only the page it lands on is read (with the entry found).
    PagePass pass(t_, order_);
    std::optional<dbf::OrderEntry> e;
    if (order_) {
        e = order_->seek(key);
        if (e && !inRange(e->key)) {
            if (!low_.empty() && e->key.compare(0, low_.size(), low_) < 0)
                e = firstIn();
            else
                e = prevIn(*e);
        } else if (e) {
            auto got = collect(*e, true, 1, /*inclusive=*/true, visible_);
            e = got.empty() ? prevIn(*e) : std::optional<dbf::OrderEntry>(got.front());
        } else {
            e = lastIn();
        }
    }
    model_->topIndex = 0;
    fillAt(e, 0);
    moved();
    return !empty();
}

bool QvBrowse::goToEntry(const dbf::OrderEntry& e) {
    if (!inRange(e.key)) return false;
    PagePass pass(t_, order_);
    auto got = collect(e, true, 1, /*inclusive=*/true, visible_);
    if (got.empty() || got.front().recno != e.recno || got.front().key != e.key) return false;
    model_->topIndex = 0;
    fillAt(e, 0);
    moved();
    return true;
}

void QvBrowse::moveBy(int n) {
    if (empty()) return;
    int row = currentRow();
    int target = row + n;
    int count = int(model_->rows.size());
    if (target >= 0 && target < count) {
        setCurrentRowIndex(target);
        syncTable();
        moved();
        return;
    }
    // Walk from the window's edge and refill, in one pass over the order.
    PagePass pass(t_, order_);
    dbf::OrderEntry at;
    int steps = 0;
    if (target >= count) {
        at = model_->rows.back().e;
        auto got = collect(at, true, target - (count - 1));
        steps = int(got.size());
        if (!got.empty()) at = got.back();
        model_->topIndex += steps + (count - 1) - (visible_ - 1);
        fillAt(at, visible_ - 1);
    } else {
        at = model_->rows.front().e;
        auto got = collect(at, false, -target);
        steps = int(got.size());
        if (!got.empty()) at = got.back();
        model_->topIndex -= steps;
        fillAt(at, 0);
    }
    moved();
}

void QvBrowse::refreshRows() {
    if (held_) return;
    PagePass pass(t_, order_);
    auto e = currentEntry();
    int row = currentRow();
    if (e && order_) {
        // The record may have moved or gone: seek it again by its key.
        if (!inRange(e->key) || !shown(*e)) e = std::nullopt;
    }
    if (e)
        fillAt(e, row);
    else
        fillAt(firstIn(), 0);
}

namespace {

// The first field of an order's key ("LOC" of "loc+DES+..."), upper case.
std::string leadingField(const dbf::Order* o) {
    if (!o) return {};
    const std::string k = o->keyExpression();
    std::string lead = k.substr(0, k.find('+'));
    for (char& c : lead) c = char(std::toupper(static_cast<unsigned char>(c)));
    return lead;
}

}  // namespace

void QvBrowse::followTable() {
    dbf::Order* previous = order_;
    dbf::Order* o = t_.controllingOrder();
    if (o != order_ && (o || order_ != natural_.get())) {
        if (!o) {
            if (!natural_) natural_ = std::make_unique<dbf::RecordOrder>(t_);
            o = natural_.get();
        }
        order_ = o;
    }
    // A range over the same leading field (the location) is kept; another
    // order drops it.
    if (leadingField(order_) != leadingField(previous)) low_.clear(), high_.clear();
    if (t_.eof() || t_.bof()) {
        goBottom();
        return;
    }
    const dbf::OrderEntry e{t_.currentKey(), t_.recNo()};
    if (!inRange(e.key)) {
        // Past the range's end: its last rows.
        if (!high_.empty() && e.key.compare(0, high_.size(), high_) > 0) goBottom();
        else goTop();
        return;
    }
    if (!goToEntry(e)) refreshRows();
}

void QvBrowse::keyPressEvent(QKeyEvent* ev) {
    switch (ev->key()) {
        case Qt::Key_Down: moveBy(1); return;
        case Qt::Key_Up: moveBy(-1); return;
        case Qt::Key_PageDown: moveBy(currentRow() < int(model_->rows.size()) - 1 ? int(model_->rows.size()) - 1 - currentRow() : visible_); return;
        case Qt::Key_PageUp: moveBy(currentRow() > 0 ? -currentRow() : -visible_); return;
        case Qt::Key_Home: goTop(); return;
        case Qt::Key_End: goBottom(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            syncTable();
            if (onChoose) {
                onChoose();
                return;
            }
            break;
        default: break;
    }
    QTableView::keyPressEvent(ev);
}

void QvBrowse::wheelEvent(QWheelEvent* e) {
    int d = e->angleDelta().y();
    if (d == 0) return;
    moveBy(d > 0 ? -3 : 3);
    e->accept();
}

void QvBrowse::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    int h = verticalHeader()->defaultSectionSize();
    int v = std::max(1, viewport()->height() / std::max(1, h));
    if (v != visible_) {
        visible_ = v;
        if (!filling_) refreshRows();
    }
}

// --- range keepers ------------------------------------------------------------------------


namespace {

// Enter and Esc of a dialog that holds a screen's own browse.
class RangeKeys : public QObject {
public:
    RangeKeys(QDialog* dlg, std::string action) : QObject(dlg), action_(std::move(action)), dlg_(dlg) {
        setObjectName("rvRangeKeys");
    }
    std::string action_;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (qobject_cast<QAbstractButton*>(QApplication::focusWidget())) return false;
            rt().RET_VAL = 1;
            if (!alltrim(action_).empty()) runRoutineText(action_);
            if (dlg_) dlg_->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            rt().RET_VAL = 0;
            if (dlg_) dlg_->done(QDialog::Rejected);
            return true;
        }
        return false;
    }

private:
    QPointer<QDialog> dlg_;
};

void bindRangeKeys(QDialog* dlg, QvBrowse* browse, const std::string& action) {
    if (!dlg) return;
    auto* keys = dynamic_cast<RangeKeys*>(dlg->findChild<QObject*>("rvRangeKeys", Qt::FindDirectChildrenOnly));
    if (!keys) {
        keys = new RangeKeys(dlg, action);
        dlg->installEventFilter(keys);
        if (browse) browse->installEventFilter(keys);
    }
    keys->action_ = action;
    if (browse) browse->onChoose = nullptr;
}

}  // namespace

void QV_FILTR1(const std::string& keyExpr, const std::string& low, const std::string& high, QDialog* dlg,
               QvBrowse* browse, const std::string& action, const std::string& alias, bool tall) {
    (void)tall;
    if (!alltrim(alias).empty()) rt().areas.select(alltrim(alias));
    std::string act = alltrim(action);
    if (!act.empty() && act.back() != ')') act += "()";
    bindRangeKeys(dlg, browse, act);
    if (!browse) return;
    if (alltrim(keyExpr).empty())
        browse->setRange({}, {});
    else
        browse->setRange(low, high);
}

void QV_FILTR9(const std::string& keyExpr, const std::string& low, const std::string& high, int rows,
               QvBrowse* browse, QDialog* dlg, const std::string& action, const std::string& alias) {
    (void)rows;
    if (!alltrim(alias).empty()) rt().areas.select(alltrim(alias));
    bindRangeKeys(dlg, browse, alltrim(action));
    QV_FILTR1P(keyExpr, low, high, browse);
}

void QV_FILTR1P(const std::string& keyExpr, const std::string& low, const std::string& high, QvBrowse* browse) {
    if (!browse) return;
    if (alltrim(keyExpr).empty())
        browse->setRange({}, {});
    else
        browse->setRange(low, high + "99");
}

QvBrowse* currentAreaBrowse() {
    QWidget* front = QApplication::activeModalWidget();
    const dbf::Table* t = rt().areas.table();
    if (!front || !t) return nullptr;
    for (QvBrowse* b : front->findChildren<QvBrowse*>())
        if (&b->table() == t) return b;
    return nullptr;
}

}  // namespace rv
