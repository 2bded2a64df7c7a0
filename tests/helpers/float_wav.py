# Two-channel 32-bit float WAV files (format tag 3, or the extensible form
# naming it), which Python's wave module can neither write nor read.
import struct


def write(path, rate, frames):
    """Writes (left, right) pairs as a two-channel float file."""
    data = bytearray()
    for left, right in frames:
        data += struct.pack('<ff', left, right)
    fmt = struct.pack('<HHIIHH', 3, 2, rate, rate * 8, 8, 32)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + bytes(data)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)


def read(path):
    """The left and right samples; ValueError for anything else."""
    with open(path, 'rb') as f:
        b = f.read()
    if b[:4] != b'RIFF' or b[8:12] != b'WAVE':
        raise ValueError(path + ' is no WAV file')
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(b):
        cid, size = b[pos:pos + 4], struct.unpack('<I', b[pos + 4:pos + 8])[0]
        body = b[pos + 8:pos + 8 + size]
        if cid == b'fmt ':
            fmt = struct.unpack('<HHIIHH', body[:16])
            if fmt[0] == 0xFFFE:
                fmt = (struct.unpack('<H', body[24:26])[0],) + fmt[1:]
        elif cid == b'data':
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None or fmt[0] != 3 or fmt[1] != 2 or fmt[5] != 32:
        raise ValueError(path + ' is not two channels of 32-bit float: ' + str(fmt))
    samples = struct.unpack('<%df' % (len(data) // 4), data)
    return [samples[0::2], samples[1::2]]
