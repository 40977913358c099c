#include "framework/qvedit.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "platform/dbf/table.h"
#include "platform/expr/expr.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

namespace {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void place(QWidget* w, const layout::Box& b) {
    layout::PxRect r = layout::toPixels(b);
    w->setGeometry(r.x, r.y, r.w, r.h);
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// The value of a field of the table's current record for the evaluator.
std::optional<expr::Value> fieldValue(const dbf::Table& t, std::string_view name) {
    int i = t.fieldIndex(name);
    if (i < 0) return std::nullopt;
    const dbf::FieldDef& f = t.field(i);
    switch (f.type) {
        case 'N': {
            std::string s = t.getNumber(i);
            return expr::Value::ofNumber(expr::valOf(s), f.length, f.decimals);
        }
        case 'D': return expr::Value::ofDate(t.getDateKey(i));
        case 'L': return expr::Value::ofLogical(t.getLogical(i));
        case 'M': return expr::Value::ofText(t.getMemo(i));
        default: return expr::Value::ofText(t.getText(i));
    }
}

class RowFields : public expr::FieldSource {
public:
    RowFields(const dbf::Table& t, const std::string& alias, const AliasResolver& others)
        : t_(t), alias_(alias), others_(others) {}
    std::optional<expr::Value> field(std::string_view alias, std::string_view name) const override {
        if (alias.empty() || (!alias_.empty() && iequals(alias, alias_))) return fieldValue(t_, name);
        if (!others_) return std::nullopt;
        const dbf::Table* o = others_(alias);
        if (!o) return std::nullopt;
        return fieldValue(*o, name);
    }

private:
    const dbf::Table& t_;
    const std::string& alias_;
    const AliasResolver& others_;
};

std::string textOf(const expr::Value& v) {
    switch (v.type) {
        case expr::Type::Number:
            if (v.width > 0) return expr::strOf(v.number, v.width, std::max(v.decimals, 0));
            return expr::strOf(v.number, 10, v.number == static_cast<long long>(v.number) ? 0 : 2);
        case expr::Type::Date: {
            const std::string& k = v.text;
            if (k.size() != 8 || k == "        ") return "  /  /    ";
            return k.substr(6, 2) + "/" + k.substr(4, 2) + "/" + k.substr(0, 4);
        }
        case expr::Type::Logical: return v.logical ? ".T." : ".F.";
        default: return v.text;
    }
}

}  // namespace

// --- column texts ------------------------------------------------------------------

struct ColumnText::Impl {
    std::optional<expr::Expression> e;
    std::function<std::string(const dbf::Table&)> fn;
    std::string alias;
    AliasResolver others;
};

ColumnText::ColumnText(const QvColumn& c, std::string alias, AliasResolver others) : d_(std::make_shared<Impl>()) {
    d_->fn = c.fn;
    d_->alias = std::move(alias);
    d_->others = std::move(others);
    if (!c.fn) {
        try {
            d_->e = expr::Expression::compile(c.expr);
        } catch (const expr::ExprError&) {
        }
    }
}

bool ColumnText::ok() const { return d_->fn || d_->e; }

std::string ColumnText::operator()(const dbf::Table& t) const {
    if (d_->fn) return d_->fn(t);
    if (!d_->e) return {};
    try {
        RowFields f(t, d_->alias, d_->others);
        return textOf(d_->e->eval(f));
    } catch (const expr::ExprError&) {
        return {};
    }
}

RowColourFn rowColourOf(const std::string& expression, std::string alias, AliasResolver others) {
    if (trim(expression).empty()) return {};
    std::shared_ptr<expr::Expression> e;
    try {
        e = std::make_shared<expr::Expression>(expr::Expression::compile(expression));
    } catch (const expr::ExprError&) {
        return {};
    }
    return [e, alias, others](const dbf::Table& t) -> std::optional<Rgb> {
        try {
            RowFields f(t, alias, others);
            expr::Value v = e->eval(f);
            if (v.type != expr::Type::Number || v.number <= 0) return std::nullopt;
            auto n = static_cast<long long>(v.number);
            return Rgb{int(n & 255), int((n >> 8) & 255), int((n >> 16) & 255)};
        } catch (const expr::ExprError&) {
            return std::nullopt;
        }
    };
}

// --- the order in memory ----------------------------------------------------------

EntryOrder::EntryOrder(const dbf::Order& base, std::vector<dbf::OrderEntry> entries)
    : base_(&base), expr_(base.keyExpression()), size_(base.keySize()), entries_(std::move(entries)) {}

std::string EntryOrder::keyOf(const dbf::Table& t, bool* included) const { return base_->keyOf(t, included); }

std::vector<dbf::OrderEntry>::iterator EntryOrder::lower(const std::string& key, std::uint32_t recno) {
    return std::lower_bound(entries_.begin(), entries_.end(), std::make_pair(key, recno),
                            [](const dbf::OrderEntry& a, const std::pair<std::string, std::uint32_t>& b) {
                                int c = a.key.compare(b.first);
                                return c < 0 || (c == 0 && a.recno < b.second);
                            });
}

void EntryOrder::insert(const std::string& key, std::uint32_t recno) {
    // Only records already in the search follow their new keys.
    (void)key;
    (void)recno;
}

void EntryOrder::remove(const std::string& key, std::uint32_t recno) {
    auto it = lower(key, recno);
    if (it != entries_.end() && it->key == key && it->recno == recno) entries_.erase(it);
}

std::optional<dbf::OrderEntry> EntryOrder::first() {
    if (entries_.empty()) return std::nullopt;
    return entries_.front();
}
std::optional<dbf::OrderEntry> EntryOrder::last() {
    if (entries_.empty()) return std::nullopt;
    return entries_.back();
}
std::optional<dbf::OrderEntry> EntryOrder::next(const dbf::OrderEntry& at) {
    auto it = std::upper_bound(entries_.begin(), entries_.end(), at, [](const dbf::OrderEntry& a, const dbf::OrderEntry& b) {
        int c = a.key.compare(b.key);
        return c < 0 || (c == 0 && a.recno < b.recno);
    });
    if (it == entries_.end()) return std::nullopt;
    return *it;
}
std::optional<dbf::OrderEntry> EntryOrder::prev(const dbf::OrderEntry& at) {
    auto it = lower(at.key, at.recno);
    if (it == entries_.begin()) return std::nullopt;
    return *(it - 1);
}
std::optional<dbf::OrderEntry> EntryOrder::seek(const std::string& key) {
    auto it = std::find_if(std::lower_bound(entries_.begin(), entries_.end(), key,
                                            [&](const dbf::OrderEntry& a, const std::string& k) {
                                                return a.key.compare(0, k.size(), k) < 0;
                                            }),
                           entries_.end(), [](const dbf::OrderEntry&) { return true; });
    if (it == entries_.end()) return std::nullopt;
    return *it;
}
std::optional<dbf::OrderEntry> EntryOrder::seekLast(const std::string& key) {
    auto it = std::upper_bound(entries_.begin(), entries_.end(), key, [&](const std::string& k, const dbf::OrderEntry& a) {
        return a.key.compare(0, k.size(), k) > 0;
    });
    if (it == entries_.begin()) return std::nullopt;
    return *(it - 1);
}

// --- the record order ------------------------------------------------------------

namespace {
std::string recKey(std::uint32_t n) {
    std::string s = std::to_string(n);
    return std::string(s.size() < 10 ? 10 - s.size() : 0, '0') + s;
}
}  // namespace

std::string RecordOrder::keyOf(const dbf::Table& t, bool* included) const {
    if (included) *included = true;
    return recKey(t.recNo());
}
std::optional<dbf::OrderEntry> RecordOrder::first() {
    if (t_.recCount() == 0) return std::nullopt;
    return dbf::OrderEntry{recKey(1), 1};
}
std::optional<dbf::OrderEntry> RecordOrder::last() {
    std::uint32_t n = t_.recCount();
    if (n == 0) return std::nullopt;
    return dbf::OrderEntry{recKey(n), n};
}
std::optional<dbf::OrderEntry> RecordOrder::next(const dbf::OrderEntry& at) {
    if (at.recno >= t_.recCount()) return std::nullopt;
    return dbf::OrderEntry{recKey(at.recno + 1), at.recno + 1};
}
std::optional<dbf::OrderEntry> RecordOrder::prev(const dbf::OrderEntry& at) {
    if (at.recno <= 1) return std::nullopt;
    std::uint32_t n = std::min(at.recno - 1, t_.recCount());
    if (n == 0) return std::nullopt;
    return dbf::OrderEntry{recKey(n), n};
}
std::optional<dbf::OrderEntry> RecordOrder::seek(const std::string& key) {
    // Keys grow with the record number: the first one from `key` on.
    std::uint32_t lo = 1, hi = t_.recCount() + 1;
    while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        if (recKey(mid).compare(0, key.size(), key) < 0) lo = mid + 1;
        else hi = mid;
    }
    if (lo > t_.recCount()) return std::nullopt;
    return dbf::OrderEntry{recKey(lo), lo};
}
std::optional<dbf::OrderEntry> RecordOrder::seekLast(const std::string& key) {
    std::uint32_t lo = 1, hi = t_.recCount() + 1;
    while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        if (recKey(mid).compare(0, key.size(), key) <= 0) lo = mid + 1;
        else hi = mid;
    }
    if (lo <= 1) return std::nullopt;
    return dbf::OrderEntry{recKey(lo - 1), lo - 1};
}

