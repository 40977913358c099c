#include "platform/dbf/index_build.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"

namespace rv::dbf {

namespace {

// Keeps the table's order and position across a pass over its records.
class KeepPosition {
public:
    explicit KeepPosition(Table& t) : t_(t), order_(t.order()), recno_(t.recNo()), eof_(t.eof()) {
        t_.setOrder(0);
    }
    ~KeepPosition() {
        try {
            t_.setOrder(order_);
            t_.goTo(eof_ ? t_.recCount() + 1 : recno_);
        } catch (...) {
        }
    }

private:
    Table& t_;
    int order_;
    std::uint32_t recno_;
    bool eof_;
};

// Keys of one expression, `ks` bytes each end to end, with their records:
// `count` of them, room for `cap`.
struct Packed {
    os::Scratch keys, recs;
    size_t ks = 0, count = 0, cap = 0;

    // Room for n keys of keySize bytes, in the memory held already when it
    // is enough.
    void reserve(size_t n, size_t keySize) {
        ks = keySize;
        cap = n;
        count = 0;
        if (keys.size() < n * ks) keys = os::Scratch(n * ks);
        if (recs.size() < n * sizeof(std::uint32_t)) recs = os::Scratch(n * sizeof(std::uint32_t));
    }
    char* keyAt(size_t i) const { return keys.data() + i * ks; }
    const std::uint32_t* recNos() const { return recs.as<std::uint32_t>(); }
    // Room for the next key (ks bytes), for record `recno`.
    char* push(std::uint32_t recno) {
        recs.as<std::uint32_t>()[count] = recno;
        return keyAt(count++);
    }
    void push(std::uint32_t recno, const std::string& k) {
        char* at = push(recno);
        size_t n = std::min(k.size(), ks);
        std::memcpy(at, k.data(), n);
        std::memset(at + n, ' ', ks - n);
    }
};

void reserveAll(const std::vector<KeyExpr*>& keys, std::uint32_t count, std::vector<Packed>& out) {
    out.clear();
    out.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) out[i].reserve(count, size_t(keys[i]->size()));
}

// The pass through the table's own navigation, for keys that need it (memo
// fields).
void collectThroughTable(Table& t, const std::vector<KeyExpr*>& keys, std::vector<Packed>& out) {
    std::uint32_t count = t.recCount();
    reserveAll(keys, count, out);
    for (std::uint32_t n = 1; n <= count; ++n) {
        t.goTo(n);
        for (size_t i = 0; i < keys.size(); ++i) {
            bool inc = true;
            std::string k = keys[i]->key(t, &inc);
            if (inc) out[i].push(n, k);
        }
    }
}

std::uint16_t rd16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Where the records lie in the table's file.
struct RecordLayout {
    size_t headerLen = 0, recLen = 0;
    std::uint32_t count = 0;
};

// The layout of the records in `file` (the table's own file); nullopt when
// it is not the table's fields'.
std::optional<RecordLayout> layoutOf(Table& t, const os::File& file) {
    unsigned char h[32];
    if (file.readAt(0, h, sizeof h) != sizeof h) return std::nullopt;
    RecordLayout l{rd16(h + 8), rd16(h + 10), t.recCount()};
    size_t want = 1;
    for (auto& f : t.fields()) want += size_t(f.length);
    if (l.recLen != want) return std::nullopt;
    return l;
}

// Reads the records of the file in large blocks through `buf`, handing each
// block to fn(first record number, records, count).
template <class Fn>
void forEachBlock(const os::File& file, const RecordLayout& l, std::string& buf, Fn&& fn) {
    const std::uint32_t block = std::max<std::uint32_t>(1, std::uint32_t((1u << 20) / l.recLen));
    for (std::uint32_t first = 1; first <= l.count; first += block) {
        std::uint32_t n = std::min(block, l.count - first + 1);
        buf.resize(size_t(n) * l.recLen);
        std::uint64_t at = l.headerLen + std::uint64_t(first - 1) * l.recLen;
        if (file.readAt(at, buf.data(), buf.size()) != buf.size())
            throw TableError(TableError::Kind::Corrupt, file.path(),
                             "Registro "_cp + std::to_string(first) + " incompleto em " + file.path());
        fn(first, buf.data(), n);
    }
}

// The keys of one planned expression (KeyExpr::plan), straight from the
// table's file at `path` through a read-only handle of its own (closing it
// drops no lock of the table's). Safe to run for several keys at once.
void collectPlanned(const std::string& path, const RecordLayout& l, const KeyExpr& k, Packed& out,
                    std::string& buf) {
    os::File file = os::File::open(path, false);
    out.reserve(l.count, size_t(k.size()));
    forEachBlock(file, l, buf, [&](std::uint32_t first, const char* recs, std::uint32_t n) {
        for (std::uint32_t j = 0; j < n; ++j)
            k.writeKeyOfRecord(std::string_view(recs + size_t(j) * l.recLen, l.recLen), out.push(first + j));
    });
}

// The pass reading the table's file straight through, in large blocks; false
// when the keys need what only the table gives (memo fields).
bool collectFromFile(Table& t, const std::vector<KeyExpr*>& keys, std::vector<Packed>& out) {
    const FieldList& fields = t.fields();
    bool memo = false;
    for (auto& f : fields) memo = memo || f.type == 'M';
    for (auto* k : keys)
        if (!k->plan(fields) && memo) return false;
    os::File file = os::File::open(t.path(), false);
    std::optional<RecordLayout> l = layoutOf(t, file);
    if (!l) return false;
    reserveAll(keys, l->count, out);
    RecordFields rf(fields, std::filesystem::path(t.path()).stem().string());
    std::string buf;
    forEachBlock(file, *l, buf, [&](std::uint32_t first, const char* recs, std::uint32_t n) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const KeyExpr& k = *keys[i];
            Packed& p = out[i];
            for (std::uint32_t j = 0; j < n; ++j) {
                std::string_view rec(recs + size_t(j) * l->recLen, l->recLen);
                if (k.planned()) {
                    k.writeKeyOfRecord(rec, p.push(first + j));
                } else {
                    rf.setRecord(rec);
                    bool inc = true;
                    std::string key = k.key(rf, &inc);
                    if (inc) p.push(first + j, key);
                }
            }
        }
    });
    return true;
}

