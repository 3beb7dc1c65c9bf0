"""Helpers shared by the code generators run from the build."""
import random

# The bits of the mixed key below the slot index (the bucket takes the top).
HASH_SHIFT = 24


def write_if_changed(path, text):
    """Writes `text` to `path` unless the file already holds it, so that an
    unchanged output does not trigger recompilation."""
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def c_string_literal(s):
    """`s` as a C++ string literal, or None when it holds a character outside
    printable ASCII (the generators write plain ASCII only)."""
    out = []
    for ch in s:
        if ch in '\\"':
            out.append('\\' + ch)
        elif 0x20 <= ord(ch) < 0x7F:
            out.append(ch)
        else:
            return None
    return '"' + ''.join(out) + '"'


def perfect_hash(keys, mix):
    """A displacement perfect hash over `keys`: mix(key, seed) gives a 64-bit
    value whose top bits pick a bucket and whose bits from HASH_SHIFT up pick
    a slot; each bucket's displacement moves its keys together to free slots.
    Returns (seed, bucket_bits, displacements, slots), the slots holding key
    index + 1 (0: empty), or None when no seed works."""
    n = len(keys)
    slots = 16
    while slots < n * 3 // 2:
        slots *= 2
    bucket_bits = max(1, (slots // 4).bit_length() - 1)
    rng = random.Random(20240611)  # fixed: the output depends only on the keys
    for _ in range(1000):
        seed = rng.getrandbits(64) | 1
        buckets = {}
        for i, k in enumerate(keys):
            h = mix(k, seed)
            buckets.setdefault(h >> (64 - bucket_bits), []).append(((h >> HASH_SHIFT) & (slots - 1), i))
        # Within a bucket the keys need distinct positions: a displacement
        # moves them together.
        if any(len({pos for pos, _ in b}) != len(b) for b in buckets.values()):
            continue
        table = [0] * slots
        disp = [0] * (1 << bucket_bits)
        ok = True
        for b, members in sorted(buckets.items(), key=lambda kv: -len(kv[1])):
            for d in range(slots):
                if all(table[(pos + d) & (slots - 1)] == 0 for pos, _ in members):
                    for pos, i in members:
                        table[(pos + d) & (slots - 1)] = i + 1
                    disp[b] = d
                    break
            else:
                ok = False
                break
        if ok:
            return seed, bucket_bits, disp, table
    return None


def perfect_hash_lines(prefix, found, qualifier="constexpr"):
    """The C++ constants of a perfect_hash result, named k<prefix>HashSeed,
    k<prefix>BucketBits, k<prefix>SlotCount, k<prefix>Displacements and
    k<prefix>Slots; one line per list item."""
    seed, bucket_bits, disp, slots = found
    lines = [f"{qualifier} std::uint64_t k{prefix}HashSeed = 0x{seed:016X}ull;",
             f"{qualifier} unsigned k{prefix}BucketBits = {bucket_bits};",
             f"{qualifier} std::size_t k{prefix}SlotCount = {len(slots)};",
             "// Per bucket, the displacement of its keys' slots.",
             f"{qualifier} std::uint16_t k{prefix}Displacements[] = {{"]
    lines += ["    " + ", ".join(str(d) for d in disp[i:i + 16]) + "," for i in range(0, len(disp), 16)]
    lines += ["};", "// Per slot, the index + 1 of its key (0: an empty slot).",
              f"{qualifier} std::uint16_t k{prefix}Slots[] = {{"]
    lines += ["    " + ", ".join(str(v) for v in slots[i:i + 16]) + "," for i in range(0, len(slots), 16)]
    lines.append("};")
    return lines