std::vector<dbf::OrderEntry> anywhereMatches(dbf::Table& t, dbf::Order& order, const std::string& text,
                                             const std::string& low, const std::string& high) {
    std::vector<dbf::OrderEntry> out;
    const std::string needle = trim(text);
    order.beginRead();
    try {
        std::optional<dbf::OrderEntry> e = low.empty() ? order.first() : order.seek(low);
        for (; e; e = order.next(*e)) {
            if (!high.empty() && e->key.compare(0, high.size(), high) > 0) break;
            // The text followed by at least one more character of the key.
            size_t p = e->key.find(needle);
            bool hit = false;
            while (p != std::string::npos) {
                if (p + needle.size() < e->key.size()) {
                    hit = true;
                    break;
                }
                p = e->key.find(needle, p + 1);
            }
            if (!hit) continue;
            if (dbf::deletedHidden()) {
                t.goTo(e->recno);
                if (t.deleted()) continue;
            }
            out.push_back(*e);
        }
    } catch (...) {
        order.endRead();
        throw;
    }
    order.endRead();
    return out;
}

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
            case Qt::DisplayRole: return toQ(r.cells[size_t(i.column())]);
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
    bool zebra = false;
    Rgb odd{238, 243, 247};
    long long topIndex = 0;
};

// --- the list --------------------------------------------------------------------------