void collectPacked(Table& t, const std::vector<KeyExpr*>& keys, std::vector<Packed>& out) {
    KeepPosition keep(t);
    t.writeOut();  // what this handle changed reaches the file first
    if (collectFromFile(t, keys, out)) return;
    collectThroughTable(t, keys, out);
}

// Sorts packed keys in the file's order (then by record number) and drops
// repeats of a unique key, keeping the first record.
//
// Items carry 8 key bytes as a number and are sorted on it; each run of
// items whose numbers tie is sorted again on the next 8 bytes, and so on to
// the key's end, then on the record number. Comparisons stay on numbers in
// the items, and each key is read once per 8 bytes that still tie, not once
// per comparison.
struct SortItem {
    std::uint64_t head;
    std::uint32_t at;
};

// The 8 key bytes from `q` on (`n` of them, zeros after) as a number that
// orders as the bytes do.
inline std::uint64_t headOf(const unsigned char* q, size_t n) {
    std::uint64_t v = 0;
    if (n == 8) {
        std::memcpy(&v, q, 8);
        return __builtin_bswap64(v);
    }
    for (size_t b = 0; b < 8; ++b) v = (v << 8) | (b < n ? q[b] : 0);
    return v;
}

void refineRuns(SortItem* first, SortItem* last, size_t depth, const char* k, size_t ks, bool descending,
                const std::uint32_t* recs) {
    if (last - first < 2) return;
    if (depth >= ks) {
        std::sort(first, last, [&](const SortItem& a, const SortItem& b) { return recs[a.at] < recs[b.at]; });
        return;
    }
    const size_t hb = std::min<size_t>(8, ks - depth);
    const unsigned char* base = reinterpret_cast<const unsigned char*>(k) + depth;
    constexpr ptrdiff_t kAhead = 16;  // keys asked of memory before they are needed
    for (SortItem* it = first; it != last; ++it) {
        if (last - it > kAhead) __builtin_prefetch(base + size_t(it[kAhead].at) * ks);
        std::uint64_t v = headOf(base + size_t(it->at) * ks, hb);
        it->head = descending ? ~v : v;
    }
    std::sort(first, last, [](const SortItem& a, const SortItem& b) { return a.head < b.head; });
    for (SortItem* run = first; run != last;) {
        SortItem* end = run + 1;
        while (end != last && end->head == run->head) ++end;
        refineRuns(run, end, depth + 8, k, ks, descending, recs);
        run = end;
    }
}

// Memory for sorting: kept by a thread from one sort to the next, so that
// only the first touches new pages.
struct SortWork {
    os::Scratch items, order;
    void fit(size_t n) {
        if (items.size() < n * sizeof(SortItem)) items = os::Scratch(n * sizeof(SortItem));
        if (order.size() < n * sizeof(std::uint32_t)) order = os::Scratch(n * sizeof(std::uint32_t));
    }
};

// Sorts the packed keys into `w.order`; returns how many positions it holds
// (fewer than the keys when repeats of a unique key were dropped).
size_t sortPacked(const Packed& p, bool descending, bool unique, SortWork& w) {
    const size_t n = p.count, ks = p.ks;
    const char* k = p.keys.data();
    w.fit(n);
    SortItem* items = w.items.as<SortItem>();
    for (size_t i = 0; i < n; ++i) items[i].at = std::uint32_t(i);
    refineRuns(items, items + n, 0, k, ks, descending, p.recNos());
    std::uint32_t* order = w.order.as<std::uint32_t>();
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        std::uint32_t at = items[i].at;
        if (unique && count > 0 && std::memcmp(p.keyAt(order[count - 1]), p.keyAt(at), ks) == 0) continue;
        order[count++] = at;
    }
    return count;
}

}  // namespace

void measureKey(Table& t, KeyExpr& k) {
    KeepPosition keep(t);
    t.goTo(1);
    k.measure(t);
}

