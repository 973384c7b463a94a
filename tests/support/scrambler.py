"""The link's byte scrambler written from its definition (K = 0x4D), apart from the
program, for the scripts that work out known answers."""

K = 0x4D


def _advance(state, wire):
    state = (state + wire) & 0xFFFF
    state = ((state << 1) | (state >> 15)) & 0xFFFF
    state ^= 0xFFFF
    return ((state & 0xFF) << 8) | (state >> 8)


def scramble_on(plain, state):
    """The scrambled bytes and the state after them."""
    out = bytearray()
    for p in plain:
        c = (p + K - (state >> 8)) & 0xFF
        state = _advance(state, c)
        out.append(c)
    return bytes(out), state


def scramble(plain, key):
    return scramble_on(plain, key)[0]


def descramble(wire, key):
    out, s = bytearray(), key
    for c in wire:
        out.append((c - K + (s >> 8)) & 0xFF)
        s = _advance(s, c)
    return bytes(out)
