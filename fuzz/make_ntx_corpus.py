#!/usr/bin/python3
"""Seeds for the index-file fuzz target (fuzz/corpus_ntx): sound files of a
few shapes and the damage seen in the field, each built from the public
description of the format (1024-byte pages; header: signature, counter, root,
free page, item size, key size, decimals, max items, half page, expression,
unique flag; page: count, max+1 item offsets, items of left page, record
number, key).
Run from this folder: /usr/bin/python3 make_ntx_corpus.py
"""
import os
import struct

PAGE = 1024


def max_items(ks):
    return ((PAGE - 2) // (ks + 10) - 1) & ~1


def header(root, free, ks, expr='COD', mx=None, half=None):
    mx = mx or max_items(ks)
    half = half or mx // 2
    h = struct.pack('<HHIIHHHHH', 6, 1, root, free, ks + 8, ks, 0, mx, half)
    h += expr.encode('ascii').ljust(256, b'\0') + b'\0'
    return h.ljust(PAGE, b'\0')


def page(ks, items, last_kid=0, mx=None):
    """items: (left page, recno, key); last_kid: the right-most child."""
    mx = mx or max_items(ks)
    base = 2 + 2 * (mx + 1)
    buf = bytearray(PAGE)
    struct.pack_into('<H', buf, 0, len(items))
    for i in range(mx + 1):
        struct.pack_into('<H', buf, 2 + 2 * i, base + i * (ks + 8))
    for i, (left, rec, key) in enumerate(items):
        off = base + i * (ks + 8)
        struct.pack_into('<II', buf, off, left, rec)
        buf[off + 8:off + 8 + ks] = key.ljust(ks, b' ')[:ks]
    struct.pack_into('<I', buf, base + len(items) * (ks + 8), last_kid)
    return bytes(buf)


def two_level(ks=100, free=0, extra=b''):
    """Root at page 1 over leaves 2 and 3, 4 entries a leaf (half of 8)."""
    left = page(ks, [(0, r, b'A%02d' % r) for r in range(1, 5)])
    right = page(ks, [(0, r, b'C%02d' % r) for r in range(6, 10)])
    root = page(ks, [(2 * PAGE, 5, b'B05')], last_kid=3 * PAGE)
    return header(PAGE, free, ks) + root + left + right + extra


def main():
    out = 'corpus_ntx'
    os.makedirs(out, exist_ok=True)
    seeds = {}
    ks = 8
    seeds['empty'] = header(PAGE, 0, ks) + page(ks, [])
    seeds['one_leaf'] = header(PAGE, 0, ks) + page(ks, [(0, r, b'K%d' % r) for r in range(1, 30)])
    seeds['two_level'] = two_level()
    free_page = bytearray(PAGE)
    seeds['with_free_page'] = two_level(free=4 * PAGE, extra=bytes(free_page))
    # A branch whose first child is itself: a walk down never ends.
    self_loop = page(ks, [(PAGE, 5, b'B05')], last_kid=2 * PAGE)
    seeds['self_loop'] = header(PAGE, 0, ks) + self_loop + page(ks, [(0, 1, b'A')])
    # Two branches pointing at each other.
    a = page(ks, [(2 * PAGE, 1, b'M')], last_kid=2 * PAGE)
    b = page(ks, [(PAGE, 2, b'N')], last_kid=PAGE)
    seeds['branch_cycle'] = header(PAGE, 0, ks) + a + b
    # Every child of every branch is the one below it: a walk of such a file
    # meets the same leaf 2^depth times.
    pages = []
    depth = 12
    for d in range(depth):
        nxt = (d + 2) * PAGE
        pages.append(page(ks, [(nxt, 100 + d, b'D%02d' % d)], last_kid=nxt))
    pages.append(page(ks, [(0, 1, b'L1'), (0, 2, b'L2')]))
    seeds['shared_children'] = header(PAGE, 0, ks) + b''.join(pages)
    # Free list pointing at the root, at a live leaf, into a cycle, outside.
    seeds['free_is_root'] = two_level(free=PAGE)
    seeds['free_is_leaf'] = two_level(free=2 * PAGE)
    cyc = bytearray(PAGE)
    struct.pack_into('<I', cyc, 0, 4 * PAGE)
    seeds['free_cycle'] = two_level(free=4 * PAGE, extra=bytes(cyc))
    into_tree = bytearray(PAGE)
    struct.pack_into('<I', into_tree, 0, 3 * PAGE)
    seeds['free_chain_into_tree'] = two_level(free=4 * PAGE, extra=bytes(into_tree))
    odd = bytearray(PAGE)
    struct.pack_into('<I', odd, 0, 4 * PAGE + 100)
    seeds['free_chain_off_boundary'] = two_level(free=4 * PAGE, extra=bytes(odd))
    # Header fields that lie.
    seeds['odd_max'] = header(PAGE, 0, 59, mx=13, half=6) + page(59, [(0, 1, b'X')], mx=13)
    seeds['bad_item_size'] = bytearray(two_level())
    struct.pack_into('<H', seeds['bad_item_size'], 12, 99)
    seeds['bad_half'] = bytearray(two_level())
    struct.pack_into('<H', seeds['bad_half'], 20, 0)
    seeds['count_too_big'] = bytearray(two_level())
    struct.pack_into('<H', seeds['count_too_big'], 2 * PAGE, 500)
    seeds['truncated'] = two_level()[:3 * PAGE + 100]
    # A branch under the root holding no key, only its right-most child: a
    # delete that empties a leaf below it must not merge through it.
    rks = 100
    seeds['empty_branch'] = (header(PAGE, 0, rks) +
                             page(rks, [(2 * PAGE, 5, b'B05')], last_kid=3 * PAGE) +
                             page(rks, [], last_kid=4 * PAGE) +
                             page(rks, [(0, r, b'C%02d' % r) for r in range(6, 10)]) +
                             page(rks, [(0, r, b'A%02d' % r) for r in range(1, 5)]))
    # Header sizes at the top of their 16 bits: the checker's size sums must
    # not overflow.
    huge = bytearray(two_level())
    struct.pack_into('<HHHHH', huge, 12, 7, 65535, 0, 65534, 32767)
    seeds['huge_sizes'] = huge
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(bytes(data))


if __name__ == '__main__':
    main()