void collectKeys(Table& t, const std::vector<KeyExpr*>& keys, std::vector<std::vector<OrderEntry>>& out) {
    std::vector<Packed> packed;
    collectPacked(t, keys, packed);
    out.assign(keys.size(), {});
    for (size_t i = 0; i < keys.size(); ++i) {
        const Packed& p = packed[i];
        out[i].reserve(p.count);
        for (size_t j = 0; j < p.count; ++j) out[i].push_back(OrderEntry{std::string(p.keyAt(j), p.ks), p.recNos()[j]});
    }
}

std::unique_ptr<NtxOrder> indexOn(Table& t, const std::string& expression, const std::string& pathIn,
                                  const IndexOptions& opts) {
    // An existing file of that name (in any case) is replaced; a new one gets
    // an upper-case name.
    std::string path = os::findFile(pathIn).value_or("");
    if (path.empty()) {
        std::filesystem::path p(pathIn);
        std::string name = p.filename().string();
        for (auto& c : name)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        path = (p.parent_path() / name).string();
    }
    KeyExpr k(expression, {}, path);
    measureKey(t, k);
    std::vector<Packed> out;
    collectPacked(t, {&k}, out);
    {
        SortWork w;
        size_t count = sortPacked(out[0], opts.descending, opts.unique, w);
        buildNtxSorted(path, expression, {k.size(), k.decimals(), opts.unique, opts.descending}, out[0].keys.data(),
                       out[0].recNos(), w.order.as<std::uint32_t>(), count);
    }
    return NtxOrder::open(path, t);
}

void reindex(Table& t) {
    // The new files replace the old ones by a rename: another workstation
    // holding the old ones open would keep writing where nobody reads.
    if (t.isShared())
        throw TableError(TableError::Kind::Usage, t.path(),
                         "Reindexar exige uso exclusivo da tabela: " + t.path());
    std::vector<NtxOrder*> orders;
    std::vector<KeyExpr*> keys;
    for (int i = 1; i <= t.orderCount(); ++i) {
        auto* o = dynamic_cast<NtxOrder*>(t.orderAt(i));
        if (!o || !o->isWritable() || !o->keyExpr()) continue;
        orders.push_back(o);
        keys.push_back(const_cast<KeyExpr*>(o->keyExpr()));
    }
    if (orders.empty()) return;
    KeepPosition keep(t);
    t.writeOut();  // what this handle changed reaches the file first
    // Keys made of the record's bytes are gathered by the workers, each its
    // own straight from the file; the others first, here, in one pass.
    std::optional<RecordLayout> layout;
    {
        os::File file = os::File::open(t.path(), false);
        layout = layoutOf(t, file);
    }
    std::vector<Packed> out(orders.size());
    std::vector<bool> byWorker(orders.size(), false);
    {
        std::vector<KeyExpr*> here;
        std::vector<size_t> at;
        for (size_t i = 0; i < keys.size(); ++i) {
            byWorker[i] = layout && keys[i]->plan(t.fields());
            if (!byWorker[i]) {
                here.push_back(keys[i]);
                at.push_back(i);
            }
        }
        if (!here.empty()) {
            std::vector<Packed> got;
            collectPacked(t, here, got);
            for (size_t j = 0; j < at.size(); ++j) out[at[j]] = std::move(got[j]);
        }
    }
    // Each file is gathered, sorted, written and reopened on its own; a few
    // at a time, the largest first.
    std::vector<NtxHeader> headers;
    for (auto* o : orders) headers.push_back(o->file().header());
    std::vector<size_t> jobs(orders.size());
    for (size_t i = 0; i < jobs.size(); ++i) jobs[i] = i;
    std::stable_sort(jobs.begin(), jobs.end(),
                     [&](size_t a, size_t b) { return headers[a].keySize > headers[b].keySize; });
    std::atomic<size_t> nextJob{0};
    std::vector<std::exception_ptr> errors(orders.size());
    const std::string path = t.path();
    auto work = [&] {
        SortWork w;
        Packed mine;  // keys gathered here, the memory kept for the next order
        std::string buf;
        for (size_t j; (j = nextJob++) < jobs.size();) {
            const size_t i = jobs[j];
            try {
                const NtxHeader& h = headers[i];
                if (byWorker[i]) collectPlanned(path, *layout, *keys[i], mine, buf);
                const Packed& p = byWorker[i] ? mine : out[i];
                size_t count = sortPacked(p, h.descending, h.unique, w);
                buildNtxSorted(orders[i]->path(), h.expression, {h.keySize, h.decimals, h.unique, h.descending},
                               p.keys.data(), p.recNos(), w.order.as<std::uint32_t>(), count);
            } catch (...) {
                errors[i] = std::current_exception();
            }
            out[i] = Packed{};
            try {
                orders[i]->reopen();
            } catch (...) {
                if (!errors[i]) errors[i] = std::current_exception();
            }
        }
    };
    size_t threads = std::min<size_t>({orders.size(), 4, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> pool;
    for (size_t i = 1; i < threads; ++i) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no thread to be had: this one does the rest
        }
    }
    work();
    for (auto& th : pool) th.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace rv::dbf
