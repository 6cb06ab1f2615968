#!/usr/bin/env python3
"""Writes three generated sung voices as WAV files into the folder given: a mono 44.1 kHz voice with
vibrato and three notes, a stereo 48 kHz glide with breath noise, and a mono 96 kHz voice (the
double-block analysis). Deterministic: fixed seeds, no outside audio."""
import math
import random
import struct
import sys
import wave


def voice(rate, seconds, pitch_at, channels, seed, noise=0.0):
    rng = random.Random(seed)
    formants = [(700.0, 110.0), (1200.0, 120.0), (2600.0, 160.0)]
    phase = 0.0
    frames = []
    count = int(rate * seconds)
    for n in range(count):
        t = n / rate
        f0 = pitch_at(t)
        phase += 2.0 * math.pi * f0 / rate
        sample = 0.0
        k = 1
        while k * f0 < min(rate / 2.0, 8000.0) and k <= 60:
            fk = k * f0
            gain = sum(1.0 / (1.0 + ((fk - fc) / bw) ** 2) for fc, bw in formants) / k
            sample += gain * math.sin(k * phase)
            k += 1
        envelope = min(1.0, t / 0.05, (seconds - t) / 0.05)
        sample = 0.25 * envelope * sample + noise * (rng.random() - 0.5)
        frames.append(sample)
    data = bytearray()
    for s in frames:
        value = max(-32767, min(32767, int(s * 32767.0)))
        for c in range(channels):
            data += struct.pack('<h', value if c == 0 else int(value * 0.8))
    return bytes(data)


def write(path, rate, channels, data):
    with wave.open(path, 'wb') as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)


def notes(t):
    base = 220.0 if t < 1.0 else (246.94 if t < 2.0 else 196.0)
    return base * 2.0 ** (0.3 * math.sin(2.0 * math.pi * 5.5 * t) / 12.0)


def glide(t):
    return 180.0 * 2.0 ** (7.0 * min(1.0, t / 2.5) / 12.0)


def high(t):
    return 330.0 * 2.0 ** (0.2 * math.sin(2.0 * math.pi * 5.0 * t) / 12.0)


folder = sys.argv[1]
write(f"{folder}/notes-44k.wav", 44100, 1, voice(44100, 3.0, notes, 1, 1))
write(f"{folder}/glide-48k-stereo.wav", 48000, 2, voice(48000, 2.5, glide, 2, 2, noise=0.01))
write(f"{folder}/high-96k.wav", 96000, 1, voice(96000, 1.5, high, 1, 3))
