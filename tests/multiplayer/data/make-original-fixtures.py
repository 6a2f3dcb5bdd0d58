#!/usr/bin/env python3
"""Writes the original-encoding (v1) fixtures from captured packed (v2) packets.

FlightGear 2020.3 sends only the packed encoding; older clients send the original one. This script
rewrites a captured datagram the way FlightGear's multiplayer manager writes a v1 packet: the pad
word 0, every property as its id word and a value word (floats as IEEE floats, the packed short
forms expanded to their values), strings as a length word and one word per character padded with
zero words to a multiple of four characters, and the protocol-version property (10) left out. It
also writes the same list the way an old 32-bit client placed it: starting at the pad word. It is
written apart from the program's own codec, so that decoding these files checks the codec against
the rules rather than against itself.

    tests/multiplayer/data/make-original-fixtures.py   (from anywhere; rewrites original/*.bin)
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# id ranges -> (kind, scale of the packed short form or None), FlightGear's property table.
RANGES = [
    ((10, 10), 'int', None), ((100, 107), 'float', 32767.0), ((108, 108), 'string', None),
    ((109, 112), 'float', 32767.0), ((120, 120), 'int', None),
] + [((b, b + 1), 'float', 32767.0) for b in (200, 210, 220, 230, 240)] + [
    ((b, b + 2), 'float', 10.0) for b in range(300, 400, 10)] + [
    ((800, 801), 'float', 10.0), ((810, 813), 'float', 1000.0), ((820, 823), 'float', 1000.0),
    ((830, 831), 'float', 1000.0), ((900, 903), 'float', None), ((904, 904), 'bool', None),
    ((905, 905), 'string', None), ((906, 909), 'float', None), ((930, 930), 'bool', None),
    ((931, 931), 'float', None), ((932, 932), 'bool', None), ((933, 935), 'float', None),
    ((1001, 1004), 'float', 10000.0), ((1005, 1005), 'float', 1000.0), ((1006, 1006), 'bool', None),
    ((1100, 1100), 'int', None), ((1101, 1101), 'string', None), ((1200, 1200), 'string', None),
    ((1201, 1201), 'int', None), ((1300, 1300), 'int', None), ((1400, 1400), 'string', None),
    ((1500, 1501), 'int', None), ((1502, 1502), 'bool', None), ((1503, 1503), 'int', None),
    ((1504, 1504), 'bool', None), ((1505, 1505), 'int', None), ((10001, 10002), 'string', None),
    ((10100, 10119), 'string', None), ((10200, 10239), 'float', None), ((10300, 10319), 'int', None),
    ((10500, 10579), 'int', None), ((11000, 11030), 'bool', None), ((11040, 11070), 'bool', None),
    ((11080, 11110), 'bool', None), ((11990, 11990), 'int', None), ((12000, 12029), 'string', None),
    ((12200, 12229), 'int', None), ((13000, 13002), 'int', None),
]


def kind_of(pid):
    for (first, last), kind, scale in RANGES:
        if first <= pid <= last:
            return kind, scale
    raise ValueError('unknown property %d' % pid)


def packed_properties(data):
    """(id, kind, value) of a packed packet's list; floats as Python floats."""
    at, out = 232, []
    while at < len(data):
        word, = struct.unpack('>I', data[at:at + 4])
        at += 4
        if word & 0xffff0000:
            pid, value = word >> 16, struct.unpack('>h', data[at - 2:at])[0]
            kind, scale = kind_of(pid)
            if kind == 'string':
                out.append((pid, kind, data[at:at + value]))
                at += value
            elif kind == 'float':
                out.append((pid, kind, value / scale))
            else:
                out.append((pid, kind, value))
        else:
            kind, _ = kind_of(word)
            if kind == 'string':
                length, = struct.unpack('>I', data[at:at + 4])
                at += 4
                out.append((word, kind, b''.join(data[at + 4 * i + 3:at + 4 * i + 4] for i in range(length))))
                at += 4 * ((length + 3) & ~3)
            elif kind == 'float':
                out.append((word, kind, struct.unpack('>f', data[at:at + 4])[0]))
                at += 4
            else:
                out.append((word, kind, struct.unpack('>i', data[at:at + 4])[0]))
                at += 4
    return out


def original_list(properties, room):
    """The v1 list in id order (FlightGear keeps its properties by id), cut like FlightGear's sender
    cuts it: a value that leaves fewer than two words of room, or a string that does not fit,
    ends the list."""
    words = b''
    for pid, kind, value in sorted(properties, key=lambda p: p[0]):
        if pid == 10:
            continue
        if len(words) + 8 >= room:
            break
        if kind == 'string':
            if len(words) + 8 + 4 * ((len(value) + 3) & ~3) >= room:
                break
            words += struct.pack('>II', pid, len(value))
            padded = value + b'\0' * (-len(value) % 4)
            words += b''.join(struct.pack('>i', struct.unpack('b', bytes([c]))[0]) for c in padded)
        elif kind == 'float':
            words += struct.pack('>If', pid, value)
        else:
            words += struct.pack('>Ii', pid, value)
    return words


def with_length(head, tail):
    data = bytearray(head + tail)
    data[12:16] = struct.pack('>I', len(data))
    return bytes(data)


def main():
    out_dir = os.path.join(HERE, 'original')
    os.makedirs(out_dir, exist_ok=True)
    for source, name in (('parked-chat/0060.bin', 'parked-chat'), ('squawk-7700/0030.bin', 'squawk-7700')):
        with open(os.path.join(HERE, source), 'rb') as f:
            data = f.read()
        assert struct.unpack('>I', data[228:232])[0] == 0x1face002
        words = original_list(packed_properties(data), 1200 - 232)
        v1 = with_length(data[:228] + b'\0\0\0\0', words)
        assert len(v1) <= 1200, (name, len(v1))
        with open(os.path.join(out_dir, name + '.bin'), 'wb') as f:
            f.write(v1)
        # An old 32-bit client's layout: no pad word, the list right after the accelerations.
        with open(os.path.join(out_dir, name + '-32bit.bin'), 'wb') as f:
            f.write(with_length(data[:228], words))


if __name__ == '__main__':
    main()
