// Structure checker for NTX files, independent of the B-tree code that writes
// them: it reads the raw pages and reports every fault it finds.
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>

#include "platform/dbf/error.h"
#include "platform/dbf/ntx_file.h"
#include "platform/dbf/osfile.h"

namespace rv::dbf {

namespace {
// Bytes are combined low byte first, so the result does not depend on the host's byte order or on
// alignment: 00 04 reads as 1024.
std::uint16_t rd16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t rd32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
}  // namespace

// Works in stages on one in-memory copy of the file: header, tree walk, entry order, free list,
// unclaimed pages, then the comparison with `expected`, skipped when that is null. Faults go to
// `problems`; oddities that readers tolerate go to `notes`.
NtxCheck checkNtx(const std::string& path, const std::vector<OrderEntry>* expected) {
    NtxCheck r;
    auto problem = [&](const std::string& s) {
        // Messages past the fiftieth are dropped, so a full list may stand for more faults.
        if (r.problems.size() < 50) r.problems.push_back(s);
    };
    std::string data;
    try {
        os::File in = os::File::open(path, false);
        data.resize(size_t(in.size()));
        // The second resize trims the buffer to what was really read, so a short read is judged by
        // the size check below.
        data.resize(in.readAt(0, data.data(), data.size()));
    } catch (const TableError& e) {
        problem(e.what());
        return r;
    }
    // Two pages is the minimum: the header and a root.
    if (data.size() < 2 * size_t(kNtxPage) || data.size() % kNtxPage != 0) {
        problem("file size " + std::to_string(data.size()) + " is not a whole number of pages");
        return r;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    const size_t pages = data.size() / kNtxPage;
    int sig = rd16(b), ks = rd16(b + 14), item = rd16(b + 12), maxItem = rd16(b + 18), half = rd16(b + 20);
    std::uint32_t root = rd32(b + 4), freeHead = rd32(b + 8);
    bool unique = b[278] == 1, desc = b[280] == 1;
    if (sig != 6 && sig != 3) problem("signature " + std::to_string(sig));
    // An item is a 4-byte child pointer, a 4-byte record number and the key, so a 10-byte key
    // needs items of 18.
    if (ks < 1 || ks > kNtxMaxKey || item != ks + 8) problem("key size " + std::to_string(ks));
    // A page has a 2-byte count and room for maxItem + 1 items, since n keys separate n + 1
    // children. Each costs ks + 10 bytes: the item and its 2-byte offset. The product is taken in
    // 64 bits because a bad key size has been reported but not yet stopped, and 65536 * 65545
    // overflows an int.
    if (maxItem < 2 || 2 + std::int64_t(maxItem + 1) * (ks + 10) > kNtxPage || half < 1 || half > maxItem / 2 + 1)
        problem("max/half items " + std::to_string(maxItem) + "/" + std::to_string(half));
    if (root == 0) problem("root 0: an update was cut short");
    else if (root % kNtxPage != 0 || root / kNtxPage >= pages) problem("root " + std::to_string(root));
    // The walk uses the key size, the maximum and the root as bounds for raw reads, so it must not
    // start on a bad header.
    if (!r.ok()) return r;
    if (maxItem % 2 != 0 || half * 2 != maxItem)
        r.notes.push_back("max/half items " + std::to_string(maxItem) + "/" + std::to_string(half) +
                          ": other programs want an even maximum, twice the half");

    // 0 is not reached, 1 in the tree, 2 on the free list. The walk, the free-list loop and the
    // final sweep share it.
    std::vector<char> seen(pages, 0);
    std::vector<OrderEntry> inorder;
    int leafDepth = -1;
    // Items start after the count and the offset table: with maxItem 4 that is 2 + 2 * 5 = 12.
    const int base = 2 + 2 * (maxItem + 1);
    std::function<void(std::uint32_t, int, bool)> walk = [&](std::uint32_t off, int depth, bool isRoot) {
        size_t pg = off / kNtxPage;
        if (off % kNtxPage != 0 || pg == 0 || pg >= pages) {
            problem("bad page pointer " + std::to_string(off));
            return;
        }
        // This also ends pointer cycles. The depth limit below is still needed, as a long chain of
        // distinct pages would recurse once per page.
        if (seen[pg]) {
            problem("page " + std::to_string(pg) + " reached twice");
            return;
        }
        if (depth > 40) {
            problem("tree too deep");
            return;
        }
        // Marked before its contents are checked, so a page rejected below is not reported again
        // as unclaimed; pages reachable only through it will be.
        seen[pg] = 1;
        ++r.pages;
        const unsigned char* p = b + off;
        int n = rd16(p);
        if (n > maxItem) {
            problem("page " + std::to_string(pg) + " holds " + std::to_string(n) + " items");
            return;
        }
        std::set<int> slots;
        std::vector<const unsigned char*> items;
        for (int i = 0; i <= n; ++i) {
            int io = rd16(p + 2 + 2 * i);
            if (io < base || io + item > kNtxPage || !slots.insert(io).second) {
                problem("page " + std::to_string(pg) + " item offset " + std::to_string(io));
                return;
            }
            items.push_back(p + io);
        }
        bool leaf = rd32(items[0]) == 0;
        // A leaf's last slot carries no entry: readers pass over whatever it holds.
        if (leaf && n > 0 && rd32(items[size_t(n)]) != 0 && r.notes.size() < 50)
            r.notes.push_back("page " + std::to_string(pg) + ": last slot of a leaf holds a stale pointer");
        // The root may hold fewer than half, and a root leaf with no entries is a valid empty
        // index.
        if (!isRoot && n < half)
            problem("page " + std::to_string(pg) + " underfull: " + std::to_string(n) + " < " + std::to_string(half));
        if (isRoot && !leaf && n < 1) problem("root branch without entries");
        // A branch uses all n + 1 pointers, a leaf just its first n items.
        for (int i = 0; i < (leaf ? n : n + 1); ++i)
            if ((rd32(items[size_t(i)]) == 0) != leaf) problem("page " + std::to_string(pg) + " mixes leaf and branch items");
        if (leaf) {
            // The first leaf reached sets the depth that the others must match.
            if (leafDepth < 0) leafDepth = depth;
            else if (leafDepth != depth) problem("leaves at depths " + std::to_string(leafDepth) + " and " + std::to_string(depth));
        } else {
            const unsigned char* lastSlot = items[size_t(n)];
            bool clean = rd32(lastSlot + 4) == 0;
            for (int k = 0; k < ks && clean; ++k) clean = lastSlot[8 + k] == 0;
            // Readers ignore it; other writers leave old bytes there.
            if (!clean && r.notes.size() < 50)
                r.notes.push_back("page " + std::to_string(pg) + ": last slot holds a stale record number or key");
        }
        // Child i comes before entry i, and the last child has no entry after it. With n = 2 the
        // order is child 0, entry 0, child 1, entry 1, child 2. Branch entries are index entries
        // in their own right, not copies of leaf ones.
        for (int i = 0; i <= n; ++i) {
            if (!leaf) walk(rd32(items[size_t(i)]), depth + 1, false);
            if (i < n) {
                const unsigned char* it = items[size_t(i)];
                inorder.push_back({std::string(reinterpret_cast<const char*>(it + 8), size_t(ks)), rd32(it + 4)});
                if (rd32(it + 4) == 0) problem("page " + std::to_string(pg) + ": entry with record 0");
            }
        }
    };
    walk(root, 0, true);
    r.depth = leafDepth + 1;
    r.entries = inorder.size();

    for (size_t i = 1; i < inorder.size(); ++i) {
        int c = std::memcmp(inorder[i - 1].key.data(), inorder[i].key.data(), size_t(ks));
        // Descending reverses the keys alone; equal keys still need rising record numbers.
        if (desc) c = -c;
        // Equal keys with records 5 then 3, or 5 twice, are out of order; in a unique index equal
        // neighbours are wrong whatever their records.
        bool bad = c > 0 || (c == 0 && (unique || inorder[i - 1].recno >= inorder[i].recno));
        if (bad) {
            problem("entries out of order at " + std::to_string(i) + ": \"" + inorder[i - 1].key + "\"#" +
                    std::to_string(inorder[i - 1].recno) + " then \"" + inorder[i].key + "\"#" +
                    std::to_string(inorder[i].recno));
            break;
        }
    }

    // Free list: inside the file, off the tree, no cycle.
    std::uint32_t f = freeHead;
    while (f != 0) {
        size_t pg = f / kNtxPage;
        if (f % kNtxPage != 0 || pg == 0 || pg >= pages) {
            problem("free list points outside the file: " + std::to_string(f));
            break;
        }
        // Finding a 2 here means the list has looped, so the loop ends even on a cyclic list.
        if (seen[pg]) {
            problem("free page " + std::to_string(pg) + " is in the tree or listed twice");
            break;
        }
        seen[pg] = 2;
        ++r.freePages;
        // A free page keeps the offset of the next one in its first four bytes; 0 ends the list.
        f = rd32(b + f);
    }
    for (size_t pg = 1; pg < pages; ++pg)
        if (!seen[pg]) problem("page " + std::to_string(pg) + " is neither in the tree nor free");

    if (expected) {
        auto key = [&](const OrderEntry& e) {
            std::string k = e.key;
            // Pads or cuts to the stored width, so "AB" matches "AB  " when the key size is 4.
            k.resize(size_t(ks), ' ');
            return std::make_pair(k, e.recno);
        };
        std::vector<std::pair<std::string, std::uint32_t>> want, got;
        for (auto& e : *expected) want.push_back(key(e));
        for (auto& e : inorder) got.push_back(key(e));
        // Sorting makes the comparison independent of index direction, and set_difference below
        // requires it. Duplicates count: an entry expected once but stored twice gives one extra.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        if (want != got) {
            std::vector<std::pair<std::string, std::uint32_t>> missing, extra;
            std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
            std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
            std::string s = "entries differ: " + std::to_string(missing.size()) + " missing, " +
                            std::to_string(extra.size()) + " extra";
            if (!missing.empty()) s += "; first missing \"" + missing[0].first + "\"#" + std::to_string(missing[0].second);
            if (!extra.empty()) s += "; first extra \"" + extra[0].first + "\"#" + std::to_string(extra[0].second);
            problem(s);
        }
    }
    return r;
}

}  // namespace rv::dbf
