#!/usr/bin/env python3
"""The arm64 LV2 bundle, hosted by Debian's arm64 lv2apply under qemu-user,
renders what the x86-64 orvalis-render renders with the same settings, within
1e-6 on every sample.

The cases are every combination of the five switches with each of the seven
presets: the preset's port values come from the bundle's own preset
description, and orvalis-render takes the preset by its index. lv2apply keeps the latency in
its file; orvalis-render removes it and says by how much.

Usage: lv2apply_matches_native.py <folder holding Orvalis.lv2> <plug-in URI>
           <x86-64 orvalis-render> <arm64 lv2apply> <emulator...>
"""
import concurrent.futures
import itertools
import math
import os
import re
import subprocess
import sys
import tempfile

# The shared WAV helper, without writing into the source folder.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'helpers'))
import float_wav  # noqa: E402

TOLERANCE = 1e-6
SWITCHES = ["tubeEq", "autoGain", "oversample4x", "power", "antiImd"]
# Ports in percent whose plain value (orvalis-render's --set) is a fraction.
PERCENT_PORTS = {"drive", "h2", "h3", "h4", "h5", "mix", "warmth"}
RATE, FRAMES = 48000, 12000
# Each program takes a few seconds emulated; one that hangs fails the case.
LIMIT_SECONDS = 120


def write_input(path):
    # Loud enough to drive the shaper hard, with a swell so the envelope
    # follower moves.
    def frame(i):
        t = i / RATE
        swell = 0.3 + 0.6 * i / FRAMES
        return (swell * math.sin(2 * math.pi * 220 * t),
                0.5 * math.sin(2 * math.pi * 1375 * t) + 0.3 * math.sin(2 * math.pi * 4100 * t))
    float_wav.write(path, RATE, (frame(i) for i in range(FRAMES)))


def read_presets(bundle):
    """Port values of each preset, in the order of their numbers (preset1 is index 0)."""
    text = open(os.path.join(bundle, 'presets.ttl')).read()
    blocks = re.split(r'^<[^>]*:preset(\d+)>\s*$', text, flags=re.M)
    presets = {}
    for number, block in zip(blocks[1::2], blocks[2::2]):
        ports = re.findall(r'lv2:symbol "(\w+)" ;\s*pset:value (-?[0-9.]+)', block)
        presets[int(number)] = {symbol: float(value) for symbol, value in ports}
    if sorted(presets) != list(range(1, len(presets) + 1)) or len(presets) != 7:
        raise ValueError('presets.ttl holds presets %s, not preset1 to preset7' % sorted(presets))
    return [presets[n] for n in sorted(presets)]


def run(command, env):
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=LIMIT_SECONDS)
    if result.returncode != 0:
        raise RuntimeError('%s failed (%d): %s%s' % (command[0], result.returncode, result.stdout, result.stderr))
    return result.stdout + result.stderr


def render_case(work, args, index, preset_index, ports, switch_values, env):
    name = 'case%03d' % index
    controls = dict(ports)
    controls.update(switch_values)
    lv2_command = list(args.emulator) + [args.lv2apply, '-i', args.input, '-o', os.path.join(work, name + '-lv2.wav')]
    for symbol, value in controls.items():
        lv2_command += ['-c', symbol, repr(value)]
    lv2_command.append(args.uri)
    run(lv2_command, env)

    render_command = [args.render, '--preset', str(preset_index), '--bits', '32f']
    for symbol, value in switch_values.items():
        render_command += ['--set', '%s=%d' % (symbol, value)]
    render_command += [args.input, os.path.join(work, name + '-native.wav')]
    said = run(render_command, env)
    match = re.search(r'latency of ([0-9]+) samples removed', said)
    latency = int(match.group(1)) if match else 0

    lv2 = float_wav.read(os.path.join(work, name + '-lv2.wav'))
    native = float_wav.read(os.path.join(work, name + '-native.wav'))
    frames = len(lv2[0]) - latency
    if frames < FRAMES - 16 or len(native[0]) < frames:
        raise RuntimeError('%s: lv2apply wrote %d frames, orvalis-render %d' % (name, len(lv2[0]), len(native[0])))
    worst = max(abs(a[i + latency] - r[i]) for a, r in zip(lv2, native) for i in range(frames))
    peak = max(abs(x) for r in native for x in r)
    return worst, peak, latency


class Arguments:
    def __init__(self, argv):
        if len(argv) < 6:
            sys.exit(__doc__)
        self.lv2_path, self.uri, self.render, self.lv2apply = argv[1:5]
        self.emulator = argv[5:]
        self.input = None


def main():
    args = Arguments(sys.argv)
    bundle = os.path.join(args.lv2_path, 'Orvalis.lv2')
    presets = read_presets(bundle)
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, HOME=work, LV2_PATH=os.path.realpath(args.lv2_path))
        args.input = os.path.join(work, 'in.wav')
        write_input(args.input)

        cases = []
        for preset_index, preset in enumerate(presets):
            ports = {s: v for s, v in preset.items() if s not in SWITCHES}
            for combination in itertools.product((0, 1), repeat=len(SWITCHES)):
                cases.append((len(cases), preset_index, ports, dict(zip(SWITCHES, combination))))

        jobs = int(os.environ.get('ORVALIS_JOBS', '2'))
        failures = 0
        overall = 0.0
        print('case  preset  ' + '  '.join('%-12s' % s for s in SWITCHES) + '  latency  peak      largest difference')
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            futures = [pool.submit(render_case, work, args, *case, env) for case in cases]
            for case, future in zip(cases, futures):
                index, preset_index, _, switch_values = case
                try:
                    worst, peak, latency = future.result()
                except Exception as error:  # noqa: BLE001 - every failing case is reported
                    print('case %03d: %s' % (index, error))
                    failures += 1
                    continue
                overall = max(overall, worst)
                good = worst <= TOLERANCE and peak > 0.05
                failures += 0 if good else 1
                print('%4d  %6d  %s  %7d  %.5f  %.3g%s' % (
                    index, preset_index, '  '.join('%-12d' % switch_values[s] for s in SWITCHES), latency, peak,
                    worst, '' if good else '  <- beyond %g or silent' % TOLERANCE))
        print('%d cases, largest difference over all %.3g (limit %g), %d failed' % (
            len(cases), overall, TOLERANCE, failures))
        return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