QvBrowse::QvBrowse(QWidget* parent, dbf::Table& t, dbf::Order* order)
    : QTableView(parent), t_(t), order_(order), model_(new QvListModel(this)) {
    if (!order_) {
        natural_ = std::make_unique<RecordOrder>(t_);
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
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (!i.isValid()) return;
        syncTable();
        moved();
    });
}

QvBrowse::~QvBrowse() = default;

void QvBrowse::setColumns(const std::vector<QvColumn>& cols, const std::string& alias, AliasResolver others) {
    model_->cols.clear();
    model_->headers.clear();
    model_->justify.clear();
    for (const QvColumn& c : cols) {
        model_->cols.emplace_back(c, alias, others);
        model_->headers.push_back(c.header);
        model_->justify.push_back(c.justify);
    }
    refreshRows();
    QFontMetrics fm(font());
    for (size_t i = 0; i < cols.size(); ++i) {
        if (cols[i].width > 0) setColumnWidth(int(i), (cols[i].width + 1) * fm.averageCharWidth());
    }
    if (!cols.empty()) horizontalHeader()->setStretchLastSection(true);
}

void QvBrowse::setRowColour(RowColourFn f) {
    model_->colour = std::move(f);
    refreshRows();
}

void QvBrowse::setZebra(bool on, Rgb odd) {
    model_->zebra = on;
    model_->odd = odd;
    viewport()->update();
}

void QvBrowse::setOrder(dbf::Order* order) {
    if (!order) {
        if (!natural_) natural_ = std::make_unique<RecordOrder>(t_);
        order = natural_.get();
    }
    order_ = order;
    goTop();
}

void QvBrowse::setRange(const std::string& low, const std::string& high) {
    low_ = low;
    high_ = high;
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
    t_.goTo(e.recno);
    return !t_.deleted();
}

std::optional<dbf::OrderEntry> QvBrowse::nextIn(const dbf::OrderEntry& at) {
    if (!order_) return std::nullopt;
    for (auto e = order_->next(at); e; e = order_->next(*e)) {
        if (!inRange(e->key)) return std::nullopt;
        if (visibleRecord(*e)) return e;
    }
    return std::nullopt;
}

std::optional<dbf::OrderEntry> QvBrowse::prevIn(const dbf::OrderEntry& at) {
    if (!order_) return std::nullopt;
    for (auto e = order_->prev(at); e; e = order_->prev(*e)) {
        if (!inRange(e->key)) return std::nullopt;
        if (visibleRecord(*e)) return e;
    }
    return std::nullopt;
}

std::optional<dbf::OrderEntry> QvBrowse::firstIn() {
    if (!order_) return std::nullopt;
    auto e = low_.empty() ? order_->first() : order_->seek(low_);
    if (!e || !inRange(e->key)) return std::nullopt;
    if (visibleRecord(*e)) return e;
    return nextIn(*e);
}

std::optional<dbf::OrderEntry> QvBrowse::lastIn() {
    if (!order_) return std::nullopt;
    auto e = high_.empty() ? order_->last() : order_->seekLast(high_);
    if (!e || !inRange(e->key)) return std::nullopt;
    if (visibleRecord(*e)) return e;
    return prevIn(*e);
}

