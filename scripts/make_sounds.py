#!/usr/bin/env python3
"""Makes the demo's sound files: every sound the units, weapons, impacts, crews, soldiers and the
menu load by name, written into data/demo/sounds (the game folder's data/sounds).

Everything is synthesised here from sines and seeded noise, except the spoken lines (the crew's
phrases and the soldiers' shouts), which espeak-ng says when it is installed (scripts/deps.sh
sounds); without it the spoken files already in the folder are kept and the script says so.
The same run writes the same bytes. The files are RIFF PCM, mono: effects 16-bit at 22050 Hz,
speech and music 8-bit at 11025 Hz (the sound library reads both and mixes at 44.1 kHz).

    scripts/make_sounds.py [folder]     # default: data/demo/sounds of this repository
"""

import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

EFFECT_RATE = 22050
VOICE_RATE = 11025
TWO_PI = 2.0 * math.pi


# ---- writing ---------------------------------------------------------------------------------


def write_wav(path, samples, rate, bits):
    """Writes samples in -1..1 as a mono PCM file of 8 or 16 bits, clipped to full scale."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if bits == 16:
        data = struct.pack("<%dh" % len(samples), *(int(round(max(-1.0, min(1.0, s)) * 32767)) for s in samples))
    else:
        data = bytes(int(round(max(-1.0, min(1.0, s)) * 127)) + 128 for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        w.writeframes(data)


def effect(folder, name, samples):
    write_wav(os.path.join(folder, name + ".wav"), normalise(samples, 0.7), EFFECT_RATE, 16)


# ---- building blocks -------------------------------------------------------------------------


def frames(seconds, rate=EFFECT_RATE):
    return int(round(seconds * rate))


def normalise(samples, peak):
    top = max((abs(s) for s in samples), default=0.0)
    return [s * peak / top for s in samples] if top > 0 else list(samples)


def noise(seconds, seed, rate=EFFECT_RATE):
    rng = random.Random(seed)
    return [rng.uniform(-1.0, 1.0) for _ in range(frames(seconds, rate))]


def lowpass(samples, cutoff, rate=EFFECT_RATE):
    """A one-pole low-pass filter at the cutoff in Hz."""
    a = 1.0 - math.exp(-TWO_PI * cutoff / rate)
    out, y = [], 0.0
    for s in samples:
        y += a * (s - y)
        out.append(y)
    return out


def highpass(samples, cutoff, rate=EFFECT_RATE):
    low = lowpass(samples, cutoff, rate)
    return [s - l for s, l in zip(samples, low)]


def decay(samples, seconds, rate=EFFECT_RATE, attack=0.002):
    """An envelope that rises over the attack and falls by e every `seconds`."""
    rise = max(1, int(attack * rate))
    return [s * min(1.0, i / rise) * math.exp(-i / (seconds * rate)) for i, s in enumerate(samples)]


def tone(freq, seconds, rate=EFFECT_RATE, phase=0.0):
    return [math.sin(TWO_PI * freq * i / rate + phase) for i in range(frames(seconds, rate))]


def partials(freqs, seconds, rate=EFFECT_RATE):
    """Inharmonic partials, each weaker and shorter than the one before: a struck metal part."""
    out = [0.0] * frames(seconds, rate)
    for k, f in enumerate(freqs):
        life = seconds / (1.5 + k)
        for i in range(len(out)):
            out[i] += math.sin(TWO_PI * f * i / rate) * math.exp(-i / (life * rate)) / (1 + k)
    return out


def mix(*parts):
    out = [0.0] * max(len(p) for p in parts)
    for p in parts:
        for i, s in enumerate(p):
            out[i] += s
    return out


def scale(samples, gain):
    return [s * gain for s in samples]


def delay(samples, seconds, rate=EFFECT_RATE):
    return [0.0] * frames(seconds, rate) + samples


def pulses(seconds, rate_hz, width, seed, cutoff, rate=EFFECT_RATE):
    """Short noise clicks at a steady rate, each a little different: tracks, rotor blades."""
    rng = random.Random(seed)
    out = [0.0] * frames(seconds, rate)
    period = rate / rate_hz
    n = int(seconds * rate_hz)
    for k in range(n):
        start = int(k * period)
        gain = 0.6 + 0.4 * rng.random()
        click = decay([rng.uniform(-1, 1) for _ in range(frames(width, rate))], width / 3, rate)
        for i, s in enumerate(click):
            if start + i < len(out):
                out[start + i] += s * gain
    return lowpass(out, cutoff, rate)


# ---- the sounds --------------------------------------------------------------------------------


def engine(fundamental, seconds, seed, roughness):
    """A loopable engine: the firing frequency and its harmonics with a rough noise bed. Whole
    cycles of every component fit the length, so the loop joins without a click."""
    n = frames(seconds)
    out = [0.0] * n
    for h, gain in enumerate((1.0, 0.7, 0.5, 0.35, 0.25, 0.15), start=1):
        f = round(fundamental * h * seconds) / seconds
        for i in range(n):
            out[i] += gain * math.sin(TWO_PI * f * i / EFFECT_RATE)
    bed = lowpass(noise(seconds, seed), 300)
    wobble = round(fundamental / 2 * seconds) / seconds
    return [s + roughness * 6 * b * (1 + math.sin(TWO_PI * wobble * i / EFFECT_RATE)) for i, (s, b) in
            enumerate(zip(out, bed))]


def gun_blast(seconds, seed, cutoff, thump):
    body = decay(lowpass(noise(seconds, seed), cutoff), seconds / 5)
    low = decay(tone(thump, seconds), seconds / 4)
    return mix(body, scale(low, 0.6))


def crack(seed, length, cutoff):
    return decay(highpass(noise(length, seed), cutoff), length / 6, attack=0.0005)


def explosion(seconds, seed):
    boom = decay(lowpass(noise(seconds, seed), 180), seconds / 3, attack=0.01)
    debris = delay(decay(lowpass(noise(seconds * 0.6, seed + 1), 2500), seconds / 6), 0.15)
    return mix(scale(boom, 4.0), scale(debris, 0.5))


def clang(freqs, seconds, seed):
    return mix(partials(freqs, seconds), scale(crack(seed, 0.05, 1500), 0.6))


def rustle(seconds, seed, cutoff, bursts):
    rng = random.Random(seed)
    out = [0.0] * frames(seconds)
    for _ in range(bursts):
        start = rng.randrange(0, max(1, len(out) - frames(0.1)))
        burst = decay(noise(rng.uniform(0.05, 0.2), rng.randrange(1 << 30)), 0.04)
        for i, s in enumerate(burst):
            if start + i < len(out):
                out[start + i] += s * rng.uniform(0.3, 1.0)
    return lowpass(highpass(out, 400), cutoff)


def blip(freqs, length, gap):
    out = []
    for f in freqs:
        out += decay(tone(f, length), length / 3, attack=0.001) + [0.0] * frames(gap)
    return out


def vehicle_sounds(folder):
    # Tracks and wheels: the loops the movement plays, pitched by speed.
    effect(folder, "Track01", mix(pulses(1.0, 12, 0.03, 11, 1800), scale(engine(24, 1.0, 12, 0.05), 0.2)))
    effect(folder, "move_tank1", mix(pulses(1.0, 10, 0.035, 13, 1400), scale(engine(20, 1.0, 14, 0.05), 0.25)))
    effect(folder, "move_tank2", mix(pulses(1.0, 14, 0.025, 15, 2200), scale(engine(22, 1.0, 16, 0.05), 0.2)))
    # Engines: diesels, car engines, the helicopter's rotor and turbine.
    effect(folder, "Dis01", engine(28, 1.0, 21, 0.08))
    effect(folder, "Dis02", engine(32, 1.0, 22, 0.1))
    effect(folder, "Careng01", engine(45, 1.0, 23, 0.05))
    effect(folder, "Careng02", engine(38, 1.0, 24, 0.07))
    effect(folder, "Chopper01", mix(pulses(1.0, 6, 0.08, 25, 500), scale(engine(18, 1.0, 26, 0.02), 0.3)))
    effect(folder, "Turbine01", mix(scale(tone(1800, 1.0), 0.2), scale(lowpass(noise(1.0, 27), 3000), 0.6),
                                    scale(engine(60, 1.0, 28, 0.02), 0.3)))
    effect(folder, "EngStart02", mix(decay(engine(12, 1.5, 31, 0.2), 3.0), delay(engine(32, 1.0, 32, 0.1), 0.8)))
    effect(folder, "EngFinish01", decay(engine(30, 1.5, 33, 0.1), 0.5))
    effect(folder, "Eng_Louder01", engine(40, 1.0, 34, 0.12))
    effect(folder, "Eng_Cough01", mix(decay(lowpass(noise(0.3, 35), 400), 0.08),
                                      delay(decay(lowpass(noise(0.3, 36), 400), 0.08), 0.35)))
    effect(folder, "EngThrot01", [s * min(1.0, i / frames(0.4)) for i, s in enumerate(engine(36, 1.0, 37, 0.1))])
    for k in range(1, 5):
        effect(folder, "Transm0%d" % k, mix(clang([300 + 70 * k, 820 + 90 * k, 1500], 0.3, 40 + k),
                                            scale(crack(50 + k, 0.08, 800), 0.5)))
    # The turret and the gun laid by their motors, the commander's sight.
    effect(folder, "AdjCan01", mix(scale(tone(180, 1.0), 0.4), scale(tone(360, 1.0), 0.2),
                                   scale(lowpass(noise(1.0, 61), 1200), 0.3)))
    effect(folder, "AdjCan02", mix(scale(tone(260, 1.0), 0.4), scale(tone(520, 1.0), 0.15),
                                   scale(lowpass(noise(1.0, 62), 1600), 0.25)))
    for suffix, f, seed in (("a", 420, 63), ("b", 440, 64), ("c", 400, 65)):
        for model, shift in (("Rot01", 0), ("Rot02", 40)):
            samples = mix(scale(tone(f + shift, 0.6), 0.5), scale(lowpass(noise(0.6, seed + shift), 2000), 0.3))
            if suffix == "b":  # the hum starting
                samples = [s * min(1.0, i / frames(0.3)) for i, s in enumerate(samples)]
            elif suffix == "c":  # the hum ending
                samples = decay(samples, 0.15)
            effect(folder, "%s_%s" % (model, suffix), samples)
    # The horn, the sight's restore, the fire extinguishers.
    effect(folder, "Carbeep01", mix(tone(420, 0.5), scale(tone(525, 0.5), 0.7)))
    effect(folder, "Carbeep02", mix(tone(360, 0.6), scale(tone(450, 0.6), 0.7)))
    effect(folder, "Carbeep03", mix(tone(300, 0.7), scale(tone(375, 0.7), 0.7), scale(tone(600, 0.7), 0.3)))
    effect(folder, "GPO01", mix(blip([1200, 1600], 0.08, 0.05), scale(crack(71, 0.05, 2000), 0.3)))
    effect(folder, "Antifire01", decay(highpass(noise(1.5, 72), 1500), 0.8, attack=0.05))
    effect(folder, "Antifire02", decay(highpass(noise(1.5, 73), 1200), 0.8, attack=0.05))
    # A hit on the hull, its ammunition blowing up, the wreck groaning.
    effect(folder, "Proj02", clang([220, 587, 1130, 2210], 1.0, 81))
    effect(folder, "ExplTech03", mix(explosion(2.0, 82), scale(clang([140, 390, 910], 1.5, 83), 0.4)))
    effect(folder, "CrashTechGroan04", decay(mix(tone(70, 1.5), scale(tone(113, 1.5), 0.5),
                                                 scale(lowpass(noise(1.5, 84), 500), 0.5)), 0.7, attack=0.2))
    effect(folder, "CrashTechGroan06", decay(mix(tone(90, 1.2), scale(tone(151, 1.2), 0.5),
                                                 scale(lowpass(noise(1.2, 85), 600), 0.5)), 0.5, attack=0.15))


def weapon_sounds(folder):
    # The names weapons.tbl gives for firing and loading.
    effect(folder, "gun_fire", mix(gun_blast(1.6, 101, 900, 55), scale(crack(102, 0.08, 2000), 0.5)))
    effect(folder, "gun_load", mix(clang([660, 1420, 2630], 0.4, 103), delay(clang([520, 1180], 0.3, 104), 0.45)))
    effect(folder, "mg_fire", mix(gun_blast(0.15, 105, 3000, 160), scale(crack(106, 0.03, 2500), 0.6)))
    effect(folder, "hmg_fire", mix(gun_blast(0.25, 107, 2000, 110), scale(crack(108, 0.04, 2000), 0.6)))
    effect(folder, "smoke_fire", mix(decay(lowpass(noise(0.3, 109), 600), 0.05),
                                     delay(decay(highpass(noise(1.0, 110), 2000), 0.4, attack=0.05), 0.1)))
    # The impact sounds weapons.tbl names, by what a shell strikes: shells burst, bullets strike.
    effect(folder, "ShellGround", explosion(1.8, 121))
    effect(folder, "ShellArmour", mix(explosion(1.5, 122), clang([180, 470, 1040, 1990], 1.2, 123)))
    effect(folder, "ShellWall", mix(explosion(1.6, 124), scale(rustle(1.5, 125, 4000, 30), 0.6)))
    effect(folder, "ShellWater", mix(scale(explosion(1.2, 126), 0.6),
                                     delay(decay(lowpass(noise(1.2, 127), 1500), 0.4, attack=0.1), 0.1)))
    effect(folder, "ShellFlesh", mix(explosion(1.5, 128), scale(decay(lowpass(noise(0.2, 129), 300), 0.05), 2)))
    effect(folder, "BulletGround", decay(lowpass(noise(0.2, 131), 1500), 0.03, attack=0.0005))
    effect(folder, "BulletArmour", mix(crack(132, 0.05, 3000), partials([2400, 3170, 4630], 0.25),
                                       delay(decay(tone(3200, 0.3), 0.1), 0.03)))
    effect(folder, "BulletWall", mix(crack(133, 0.06, 1500), scale(rustle(0.3, 134, 5000, 6), 0.4)))
    effect(folder, "BulletWater", decay(lowpass(noise(0.3, 135), 2500), 0.06, attack=0.003))
    effect(folder, "BulletFlesh", decay(lowpass(noise(0.12, 136), 500), 0.02, attack=0.0005))


def impact_groups(folder):
    # The thirteen groups the audio manager plays when things break: two files each.
    groups = {
        "CrashWood": lambda s: mix(crack(s, 0.15, 600), scale(rustle(0.6, s + 1, 3000, 8), 0.5)),
        "CrashBrick": lambda s: mix(decay(lowpass(noise(0.8, s), 1200), 0.2), scale(rustle(0.8, s + 1, 4000, 20), 0.6)),
        "CrashMetal": lambda s: clang([310 + s % 7 * 10, 760, 1490, 2830], 1.0, s),
        "MetalScrew": lambda s: mix(scale(tone(900 + s % 5 * 30, 0.5), 0.3), scale(highpass(noise(0.5, s), 2000), 0.5)),
        "CrashTree": lambda s: mix(crack(s, 0.3, 300), delay(scale(rustle(1.2, s + 1, 3500, 25), 0.6), 0.2)),
        "CrashBush": lambda s: rustle(0.8, s, 4500, 18),
        "MetalSmallScrew": lambda s: mix(scale(tone(1800 + s % 5 * 50, 0.3), 0.3), scale(highpass(noise(0.3, s), 3000), 0.4)),
        "CrashStone": lambda s: mix(decay(lowpass(noise(0.6, s), 900), 0.1), scale(rustle(0.6, s + 1, 2500, 12), 0.6)),
        "CrashAvgStone": lambda s: mix(decay(lowpass(noise(0.4, s), 1200), 0.07), scale(rustle(0.4, s + 1, 3000, 8), 0.5)),
        "CrashSmallTree": lambda s: mix(crack(s, 0.12, 900), scale(rustle(0.6, s + 1, 4000, 10), 0.5)),
        "CrashSmallWood": lambda s: crack(s, 0.1, 1200),
        "CrashTech03": lambda s: mix(explosion(1.2, s), scale(clang([200, 530, 1210], 1.0, s + 1), 0.5)),
        "Metal_HitGarbage": lambda s: mix(clang([430, 1170, 2260], 0.5, s), scale(rustle(0.5, s + 1, 4000, 10), 0.4)),
    }
    for k, (name, make) in enumerate(groups.items()):
        for variant in (1, 2):
            effect(folder, "%s_%02d" % (name, variant), make(200 + 10 * k + variant))


def menu_sounds(folder):
    effect(folder, "Menu_MoveOver", scale(blip([1800], 0.03, 0), 0.4))
    effect(folder, "Menu_ClickLink", blip([1200], 0.05, 0))
    effect(folder, "Menu_ClickWheel", blip([900, 900, 900], 0.015, 0.02))
    effect(folder, "Menu_Accept", blip([660, 880], 0.08, 0.02))
    effect(folder, "Menu_Cancel", blip([660, 440], 0.08, 0.02))
    effect(folder, "Menu_MoveTrack_a", scale(blip([2400], 0.02, 0), 0.5))


def radio_sounds(folder):
    """The non-spoken files of the speech folder: the gun's selector click and the radio's hiss."""
    write_wav(os.path.join(folder, "Selector01.wav"), normalise(mix(crack(301, 0.03, 2000), delay(crack(302, 0.03, 2500),
              0.06)), 0.6)[::2], VOICE_RATE, 8)
    hiss = highpass(lowpass(noise(1.0, 303, VOICE_RATE), 3000, VOICE_RATE), 300, VOICE_RATE)
    write_wav(os.path.join(folder, "TPURadioNoise.wav"), normalise(hiss, 0.4), VOICE_RATE, 8)


# ---- music -------------------------------------------------------------------------------------

NOTE = {n: 440.0 * 2 ** ((i - 9) / 12) for i, n in enumerate("C C# D D# E F F# G G# A A# B".split())}


def pitch(note):
    name, octave = note[:-1], int(note[-1])
    return NOTE[name] * 2 ** (octave - 4)


def melody(notes, beat, bass):
    """Notes "A4:1" (a name, an octave, a length in beats) over a bass note per bar of four beats."""
    out = []
    for item in notes.split():
        note, beats = item.split(":")
        length = beat * float(beats)
        if note == "-":
            out += [0.0] * frames(length, VOICE_RATE)
            continue
        f = pitch(note)
        n = frames(length, VOICE_RATE)
        for i in range(n):
            env = min(1.0, i / 200) * math.exp(-i / (0.6 * VOICE_RATE)) * min(1.0, (n - i) / 200)
            t = i / VOICE_RATE
            out.append(env * (math.sin(TWO_PI * f * t) + 0.3 * math.sin(TWO_PI * 2 * f * t)))
    bar = frames(beat * 4, VOICE_RATE)
    for k, note in enumerate(bass.split()):
        f = pitch(note)
        for i in range(bar):
            at = k * bar + i
            if at < len(out):
                out[at] += 0.5 * math.sin(TWO_PI * f * i / VOICE_RATE) * math.exp(-i / (1.5 * VOICE_RATE))
    return out


MUSIC = {
    "Move2": ("E4:1 G4:1 A4:2 G4:1 E4:1 D4:2 E4:1 G4:1 B4:2 A4:2 -:2", 0.35, "E2 C2 D2 E2"),
    "Fight": ("A4:0.5 A4:0.5 C5:1 A4:0.5 A4:0.5 E5:1 D5:0.5 C5:0.5 B4:1 A4:2 -:1", 0.25, "A2 A2 E2 A2"),
    "Win": ("C5:1 E5:1 G5:1 C6:3 G5:1 C6:3", 0.3, "C3 G2 C3"),
    "Failed": ("A4:2 G4:2 F4:2 E4:4 -:2", 0.4, "A2 F2 E2"),
    "Briefing": ("D4:2 F4:2 A4:2 G4:2 F4:2 E4:2 D4:4", 0.4, "D2 A2 D2 D2"),
    "Menu": ("G4:1 B4:1 D5:2 C5:1 B4:1 A4:2 G4:1 A4:1 B4:2 G4:2 -:2", 0.35, "G2 C3 D3 G2"),
    "Menu_Credits": ("C5:1 B4:1 A4:1 G4:1 F4:1 E4:1 D4:1 C4:3 E4:1 G4:1 C5:4", 0.35, "C3 F2 G2 C3"),
}


def music(folder):
    for name, (notes, beat, bass) in MUSIC.items():
        write_wav(os.path.join(folder, name + ".wav"), normalise(melody(notes, beat, bass), 0.5), VOICE_RATE, 8)


# ---- speech ------------------------------------------------------------------------------------

# The variant character the demo's spoken files carry where the phrase's name has a '?'.
VARIANT = "1"

# The crew's phrases of the speech folder: the file and what is said.
CREW_LINES = [
    ("Comm_Go_01", "Go!"), ("Comm_Back_01", "Back up!"), ("Comm_Stop_01", "Stop!"),
    ("Comm_Left_01", "Left!"), ("Comm_Right_01", "Right!"), ("Comm_Forward_01", "Forward!"),
    ("Comm_Throttle_01", "Full throttle!"), ("Comm_Slow_01", "Slow down!"), ("Comm_Short_01", "Short halt!"),
    ("Comm_TurnOff_01", "Engine off!"), ("Comm_Road_01", "Take the road!"), ("Comm_Mech_01", "Driver!"),
    ("Comm_Target_01", "Target!"), ("Comm_Duplet_01", "Fire twice!"), ("Comm_OpenFire_01", "Open fire!"),
    ("Comm_HoldYourFire_01", "Hold your fire!"), ("GotYou_01", "Got you!"), ("TargetHit_01", "Target hit!"),
    ("Comm_Seeking_01", "Searching."), ("Comm_SeekingOff_01", "Stop searching."), ("Comm_Repair_01", "Repair it!"),
    ("Comm_Bitch_01", "Blast them!"), ("Comm_Motherfuck_01", "Curse it!"), ("Comm_Damn_01", "Damn!"),
    ("Driver_Track_01", "The track is broken!"), ("Driver_Engine_01", "The engine is hit!"),
    ("WeAreBurning%s0_01" % VARIANT, "We are burning!"),
    ("Comm_Proj01_01", "Armour piercing!"), ("Comm_Proj02_01", "High explosive!"),
    ("Comm_Proj03_01", "Shaped charge!"), ("Comm_Proj04_01", "Missile!"), ("Comm_Proj05_01", "Smoke!"),
    ("comm_gunfwd_01", "Gun forward!"), ("comm_cover_01", "Take cover!"), ("comm_move2cp_01", "Move to the checkpoint!"),
    ("gun_targeting_01", "Laying the gun."), ("comm_hatchopen_01", "Open the hatch!"),
    ("comm_hatchclose_01", "Close the hatch!"), ("comm_2target_01", "On the target!"), ("comm_negoni_01", "Cease fire!"),
]
CREW_LINES += [("azimuth_%03d_01%s" % (deg, VARIANT), "Bearing %d." % deg) for deg in range(0, 360, 15)]
CREW_LINES += [("range_%04d_01%s" % (r, VARIANT), "Range %d." % r if r < 9999 else "Long range.")
               for r in (50, 100, 200, 500, 1000, 9999)]
CREW_LINES += [("target_%s_01%s" % (kind, VARIANT), said) for kind, said in (
    ("Tank", "Tank!"), ("Samokhodka", "Self-propelled gun!"), ("Car", "Vehicle!"), ("Cannon", "Anti-tank gun!"),
    ("BRDM", "Scout car!"), ("MTLB", "Carrier!"), ("DOT", "Bunker!"), ("GrenThrower", "Grenadier!"),
    ("MGunner", "Machine gunner!"), ("Commander", "Commander!"), ("InfUnit", "Infantry!"), ("Copter", "Helicopter!"),
    ("Gunner", "Gunner!"), ("Tankist", "Tank crew!"), ("Radist", "Radio operator!"), ("Civilian", "Civilian!"))]

# The soldiers' shouts, in the sound folder: the numbered names each soldier draws from.
SOLDIER_LINES = {
    "Die": ["Aaargh!", "Ugh!", "Oh no!", "Aah!", "Urgh!", "Nooo!"],
    "Person_mortal": ["Aaah!", "Mother!", "I'm done!", "Argh!", "Help me!", "Ooh!", "Ahh!"],
    "Person_SayWound": ["I'm hit!", "Medic!", "My leg!"],
    "Person_wound": ["Ow!", "Ugh!", "Agh!", "Ouch!", "Hnn!"],
    "Person_burn": ["Fire! Fire!", "I'm burning!", "Aaah, hot!", "Put it out!", "Burning!"],
    "Person_SayHTA": ["Hands up!", "Drop it!", "Surrender!"],
    "Person_SayGo": ["Go, go, go!", "Move!", "Forward!"],
    "Person_SayFight": ["Fire!", "Shoot them!", "Get them!"],
    "Person_panic": ["Run!", "Get out!", "Retreat!"],
    "Person_rnd": ["Quiet here.", "Keep your eyes open.", "Where are they?", "Stay low.", "Watch the left.",
                   "Any news?", "Cold today.", "Check your ammo.", "Stay sharp."],
}


def spoken(text, voice="en", speed=150, pitch_=40):
    """What espeak-ng says, as samples at the voice rate: its 22050 Hz output, pairs averaged."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "line.wav")
        subprocess.run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", str(pitch_), "-w", out, text], check=True)
        with wave.open(out) as w:
            if w.getsampwidth() != 2 or w.getnchannels() != 1 or w.getframerate() != 2 * VOICE_RATE:
                raise SystemExit("espeak-ng wrote an unexpected format")
            data = w.readframes(w.getnframes())
    values = struct.unpack("<%dh" % (len(data) // 2), data)
    return [(values[i] + values[i + 1]) / 65536.0 for i in range(0, len(values) - 1, 2)]


def radio(samples):
    """A crew line over the tank's intercom: the voice band, a little hiss."""
    band = highpass(lowpass(samples, 3000, VOICE_RATE), 300, VOICE_RATE)
    hiss = highpass(noise(len(band) / VOICE_RATE, len(band), VOICE_RATE), 2000, VOICE_RATE)
    return [b + 0.01 * h for b, h in zip(band, hiss)]


def speech(sounds, speech_folder):
    for name, text in CREW_LINES:
        write_wav(os.path.join(speech_folder, name + ".wav"), normalise(radio(spoken(text, speed=170)), 0.8), VOICE_RATE,
                  8)
    for k, (prefix, lines) in enumerate(SOLDIER_LINES.items()):
        for i, text in enumerate(lines, start=1):
            voice = "en+m%d" % (1 + (k + i) % 7)
            write_wav(os.path.join(sounds, "%s%02d.wav" % (prefix, i)), normalise(spoken(text, voice, 180, 30 + 5 * i),
                      0.8), VOICE_RATE, 8)


def crushed(folder):
    # A soldier crushed under a vehicle: not spoken.
    for i in (1, 2):
        effect(folder, "CrashMan%02d" % i, mix(decay(lowpass(noise(0.4, 400 + i), 500), 0.08),
                                               scale(crack(410 + i, 0.1, 800), 0.5)))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    sounds = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "demo", "sounds")
    for make in (vehicle_sounds, weapon_sounds, impact_groups, menu_sounds, crushed):
        make(sounds)
    radio_sounds(os.path.join(sounds, "speech"))
    music(os.path.join(sounds, "music"))
    if shutil.which("espeak-ng"):
        speech(sounds, os.path.join(sounds, "speech"))
    else:
        print("make_sounds: espeak-ng is not installed: the spoken files were kept as they are "
              "(scripts/deps.sh sounds installs it)")
    print("make_sounds: wrote the sounds into " + sounds)


if __name__ == "__main__":
    main()
