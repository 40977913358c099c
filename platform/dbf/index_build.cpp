#include "platform/dbf/index_build.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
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

// Keys of one expression, `size` bytes each end to end, with their records.
struct Packed {
    std::string keys;
    std::vector<std::uint32_t> recs;
};

// The pass through the table's own navigation, for keys that need it (memo
// fields).
void collectThroughTable(Table& t, const std::vector<KeyExpr*>& keys, std::vector<Packed>& out) {
    std::uint32_t count = t.recCount();
    for (std::uint32_t n = 1; n <= count; ++n) {
        t.goTo(n);
        for (size_t i = 0; i < keys.size(); ++i) {
            bool inc = true;
            std::string k = keys[i]->key(t, &inc);
            if (!inc) continue;
            out[i].keys += k;
            out[i].recs.push_back(n);
        }
    }
}

std::uint16_t rd16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// The pass reading the table's file straight through, in large blocks; false
// when the keys need what only the table gives (memo fields).
bool collectFromFile(Table& t, const std::vector<KeyExpr*>& keys, std::vector<Packed>& out) {
    const FieldList& fields = t.fields();
    bool memo = false;
    for (auto& f : fields) memo = memo || f.type == 'M';
    for (auto* k : keys)
        if (!k->plan(fields) && memo) return false;
    // A handle of its own, read-only (closing it drops no lock of the table's).
    os::File file = os::File::open(t.path(), false);
    unsigned char h[32];
    if (file.readAt(0, h, sizeof h) != sizeof h) return false;
    size_t headerLen = rd16(h + 8), recLen = rd16(h + 10);
    size_t want = 1;
    for (auto& f : fields) want += size_t(f.length);
    if (recLen != want) return false;
    std::uint32_t count = t.recCount();
    for (size_t i = 0; i < keys.size(); ++i) {
        out[i].keys.reserve(size_t(count) * size_t(keys[i]->size()));
        out[i].recs.reserve(count);
    }
    RecordFields rf(fields, std::filesystem::path(t.path()).stem().string());
    const std::uint32_t block = std::max<std::uint32_t>(1, std::uint32_t((1u << 20) / recLen));
    std::string buf;
    for (std::uint32_t first = 1; first <= count; first += block) {
        std::uint32_t n = std::min(block, count - first + 1);
        buf.resize(size_t(n) * recLen);
        std::uint64_t at = headerLen + std::uint64_t(first - 1) * recLen;
        if (file.readAt(at, buf.data(), buf.size()) != buf.size())
            throw TableError(TableError::Kind::Corrupt, t.path(),
                             "Registro "_cp + std::to_string(first) + " incompleto em " + t.path());
        for (std::uint32_t j = 0; j < n; ++j) {
            std::string_view rec(buf.data() + size_t(j) * recLen, recLen);
            rf.setRecord(rec);
            for (size_t i = 0; i < keys.size(); ++i) {
                if (keys[i]->planned()) {
                    keys[i]->appendKeyOfRecord(rec, out[i].keys);
                    out[i].recs.push_back(first + j);
                } else {
                    bool inc = true;
                    std::string k = keys[i]->key(rf, &inc);
                    if (!inc) continue;
                    out[i].keys += k;
                    out[i].recs.push_back(first + j);
                }
            }
        }
    }
    return true;
}

void collectPacked(Table& t, const std::vector<KeyExpr*>& keys, std::vector<Packed>& out) {
    KeepPosition keep(t);
    t.writeOut();  // what this handle changed reaches the file first
    out.assign(keys.size(), {});
    if (collectFromFile(t, keys, out)) return;
    out.assign(keys.size(), {});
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

void refineRuns(SortItem* first, SortItem* last, size_t depth, const char* k, size_t ks, bool descending,
                const std::vector<std::uint32_t>& recs) {
    if (last - first < 2) return;
    if (depth >= ks) {
        std::sort(first, last, [&](const SortItem& a, const SortItem& b) { return recs[a.at] < recs[b.at]; });
        return;
    }
    const size_t hb = std::min<size_t>(8, ks - depth);
    for (SortItem* it = first; it != last; ++it) {
        std::uint64_t v = 0;
        const unsigned char* q = reinterpret_cast<const unsigned char*>(k + size_t(it->at) * ks + depth);
        for (size_t b = 0; b < 8; ++b) v = (v << 8) | (b < hb ? q[b] : 0);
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

void sortPacked(Packed& p, size_t ks, bool descending, bool unique) {
    size_t n = p.recs.size();
    const char* k = p.keys.data();
    std::vector<SortItem> items(n);
    for (size_t i = 0; i < n; ++i) items[i].at = std::uint32_t(i);
    refineRuns(items.data(), items.data() + n, 0, k, ks, descending, p.recs);
    std::vector<std::uint32_t> perm(n);
    for (size_t i = 0; i < n; ++i) perm[i] = items[i].at;
    items.clear();
    items.shrink_to_fit();
    std::string keys;
    std::vector<std::uint32_t> recs;
    keys.reserve(p.keys.size());
    recs.reserve(n);
    for (std::uint32_t i : perm) {
        const char* ki = k + size_t(i) * ks;
        if (unique && !recs.empty() && std::memcmp(keys.data() + keys.size() - ks, ki, ks) == 0) continue;
        keys.append(ki, ks);
        recs.push_back(p.recs[i]);
    }
    p.keys.swap(keys);
    p.recs.swap(recs);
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
        size_t ks = size_t(keys[i]->size());
        out[i].reserve(packed[i].recs.size());
        for (size_t j = 0; j < packed[i].recs.size(); ++j)
            out[i].push_back(OrderEntry{packed[i].keys.substr(j * ks, ks), packed[i].recs[j]});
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
    sortPacked(out[0], size_t(k.size()), opts.descending, opts.unique);
    buildNtxPacked(path, expression, {k.size(), k.decimals(), opts.unique, opts.descending}, std::move(out[0].keys),
                   std::move(out[0].recs));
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
    std::vector<Packed> out;
    collectPacked(t, keys, out);
    // Each file is sorted and written on its own; a few at a time.
    std::vector<NtxHeader> headers;
    for (auto* o : orders) headers.push_back(o->file().header());
    std::atomic<size_t> nextJob{0};
    std::vector<std::exception_ptr> errors(orders.size());
    auto work = [&] {
        for (size_t i; (i = nextJob++) < orders.size();) {
            try {
                const NtxHeader& h = headers[i];
                sortPacked(out[i], h.keySize, h.descending, h.unique);
                buildNtxPacked(orders[i]->path(), h.expression, {h.keySize, h.decimals, h.unique, h.descending},
                               std::move(out[i].keys), std::move(out[i].recs));
                out[i] = Packed{};
            } catch (...) {
                errors[i] = std::current_exception();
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
    for (auto* o : orders) o->reopen();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace rv::dbf