void QvBrowse::fillAt(std::optional<dbf::OrderEntry> e, int row) {
    std::vector<QvListModel::Row> rows;
    long long top = 0;
    if (e && order_) {
        order_->beginRead();
        try {
            std::vector<dbf::OrderEntry> before, after;
            for (auto p = *e; int(before.size()) < row;) {
                auto q = prevIn(p);
                if (!q) break;
                before.push_back(*q);
                p = *q;
            }
            for (auto p = *e; int(before.size() + after.size()) + 1 < visible_;) {
                auto q = nextIn(p);
                if (!q) break;
                after.push_back(*q);
                p = *q;
            }
            for (auto p = before.empty() ? *e : before.back(); int(before.size() + after.size()) + 1 < visible_;) {
                auto q = prevIn(p);
                if (!q) break;
                before.push_back(*q);
                p = *q;
            }
            std::vector<dbf::OrderEntry> all(before.rbegin(), before.rend());
            all.push_back(*e);
            all.insert(all.end(), after.begin(), after.end());
            row = int(before.size());
            top = model_->topIndex;
            for (const auto& x : all) {
                QvListModel::Row r;
                r.e = x;
                t_.goTo(x.recno);
                for (const ColumnText& c : model_->cols) r.cells.push_back(c(t_));
                if (model_->colour) r.colour = model_->colour(t_);
                rows.push_back(std::move(r));
            }
        } catch (...) {
            order_->endRead();
            throw;
        }
        order_->endRead();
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
        t_.goTo(e->recno);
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
    std::optional<dbf::OrderEntry> e;
    if (order_) {
        order_->beginRead();
        e = order_->seek(key);
        order_->endRead();
        if (e && !inRange(e->key)) {
            if (!low_.empty() && e->key.compare(0, low_.size(), low_) < 0)
                e = firstIn();
            else
                e = prevIn(*e);
        } else if (e && !visibleRecord(*e)) {
            auto n = nextIn(*e);
            e = n ? n : prevIn(*e);
        } else if (!e) {
            e = lastIn();
        }
    }
    model_->topIndex = 0;
    fillAt(e, 0);
    moved();
    return !empty();
}

bool QvBrowse::goToEntry(const dbf::OrderEntry& e) {
    if (!inRange(e.key) || !visibleRecord(e)) return false;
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
    // Walk from the window's edge and refill.
    dbf::OrderEntry at;
    int steps = 0;
    if (target >= count) {
        at = model_->rows.back().e;
        int want = target - (count - 1);
        while (steps < want) {
            auto q = nextIn(at);
            if (!q) break;
            at = *q;
            ++steps;
        }
        model_->topIndex += steps + (count - 1) - (visible_ - 1);
        fillAt(at, visible_ - 1);
    } else {
        at = model_->rows.front().e;
        int want = -target;
        while (steps < want) {
            auto q = prevIn(at);
            if (!q) break;
            at = *q;
            ++steps;
        }
        model_->topIndex -= steps;
        fillAt(at, 0);
    }
    moved();
}

void QvBrowse::refreshRows() {
    auto e = currentEntry();
    int row = currentRow();
    if (e && order_) {
        // The record may have moved or gone: seek it again by its key.
        if (!inRange(e->key) || !visibleRecord(*e)) e = std::nullopt;
    }
    if (e)
        fillAt(e, row);
    else
        fillAt(firstIn(), 0);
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

// --- QVEDIT ------------------------------------------------------------------------------

QvEditWindow qveditWindow(const QvEditArgs& a) {
    QvEditWindow w;
    int type = a.type;
    if (type == 0) type = (a.layout == 10 || a.layout == 11) ? 10 : 5;
    if (type > 900) {
        w.fromLast = true;
        type = type == 999 ? 10 : type - 900;
    }
    w.type = type;
    bool narrowLayout = a.layout != 12 && a.layout != 15 && a.layout != 22;
    if (narrowLayout && (type == 5 || (type == 55 && a.layout < 10))) {
        w.left = 23;
        w.right = 69;
    }
    if (a.rightCol > 0) w.right = a.rightCol;
    if (a.rightCol < 0) {
        w.top = -a.rightCol;
        w.bottom = w.top + 9;
        w.left = 1;
        w.right = 65;
    }
    if (a.tall) w.bottom = 34;
    return w;
}

int qveditEscCode(int layout) {
    switch (layout) {
        case 3: case 4: case 8:
        case 11: case 12: case 14: case 15: case 18: case 22: return 2;
        default: return 0;
    }
}

int qveditCloseCode(int layout) {
    switch (layout) {
        case 3: case 4: case 8:
        case 11: case 12: case 14: case 15: case 18: case 22: return 2;
        default: return 0;
    }
}

std::string qveditScopeKey(const QvEditArgs& a) {
    if (a.scope == "@") return {};
    std::string k = a.scope;
    if (a.scope2 != "@") {
        if (a.scope2.size() == 10 && a.scope2[2] == '/' && a.scope2[5] == '/' && isValidDate(a.scope2))
            k += dateToKey(a.scope2);
        else
            k += a.scope2;
    }
    return k;
}

namespace {

struct ButtonDef {
    std::string caption;
    int code;
    double width;
    bool copiesSearch = false;
};

std::vector<ButtonDef> layoutButtons(const QvEditArgs& a) {
    const std::string& ex = a.exitCaption;
    double exw = ex.size() > 9 ? 48 : 40;
    const std::string pq = "&Pesq.Qualquer Posição"_cp;
    switch (a.layout) {
        case 2: return {{"&OK", 1, 40}, {ex, 0, exw}};
        case 3: return {{"&Selecionar", 1, 44}, {"&OK", 1, 40}, {ex, 2, exw}};
        case 4: return {{"&Selecionar", 1, 44}, {"&Novo", 0, 40, true}, {ex, 2, exw}};
        case 14: return {{"&Excluir", 1, 40}, {"&Novo", 0, 40, true}, {ex, 2, exw}};
        case 5: return {{"&Selecionar", 1, 44}, {ex, 0, exw}};
        case 6: return {{ex, 1, exw}};
        case 7: return {{"&Consultar", 1, 40}, {ex, 0, exw}};
        case 8: return {{"&Selecionar", 1, 42}, {"&Novo", 0, 26, true}, {"&Alterar", 3, 30}, {ex, 2, exw}};
        case 18: return {{"&Excluir", 1, 42}, {"&Novo", 0, 26, true}, {"&Alterar", 3, 30}, {ex, 2, exw}};
        case 9: return {{"&Baixar", 1, 40}, {"&Receber Sem Custo+Recibo", 2, 110}, {ex, 0, exw}};
        case 10: return {{"&Selecionar", 1, 42}, {pq, 4, 90, true}, {ex, 2, exw}};
        case 11: return {{"&Selecionar", 1, 42}, {"&Novo", 0, 40, true}, {pq, 4, 90, true}, {ex, 2, exw}};
        case 12:
            return {{"&Selecionar", 1, 42}, {"&Novo", 0, 28, true}, {"&Alterar", 3, 38},
                    {pq, 4, 86, true}, {ex, 2, exw}};
        case 15: return {{"&Alterar", 1, 44}, {"&OK", 0, 44}, {ex, 2, exw}};
        case 22:
            return {{"&Consultar", 1, 42}, {"&Novo", 0, 28, true}, {"&Alterar", 3, 38}, {"&QQ", 4, 17, true},
                    {a.caption5, 5, 28, true}, {a.caption6, 6, 31, true}, {ex, 2, exw}};
        default: return {{"&OK", 1, 40}};
    }
}

// The list window: Enter chooses, Esc and closing give the layout's codes.
class QvEditDialog : public HouseDialog {
public:
    QvEditDialog(const std::string& title, double r1, double c1, double r2, double c2)
        : HouseDialog(title, r1, c1, r2, c2, rt().OTELAO) {}

    int code = 0;
    int escCode = 0;
    int closeCode = 0;
    bool decided = false;
    std::function<void()> onEnter;

    void finish(int c) {
        code = c;
        decided = true;
        done(QDialog::Accepted);
    }

    void reject() override {
        if (!decided) code = closeCode;
        decided = true;
        QDialog::reject();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            finish(escCode);
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (auto* b = qobject_cast<QAbstractButton*>(focusWidget())) {
                b->click();
                return;
            }
            if (onEnter) onEnter();
            return;
        }
        HouseDialog::keyPressEvent(e);
    }
};

// Keys of the search box that belong to the list.
class SearchKeys : public QObject {
public:
    SearchKeys(QObject* parent, QvBrowse* list) : QObject(parent), list_(list) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            switch (k->key()) {
                case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
                    QApplication::sendEvent(list_, e);
                    return true;
                default: break;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QvBrowse* list_;
};

// Tab out of the code box runs its look-up (which may keep the focus).
class CodeKeys : public QObject {
public:
    CodeKeys(QObject* parent, std::function<bool()> lookUp) : QObject(parent), lookUp_(std::move(lookUp)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) return !lookUp_();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool()> lookUp_;
};

void placeButtons(QWidget* dlg, const std::vector<ButtonDef>& defs, double row, double listRightUnits,
                  const std::function<void(const ButtonDef&)>& act) {
    // Buttons side by side from the left, 4 units apart, centred under the list.
    double total = 0;
    for (const auto& b : defs) total += b.width + 4;
    total -= 4;
    double x = std::max(2.0, (listRightUnits - total) / 2);
    for (const auto& b : defs) {
        auto* btn = houseButton(dlg, row, x / 5.25, b.caption, [b, act] { act(b); }, b.width, 12);
        btn->setAutoDefault(false);
        btn->setDefault(false);
        x += b.width + 4;
    }
}

bool hasMarker(const std::string& folder, const std::string& name) {
    return !folder.empty() && !findInFolder(folder, name).empty();
}

}  // namespace

int QVEDIT(const QvEditArgs& in) {
    dbf::Table* t = rt().areas.table();
    if (!t) {
        rt().RET_VAL = 0;
        return 0;
    }
    QvEditArgs a = in;
    if (a.alias.empty()) a.alias = rt().areas.alias(rt().areas.current());
    return QVEDIT(*t, a);
}

int QVEDIT(dbf::Table& t, const QvEditArgs& in) {
    Runtime& r = rt();
    QvEditArgs a = in;
    if (!a.others) a.others = [](std::string_view alias) -> const dbf::Table* { return rt().areas.byAlias(alias); };
    std::unique_ptr<RecordOrder> natural;
    dbf::Order* order = a.order ? a.order : t.controllingOrder();
    if (!order) {
        natural = std::make_unique<RecordOrder>(t);
        order = natural.get();
    }
    const QvEditWindow w = qveditWindow(a);
    const std::string scopeKey = qveditScopeKey(a);
    const bool ranged = !scopeKey.empty() && a.scopeExpr != "@";

    // Scope that no key starts with: no window.
    if (ranged) {
        std::optional<dbf::OrderEntry> e;
        if (order) {
            order->beginRead();
            e = order->seek(scopeKey);
            order->endRead();
        }
        bool any = false;
        for (; e && e->key.compare(0, scopeKey.size(), scopeKey) == 0; e = order->next(*e)) {
            t.goTo(e->recno);
            if (!dbf::deletedHidden() || !t.deleted()) {
                any = true;
                break;
            }
        }
        if (!any) {
            r.RET_VAL = 0;
            return 0;
        }
    }

    if (hasMarker(r.DIRE_REDE, "DEVAZE")) {
        std::string s;
        for (const auto& c : a.columns) s += (s.empty() ? "" : "\r") + c.expr + " = " + ColumnText(c, a.alias, a.others)(t);
        QV_ENTER(2, s);
    }

    std::optional<dbf::OrderEntry> resume;
    std::string search;
    int code = 0;
    for (;;) {
        DEF_FONTE();
        r.RET_VAL = qveditCloseCode(a.layout);
        const double top = w.top, bottom = w.bottom, left = w.left, right = w.right;
        QvEditDialog dlg(r.NOME, top - 3, left, bottom + 2, right);
        dlg.setObjectName("QVEDIT");
        dlg.setCentred(top == 7);
        dlg.escCode = qveditEscCode(a.layout);
        dlg.closeCode = qveditCloseCode(a.layout);
        dlg.code = dlg.closeCode;

        QFont font = a.fontName.empty() ? OFONTSAY() : houseFont(a.fontName, 8, -12, true);
        dlg.setFont(font);

        // The search box.
        auto* box = new QLineEdit(&dlg);
        box->setObjectName("MMDES2");
        box->setFont(OFONTSAY());
        place(box, layout::Box{0.08 * 13, 0.2 * 8, 0.08 * 13 + 12, 0.2 * 8 + 170});
        QLineEdit* codeBox = nullptr;
        bool codeFound = false;
        if (a.codeDigits > 5) {
            // Code-entry mode: "Código " and the code box, the search box beside it.
            houseSay(&dlg, 0.2, 0.2, "Código "_cp);
            houseSay(&dlg, 0.08, 9, "Nome ");
            codeBox = new QLineEdit(&dlg);
            codeBox->setObjectName("MCODIGO");
            codeBox->setMaxLength(a.codeDigits == 11 ? 10 : a.codeDigits);
            place(codeBox, layout::Box{0.2 * 13, 3.5 * 8, 0.2 * 13 + 12, 3.5 * 8 + (a.codeDigits == 11 ? 60 : 6 * a.codeDigits + 6)});
            place(box, layout::Box{0.08 * 13, 12.25 * 8, 0.08 * 13 + 12, 12.25 * 8 + 78});
        }
        box->setText(toQ(search));

        // The list.
        const double aa = a.tall ? 11 : (a.fontName.empty() ? 2 : 1);
        double listW = (right - left) * 4 - 5;
        double listH = (bottom - top) * 8 - aa + 1 + (a.columns.size() == 1 ? 1 : 0) + (a.tall ? 1 : 0);
        auto* list = new QvBrowse(&dlg, t, order);
        list->setObjectName("QVLIST");
        list->setFont(font);
        place(list, layout::browseBox(1, 0.16, listW, listH));
        list->setColumns(a.columns, a.alias, a.others);
        list->setRowColour(a.rowColourFn ? a.rowColourFn : rowColourOf(a.rowColour, a.alias, a.others));
        list->setZebra(r.QV_LINES);
        if (ranged) list->setRange(scopeKey, scopeKey);

        if (resume && list->goToEntry(*resume)) {
        } else if (!ranged && scopeKey.size() && a.scope != "!") {
            list->seekNear(scopeKey);
        } else if (a.scope == "!") {
            list->seekNear("!");
        } else if (w.fromLast) {
            list->goBottom();
        } else {
            list->goTop();
        }

        auto choose = [&](int c) {
            list->syncTable();
            dlg.finish(c);
        };
        // Leaving the code box with a code: look it up.
        auto lookUp = [&]() -> bool {
            std::string typed;
            fromQStrict(codeBox->text(), typed);
            typed = trim(expr::upperOf(typed));
            if (typed.empty()) return true;
            dbf::Order* o = t.orderAt(a.codeOrder);
            std::vector<std::string> keys;
            if (a.codeDigits == 11) {
                keys.push_back(typed);
            } else {
                const size_t w = size_t(a.codeDigits);
                std::string digits = typed.size() < w ? typed : typed.substr(0, w);
                keys.push_back(std::string(w - digits.size(), ' ') + digits);
                keys.push_back(std::string(w - digits.size(), '0') + digits);
            }
            std::optional<dbf::OrderEntry> hit;
            if (o) {
                o->beginRead();
                for (const auto& k : keys) {
                    auto e = o->seek(k);
                    if (e && e->key.compare(0, k.size(), k) == 0) {
                        hit = e;
                        break;
                    }
                }
                o->endRead();
            }
            if (!hit) {
                QV_ENTER(2, "Código não encontrado"_cp);
                codeBox->setFocus();
                return false;
            }
            t.goTo(hit->recno);
            codeFound = true;
            if (a.typedCode) *a.typedCode = typed;
            dlg.finish(1);
            return false;
        };
        dlg.onEnter = [&] {
            if (codeBox && dlg.focusWidget() == codeBox) {
                if (lookUp()) box->setFocus();
                return;
            }
            choose(1);
        };
        if (codeBox) {
            auto* leave = new CodeKeys(codeBox, lookUp);
            codeBox->installEventFilter(leave);
        }
        list->onChoose = [&] { choose(1); };

        const bool capitals = a.searchCase == " ";
        QObject::connect(box, &QLineEdit::textEdited, &dlg, [&](const QString& q) {
            std::string typed;
            if (!fromQStrict(q, typed)) {
                box->setText(toQ(search));
                QApplication::beep();
                return;
            }
            if (capitals) {
                std::string up = expr::upperOf(typed);
                if (up != typed) {
                    int pos = box->cursorPosition();
                    box->setText(toQ(up));
                    box->setCursorPosition(pos);
                }
                typed = up;
            }
            search = typed;
            r.MMDES2 = search;
            std::string key = (ranged ? scopeKey : std::string()) + trim(search);
            if (key.empty())
                list->goTop();
            else
                list->seekNear(key);
        });
        box->installEventFilter(new SearchKeys(box, list));

        // Buttons below the list.
        auto defs = layoutButtons(a);
        double listBottomPx = layout::toPixels(layout::browseBox(1, 0.16, listW, listH)).y +
                              layout::toPixels(layout::browseBox(1, 0.16, listW, listH)).h;
        double row = a.tall ? 14.9 : 5.5;
        double rowPx = row * 15.04 * layout::kUnitPx;
        if (rowPx < listBottomPx + 4) row = (listBottomPx + 4) / (15.04 * layout::kUnitPx);
        placeButtons(&dlg, defs, row, listW, [&](const ButtonDef& b) {
            if (b.copiesSearch) r.NOMM = search;
            choose(b.code);
        });
        // Room for the buttons.
        int needH = int((row * 15.04 + 12) * layout::kUnitPx) + 8;
        if (dlg.height() < needH) dlg.resize(dlg.width(), needH);

        (codeBox ? static_cast<QWidget*>(codeBox) : box)->setFocus();
        r.ui->runDialog(dlg);
        code = dlg.code;
        if (!dlg.decided) code = dlg.closeCode;
        if (codeFound) {
            DEF_FONTE("F");
            r.RET_VAL = 1;
            break;
        }
        list->syncTable();
        resume = list->currentEntry();
        DEF_FONTE("F");
        r.RET_VAL = code;

        bool anywhere = code == 4 && (a.layout == 10 || a.layout == 11 || a.layout == 12 || a.layout == 22);
        if (!anywhere || !order) break;
        int c = PESQQQL(t, *order, a, search);
        if (c == 3) {
            if (resume) t.goTo(resume->recno);
            continue;
        }
        code = c;
        r.RET_VAL = c;
        break;
    }
    r.MMDES2.clear();
    return r.RET_VAL;
}

int PESQQQL(dbf::Table& t, dbf::Order& order, const QvEditArgs& a, const std::string& text) {
    Runtime& r = rt();
    const std::string scopeKey = qveditScopeKey(a);
    const bool ranged = !scopeKey.empty() && a.scopeExpr != "@";
    const std::string needle = trim(text);
    std::unique_ptr<EntryOrder> temp;
    dbf::Order* shown = &order;
    if (!needle.empty()) {
        temp = std::make_unique<EntryOrder>(order, anywhereMatches(t, order, needle, ranged ? scopeKey : "",
                                                                    ranged ? scopeKey : ""));
        shown = temp.get();
    }

    DEF_FONTE();
    QvEditDialog dlg(r.NOME + " c/'" + text + "'", 0, 0, 15, 73.7);
    dlg.setObjectName("PESQQQL");
    dlg.setCentred(true);
    dlg.escCode = 2;
    dlg.closeCode = 2;
    dlg.code = 2;
    dlg.setFont(QVSAY());
    auto* list = new QvBrowse(&dlg, t, shown);
    list->setObjectName("QVLIST");
    place(list, layout::Box{0.1 * 14, 0.2 * 8, 0.1 * 14 + 96, 0.2 * 8 + 288});
    list->setColumns(a.columns, a.alias, a.others);
    list->setZebra(r.QV_LINES, r.C_AMARELA);
    if (ranged) list->setRange(scopeKey, scopeKey);
    list->goTop();
    auto choose = [&](int c) {
        list->syncTable();
        dlg.finish(c);
    };
    list->onChoose = [&] { choose(1); };
    dlg.onEnter = [&] { choose(1); };
    std::vector<ButtonDef> defs{{"&Selecionar", 1, 44}};
    if (a.layout == 11) defs.push_back({"&Novo", 0, 44});
    defs.push_back({"&Voltar", 3, 44});
    defs.push_back({"&Encerrar", 2, 44});
    double col = 1;
    for (const auto& b : defs) {
        auto* btn = houseButton(&dlg, 6.60, col, b.caption, [&, b] { choose(b.code); }, 44, 12);
        btn->setAutoDefault(false);
        col += 15;
    }
    list->setFocus();
    r.ui->runDialog(dlg);
    int code = dlg.decided ? dlg.code : 2;
    list->syncTable();
    auto chosen = list->currentEntry();
    DEF_FONTE("F");
    // The list's own order again, on the chosen record.
    if (chosen) t.goTo(chosen->recno);
    r.RET_VAL = code;
    return code;
}

// --- range keepers ------------------------------------------------------------------------

bool runRoutineText(const std::string& text) {
    std::string s = trim(text);
    std::string name = s;
    std::vector<std::string> args;
    size_t p = s.find('(');
    if (p != std::string::npos) {
        name = trim(s.substr(0, p));
        size_t q = s.rfind(')');
        if (q == std::string::npos || q < p) return false;
        std::string inner = trim(s.substr(p + 1, q - p - 1));
        // Literal arguments only: quoted texts and numbers.
        size_t i = 0;
        while (i < inner.size()) {
            while (i < inner.size() && inner[i] == ' ') ++i;
            if (i >= inner.size()) break;
            char c = inner[i];
            if (c == '"' || c == '\'') {
                size_t e = inner.find(c, i + 1);
                if (e == std::string::npos) return false;
                args.push_back(inner.substr(i + 1, e - i - 1));
                i = e + 1;
            } else {
                size_t e = inner.find(',', i);
                std::string lit = trim(inner.substr(i, e == std::string::npos ? std::string::npos : e - i));
                if (lit.empty() || lit.find_first_not_of("0123456789.-") != std::string::npos) return false;
                args.push_back(lit);
                i = e == std::string::npos ? inner.size() : e;
            }
            while (i < inner.size() && inner[i] == ' ') ++i;
            if (i < inner.size()) {
                if (inner[i] != ',') return false;
                ++i;
            }
        }
    }
    if (name.empty() || !rt().routines.has(name)) return false;
    return rt().routines.run(name, args);
}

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
            if (!trim(action_).empty()) runRoutineText(action_);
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
    if (!trim(alias).empty()) rt().areas.select(trim(alias));
    std::string act = trim(action);
    if (!act.empty() && act.back() != ')') act += "()";
    bindRangeKeys(dlg, browse, act);
    if (!browse) return;
    if (trim(keyExpr).empty())
        browse->setRange({}, {});
    else
        browse->setRange(low, high);
}

void QV_FILTR9(const std::string& keyExpr, const std::string& low, const std::string& high, int rows,
               QvBrowse* browse, QDialog* dlg, const std::string& action, const std::string& alias) {
    (void)rows;
    if (!trim(alias).empty()) rt().areas.select(trim(alias));
    bindRangeKeys(dlg, browse, trim(action));
    if (!browse) return;
    if (trim(keyExpr).empty())
        browse->setRange({}, {});
    else
        browse->setRange(low, high + "99");
}

}  // namespace rv
