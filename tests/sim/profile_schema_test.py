#!/usr/bin/env python3
"""The board profile's JSON Schema against the shipped profiles and the reader.

Every profile in BOARDS validates against the schema, and on a table of good
and bad profiles the schema and `velmctl profile check` give the same
verdict, the one the table expects.  The table holds what a schema can say
(types, keys, ranges, which fields go together); what only the reader can
check (labels that name parts, one part a register) is the reader's own test.

  profile_schema_test.py SCHEMA BOARDS WORK EMULATOR VELMCTL
"""
import copy
import json
import pathlib
import subprocess
import sys

import jsonschema

BASE = {
    "velmsim-board": 1,
    "name": "schema-case",
    "identification": {"maker": "m", "product": "p", "bios": "b"},
    "fans": [{
        "label": "fan",
        "duty": {"space": "ec", "register": "0x93", "max": 200, "inverted": True, "initial": 255, "restore": 255},
        "speed": [{"space": "ec", "register": "0x84", "encoding": "rpm-le"}],
        "rpm": [0, 4600], "lag": 2,
        "curve": {"source": "CPU", "points": [[40, 0], [80, 100]]},
    }],
    "temperatures": [{"label": "CPU", "space": "ec", "register": "0x58", "celsius": 50, "fan": "fan", "lag": 5,
                      "max": 90, "crit": 100}],
    "voltages": [{"label": "battery", "space": "ec", "register": "0xa0", "encoding": "word-le", "step": 0.001,
                  "nominal": 11.5, "min": 10.8}],
}


def fan(p):
    return p["fans"][0]


def temperature(p):
    return p["temperatures"][0]


def setter(part, key, value):
    return lambda p: part(p).__setitem__(key, value)


def remover(part, key):
    return lambda p: part(p).pop(key)


CASES = [
    ("the base profile", lambda p: None, True),
    ("an editor's $schema", lambda p: p.__setitem__("$schema", "board-profile.schema.json"), True),
    ("a mode register with its curve",
     setter(fan, "mode", {"space": "ec", "register": "0x95", "manual": 1, "automatic": 0, "initial": "manual"}), True),
    ("a zero-rpm fan's limits", setter(fan, "min", 0), True),
    ("a signed temperature in eighths",
     lambda p: temperature(p).update({"encoding": "word-be", "signed": True, "scale": 0.125}), True),
    ("a fraction register", setter(temperature, "fraction", {"space": "ec", "register": "0x59", "resolution": 0.5}),
     True),
    ("a sensor cooled by two fans named as a list", setter(temperature, "fan", ["fan"]), True),
    ("a 16-bit tachometer period",
     setter(fan, "speed", [{"space": "ec", "register": "0x84", "encoding": "tachometer-be", "constant": 1350000}]),
     True),
    ("a two-byte duty range", lambda p: fan(p)["duty"].update({"encoding": "word-le", "max": 1000, "initial": 900,
                                                                  "restore": 1000}), True),
    ("an unknown key", setter(temperature, "colour", "red"), False),
    ("a missing field", remover(temperature, "lag"), False),
    ("a wrong type", setter(temperature, "signed", "yes"), False),
    ("a temperature below absolute zero", setter(temperature, "celsius", -300), False),
    ("a limit beyond what the board holds", setter(temperature, "crit", 1001), False),
    ("a space that holds no living part", setter(temperature, "space", "sio"), False),
    ("a register beyond a byte", setter(temperature, "register", 256), False),
    ("a living part beyond bank 0", setter(temperature, "bank", 1), False),
    ("an encoding of no name", setter(temperature, "encoding", "word"), False),
    ("a fraction beside 16 bits",
     lambda p: temperature(p).update({"encoding": "word-le", "fraction": {"space": "ec", "register": "0x5a"}}), False),
    ("a fraction resolution off the 1/256 grid",
     setter(temperature, "fraction", {"space": "ec", "register": "0x59", "resolution": 0.3}), False),
    ("an empty list of cooling fans", setter(temperature, "fan", []), False),
    ("a fan's speed above 16 bits", setter(fan, "rpm", [0, 70000]), False),
    ("a tachometer without its constant",
     setter(fan, "speed", [{"space": "ec", "register": "0x84", "encoding": "tachometer-le"}]), False),
    ("an rpm form with a constant",
     setter(fan, "speed", [{"space": "ec", "register": "0x84", "encoding": "rpm-le", "constant": 5}]), False),
    ("a one-byte duty beyond a byte", lambda p: fan(p)["duty"].update({"max": 300}), False),
    ("a curve that nothing switches to", lambda p: fan(p)["duty"].pop("restore"), False),
    ("a restore duty without a curve", remover(fan, "curve"), False),
    ("a curve point above 100 %", setter(fan, "curve", {"source": "CPU", "points": [[40, 0], [80, 120]]}), False),
    ("a curve of no point", setter(fan, "curve", {"source": "CPU", "points": []}), False),
    ("a mode of no value", setter(fan, "mode", {"space": "ec", "register": "0x95", "manual": 1}), False),
    ("an initial mode of no name",
     setter(fan, "mode", {"space": "ec", "register": "0x95", "manual": 1, "automatic": 0, "initial": "auto"}), False),
    ("a voltage step of 0", lambda p: p["voltages"][0].update({"step": 0}), False),
    ("a second version", lambda p: p.__setitem__("velmsim-board", 2), False),
    ("a name with a blank", lambda p: p.__setitem__("name", "my board"), False),
]


def reader_takes(path, work, emulator, velmctl):
    command = ([emulator] if emulator else []) + [velmctl, "profile", "check", str(path)]
    run = subprocess.run(command, cwd=work, capture_output=True, text=True, errors="replace")
    if run.returncode not in (0, 1):
        raise SystemExit(f"profile check {path} ended with exit status {run.returncode}: {run.stderr}")
    return run.returncode == 0, run.stderr.strip()


def main():
    schema_path, boards, work, emulator, velmctl = sys.argv[1:6]
    schema = json.loads(pathlib.Path(schema_path).read_text(encoding="utf-8"))
    validator = jsonschema.Draft202012Validator(schema)
    validator.check_schema(schema)
    failures = []
    for board in sorted(pathlib.Path(boards).glob("*.json")):
        if board.name == pathlib.Path(schema_path).name:
            continue
        for error in validator.iter_errors(json.loads(board.read_text(encoding="utf-8"))):
            failures.append(f"{board.name}: {error.json_path}: {error.message}")
    work = pathlib.Path(work)
    work.mkdir(parents=True, exist_ok=True)
    for what, change, good in CASES:
        profile = copy.deepcopy(BASE)
        change(profile)
        path = work / "case.json"
        path.write_text(json.dumps(profile, indent=1), encoding="utf-8")
        schema_errors = [e.message for e in validator.iter_errors(profile)]
        taken, problem = reader_takes(path, work, emulator, velmctl)
        if (not schema_errors) != good or taken != good:
            failures.append(f"{what}: expected {'good' if good else 'bad'}; the schema says "
                            f"{schema_errors or 'good'}, the reader {problem or 'good'}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
